// The login: the password alone identifies the user, typed text is trimmed, the first
// matching row in table order wins, a wrong password brings the dialog back silently,
// and any close but OK ends the start.
#include "core/p_modul.h"
#include "core/p_pasdlg.h"
#include "core/modal.h"
#include "core/password_hash.h"
#include "support/test_database.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Answers {
    QStringList typed;  // answers in order; running out closes the dialog
    QStringList shown;  // what the dialog held when it came up
    core::PasswordPrompt prompt()
    {
        return [this](const QString& previous) -> std::optional<QString> {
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
            {4, "fourth", "كلمة سر", ""}, {5, "fifth", "سر٢٠٢٤ab", ""}};
        for (const auto& u : users)
            db.execute(QStringLiteral("insert into USERSID (USERID, USERNAME, PASS, DOCTOR) values (?, ?, ?, ?)"),
                       {u.id, QString::fromUtf8(u.name), core::hashPassword(QString::fromUtf8(u.pass)), QString::fromUtf8(u.doctor)});
        m->openSharedDatasets();
    }
    std::unique_ptr<core::Tmodul> m;
};

TEST_F(Login, CasesOfTypedPasswords)
{
    struct Case { QStringList typed; bool loggedIn; const char* user; int prompts; };
    const Case cases[] = {
        {{QStringLiteral("own")}, true, "third", 1},
        {{QStringLiteral("  own ")}, true, "third", 1},                      // trimmed
        {{QStringLiteral("same")}, true, "first", 1},                        // first in table order
        {{QStringLiteral("OWN"), QStringLiteral("own")}, true, "third", 2},  // case counts; wrong comes back
        {{QStringLiteral("nope")}, false, "", 2},                            // then closed
        {{QString::fromUtf8("كلمة سر")}, true, "fourth", 1},                 // Arabic letters: two bytes each
        {{QString::fromUtf8(" سر٢٠٢٤ab ")}, true, "fifth", 1},               // Arabic-Indic digits and Latin
        {{QString::fromUtf8("كلمة"), QString::fromUtf8("سر")}, false, "", 3},  // a part is not the password
        {{}, false, "", 1},
    };
    for (const Case& c : cases) {
        m->session = {};
        Answers a{c.typed, {}};
        EXPECT_EQ(m->login(a.prompt()), c.loggedIn) << c.typed.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(m->session.CurrentUserName, QString::fromUtf8(c.user));
        EXPECT_EQ(a.shown.size(), c.prompts);
    }
}

TEST_F(Login, LoggedInUserIsWhereTheLoginCursorStands)
{
    Answers a{{QStringLiteral("x"), QStringLiteral("same")}, {}};
    ASSERT_TRUE(m->login(a.prompt()));
    EXPECT_EQ(a.shown, (QStringList{QString(), QStringLiteral("x")}));  // the text stays in the dialog
    EXPECT_EQ(m->session.CurrentUserDoctor, QStringLiteral("Dr A"));
    EXPECT_EQ(m->USERSID->field(QStringLiteral("USERID")).asInteger(), 1);
}

TEST_F(Login, EmptyUserTableAcceptsNoPassword)
{
    m->USERSID->close();
    m->master->execute(QStringLiteral("delete from USERSID"));
    m->USERSID->open();
    Answers a{{QStringLiteral(""), QStringLiteral("same"), QStringLiteral("own")}, {}};
    EXPECT_FALSE(m->login(a.prompt()));
    EXPECT_EQ(a.shown.size(), 4);
}

TEST(PasswordDialog, CaptionsKeysAndMaskedEdit)
{
    core::Tpassdlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QString(26, QLatin1Char(' ')) + QStringLiteral("كلمة السر"));
    EXPECT_EQ(dlg.Label1->text(), QStringLiteral("كلمة السر"));
    EXPECT_EQ(dlg.Password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dlg.OKBtn->isDefault());
    EXPECT_EQ(dlg.OKBtn->text(), QStringLiteral("موافق"));
    EXPECT_EQ(dlg.CancelBtn->text(), QStringLiteral("إغــــلاق"));

    core::setModalRunner([](QDialog& d) {
        auto& p = static_cast<core::Tpassdlg&>(d);
        p.Password->setText(p.Password->text() + QStringLiteral("!"));
        p.OKBtn->click();
        return d.result();
    });
    EXPECT_EQ(core::askPassword(QStringLiteral("abc")), std::optional<QString>(QStringLiteral("abc!")));
    core::setModalRunner([](QDialog& d) {
        static_cast<core::Tpassdlg&>(d).CancelBtn->click();
        return d.result();
    });
    EXPECT_EQ(core::askPassword(QString()), std::nullopt);
    core::setModalRunner({});
}

// Three wrong passwords are free; each further attempt waits twice as long as the one
// before, up to 30 s, and the dialog says so. A right password logs in and starts over.
TEST_F(Login, WrongPasswordsInARowDelayTheNextAttempts)
{
    std::vector<int> waited;
    m->loginThrottle.setWait([&](std::chrono::seconds s) { waited.push_back(int(s.count())); });
    QStringList notices;
    QStringList typed(8, QStringLiteral("wrong"));
    typed << QStringLiteral("own");
    const core::PasswordPrompt prompt = [&](const QString&) -> std::optional<QString> {
        notices << m->loginThrottle.notice();
        return typed.isEmpty() ? std::nullopt : std::optional<QString>(typed.takeFirst());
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
    typed = {QStringLiteral("wrong"), QStringLiteral("wrong"), QStringLiteral("same")};
    ASSERT_TRUE(m->login(prompt));
    EXPECT_TRUE(waited.empty());

    // The dialog shows the notice it is given, and nothing without one.
    core::setModalRunner([](QDialog& d) {
        auto& p = static_cast<core::Tpassdlg&>(d);
        EXPECT_FALSE(p.Notice->isHidden());
        EXPECT_EQ(p.Notice->text(), QStringLiteral("wait"));
        return int(QDialog::Rejected);
    });
    core::askPassword(QString(), QStringLiteral("wait"));
    core::setModalRunner([](QDialog& d) {
        EXPECT_TRUE(static_cast<core::Tpassdlg&>(d).Notice->isHidden());
        return int(QDialog::Rejected);
    });
    core::askPassword(QString());
    core::setModalRunner({});
}

}  // namespace
