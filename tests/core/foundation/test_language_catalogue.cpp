// The program's texts in the user's language: every text the sources hand to the catalogue
// has its Arabic entry, the logged-in user's language column chooses the catalogue, and
// the users window offers the languages the program carries.
#include "build_paths.h"
#include "core/administration/addp.h"
#include "core/foundation/language.h"
#include "core/home/p_main.h"
#include "core/window_script.h"

#include <QComboBox>
#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

using windowtest::Db;

// One catalogue entry as lupdate writes it: the text and its optional disambiguating comment.
struct Message {
    QString source, comment;
};

// What lupdate finds in the sources today, whether or not the shipped catalogue has caught up.
std::vector<Message> textsInTheSources()
{
    // The .ts file lives in a temporary folder that is removed when the function returns.
    QTemporaryDir dir;
    // Every .cpp and .h under src is passed to lupdate. Source locations are left out and progress
    // output is silenced.
    QStringList args{QStringLiteral("-I"), QStringLiteral(VANDOR_SOURCE_DIR "/src"), QStringLiteral("-locations"),
                     QStringLiteral("none"), QStringLiteral("-silent")};
    QDirIterator it(QStringLiteral(VANDOR_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        args << it.next();
    const QString ts = dir.filePath(QStringLiteral("found.ts"));
    args << QStringLiteral("-ts") << ts;
    QProcess lupdate;
    lupdate.start(QStringLiteral(VANDOR_LUPDATE), args);
    // EXPECT is used rather than ASSERT, because gtest's ASSERT macros only work in functions that
    // return void.
    EXPECT_TRUE(lupdate.waitForFinished(120000));
    EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    QFile file(ts);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<Message> found;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        // Each message element starts a new entry, and the source and comment elements that follow
        // fill in the last one.
        if (xml.isStartElement() && xml.name() == QLatin1String("message"))
            found.push_back({});
        else if (xml.isStartElement() && xml.name() == QLatin1String("source"))
            found.back().source = xml.readElementText();
        else if (xml.isStartElement() && xml.name() == QLatin1String("comment"))
            found.back().comment = xml.readElementText();
    }
    return found;
}

TEST(LanguageCatalogue, EveryTextOfTheSourcesHasItsArabicEntry)
{
    QTranslator arabic;
    // The compiled catalogue is loaded from the program's resources.
    ASSERT_TRUE(arabic.load(QStringLiteral(":/i18n/vandor_ar.qm")));
    EXPECT_EQ(arabic.language(), QStringLiteral("ar"));
    const std::vector<Message> texts = textsInTheSources();
    ASSERT_FALSE(texts.empty());
    for (const Message& m : texts) {
        // The context is "Karvel". The comment is passed only when it is non-empty, so texts
        // without one are looked up with no disambiguation.
        const QString shown = arabic.translate("Karvel", m.source.toUtf8().constData(),
                                               m.comment.isEmpty() ? nullptr : m.comment.toUtf8().constData());
        EXPECT_FALSE(shown.isEmpty()) << "no Arabic entry for \"" << m.source.toStdString() << "\"";
        // An entry that merely repeats the source text counts as untranslated.
        EXPECT_NE(shown, m.source) << m.source.toStdString();
    }
}

TEST(LanguageCatalogue, TheLanguageColumnChoosesTheCatalogueAndTheDirection)
{
    struct Case {
        QVariant eng;
        QLocale::Language language;
        const char* exitHint;
    };
    // Only an ENG value of English gives English, and ARABIC is matched regardless of case. Empty,
    // NULL and unknown values all fall back to Arabic.
    const Case cases[] = {
        {"English", QLocale::English, "Exit"},
        {"Arabic", QLocale::Arabic, "خروج"},
        {"ARABIC", QLocale::Arabic, "خروج"},
        {"", QLocale::Arabic, "خروج"},
        {QVariant(), QLocale::Arabic, "خروج"},
        {"Klingon", QLocale::Arabic, "خروج"},  // no catalogue of its own: the design language
    };
    const QString path = testsupport::freshPracticeDatabase();
    for (const Case& c : cases) {
        // The column is changed before a new module starts, since the module reads the user's
        // language when it starts.
        Db(path).exec(QStringLiteral("update USERSID set ENG = ? where USERID = 1"), {c.eng});
        auto m = testsupport::startModul(path);
        const std::string label = c.eng.isNull() ? "(null)" : c.eng.toString().toStdString();
        EXPECT_EQ(core::userLanguage(), c.language) << label;
        EXPECT_EQ(core::userDirection(), c.language == QLocale::English ? Qt::LeftToRight : Qt::RightToLeft) << label;
        core::Tf_main main;
        main.show();
        // The tooltip of the exit button shows which catalogue was installed.
        EXPECT_EQ(main.AdvGlassButton5->toolTip().toStdString(), c.exitHint) << label;
    }
}

TEST(LanguageCatalogue, TheUsersWindowOffersEnglishAndEveryCatalogue)
{
    const QString path = testsupport::freshPracticeDatabase();
    auto m = testsupport::startModul(path);
    // The users table is opened before the window is built, so that the combo box is filled when
    // it is read.
    m->USERID->open();
    core::Tadd users;
    QStringList offered;
    for (int i = 0; i < users.DBComboBox1->count(); ++i)
        offered << users.DBComboBox1->itemText(i);
    // English comes first, followed by each catalogue the program carries.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("English"), QStringLiteral("Arabic")}));
    m->USERID->close();
}

}  // namespace
