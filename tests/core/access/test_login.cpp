// The login: a user is known by name and password together, typed text is trimmed, the
// name's letter case does not count, a wrong name or password brings the dialog back
// silently with what was typed, the name is remembered by the station, and any close but
// OK ends the start.
#include "core/access/login_throttle.h"
#include "core/data_module/p_modul.h"
#include "core/access/p_pasdlg.h"
#include "core/foundation/modal.h"
#include "core/access/password_hash.h"
#include "support/test_database.h"
#include "support/typing.h"
#include "support/wait_for.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <vector>

namespace {

using core::Credentials;

Credentials as(const char* name, const char* password) { return {QString::fromUtf8(name), QString::fromUtf8(password)}; }

struct Answers {
    QList<Credentials> typed;  // answers in order; running out closes the dialog
    QList<Credentials> shown;  // what the dialog held when it came up
    core::PasswordPrompt prompt()
    {
        return [this](const Credentials& previous) -> std::optional<Credentials> {
            shown << previous;
            if (typed.isEmpty())
                return std::nullopt;
            return typed.takeFirst();
        };
    }
};

class Login : public ::testing::Test {
protected:
    void SetUp() override
    {
        m = std::make_unique<core::Tmodul>(testsupport::settingsFor(testsupport::freshPracticeDatabase()));
        m->connectDatabase();
        m->openOptions();
        m->upgradeSchema();
        auto& db = *m->master;
        db.execute(QStringLiteral("delete from USERSID"));
        const struct { int id; const char* name; const char* pass; const char* doctor; } users[] = {
            {1, "first", "same", "Dr A"}, {2, "second", "same", "Dr B"}, {3, "third", "own", ""},
            {4, "سلمى", "كلمةٌ سرّ é", "Dr C"}, {5, "twin", "one", ""}, {6, "twin", "two", ""},
            {7, "fourth", "كلمة سر", ""}, {8, "fifth", "سر٢٠٢٤ab", ""}};
        for (const auto& u : users)
            db.execute(QStringLiteral("insert into USERSID (USERID, USERNAME, PASS, DOCTOR) values (?, ?, ?, ?)"),
                       {u.id, QString::fromUtf8(u.name), core::hashPassword(QString::fromUtf8(u.pass)), QString::fromUtf8(u.doctor)});
        m->openSharedDatasets();
    }
    std::unique_ptr<core::Tmodul> m;
};

TEST_F(Login, CasesOfTypedNamesAndPasswords)
{
    struct Case { QList<Credentials> typed; bool loggedIn; const char* user; int id; int prompts; };
    const Case cases[] = {
        {{as("third", "own")}, true, "third", 3, 1},
        {{as(" Third ", "  own ")}, true, "third", 3, 1},                       // trimmed, name in any case
        {{as("second", "same")}, true, "second", 2, 1},                        // same password, the named user
        {{as("first", "same")}, true, "first", 1, 1},
        {{as("third", "same"), as("third", "own")}, true, "third", 3, 2},      // another user's password
        {{as("third", "OWN"), as("third", "own")}, true, "third", 3, 2},       // the password's case counts
        {{as("", "own"), as("third", "own")}, true, "third", 3, 2},            // no name: no password is enough
        {{as("سلمى", "كلمةٌ سرّ é")}, true, "سلمى", 4, 1},                      // beyond ASCII
        {{as("سلمى", "كلمة سر é")}, false, "", 0, 2},
        {{as("twin", "two")}, true, "twin", 6, 1},                             // one name twice: the password tells
        {{as("nobody", "own")}, false, "", 0, 2},                               // then closed
        {{}, false, "", 0, 1},
        {{as("fourth", "كلمة سر")}, true, "fourth", 7, 1},                   // Arabic letters: two bytes each
        {{as("fifth", " سر٢٠٢٤ab ")}, true, "fifth", 8, 1},                  // Arabic-Indic digits and Latin
        {{as("fourth", "كلمة"), as("fourth", "سر")}, false, "", 0, 3},      // a part is not the password
    };
    for (const Case& c : cases) {
        m->session = {};
        Answers a{c.typed, {}};
        const std::string label = c.typed.isEmpty() ? std::string() : (c.typed.first().userName + QLatin1Char('|') + c.typed.first().password).toStdString();
        EXPECT_EQ(m->login(a.prompt()), c.loggedIn) << label;
        EXPECT_EQ(m->session.CurrentUserName, QString::fromUtf8(c.user)) << label;
        if (c.loggedIn)
            EXPECT_EQ(m->USERSID->field(QStringLiteral("USERID")).asInteger(), c.id) << label;
        EXPECT_EQ(a.shown.size(), c.prompts) << label;
    }
}

TEST_F(Login, LoggedInUserIsWhereTheLoginCursorStands)
{
    Answers a{{as("first", "x"), as("first", "same")}, {}};
    ASSERT_TRUE(m->login(a.prompt()));
    EXPECT_EQ(a.shown, (QList<Credentials>{{}, as("first", "x")}));  // what was typed stays in the dialog
    EXPECT_EQ(m->session.CurrentUserDoctor, QStringLiteral("Dr A"));
    EXPECT_EQ(m->USERSID->field(QStringLiteral("USERID")).asInteger(), 1);
}

TEST_F(Login, TheStationRemembersTheNameOfItsLastLogin)
{
    const QString file = testsupport::newPath(QStringLiteral("station")) + QStringLiteral(".conf");
    m->settings.ownFile = file;
    Answers a{{as(" second ", "wrong"), as("second", "same")}, {}};
    ASSERT_TRUE(m->login(a.prompt()));
    ASSERT_TRUE(QFile::exists(file));
    qputenv("VANDOR_CONFIG", file.toLocal8Bit());
    const core::DatabaseSettings next = core::DatabaseSettings::load();
    qunsetenv("VANDOR_CONFIG");
    EXPECT_EQ(next.lastUserName, QStringLiteral("second"));

    // The next start offers it, with an empty password; a wrong attempt changes nothing.
    core::Tmodul again(testsupport::settingsFor(m->settings.location));
    again.settings.lastUserName = next.lastUserName;
    again.settings.ownFile = file;
    again.connectDatabase();
    again.openOptions();
    again.openSharedDatasets();
    Answers b{{as("سلمى", "nope")}, {}};
    EXPECT_FALSE(again.login(b.prompt()));
    ASSERT_FALSE(b.shown.isEmpty());
    EXPECT_EQ(b.shown.first(), as("second", ""));
    qputenv("VANDOR_CONFIG", file.toLocal8Bit());
    EXPECT_EQ(core::DatabaseSettings::load().lastUserName, QStringLiteral("second"));
    qunsetenv("VANDOR_CONFIG");
}

TEST_F(Login, EmptyUserTableAcceptsNoPassword)
{
    m->USERSID->close();
    m->master->execute(QStringLiteral("delete from USERSID"));
    m->USERSID->open();
    Answers a{{as("", ""), as("first", "same"), as("third", "own")}, {}};
    EXPECT_FALSE(m->login(a.prompt()));
    EXPECT_EQ(a.shown.size(), 4);
}

TEST(PasswordDialog, CaptionsKeysAndMaskedEdit)
{
    core::Tpassdlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QString(26, QLatin1Char(' ')) + QStringLiteral("كلمة السر"));
    EXPECT_EQ(dlg.Label1->text(), QStringLiteral("كلمة السر"));
    EXPECT_EQ(dlg.UserLabel->text(), QStringLiteral("اسم المستخدم"));
    EXPECT_EQ(dlg.UserName->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dlg.Password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dlg.OKBtn->isDefault());
    EXPECT_EQ(dlg.OKBtn->text(), QStringLiteral("موافق"));
    EXPECT_EQ(dlg.CancelBtn->text(), QStringLiteral("إغــــلاق"));

    // With a name already there the password takes the focus; without one the name does.
    QStringList focused;
    core::setModalRunner([&focused](QDialog& d) {
        auto& p = static_cast<core::Tpassdlg&>(d);
        focused << p.focusWidget()->objectName();
        p.UserName->setText(p.UserName->text() + QStringLiteral("?"));
        p.Password->setText(p.Password->text() + QStringLiteral("!"));
        p.OKBtn->click();
        return d.result();
    });
    EXPECT_EQ(core::askLogin(as("sam", "abc")), std::optional<Credentials>(as("sam?", "abc!")));
    EXPECT_EQ(core::askLogin(as(" ", "")), std::optional<Credentials>(as(" ?", "!")));
    EXPECT_EQ(focused, (QStringList{QStringLiteral("Password"), QStringLiteral("UserName")}));
    core::setModalRunner([](QDialog& d) {
        static_cast<core::Tpassdlg&>(d).CancelBtn->click();
        return d.result();
    });
    EXPECT_EQ(core::askLogin({}), std::nullopt);
    core::setModalRunner({});
}

// Three wrong passwords are free; each further attempt waits twice as long as the one
// before, up to 30 s, and the dialog says so. A right password logs in and starts over.
TEST_F(Login, WrongPasswordsInARowDelayTheNextAttempts)
{
    std::vector<int> waited;
    m->loginThrottle.setWait([&](std::chrono::seconds s) { waited.push_back(int(s.count())); });
    QStringList notices;
    QList<Credentials> typed(8, as("third", "wrong"));
    typed << as("third", "own");
    const core::PasswordPrompt prompt = [&](const Credentials&) -> std::optional<Credentials> {
        notices << m->loginThrottle.notice();
        return typed.isEmpty() ? std::nullopt : std::optional<Credentials>(typed.takeFirst());
    };
    ASSERT_TRUE(m->login(prompt));
    EXPECT_EQ(m->session.CurrentUserName, QStringLiteral("third"));
    EXPECT_EQ(waited, (std::vector<int>{1, 2, 4, 8, 16, 30}));
    ASSERT_EQ(notices.size(), 9);
    EXPECT_TRUE(notices[2].isEmpty());
    EXPECT_TRUE(notices[3].contains(QStringLiteral("1 ثانية"))) << notices[3].toStdString();
    EXPECT_TRUE(notices[8].contains(QStringLiteral("30 ثانية"))) << notices[8].toStdString();

    // After the right one the count starts again: two wrong ones cost nothing.
    waited.clear();
    typed = {as("first", "wrong"), as("first", "wrong"), as("first", "same")};
    ASSERT_TRUE(m->login(prompt));
    EXPECT_TRUE(waited.empty());

    // The dialog shows the throttle's notice, and nothing without one.
    core::LoginThrottle throttle;
    for (int i = 0; i < 4; ++i)
        throttle.failed();
    core::setModalRunner([](QDialog& d) {
        auto& p = static_cast<core::Tpassdlg&>(d);
        EXPECT_FALSE(p.Notice->isHidden());
        EXPECT_TRUE(p.Notice->text().contains(QStringLiteral("4 مرات"))) << p.Notice->text().toStdString();
        return int(QDialog::Rejected);
    });
    core::askLogin({}, &throttle);
    core::setModalRunner([](QDialog& d) {
        EXPECT_TRUE(static_cast<core::Tpassdlg&>(d).Notice->isHidden());
        return int(QDialog::Rejected);
    });
    const core::LoginThrottle noFailures;
    core::askLogin({}, &noFailures);
    core::askLogin({});
    core::setModalRunner({});
}

// The wait after wrong passwords is served with the dialog on the screen: it says how
// long is left, counts down, and its buttons come back when the wait is over, so nothing
// is left to wait once OK is pressed. Both languages.
TEST_F(Login, TheDialogStaysUpThroughTheWaitAndCountsItDown)
{
    m->master->execute(QStringLiteral("update USERSID set ENG = 'English' where USERID = 1"));
    m->USERSID->refresh();
    auto now = std::chrono::steady_clock::now();
    m->loginThrottle.setClock([&now] { return now; });
    std::vector<int> waitedAfterTheDialog;
    m->loginThrottle.setWait([&](std::chrono::seconds s) { waitedAfterTheDialog.push_back(int(s.count())); });

    struct Case { const char* user; const char* right; const char* waiting; };
    const Case cases[] = {{"first", "same", "Wrong password %1 times in a row: wait %2 s before the next attempt."},
                          {"third", "own", "كلمة السر خاطئة %1 مرات متتالية: ستنتظر المحاولة التالية %2 ثانية."}};
    for (const Case& c : cases) {
        QList<Credentials> typed(4, as(c.user, "wrong"));
        typed << as(c.user, c.right);
        QList<QStringList> seen;  // per showing: the notices while the buttons were disabled
        core::setModalRunner([&](QDialog& d) {
            auto& p = static_cast<core::Tpassdlg&>(d);
            p.show();
            QStringList countdown;
            for (int guard = 0; !p.OKBtn->isEnabled() && guard < 40; ++guard) {
                EXPECT_FALSE(p.CancelBtn->isEnabled());
                EXPECT_TRUE(p.isVisible());
                const QString shown = p.Notice->text();
                countdown << shown;
                now += std::chrono::seconds(1);
                EXPECT_TRUE(testsupport::waitFor([&] { return p.Notice->text() != shown || p.OKBtn->isEnabled(); }, 5));
            }
            EXPECT_TRUE(p.CancelBtn->isEnabled());
            seen << countdown;
            const Credentials next = typed.takeFirst();
            p.UserName->setText(next.userName);
            p.Password->setText(next.password);
            p.OKBtn->click();
            return p.result();
        });
        ASSERT_TRUE(m->login(m->loginDialog())) << c.user;
        core::setModalRunner({});
        EXPECT_EQ(m->session.CurrentUserName, QString::fromUtf8(c.user));
        const QString waiting = QString::fromUtf8(c.waiting);
        const QList<QStringList> want{{}, {}, {}, {waiting.arg(3).arg(1)}, {waiting.arg(4).arg(2), waiting.arg(4).arg(1)}};
        EXPECT_EQ(seen, want) << seen.value(3).join(QLatin1Char('|')).toStdString() << " / "
                              << seen.value(4).join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(waitedAfterTheDialog.empty());
    }
}

// The login after the first one speaks the language of the user about to log in: the
// station remembers its last user's language with the name, and a typed name that the
// practice knows switches the dialog to that user's language.
TEST_F(Login, TheDialogSpeaksTheLanguageOfTheUserAboutToLogIn)
{
    m->master->execute(QStringLiteral("update USERSID set ENG = 'English' where USERID in (1, 2)"));
    m->master->execute(QStringLiteral("update USERSID set ENG = 'Arabic' where USERID = 4"));
    m->USERSID->refresh();
    struct Shown { QString title, user, password, ok, close; Qt::LayoutDirection direction; };
    const Shown english{QString(26, QLatin1Char(' ')) + QStringLiteral("Password"), QStringLiteral("User name"),
                        QStringLiteral("Password"), QStringLiteral("OK"), QStringLiteral("Close"), Qt::LeftToRight};
    const Shown arabic{QString(26, QLatin1Char(' ')) + QStringLiteral("كلمة السر"), QStringLiteral("اسم المستخدم"),
                       QStringLiteral("كلمة السر"), QStringLiteral("موافق"), QStringLiteral("إغــــلاق"), Qt::RightToLeft};
    struct Case { const char* remembered; const char* previous; const char* typed; const Shown* atFirst; const Shown* afterTyping; };
    const Case cases[] = {
        {"English", "", "", &english, &english},            // nothing typed: the station's last user's language
        {"", "FIRST", "first", &english, &english},         // a known name, in any letter case
        {"English", "سلمى", "سلمى", &arabic, &arabic},     // the name's own language wins over the remembered one
        {"", "third", "second", &arabic, &english},         // typing an English user's name switches
        {"English", "first", "سلمى", &english, &arabic},   // and back
        {"English", "first", "nobody", &english, &english}, // an unknown name: the remembered language
        {"", "first", "nobody", &english, &arabic},
        {"English", "third", "", &arabic, &english},          // a known user with no language set reads Arabic
    };
    for (const Case& c : cases) {
        m->settings.lastUserLanguage = QString::fromUtf8(c.remembered);
        QList<Shown> seen;
        auto look = [&seen](const core::Tpassdlg& p) {
            seen << Shown{p.windowTitle(), p.UserLabel->text(), p.Label1->text(), p.OKBtn->text(), p.CancelBtn->text(),
                          p.layoutDirection()};
        };
        core::setModalRunner([&](QDialog& d) {
            auto& p = static_cast<core::Tpassdlg&>(d);
            look(p);
            p.UserName->clear();
            testsupport::typeKeys(p.UserName, QString::fromUtf8(c.typed));
            look(p);
            return int(QDialog::Rejected);
        });
        m->loginDialog()(as(c.previous, ""));
        core::setModalRunner({});
        ASSERT_EQ(seen.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const Shown& want = i == 0 ? *c.atFirst : *c.afterTyping;
            SCOPED_TRACE(std::string(c.previous) + " -> " + c.typed + (i == 0 ? " at first" : " after typing"));
            EXPECT_EQ(seen[i].title, want.title);
            EXPECT_EQ(seen[i].user, want.user);
            EXPECT_EQ(seen[i].password, want.password);
            EXPECT_EQ(seen[i].ok, want.ok);
            EXPECT_EQ(seen[i].close, want.close);
            EXPECT_EQ(seen[i].direction, want.direction);
        }
    }
}

// A whole second start of the station: an English user logged in last time, so the next
// start's login dialog is English before anything is typed, on the station's remembered
// settings alone (a station attached as its user reads nothing from the practice before
// the login).
TEST_F(Login, TheNextStartOpensTheLoginInTheLastUsersLanguage)
{
    m->master->execute(QStringLiteral("update USERSID set ENG = 'English' where USERID = 2"));
    m->USERSID->refresh();
    const QString file = testsupport::newPath(QStringLiteral("station")) + QStringLiteral(".conf");
    m->settings.ownFile = file;
    Answers a{{as("second", "same")}, {}};
    ASSERT_TRUE(m->login(a.prompt()));
    qputenv("VANDOR_CONFIG", file.toLocal8Bit());
    const core::DatabaseSettings next = core::DatabaseSettings::load();
    qunsetenv("VANDOR_CONFIG");
    EXPECT_EQ(next.lastUserName, QStringLiteral("second"));
    EXPECT_EQ(next.lastUserLanguage, QStringLiteral("English"));

    core::Tmodul again(next);  // nothing opened yet: the practice cannot tell the name's language
    QString title;
    core::setModalRunner([&](QDialog& d) {
        title = d.windowTitle().trimmed();
        EXPECT_EQ(static_cast<core::Tpassdlg&>(d).UserName->text(), QStringLiteral("second"));
        return int(QDialog::Rejected);
    });
    again.loginDialog()(as("second", ""));
    core::setModalRunner({});
    EXPECT_EQ(title, QStringLiteral("Password"));
}

}  // namespace
