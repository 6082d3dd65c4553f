// The main window: its buttons follow the logged-in user's rights, read once when it is
// first shown; the captions of the main window, the hub, the users window and the
// options window follow the user's language; the buttons open their windows.
#include "core/administration/addp.h"
#include "core/administration/p_direct.h"
#include "core/home/p_main.h"
#include "core/administration/p_option.h"
#include "core/foundation/window_registry.h"
#include "data/data_error.h"
#include "support/button_hints.h"
#include "core/window_script.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

using windowtest::Db;

// Sets columns of the admin's row (user 1); a null QVariant stores NULL.
void setAdmin(const QString& path, const QString& column, const QVariant& value)
{
    Db(path).exec(QStringLiteral("update USERSID set %1 = ? where USERID = 1").arg(column), {value});
}

// Across the three columns the cases count 'True', 't', 'T', 'y', 'Y' and 'yes' as granted and
// 'False', 'F', 'no', '1', empty text and NULL as refused; no case has PATIENTS refused while
// RENDEZV is granted, and the exit button is expected enabled in every case.
TEST(MainWindow, ButtonsFollowTheRightsOfTheLoggedInUser)
{
    // Each case holds the three stored column values, then the enabled state expected of the
    // patient list button, the appointment button and the administration button.
    struct Case { QVariant patients, rendezv, edara; bool btnbar, appointment, administrative; };
    // A default QVariant is null, so setAdmin binds it as SQL NULL rather than as empty text.
    const QVariant null;
    const Case cases[] = {
        {"True", "True", "True", true, true, true},
        {"t", "Y", "False", true, true, false},
        {"y", "", "T", true, false, true},
        {"False", null, "yes", false, false, true},
        {"1", "F", "", false, false, false},  // none of the three: only the exit is left
        {null, "no", "False", false, false, false},
    };
    // One database serves all cases: each case rewrites the same admin row and then starts a new
    // module, so the window built next sees only that case's values.
    const QString path = testsupport::freshPracticeDatabase();
    for (const Case& c : cases) {
        setAdmin(path, QStringLiteral("PATIENTS"), c.patients);
        setAdmin(path, QStringLiteral("RENDEZV"), c.rendezv);
        setAdmin(path, QStringLiteral("EDARA"), c.edara);
        // The module is kept alive in m until the end of the iteration, so it is live for the
        // window built and checked below.
        auto m = testsupport::startModul(path);
        core::Tf_main w;
        w.show();
        // The label joins the three stored values with '|' so a failing expectation names its
        // case; a null QVariant prints as empty text here.
        const std::string label = (c.patients.toString() + QLatin1Char('|') + c.rendezv.toString() + QLatin1Char('|')
                                   + c.edara.toString()).toStdString();
        EXPECT_EQ(w.btnbar->isEnabled(), c.btnbar) << label;
        EXPECT_EQ(w.AdvGlassButton1->isEnabled(), c.appointment) << label;
        EXPECT_EQ(w.AdvGlassButton3->isEnabled(), c.administrative) << label;
        EXPECT_TRUE(w.AdvGlassButton5->isEnabled()) << label;
    }
}

// For each language the admin's ENG column is rewritten and the module restarted;
// buttonsWithoutHint is expected to return an empty list, and on failure it names the buttons that
// lack a hint.
TEST(MainWindow, ButtonsWithoutAWordSayWhatTheyDoInTheUsersLanguage)
{
    const QString path = testsupport::freshPracticeDatabase();
    for (const char* language : {"Arabic", "English"}) {
        setAdmin(path, QStringLiteral("ENG"), QString::fromLatin1(language));
        auto m = testsupport::startModul(path);
        // Stops the language case early if the stored text did not switch the language as
        // expected; only the exact text "English" is expected to select English.
        ASSERT_EQ(core::isEnglishUser(), QLatin1String(language) == QLatin1String("English"));
        core::Tf_main main;
        core::Tf_direct hub;
        // The user table is opened before the users window is built and closed only after all
        // three windows were checked.
        m->USERID->open();
        core::Tadd users;
        for (QWidget* w : std::initializer_list<QWidget*>{&main, &hub, &users}) {
            w->show();  // the main window fills its captions and hints when first shown
            // The failure message names both the language and the window's object name, since
            // three windows share this check.
            EXPECT_EQ(testsupport::buttonsWithoutHint(*w), QStringList()) << language << " " << w->objectName().toStdString();
            w->hide();
        }
        m->USERID->close();
    }
}

// The rights are taken away after the first show; the buttons are then expected to stay as they
// were.
TEST(MainWindow, RightsAreReadOnceWhenFirstShown)
{
    const QString path = testsupport::freshPracticeDatabase();
    auto m = testsupport::startModul(path);
    core::Tf_main w;
    w.show();
    // A fresh database's admin holds all three rights, so the administration button starts
    // enabled.
    ASSERT_TRUE(w.AdvGlassButton3->isEnabled());

    // The administrator takes away their own rights in the users window.
    m->USERID->open();
    // The change goes through the module's USERID dataset and is posted; USERSID is then refreshed
    // and checked so the new value is known to be stored before the window is shown again.
    m->USERID->edit();
    m->USERID->field(QStringLiteral("EDARA")).setString(QStringLiteral("False"));
    m->USERID->field(QStringLiteral("PATIENTS")).setString(QStringLiteral("False"));
    m->USERID->post();
    m->USERSID->refresh();
    ASSERT_EQ(m->USERSID->field(QStringLiteral("EDARA")).asString(), QStringLiteral("False"));

    // Both a second show and a direct FormShow call are tried; the buttons staying enabled shows
    // that neither reads the rights again.
    w.hide();
    w.show();
    w.FormShow();
    EXPECT_TRUE(w.AdvGlassButton3->isEnabled());
    EXPECT_TRUE(w.btnbar->isEnabled());
    // The stored value is still 'False', so the enabled buttons do not come from a change that
    // failed to reach the database.
    EXPECT_EQ(Db(path).text(QStringLiteral("select EDARA from USERSID where USERID = 1")), QStringLiteral("False"));
}

// Only the exact text "English" switches: other casings, another language, empty text and NULL all
// keep the design captions and the right-to-left layout.
TEST(Language, OnlyEnglishExactlySwitchesTheCaptionsOfTheCoreWindows)
{
    struct Case { QVariant eng; bool english; };
    const Case cases[] = {
        {"English", true}, {"english", false}, {"ENGLISH", false}, {"Arabic", false}, {"", false}, {QVariant(), false},
    };
    const QString path = testsupport::freshPracticeDatabase();
    for (const Case& c : cases) {
        setAdmin(path, QStringLiteral("ENG"), c.eng);
        auto m = testsupport::startModul(path);
        const std::string label = c.eng.isNull() ? "(null)" : c.eng.toString().toStdString();
        // pick returns the English caption for the English case and the design caption otherwise;
        // some design captions are English text themselves, such as "Patients List".
        const auto pick = [&c](const char* english, const char* design) {
            return QString::fromUtf8(c.english ? english : design);
        };

        core::Tf_main main;
        main.show();
        EXPECT_EQ(main.btnbar->text(), pick("Patients", "Patients List")) << label;
        // The appointment caption is the same in both languages.
        EXPECT_EQ(main.AdvGlassButton1->text(), QStringLiteral("Appointment")) << label;
        EXPECT_EQ(main.AdvGlassButton3->text(), pick("Advanced", "Administrative")) << label;

        core::Tf_direct hub;
        hub.show();
        EXPECT_EQ(hub.VrShadowButton1->text(), pick("accounting", "المحاسبة")) << label;
        EXPECT_EQ(hub.VrShadowButton2->text(), pick("Users", "المستخدمين")) << label;
        EXPECT_EQ(hub.VrShadowButton3->text(), pick("Information", "خيارات البرنامج")) << label;
        EXPECT_EQ(hub.VrShadowButton4->text(), pick("Close", "انهاء")) << label;
        // The doctors caption does not change with the language.
        EXPECT_EQ(hub.VrShadowButton5->text(), QStringLiteral("Doctors")) << label;
        EXPECT_EQ(hub.layoutDirection(), c.english ? Qt::LeftToRight : Qt::RightToLeft) << label;
        EXPECT_EQ(hub.windowTitle(), pick("Administration", "الادارة")) << label;
        hub.close();

        m->USERID->open();
        core::Tadd users;
        users.show();
        // Design captions are compared exactly, including padding characters and the '&' mnemonic
        // marker.
        EXPECT_EQ(users.Label1->text(), pick("No", "رقم المستخدم")) << label;
        EXPECT_EQ(users.Label3->text(), pick("Password", "الرمـــز السري")) << label;
        EXPECT_EQ(users.DBCheckBox5->text(), pick("Enter To Advanced", "الدخول الى الادارة")) << label;
        EXPECT_EQ(users.BitBtn1->text(), pick("Close", "&انهاء")) << label;
        EXPECT_EQ(users.Label5->text(), pick("Language", "اللغة")) << label;  // the language box's label
        // Label5 must be the buddy of the language combo box, not only carry its caption.
        EXPECT_EQ(users.Label5->buddy(), static_cast<QWidget*>(users.DBComboBox1)) << label;
        users.close();
        m->USERID->close();

        core::Tf_options options;
        options.show();
        EXPECT_EQ(options.Label1->text(), pick("Doctor Name", "اسم الطبيب ")) << label;
        EXPECT_EQ(options.Label2->text(), pick("Tell", "هاتف")) << label;
        EXPECT_EQ(options.Label3->text(), pick("Speciality", "اختصاص ")) << label;
        EXPECT_EQ(options.windowTitle(), pick("Options", "خيارات")) << label;
        EXPECT_EQ(options.layoutDirection(), c.english ? Qt::LeftToRight : Qt::RightToLeft) << label;
        EXPECT_EQ(options.BitBtn1->text(), pick("OK", "موافــــق")) << label;
        EXPECT_EQ(options.BitBtn2->text(), pick("Close", "إغـــــلاق")) << label;
        options.close();
    }
}

TEST(MainWindow, ButtonsOpenTheirWindowsOwnedByTheMainWindowAndErrorsEndThemUnseen)
{
    const QString path = testsupport::freshPracticeDatabase();
    auto m = testsupport::startModul(path);
    core::Tf_main w;
    w.show();
    QStringList opened;
    for (const char* name : {"Tf_brow", "TF_RENDEZV"})
        core::registerWindow(QLatin1String(name), [&opened, &w, name](QWidget* parent, const QVariantMap&) -> int {
            EXPECT_EQ(parent, &w);
            opened << QLatin1String(name);
            throw data::DataError(QStringLiteral("lost connection"));
        });
    // The script answers the modal hub by noting whether the main window is its parent and
    // rejecting it at once.
    windowtest::ModalScript script;
    bool hubShown = false;
    script.on<core::Tf_direct>([&](core::Tf_direct& hub) {
        hubShown = hub.parent() == &w;
        return int(QDialog::Rejected);
    });

    EXPECT_NO_THROW(w.btnbarClick());
    EXPECT_NO_THROW(w.AdvGlassButton1Click());
    w.AdvGlassButton3Click();
    // The order of the names follows the order of the clicks.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("Tf_brow"), QStringLiteral("TF_RENDEZV")}));
    EXPECT_TRUE(hubShown);
    // No message box was shown for either thrown error.
    EXPECT_TRUE(script.messages.isEmpty());

    // The exit button hides the main window.
    w.AdvGlassButton5Click();
    EXPECT_FALSE(w.isVisible());
    // Replaces the throwing factories with empty ones so they do not stay registered after this
    // test.
    for (const char* name : {"Tf_brow", "TF_RENDEZV"})
        core::registerWindow(QLatin1String(name), {});
}

}  // namespace
