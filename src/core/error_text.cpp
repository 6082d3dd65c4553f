// Message-box caption and the text of the exception being handled.
#include "core/error_text.h"

#include "core/language.h"
#include "data/data_error.h"

#include <QApplication>
#include <exception>

namespace core {

QString messageTitle()
{
    const QString name = QApplication::applicationDisplayName();
    // Falls back to the program's name when the application has set no display name.
    return name.isEmpty() ? QStringLiteral("Karvel") : name;
}

QString currentErrorText()
{
    try {
        // Rethrowing the exception being handled lets the catch clauses sort it by type. Called
        // outside a catch block, there is nothing to rethrow and std::terminate is called.
        throw;
    } catch (const data::DataError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void installConnectionLostText()
{
    data::setConnectionLostText([](const QString& why) {
        // Defaults to Arabic, so the message is still built when reading the user's language fails
        // too.
        bool english = false;
        try {
            english = isEnglishUser();
        } catch (...) {  // the error is being told already
        }
        if (english)
            return QStringLiteral("The database cannot be reached.\n%1\n"
                                  "What you typed is kept: check that the server is running and the network is "
                                  "connected, then try again.")
                .arg(why);
        return QStringLiteral("لا يمكن الوصول إلى قاعدة البيانات.\n%1\n"
                              "ما كتبته محفوظ في النافذة: تأكد من تشغيل الخادم واتصال الشبكة ثم أعد المحاولة.")
            .arg(why);
    });
}

}  // namespace core
