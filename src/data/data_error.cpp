// The language of the access layer's messages, and the wording of a lost connection.
#include "data/data_error.h"

namespace data {
namespace {

// A function-local static holds the language callback. It stays empty until setEnglishMessages is
// called.
std::function<bool()>& languageSource()
{
    static std::function<bool()> source;
    return source;
}

}  // namespace

void setEnglishMessages(std::function<bool()> isEnglish) { languageSource() = std::move(isEnglish); }

bool englishMessages()
{
    const auto& source = languageSource();
    // With no callback set, messages are in English.
    return source ? source() : true;
}

namespace {

// The callback may throw. These texts are built while an error is already being reported, so a
// throw falls back to false (Arabic) instead of replacing that error.
bool englishWhileTelling()
{
    try {
        return englishMessages();
    } catch (...) {  // the error is being told already
        return false;
    }
}

}  // namespace

// The text for a commit whose connection died before the engine answered: the change may or may
// not be stored, with the reason in between.
QString inDoubtText(const QString& why)
{
    if (englishWhileTelling())
        return QStringLiteral("The connection to the database was lost while the change was being stored.\n%1\n"
                              "It may or may not have been saved: look at the record before saving it again.")
            .arg(why);
    return QStringLiteral("انقطع الاتصال بقاعدة البيانات أثناء حفظ التعديل.\n%1\n"
                          "ربما حُفظ وربما لم يُحفظ: راجع السجل قبل حفظه مرة أخرى.")
        .arg(why);
}

// The text for a lost connection: the engine's reason in the middle, then a note that the typing
// is kept.
QString connectionLostText(const QString& why)
{
    if (englishWhileTelling())
        return QStringLiteral("The database cannot be reached.\n%1\n"
                              "What you typed is kept: check that the server is running and the network is "
                              "connected, then try again.")
            .arg(why);
    return QStringLiteral("لا يمكن الوصول إلى قاعدة البيانات.\n%1\n"
                          "ما كتبته محفوظ في النافذة: تأكد من تشغيل الخادم واتصال الشبكة ثم أعد المحاولة.")
        .arg(why);
}

QString unencryptedServerText(const QString& location)
{
    // Starts false, so if the callback throws, the Arabic text is used, the same fallback as
    // englishWhileTelling.
    bool english = false;
    try {
        english = englishMessages();
    } catch (...) {  // the error is being told already
    }
    if (english)
        return QStringLiteral("The database server of %1 does not encrypt its connections, and the program connects "
                              "to a server only over an encrypted connection. Set WireCrypt = Enabled (or Required) "
                              "in the server's firebird.conf and restart the server.")
            .arg(location);
    return QStringLiteral("خادم قاعدة البيانات %1 لا يشفّر الاتصال، والبرنامج لا يتصل بخادم إلا عبر اتصال مشفّر. "
                          "اجعل WireCrypt = Enabled (أو Required) في ملف firebird.conf على الخادم ثم أعد تشغيله.")
        .arg(location);
}

}  // namespace data
