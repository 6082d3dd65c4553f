// A practice served by a database server: each user attaches with their own login, and
// the database itself refuses what their rights do not allow, whatever program sends the
// statement. The statements here are sent directly, as isql would, with nothing but the
// user's own name and password; the practice and its users are made with the program's
// own commands and windows.
#include "core/administration/addp.h"
#include "core/audit/audit_trail.h"
#include "core/access/engine_users.h"
#include "core/access/database_rights.h"
#include "core/grids/db_navigator.h"
#include "core/administration/p_direct.h"
#include "core/access/password_hash.h"
#include "core/data_module/rights.h"
#include "core/window_script.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "e2e_support.h"
#include "support/test_database.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// The engine owner's password. The server starts with it, the owner attachment in every test uses
// it, and station files made with withOwner true carry it.
const QString kOwnerPassword = QStringLiteral("masterkey");
const QString kBossPassword = QStringLiteral("boss pass");
const QString kDeskPassword = QStringLiteral("desk pass");

// Writes content to a fresh path from testsupport::newPath and returns that path. It supplies the
// station settings files and the password files passed to the command line.
QString writeFile(const QString& stem, const QByteArray& content)
{
    const QString path = testsupport::newPath(stem);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// Outcome of one command-line run. code stays -1 unless the process ended normally, so a crash or
// a killed run never reads as success.
struct CommandRun {
    int code = -1;
    QString out;
    QString err;
};

// The program's command line with the station settings of config.
CommandRun vandor(const QStringList& args, const QString& config)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // VANDOR_CONFIG points the child process at the given station settings file. That is how a run
    // is given either the owner's credentials or none.
    env.insert(QStringLiteral("VANDOR_CONFIG"), config);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VANDOR_BINARY), args);
    // Standard input is closed at once, so a command that tries to read from it sees end of input
    // instead of waiting.
    p.closeWriteChannel();
    // The run gets up to 180000 ms, three minutes. A run that is killed does not finish with
    // NormalExit, so the returned code is -1.
    if (!p.waitForFinished(180000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A station's settings: the location only, or with the engine owner's name and password.
QString stationConfig(const QString& location, bool withOwner)
{
    // The text is a [vandor] section with a location line, then either user=sysdba plus the owner
    // password, or user= and password= left empty.
    QByteArray text = "[vandor]\nlocation=" + location.toUtf8() + "\n";
    text += withOwner ? "user=sysdba\npassword=" + kOwnerPassword.toUtf8() + "\n" : QByteArray("user=\npassword=\n");
    return writeFile(QStringLiteral("station.conf"), text);
}

// Settings holding only the location, with no engine credentials, so a station started from them
// must attach with the name and password typed at login.
core::DatabaseSettings userStation(const QString& location)
{
    core::DatabaseSettings s;
    s.location = location;
    return s;
}

// An attachment with nothing but these credentials.
std::unique_ptr<data::Connection> attachAs(const QString& location, const QString& user, const QString& password)
{
    // The attachment carries only a location, a user name and a password, with none of the
    // program's own context. It stands in for any client sending statements directly.
    auto db = std::make_unique<data::Connection>();
    db->setLocation(location);
    db->setParam(QStringLiteral("USER NAME"), user);
    db->setParam(QStringLiteral("PASSWORD"), password);
    db->open();
    return db;
}

int count(data::Connection& db, const QString& sql)
{
    const auto row = db.execute(sql, {});
    // Reads the first column of the first row as an int. It returns -1 when execute gives no row,
    // so a missing result is never confused with a count of zero.
    return row ? row->at(0).toInt() : -1;
}

// Runs sql; the refusal's text, or empty when the statement was done.
QString refusal(data::Connection& db, const QString& sql)
{
    // The statement runs without parameters. A refusal with an empty message still returns
    // "(refused)", so an empty result always means the statement was carried out.
    try {
        db.execute(sql);
    } catch (const data::DataError& e) {
        return e.message().isEmpty() ? QStringLiteral("(refused)") : e.message();
    }
    return {};
}

// Starts a station that attaches as the user; whether the login was taken. Nothing but
// the typed name and password is given.
bool logsIn(const QString& location, const QString& user, const QString& password, core::UserRights* rights = nullptr)
{
    core::Tmodul m(userStation(location));
    // Returns false when the station would not attach as the user, or when start refuses the
    // credentials from testsupport::onceWith. A StartupError thrown by start is not caught here;
    // it reaches the caller.
    if (!m.attachesAsUser() || !m.start(testsupport::onceWith(user, password)))
        return false;
    // The rights are read only after a successful start, from core::currentUserRights.
    if (rights)
        *rights = core::currentUserRights();
    return true;
}

std::string rightsText(const core::UserRights& r)
{
    // One letter per right, with '-' where it is missing: P for patients, R for appointments and E
    // for administration. For example, appointments alone gives "-R-".
    return std::string(r.patients ? "P" : "-") + (r.appointments ? "R" : "-") + (r.administration ? "E" : "-");
}

class ServerPractice : public ::testing::Test {
protected:
    // Runs once for the whole suite. It starts the server, creates the practice through the
    // command line with boss as administrator, then adds desk with the RENDEZV right. The boss
    // password file ends with a newline and the desk file does not; both runs must exit with code
    // 0.
    static void SetUpTestSuite()
    {
        server = new e2e::FirebirdServer;
        const QString failure = server->start(testsupport::scratchDir() + QStringLiteral("/firebird-rights"), kOwnerPassword);
        // A failed ASSERT here ends the setup early and leaves location empty, so SetUp skips
        // every test instead of running them against no practice.
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const QString practice = server->location(testsupport::newPath(QStringLiteral("rights")) + QStringLiteral(".fdb"));
        ownerConfig = stationConfig(practice, true);
        const CommandRun created = vandor({QStringLiteral("--database"), practice, QStringLiteral("--create"),
                                    QStringLiteral("--admin-user"), QStringLiteral("boss"), QStringLiteral("--admin-password-file"),
                                    writeFile(QStringLiteral("boss"), kBossPassword.toUtf8() + "\n")},
                                   ownerConfig);
        ASSERT_EQ(created.code, 0) << created.err.toStdString();
        const CommandRun added = vandor({QStringLiteral("--database"), practice, QStringLiteral("--add-user"), QStringLiteral("desk"),
                                  QStringLiteral("--password-file"), writeFile(QStringLiteral("desk"), kDeskPassword.toUtf8()),
                                  QStringLiteral("--rights"), QStringLiteral("RENDEZV")},
                                 ownerConfig);
        ASSERT_EQ(added.code, 0) << added.err.toStdString();
        // location is set only after both commands succeeded; an empty location is what marks the
        // setup as failed.
        location = practice;
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (!server || location.isEmpty())
            GTEST_SKIP() << "the server practice was not made";
        // Each test gets its own owner attachment, used both to seed rows and to check afterwards
        // what a refused statement left in place.
        owner = attachAs(location, QStringLiteral("sysdba"), kOwnerPassword);
    }

    // Shared by every test in the suite, like the practice itself. Users, rows and trigger states
    // one test leaves behind are seen by the tests that run after it.
    static e2e::FirebirdServer* server;
    static QString location;
    static QString ownerConfig;
    std::unique_ptr<data::Connection> owner;
};

e2e::FirebirdServer* ServerPractice::server = nullptr;
QString ServerPractice::location;
QString ServerPractice::ownerConfig;

TEST_F(ServerPractice, AReceptionUserBooksButCannotTouchAccountsTheLedgerUsersOrPasswords)
{
    // The checks below expect a balance of 50 and a debit of 50: the values left by these two
    // owner inserts and untouched by desk's refused statements.
    owner->execute(QStringLiteral("insert into ACCOUNTS (ACCNO, MID, ACCNAME, BALANCE) values ('100', 1, 'Cash', 0)"));
    owner->execute(QStringLiteral("insert into UPDTRANS (ID, MID, ACCNO, DEBIT, TDATE) values (1, 1, '100', 50, ?)"),
                   {QDate(2026, 3, 1)});
    const auto desk = attachAs(location, QStringLiteral("desk"), kDeskPassword);

    // An empty refusal means desk's booking was done. The owner's count then confirms the row
    // really exists.
    EXPECT_EQ(refusal(*desk, QStringLiteral("insert into RENDEZV (RID, RDATE, ALLN) values (1, '2026-03-02', 'Amal Haddad')")),
              QString());
    EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from RENDEZV where ALLN = 'Amal Haddad'")), 1);

    struct Case { const char* sql; const char* table; };
    // Each statement must fail with the exact not-permitted text for its table, not just any
    // error. This covers accounts, the ledger, the users table and the options table.
    const Case refused[] = {
        {"update ACCOUNTS set BALANCE = 1000 where ACCNO = '100'", "ACCOUNTS"},
        {"insert into ACCOUNTS (ACCNO, MID, ACCNAME) values ('999', 1, 'Mine')", "ACCOUNTS"},
        {"update UPDTRANS set DEBIT = 0 where ID = 1", "UPDTRANS"},
        {"delete from UPDTRANS where ID = 1", "UPDTRANS"},
        {"update USERSID set EDARA = 'True', PATIENTS = 'True' where upper(USERNAME) = 'DESK'", "USERSID"},
        {"insert into USERSID (USERID, USERNAME, EDARA) values (99, 'ghost', 'True')", "USERSID"},
        {"delete from USERSID where upper(USERNAME) = 'BOSS'", "USERSID"},
        {"update MYOPTIONS set DOCTORNAME = 'x'", "MYOPTIONS"},
    };
    for (const Case& c : refused) {
        const QString why = refusal(*desk, QString::fromLatin1(c.sql));
        EXPECT_EQ(why, data::notPermittedText(QLatin1String(c.table))) << c.sql;
    }
    EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from ACCOUNTS where ACCNO = '100' and BALANCE = 50")), 1);
    EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from UPDTRANS where ID = 1 and DEBIT = 50")), 1);
    EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from USERSID where upper(USERNAME) = 'DESK' and EDARA = 'False'")), 1);
    // desk may read USERSID: it sees as many rows as the owner, but none of them holds password
    // data, as the next check shows.
    EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from USERSID")), count(*desk, QStringLiteral("select count(*) from USERSID")));

    // No password data to read: the server keeps the passwords, the practice's table holds
    // none, and the server shows a user only their own login.
    EXPECT_EQ(count(*desk, QStringLiteral("select count(*) from USERSID where coalesce(PASS, '') <> ''")), 0);
    // desk counts exactly one row, its own login, while the owner below sees both the boss and
    // desk logins.
    EXPECT_EQ(count(*desk, QStringLiteral("select count(*) from SEC$USERS")), 1);
    EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from SEC$USERS where SEC$USER_NAME in ('BOSS', 'DESK')")), 2);
}

TEST_F(ServerPractice, NoUserButTheOwnerChangesMetadataTheAuditTrailOrItsTriggers)
{
    const auto desk = attachAs(location, QStringLiteral("desk"), kDeskPassword);
    desk->execute(QStringLiteral("insert into RENDEZV (RID, RDATE, ALLN) values (2, '2026-03-03', 'Basel Nasr')"));
    // desk's booking must have written at least one audit row. The count is kept to prove
    // afterwards that no refused statement added or removed any.
    const int auditRows = count(*owner, QStringLiteral("select count(*) from AUDIT_LOG"));
    ASSERT_GT(auditRows, 0);

    // These cover metadata changes, switching off or dropping triggers, editing the audit log,
    // granting rights and making engine users. Any error counts as a refusal here, with no fixed
    // text.
    const char* statements[] = {
        "drop table PATIENTS",
        "alter table ACCOUNTS add MINE integer",
        "create table MINE (A integer)",
        "alter trigger AUDIT_PATIENTS inactive",
        "alter trigger AUDIT_LOG_KEEP inactive",
        "alter trigger RIGHTS_ACCOUNTS inactive",
        "drop trigger RIGHTS_USERSID",
        "delete from AUDIT_LOG",
        "update AUDIT_LOG set APP_USER = 'nobody'",
        "insert into AUDIT_LOG (ID, TABLE_NAME, ACTION) values (1, 'ACCOUNTS', 'D')",
        "grant all on ACCOUNTS to DESK",
        "create user INTRUDER password 'x'",
    };
    // The administration right is the program's, not the engine's: the administrator is
    // refused as the reception is.
    for (const auto& [user, password] : {std::pair{QStringLiteral("desk"), kDeskPassword},
                                         std::pair{QStringLiteral("boss"), kBossPassword}}) {
        const auto db = attachAs(location, user, password);
        for (const char* sql : statements)
            EXPECT_FALSE(refusal(*db, QString::fromLatin1(sql)).isEmpty()) << user.toStdString() << ": " << sql;
    }
    EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from AUDIT_LOG")), auditRows);
    // The count stays at 1 because PATIENTS still exists and MINE was never created.
    EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in ('PATIENTS', 'MINE')")), 1);
    EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_INACTIVE = 1")), 0);

    // The owner can, so the refusals above are about who asks.
    EXPECT_EQ(refusal(*owner, QStringLiteral("alter trigger RIGHTS_ACCOUNTS inactive")), QString());
    EXPECT_EQ(refusal(*owner, QStringLiteral("alter trigger RIGHTS_ACCOUNTS active")), QString());
}

TEST_F(ServerPractice, AddUserAndTheUsersWindowMakeLoginsWithExactlyTheirRightsAndRemovingTheUserRemovesTheLogin)
{
    core::UserRights rights;
    ASSERT_TRUE(logsIn(location, QStringLiteral("desk"), kDeskPassword, &rights));
    EXPECT_EQ(rightsText(rights), "-R-");
    // The name is accepted with surrounding spaces and in another case.
    ASSERT_TRUE(logsIn(location, QStringLiteral(" BOSS "), kBossPassword, &rights));  // the name in any case
    EXPECT_EQ(rightsText(rights), "PRE");
    EXPECT_FALSE(logsIn(location, QStringLiteral("desk"), kBossPassword));  // another user's password
    // The owner has an engine login but no row in the practice's users table, so the station
    // refuses to start.
    EXPECT_FALSE(logsIn(location, QStringLiteral("sysdba"), kOwnerPassword));  // a login, but no user of the practice

    {
        // The administrator adds a user in the users window of a station that holds the
        // owner's password.
        core::DatabaseSettings settings = testsupport::settingsFor(location);
        core::Tmodul m(settings);
        ASSERT_TRUE(m.start(testsupport::onceWith(QStringLiteral("boss"), kBossPassword)));
        // The script answers the users window when it opens modally. It adds a row, types the
        // three fields, sets the three boxes, posts and closes with BitBtn1Click.
        windowtest::ModalScript script;
        script.on<core::Tadd>([](core::Tadd& w) {
            w.show();
            w.DBNavigator1->click(core::DbNavigator::Button::Insert);
            windowtest::typeInto(w.DBEdit3, QStringLiteral("7"));
            windowtest::typeInto(w.DBEdit1, QStringLiteral("nurse"));
            windowtest::typeInto(w.DBEdit2, QStringLiteral("night shift"));
            // The patients right only, whatever the new row starts with.
            for (const auto& [box, want] : {std::pair{w.DBCheckBox3, Qt::Checked}, std::pair{w.DBCheckBox4, Qt::Unchecked},
                                            std::pair{w.DBCheckBox5, Qt::Unchecked}})
                for (int i = 0; i < 2 && box->checkState() != want; ++i)
                    box->click();
            w.DBNavigator1->click(core::DbNavigator::Button::Post);
            w.BitBtn1Click();
            return w.result();
        });
        core::Tf_direct hub;
        // The hub button opens the users window, which the script then drives. script.messages
        // gathers any message boxes shown on the way, and none are expected.
        hub.VrShadowButton2Click();
        EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(QLatin1Char('\n')).toStdString();
    }
    ASSERT_TRUE(logsIn(location, QStringLiteral("nurse"), QStringLiteral("night shift"), &rights));
    EXPECT_EQ(rightsText(rights), "P--");
    // The new user's row holds no password; the login that just succeeded was checked by the
    // server.
    EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from USERSID where USERNAME = 'nurse' and coalesce(PASS, '') = ''")), 1);
    const auto nurse = attachAs(location, QStringLiteral("nurse"), QStringLiteral("night shift"));
    // With the patients right only, nurse may insert into PATIENTSD but gets the exact
    // not-permitted text for ACCOUNTS.
    EXPECT_EQ(refusal(*nurse, QStringLiteral("insert into ACCOUNTS (ACCNO, MID, ACCNAME) values ('N1', 1, 'Mine')")),
              data::notPermittedText(QStringLiteral("ACCOUNTS")));
    EXPECT_EQ(refusal(*nurse, QStringLiteral("insert into PATIENTSD (DID, PID) values (900, 1)")), QString());
    // The nurse attachment is closed before the user is removed below.
    nurse->close();

    {
        core::Tmodul m(testsupport::settingsFor(location));
        ASSERT_TRUE(m.start(testsupport::onceWith(QStringLiteral("boss"), kBossPassword)));
        windowtest::ModalScript script;
        // The delete asks one question, answered Ok. The single collected message checked
        // afterwards is that question.
        script.messageAnswer = QMessageBox::Ok;
        script.on<core::Tadd>([](core::Tadd& w) {
            w.show();
            // Last must land on nurse, the row added above; the EXPECT guards against deleting
            // some other user.
            w.DBNavigator1->click(core::DbNavigator::Button::Last);
            EXPECT_EQ(w.DBEdit1->text(), QStringLiteral("nurse"));
            w.DBNavigator1->click(core::DbNavigator::Button::Delete);
            w.BitBtn1Click();
            return w.result();
        });
        core::Tf_direct hub;
        hub.VrShadowButton2Click();
        EXPECT_EQ(script.messages.size(), 1) << script.messages.join(QLatin1Char('\n')).toStdString();  // the question
    }
    EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from USERSID where USERNAME = 'nurse'")), 0);
    // Removing the row removes the engine login too, so the same name and password are refused
    // afterwards.
    EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from SEC$USERS where SEC$USER_NAME = 'NURSE'")), 0);
    EXPECT_FALSE(logsIn(location, QStringLiteral("nurse"), QStringLiteral("night shift")));
}

TEST_F(ServerPractice, AChangeIsAuditedUnderTheUserOfTheLoginWhateverTheAttachmentClaims)
{
    // The program names its user in the attachment's context; a user's own program could
    // name anyone there. Only the owner's attachments (the owner's stations) are believed.
    struct Case {
        QString user, password, claimed, recorded;
    };
    const Case cases[] = {
        {QStringLiteral("desk"), kDeskPassword, QStringLiteral("boss"), QStringLiteral("desk")},
        {QStringLiteral("desk"), kDeskPassword, QString(), QStringLiteral("desk")},
        {QStringLiteral("sysdba"), kOwnerPassword, QStringLiteral("boss"), QStringLiteral("boss")},
    };
    // RIDs 301 to 303 stay clear of the other tests' bookings (1, 2 and 400), because all tests
    // share the same RENDEZV table.
    int rid = 300;
    for (const Case& c : cases) {
        const auto db = attachAs(location, c.user, c.password);
        // An empty claim skips setAuditUser, so the second case shows what is recorded when the
        // attachment names no one.
        if (!c.claimed.isEmpty())
            core::setAuditUser(*db, c.claimed);
        ++rid;
        db->execute(QStringLiteral("insert into RENDEZV (RID, RDATE, ALLN) values (?, '2026-03-04', 'Rana Saleh')"), {rid});
        const auto row = owner->execute(
            QStringLiteral("select APP_USER from AUDIT_LOG where TABLE_NAME = 'RENDEZV' and ROW_KEY = ?"), {QString::number(rid)});
        ASSERT_TRUE(row.has_value()) << c.user.toStdString();
        // The stored name is trimmed before comparison, so padding in the stored value does not
        // affect the match.
        EXPECT_EQ(row->at(0).toString().trimmed(), c.recorded) << c.user.toStdString() << " claiming " << c.claimed.toStdString();
    }
}

TEST_F(ServerPractice, AnAdministratorChangesRightsButNeverWhoALoginIs)
{
    const auto boss = attachAs(location, QStringLiteral("boss"), kBossPassword);
    const char* refused[] = {
        "update USERSID set LOGIN_NAME = 'BOSS' where upper(USERNAME) = 'DESK'",
        "update USERSID set USERNAME = 'boss2' where upper(USERNAME) = 'DESK'",
        "insert into USERSID (USERID, USERNAME, LOGIN_NAME, EDARA) values (98, 'ghost', 'GHOST', 'True')",
        "delete from USERSID where upper(USERNAME) = 'DESK'",
    };
    for (const char* sql : refused)
        EXPECT_EQ(refusal(*boss, QString::fromLatin1(sql)), data::notPermittedText(QStringLiteral("USERSID"))) << sql;
    // Changing a right is allowed. It is set and then restored, so desk keeps its original rights
    // for the tests sharing the practice.
    EXPECT_EQ(refusal(*boss, QStringLiteral("update USERSID set PATIENTS = 'True' where upper(USERNAME) = 'DESK'")), QString());
    EXPECT_EQ(refusal(*boss, QStringLiteral("update USERSID set PATIENTS = 'False' where upper(USERNAME) = 'DESK'")), QString());
    // desk's row still pairs the upper-case login name DESK with the user name desk, as it was
    // made.
    EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from USERSID where LOGIN_NAME = 'DESK' and USERNAME = 'desk'")), 1);
}

TEST_F(ServerPractice, NamesThatAreSqlWordsOrArabicAreServerLoginsWithTheirRights)
{
    struct Named {
        QString name, password, rights;
        std::string held;
    };
    // These names are words of SQL or Arabic script, given through the command line with a single
    // right each and then expected back through rightsText.
    const Named users[] = {
        {QStringLiteral("admin"), QStringLiteral("admin pass"), QStringLiteral("EDARA"), "--E"},
        {QStringLiteral("User"), QStringLiteral("user pass"), QStringLiteral("PATIENTS"), "P--"},
        {QStringLiteral("سلمى"), QStringLiteral("كلمة سر"), QStringLiteral("RENDEZV"), "-R-"},
    };
    for (const Named& u : users) {
        const CommandRun added = vandor({QStringLiteral("--database"), location, QStringLiteral("--add-user"), u.name,
                                         QStringLiteral("--password-file"), writeFile(QStringLiteral("named"), u.password.toUtf8()),
                                         QStringLiteral("--rights"), u.rights},
                                        ownerConfig);
        ASSERT_EQ(added.code, 0) << u.name.toStdString() << ": " << added.err.toStdString();
        core::UserRights rights;
        // Logs in with the name lowered and wrapped in spaces, for example " user " for User, to
        // show both case and spaces are ignored.
        EXPECT_TRUE(logsIn(location, QStringLiteral(" %1 ").arg(u.name.toLower()), u.password, &rights)) << u.name.toStdString();
        EXPECT_EQ(rightsText(rights), u.held) << u.name.toStdString();
        // Another user's password is refused for the new name.
        EXPECT_FALSE(logsIn(location, u.name, kDeskPassword)) << u.name.toStdString();
        // Exactly one engine login exists under the name core::engineUserName derives for the
        // practice name.
        EXPECT_EQ(count(*owner, QStringLiteral("select count(*) from SEC$USERS where SEC$USER_NAME = '%1'")
                                    .arg(core::engineUserName(u.name))),
                  1)
            << u.name.toStdString();
    }

    // The Arabic reception user's own login: booking is theirs, recorded under their name;
    // the accounts are not.
    const Named& reception = users[2];
    // The direct attachment must use the engine user name, yet the audit row below records the
    // practice name itself.
    const auto db = attachAs(location, core::engineUserName(reception.name), reception.password);
    EXPECT_EQ(refusal(*db, QStringLiteral("insert into RENDEZV (RID, RDATE, ALLN) values (400, '2026-03-05', 'Huda Aziz')")),
              QString());
    const auto row = owner->execute(QStringLiteral("select APP_USER from AUDIT_LOG where TABLE_NAME = 'RENDEZV' and ROW_KEY = '400'"), {});
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->at(0).toString().trimmed(), reception.name);
    EXPECT_EQ(refusal(*db, QStringLiteral("insert into ACCOUNTS (ACCNO, MID, ACCNAME) values ('S1', 1, 'Mine')")),
              data::notPermittedText(QStringLiteral("ACCOUNTS")));
}

TEST_F(ServerPractice, OnlyTheOwnersExplicitUpgradeChangesAServerWhileTheEmbeddedDatabaseIsUpgradedAtStart)
{
    // An older schema: its level lowered and one of its rights triggers gone.
    const auto makeOlder = [](data::Connection& db) {
        // Lowers the level to 0 and drops one rights trigger; state reports both, so older is {0,
        // 0} and current is the program's level with the trigger present.
        db.execute(QStringLiteral("update SCHEMA_LEVEL set LEVEL_ = 0"));
        db.execute(QStringLiteral("drop trigger RIGHTS_EXPENS"));
    };
    const auto state = [](data::Connection& db) {
        return std::pair{count(db, QStringLiteral("select LEVEL_ from SCHEMA_LEVEL")),
                         count(db, QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'RIGHTS_EXPENS'"))};
    };
    const std::pair older{0, 0};
    const std::pair current{core::programSchemaLevel(), 1};

    // A fresh practice file, reached here through the server rather than embedded.
    const QString onServer = server->location(testsupport::freshPracticeDatabase());
    makeOlder(*attachAs(onServer, QStringLiteral("sysdba"), kOwnerPassword));
    // A station that holds the owner's password starts, is refused and says who upgrades.
    QString told;
    // start is expected to throw. If it does not, told stays empty and the comparison below fails.
    try {
        core::Tmodul m(testsupport::settingsFor(onServer));
        m.start(testsupport::onceWith(QStringLiteral("admin"), testsupport::kAdminPassword));
    } catch (const core::StartupError& e) {
        told = e.message();
    }
    EXPECT_EQ(told, core::schemaLevelMismatchText(0, onServer, data::englishMessages()));
    // The refused start changed nothing: the level and the missing trigger are as makeOlder left
    // them.
    EXPECT_EQ(state(*attachAs(onServer, QStringLiteral("sysdba"), kOwnerPassword)), older);
    // The owner's upgrade, and then the station starts.
    const CommandRun upgraded =
        vandor({QStringLiteral("--database"), onServer, QStringLiteral("--upgrade")}, stationConfig(onServer, true));
    ASSERT_EQ(upgraded.code, 0) << upgraded.err.toStdString();
    EXPECT_EQ(state(*attachAs(onServer, QStringLiteral("sysdba"), kOwnerPassword)), current);
    {
        core::Tmodul m(testsupport::settingsFor(onServer));
        EXPECT_TRUE(m.start(testsupport::onceWith(QStringLiteral("admin"), testsupport::kAdminPassword)));
    }

    // The embedded database has no one else to upgrade it: its start does.
    const QString embedded = testsupport::freshPracticeDatabase();
    // The first module ends with its full expression after makeOlder. The second module's own
    // start must bring the same file back to the current state.
    makeOlder(*testsupport::startModul(embedded)->master);
    EXPECT_EQ(state(*testsupport::startModul(embedded)->master), current);
}

TEST_F(ServerPractice, APracticeOfThePreviousVersionKeepsEveryUserThroughTheUpgrade)
{
    // A practice as the previous version left it on the server: users with stored
    // password hashes, no engine logins, no rights in the database, no schema level.
    const QString file = testsupport::freshPracticeDatabase();
    const QString old = server->location(file);
    {
        const auto db = attachAs(old, QStringLiteral("sysdba"), kOwnerPassword);
        // (The first user is renamed: another test makes an ADMIN login on this server,
        // whose logins serve all its databases.)
        db->execute(QStringLiteral("update USERSID set USERNAME = 'dana', LOGIN_NAME = null where USERNAME = 'admin'"));
        // Every user loses its login link, and the clerk below stores a password hash in PASS, as
        // in the earlier layout.
        db->execute(QStringLiteral("update USERSID set LOGIN_NAME = null"));
        db->execute(QStringLiteral("insert into USERSID (USERID, USERNAME, PASS, PATIENTS, RENDEZV, EDARA) "
                                   "values (2, 'clerk', ?, 'False', 'True', 'True')"),
                    {core::hashPassword(QStringLiteral("clerk pass"))});
        // Every rights trigger, the login trigger, the refusal exception, the schema level table
        // and the grants to PUBLIC are removed, so nothing of the newer schema remains.
        for (const core::GuardedTable& g : core::guardedTables())
            db->execute(QStringLiteral("drop trigger RIGHTS_%1").arg(QLatin1String(g.table)));
        db->execute(QStringLiteral("drop trigger USERSID_LOGIN"));
        db->execute(QStringLiteral("drop exception %1").arg(core::rightRefusedException()));
        db->execute(QStringLiteral("drop table SCHEMA_LEVEL"));
        db->execute(QStringLiteral("revoke all on all from PUBLIC"));
    }
    struct User { QString name, password; std::string rights; };
    // The clerk row's three flags (False, True, True) are expected back as "-RE" once the user can
    // log in.
    const User users[] = {{QStringLiteral("dana"), testsupport::kAdminPassword, "PRE"},
                          {QStringLiteral("clerk"), QStringLiteral("clerk pass"), "-RE"}};
    for (const User& u : users)
        EXPECT_FALSE(logsIn(old, u.name, u.password)) << u.name.toStdString();  // no login yet

    const CommandRun upgraded = vandor({QStringLiteral("--database"), old, QStringLiteral("--upgrade")}, stationConfig(old, true));
    ASSERT_EQ(upgraded.code, 0) << upgraded.err.toStdString();

    // Each user logs in once where the owner's password still is; the login is made then.
    for (const User& u : users) {
        // settingsFor gives a station with the owner's password. The first login there makes the
        // user's engine login and clears the stored hash.
        core::Tmodul m(testsupport::settingsFor(old));
        EXPECT_TRUE(m.start(testsupport::onceWith(u.name, u.password))) << u.name.toStdString();
    }
    const auto db = attachAs(old, QStringLiteral("sysdba"), kOwnerPassword);
    EXPECT_EQ(count(*db, QStringLiteral("select count(*) from USERSID where coalesce(PASS, '') <> ''")), 0)
        << db->execute(QStringLiteral("select list(USERNAME) from USERSID where coalesce(PASS, '') <> ''"), {})->at(0).toString().toStdString();
    // From then on the stations need no engine password.
    for (const User& u : users) {
        core::UserRights rights;
        EXPECT_TRUE(logsIn(old, u.name, u.password, &rights)) << u.name.toStdString();
        EXPECT_EQ(rightsText(rights), u.rights) << u.name.toStdString();
        EXPECT_FALSE(logsIn(old, u.name, QStringLiteral("wrong"))) << u.name.toStdString();
    }

    // A station of this version refuses a schema older or newer than itself and says who
    // brings it up to date; it never upgrades it.
    for (const int level : {0, core::programSchemaLevel() + 1}) {
        db->execute(QStringLiteral("update SCHEMA_LEVEL set LEVEL_ = ?"), {level});
        QString told;
        try {
            logsIn(old, QStringLiteral("clerk"), QStringLiteral("clerk pass"));
        } catch (const core::StartupError& e) {
            told = e.message();
        }
        EXPECT_EQ(told, core::schemaLevelMismatchText(level, old, data::englishMessages())) << level;
        // The refused start leaves the level exactly as set, whether it was older or newer.
        EXPECT_EQ(count(*db, QStringLiteral("select LEVEL_ from SCHEMA_LEVEL")), level);
    }
    EXPECT_TRUE(core::schemaLevelMismatchText(0, old, true).contains(QStringLiteral("--upgrade")));
}

}  // namespace
