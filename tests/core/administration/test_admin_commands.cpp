// The administrator options of the program, run as a separate process.
#include "build_paths.h"
#include "core/administration/admin_commands.h"
#include "core/access/password_hash.h"
#include "core/data_module/rights.h"
#include "core/foundation/settings_check.h"
#include "data/connection.h"
#include "core/schema/old_database.h"
#include "support/test_database.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// code is -1 when the process did not exit normally; err holds everything it wrote to standard
// error.
struct Outcome { int code; QString err; };

// Runs the built program with args and waits up to 60 s for it to finish.
Outcome vandor(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VANDOR_BINARY), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

// Writes text into a new .txt file and returns its path, since the password options take a file
// path rather than the password itself.
QString passwordFile(const QString& text)
{
    const QString path = testsupport::newPath(QStringLiteral("pw")) + QStringLiteral(".txt");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

// --create makes a database whose only USERSID row is boss with EDARA "True". The hash checks
// against "s3cret" although the file holds "s3cret\n", so the trailing newline is not part of the
// password. A second run on the same path fails with a one-line error naming it.
TEST(AdminCommands, CreateMakesADatabaseWithItsFirstUserAndRefusesAnExistingOne)
{
    const QString db = testsupport::newPath(QStringLiteral("created"));
    const QString pw = passwordFile(QStringLiteral("s3cret\n"));
    const QStringList args{QStringLiteral("--database"), db, QStringLiteral("--create"), QStringLiteral("--admin-user"),
                           QStringLiteral("boss"), QStringLiteral("--admin-password-file"), pw};
    const Outcome first = vandor(args);
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    {
        // Opened as sysdba directly, so the check does not depend on the new user's login.
        data::Connection c;
        c.setLocation(db);
        c.setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
        const auto row = c.execute(QStringLiteral("select USERNAME, PASS, EDARA from USERSID"), {});
        EXPECT_EQ(row->at(0).toString(), QStringLiteral("boss"));
        EXPECT_TRUE(core::verifyPassword(QStringLiteral("s3cret"), row->at(1).toString()));
        EXPECT_EQ(row->at(2).toString(), QStringLiteral("True"));
    }
    const Outcome again = vandor(args);
    EXPECT_NE(again.code, 0);
    // Exactly one newline means the error fits on a single line.
    EXPECT_EQ(again.err.count(QLatin1Char('\n')), 1) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains(db));
}

// A settings file that is not one (garbage bytes) stops the program with its name before it
// creates or opens anything; the window path asks the same check before its first dialog.
TEST(AdminCommands, AnUnreadableSettingsFileIsNamedAndNothingIsDone)
{
    // One settings file of arbitrary bytes and one ordinary INI file.
    const QString garbage = testsupport::newPath(QStringLiteral("garbage")) + QStringLiteral(".conf");
    const QString readable = testsupport::newPath(QStringLiteral("readable")) + QStringLiteral(".conf");
    {
        QFile g(garbage);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        // The explicit length of 20 keeps the bytes that follow the embedded NULs.
        g.write(QByteArray("\x00\x01\x02\xff\xfe settings?\n\x89PNG\r\n\x1a\n", 20));
        QFile r(readable);
        ASSERT_TRUE(r.open(QIODevice::WriteOnly));
        r.write("[backup]\nkeep=3\n");
    }
    const QString pw = passwordFile(QStringLiteral("s3cret\n"));
    struct Case { QString conf; bool named; };
    // The unreadable file must make the run fail, be named on standard error, and leave no
    // database behind. The readable file must do none of these.
    for (const Case& c : {Case{garbage, true}, Case{readable, false}}) {
        const QString db = testsupport::newPath(QStringLiteral("created"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // VANDOR_CONFIG picks the settings file for the child process only.
        env.insert(QStringLiteral("VANDOR_CONFIG"), c.conf);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VANDOR_BINARY), {QStringLiteral("--database"), db, QStringLiteral("--create"),
                                                QStringLiteral("--admin-user"), QStringLiteral("boss"),
                                                QStringLiteral("--admin-password-file"), pw});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode() != 0, c.named) << err.toStdString();
        EXPECT_EQ(err.contains(c.conf), c.named) << err.toStdString();
        EXPECT_EQ(QFileInfo::exists(db), !c.named) << c.conf.toStdString();

        // The same check is run in this process. The variable is set for the call and then put
        // back, so later tests see the old value.
        const QByteArray before = qgetenv("VANDOR_CONFIG");
        qputenv("VANDOR_CONFIG", c.conf.toLocal8Bit());
        EXPECT_EQ(core::unreadableSettingsFiles().contains(c.conf), c.named);
        qputenv("VANDOR_CONFIG", before);
    }
}

// A user added without a window logs in with the name and password and has exactly the
// rights given; a name already taken (letter case aside) is refused.
TEST(AdminCommands, AddUserMakesAUserWhoLogsInWithExactlyTheirRights)
{
    // --rights takes comma-separated names in any letter case, with spaces allowed. RENDEZV maps
    // to appointments and EDARA to administration, in the order patients, appointments,
    // administration. A non-ASCII password round-trips through the file.
    const QString db = testsupport::freshPracticeDatabase();
    struct Case { const char* name; const char* password; const char* rights; core::UserRights expected; };
    const Case cases[] = {
        {"desk", "front desk", "RENDEZV", {false, true, false}},
        {"nurse", "كلمة سر", "patients, Rendezv", {true, true, false}},
        {"boss2", "b", "EDARA,PATIENTS,RENDEZV", {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = vandor({QStringLiteral("--database"), db, QStringLiteral("--add-user"), QString::fromUtf8(c.name),
                                  QStringLiteral("--password-file"), passwordFile(QString::fromUtf8(c.password) + QLatin1Char('\n')),
                                  QStringLiteral("--rights"), QString::fromLatin1(c.rights)});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // Logging in with the given name and password proves the stored hash matches the file's
        // text without its newline.
        auto m = testsupport::startModul(db, QString::fromUtf8(c.password), QString::fromUtf8(c.name));
        EXPECT_EQ(m->session.CurrentUserName, QString::fromUtf8(c.name));
        const core::UserRights got = core::currentUserRights();
        EXPECT_EQ(got.patients, c.expected.patients);
        EXPECT_EQ(got.appointments, c.expected.appointments);
        EXPECT_EQ(got.administration, c.expected.administration);
    }
    // "DESK" differs from "desk" only in letter case and is refused with code 1 and "exists".
    const Outcome taken = vandor({QStringLiteral("--database"), db, QStringLiteral("--add-user"), QStringLiteral("DESK"),
                                  QStringLiteral("--password-file"), passwordFile(QStringLiteral("x")),
                                  QStringLiteral("--rights"), QStringLiteral("EDARA")});
    EXPECT_EQ(taken.code, 1);
    EXPECT_TRUE(taken.err.contains(QStringLiteral("exists"))) << taken.err.toStdString();
}

// The older layout is created with one patient row; after --upgrade PATIENTS has an autono column,
// and that row holds 1.
TEST(AdminCommands, UpgradeBringsAnOlderDatabaseUpToDate)
{
    const QString db = testsupport::newPath(QStringLiteral("old"));
    oldschema::create(db, {}, {{QStringLiteral("A"), QString(), QStringLiteral("B"), 3, QStringLiteral("x")}}, {});
    const Outcome r = vandor({QStringLiteral("--database"), db, QStringLiteral("--upgrade")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    data::Connection c;
    c.setLocation(db);
    c.setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
    EXPECT_EQ(c.execute(QStringLiteral("select autono from PATIENTS"), {})->at(0).toInt(), 1);
}

// Each misuse must fail with the expected code, print exactly one line on standard error, and
// mention the offending option, value or path.
TEST(AdminCommands, BadUseSaysWhatIsWrongOnOneLineAndFails)
{
    const QString missingDb = testsupport::newPath(QStringLiteral("missing"));
    const QString existing = testsupport::freshPracticeDatabase();
    // Usage errors default to code 2. Only the restore from a missing backup file expects 1, and
    // its message names that file.
    struct Case { QStringList args; const char* mention; int code = 2; };
    const Case cases[] = {
        {{QStringLiteral("--create")}, "--database"},
        {{QStringLiteral("--database"), missingDb, QStringLiteral("--create"), QStringLiteral("--admin-user"), QStringLiteral("u")}, "--admin-password-file"},
        {{QStringLiteral("--database"), missingDb, QStringLiteral("--create"), QStringLiteral("--admin-user"), QStringLiteral("u"),
          QStringLiteral("--admin-password-file"), QStringLiteral("/no/such/file")}, "/no/such/file"},
        {{QStringLiteral("--database"), missingDb, QStringLiteral("--upgrade")}, "does not exist"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--upgrade"), QStringLiteral("--create")}, "together"},
        {{QStringLiteral("--database")}, "Missing value after '--database'"},
        {{QStringLiteral("--frobnicate")}, "frobnicate"},
        {{QStringLiteral("--backup"), QStringLiteral("/tmp/x.fbk")}, "--database"},
        {{QStringLiteral("--restore"), QStringLiteral("/tmp/x.fbk")}, "--database"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--backup")}, "--backup"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--backup"), QStringLiteral("/tmp/x.fbk"), QStringLiteral("--upgrade")}, "together"},
        {{QStringLiteral("--database"), missingDb, QStringLiteral("--backup"), QStringLiteral("/tmp/x.fbk")}, "does not exist"},
        {{QStringLiteral("--restore"), QStringLiteral("/no/such/backup.fbk"), QStringLiteral("--database"), missingDb}, "/no/such/backup.fbk", 1},
        {{QStringLiteral("stray")}, "stray"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--admin-user"), QStringLiteral("u")}, "--create"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--add-user"), QStringLiteral("u"), QStringLiteral("--rights"),
          QStringLiteral("EDARA")}, "--password-file"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--add-user"), QStringLiteral("u"), QStringLiteral("--password-file"),
          QStringLiteral("/tmp/x"), QStringLiteral("--rights"), QStringLiteral("EDARA,ROOT")}, "ROOT"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--rights"), QStringLiteral("EDARA")}, "--add-user"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--add-user"), QStringLiteral("u"), QStringLiteral("--password-file"),
          QStringLiteral("/no/such/file"), QStringLiteral("--rights"), QStringLiteral("EDARA")}, "/no/such/file"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--backup-into"), QStringLiteral("/tmp/b"), QStringLiteral("--keep"), QStringLiteral("0")}, "--keep"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--backup-into"), QStringLiteral("/tmp/b"), QStringLiteral("--keep"), QStringLiteral("x")}, "--keep"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--backup"), QStringLiteral("/tmp/x.fbk"), QStringLiteral("--keep"), QStringLiteral("2")}, "--backup-into"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--backup"), QStringLiteral("/tmp/x.fbk"), QStringLiteral("--without-manifest")}, "--restore"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--upgrade"), QStringLiteral("--verbose")}, "--verbose"},
        {{QStringLiteral("--backup-into"), QStringLiteral("/tmp/b")}, "--database"},
        {{QStringLiteral("--database"), existing, QStringLiteral("--backup"), QStringLiteral("/tmp/x.fbk"), QStringLiteral("--backup-into"), QStringLiteral("/tmp/b")}, "together"},
    };
    for (const Case& c : cases) {
        const Outcome r = vandor(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.mention))) << r.err.toStdString();
    }
}

// --help lists every option on standard output. --version prints a line starting "vandor 0." and
// writes nothing to standard error.
TEST(AdminCommands, HelpAndVersionAnswerOnStandardOutput)
{
    QProcess p;
    p.start(QStringLiteral(VANDOR_BINARY), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* option : {"--database", "--create", "--admin-user", "--admin-password-file", "--upgrade", "--backup", "--backup-into", "--keep", "--restore",
                               "--without-manifest", "--verbose", "--log", "--import", "--password-file", "--version"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    // The same QProcess is started again now that the first run has finished.
    p.start(QStringLiteral(VANDOR_BINARY), {QStringLiteral("--version")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).startsWith(QLatin1String("vandor 0.")));
    EXPECT_TRUE(p.readAllStandardError().isEmpty());
}

}  // namespace
