// vandor --send-reminders run as the timer runs it: a line per appointment and a total,
// the exit codes, a failed reminder sent by the next run, and several runs at once against
// one database server sending each reminder once.
#include "reminder_servers.h"

#include "build_paths.h"
#include "data/connection.h"
#include "data/field.h"
#include "e2e/e2e_support.h"
#include "support/test_database.h"

#include <QDate>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

// Result of one finished run. exitCode stays -1 when the process did not exit normally, so a test
// expecting 0, 1 or 2 fails instead of passing on a crash or a kill.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Launches the program without waiting for it, so several runs can overlap. The caller owns the
// returned process and must pass it to finish, which deletes it.
QProcess* startProgram(const QStringList& args, const QString& config)
{
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // insert overwrites any VANDOR_CONFIG inherited from the system environment, so each run reads
    // only the config file it is given and keeps the rest of the test's environment.
    env.insert(QStringLiteral("VANDOR_CONFIG"), config);
    p->setProcessEnvironment(env);
    p->setProgram(QStringLiteral(VANDOR_BINARY));
    p->setArguments(args);
    e2e::startOwned(*p);
    return p;
}

// Waits up to two minutes, kills a run still going, then waits five more seconds so the kill has
// landed before the status and output are read. The process is deleted here, so the pointer is
// dead once this returns.
ProgramRun finish(QProcess* p)
{
    ProgramRun r;
    if (!p->waitForFinished(120000))
        p->kill();
    p->waitForFinished(5000);
    // A crashed or killed run reports -1, because exitCode() means nothing without a normal exit.
    r.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    r.out = QString::fromUtf8(p->readAllStandardOutput());
    r.err = QString::fromUtf8(p->readAllStandardError());
    delete p;
    return r;
}

// One blocking run: start it and finish it straight away.
ProgramRun program(const QStringList& args, const QString& config) { return finish(startProgram(args, config)); }

// Patients and appointments written over a connection of their own, closed before the
// program runs on the same database.
void addAppointments(const core::DatabaseSettings& db, const QDate& day, const QStringList& telephones)
{
    data::Connection c;
    c.setLocation(db.location);
    c.setParam(QStringLiteral("USER NAME"), db.user);
    c.setParam(QStringLiteral("PASSWORD"), db.password);
    // Rows are numbered from 1: telephone n gets RID 5000+n, the name "Patient n" and a time of
    // (8+n):00. With three telephones the times are 09:00, 10:00 and 11:00, so the program's lines
    // follow the order the telephones were given in.
    int n = 0;
    for (const QString& tel : telephones) {
        ++n;
        // The telephone text is stored in CLINIC exactly as typed, so normalisation is left to the
        // program under test.
        c.execute(QStringLiteral("insert into RENDEZV (RID, PID, ALLN, RDATE, RTIME, RPLAN, CLINIC, RSTATUS) values (?, ?, ?, ?, ?, 30, ?, 'Normal')"),
                  {5000 + n, 0, QStringLiteral("Patient %1").arg(n), data::wallClock(day), data::timeOfDay(QTime(8 + n, 0)), tel});
    }
    c.close();
}

// Counts the REMINDERS rows marked 'sent' over a fresh connection. It returns -1 when the query
// yields no row, a value that no expectation here accepts.
int sentRows(const core::DatabaseSettings& db)
{
    data::Connection c;
    c.setLocation(db.location);
    c.setParam(QStringLiteral("USER NAME"), db.user);
    c.setParam(QStringLiteral("PASSWORD"), db.password);
    const auto row = c.execute(QStringLiteral("select count(*) from REMINDERS where RESULT = 'sent'"), {});
    return row ? row->at(0).toInt() : -1;
}

// Login pairs for ReminderConfig's second argument, built from the test database's own user and
// password.
std::vector<std::pair<QString, QString>> engineLogin(const core::DatabaseSettings& db)
{
    return {{QStringLiteral("user"), db.user}, {QStringLiteral("password"), db.password}};
}

}  // namespace

// Each case is a misuse the program must refuse with exit code 2 and a stderr phrase: no
// --database, February 30, --date without --send-reminders, --send-reminders with --backup, no
// sms_url, sms_method PUT, and a database location that does not exist.
TEST(ReminderCommand, WrongUseEndsWithTwo)
{
    const core::DatabaseSettings db = testsupport::settingsFor(testsupport::freshPracticeDatabase());
    ReminderConfig none({}, engineLogin(db));
    ReminderConfig bad({{QStringLiteral("sms_url"), QStringLiteral("http://127.0.0.1:9/?t={text}")}, {QStringLiteral("sms_method"), QStringLiteral("PUT")}},
                       engineLogin(db));
    // fine differs from bad only in sms_method, so the PUT case's message can only come from that
    // one setting.
    ReminderConfig fine({{QStringLiteral("sms_url"), QStringLiteral("http://127.0.0.1:9/?t={text}")}}, engineLogin(db));
    struct Case {
        QStringList args;
        QString config;
        const char* says;
    };
    const Case cases[] = {
        {{QStringLiteral("--send-reminders")}, fine.path(), "--send-reminders needs --database LOCATION"},
        {{QStringLiteral("--database"), db.location, QStringLiteral("--send-reminders"), QStringLiteral("--date"), QStringLiteral("2024-02-30")},
         fine.path(), "--date needs a day as YYYY-MM-DD"},
        {{QStringLiteral("--database"), db.location, QStringLiteral("--date"), QStringLiteral("2024-02-03")}, fine.path(),
         "--date goes with --send-reminders"},
        {{QStringLiteral("--database"), db.location, QStringLiteral("--send-reminders"), QStringLiteral("--backup"), QStringLiteral("/tmp/x")},
         fine.path(), "cannot be used together"},
        {{QStringLiteral("--database"), db.location, QStringLiteral("--send-reminders")}, none.path(), "no reminder channel is set up"},
        {{QStringLiteral("--database"), db.location, QStringLiteral("--send-reminders")}, bad.path(), "sms_method must be GET or POST"},
        {{QStringLiteral("--database"), db.location + QStringLiteral(".missing"), QStringLiteral("--send-reminders")}, fine.path(),
         "does not exist"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = program(c.args, c.config);
        // The expected phrase is printed with stderr, so a failure shows which case it was.
        EXPECT_EQ(r.exitCode, 2) << c.says << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
}

// The first run against a failing gateway ends with 1. Two later runs against a working gateway
// each end with 0 and report 2 sent. Yet the working gateway sees only 2 requests in total, so the
// second run sends nothing again.
TEST(ReminderCommand, SendsTomorrowOnceAndRetriesTheFailedOnes)
{
    const core::DatabaseSettings db = testsupport::settingsFor(testsupport::freshPracticeDatabase());
    const QDate tomorrow = QDate::currentDate().addDays(1);
    // "no number" is refused before any gateway is called. With country 963 the other two numbers
    // lose their trunk 0, e.g. 0944123456 → +963944123456.
    addAppointments(db, tomorrow, {QStringLiteral("0944123456"), QStringLiteral("no number"), QStringLiteral("0933 222 111")});
    Gateway broken, working;
    ASSERT_EQ(broken.start("fail"), QString());
    ASSERT_EQ(working.start("ok"), QString());
    // Only the gateway URL changes between the configs. country_code 963 is what turns the trunk-0
    // numbers into international ones.
    const auto settingsFor = [&](const Gateway& g) {
        return std::vector<std::pair<QString, QString>>{{QStringLiteral("sms_url"), g.url()}, {QStringLiteral("country_code"), QStringLiteral("963")}};
    };
    const QStringList args{QStringLiteral("--database"), db.location, QStringLiteral("--send-reminders")};
    {
        ReminderConfig config(settingsFor(broken), engineLogin(db));
        const ProgramRun r = program(args, config.path());
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One line per appointment plus the total; the third appointment's line is only counted.
        ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
        // The line is the date, then 09:00 (patient 1 at 8+1 o'clock), the name, the normalised
        // number, and the gateway's HTTP status and body.
        EXPECT_TRUE(lines.at(0).startsWith(tomorrow.toString(Qt::ISODate) + QStringLiteral(" 09:00  Patient 1  +963944123456  text message failed (HTTP 500: Gateway error: no credit left)")))
            << lines.at(0).toStdString();
        EXPECT_TRUE(lines.at(1).contains(QStringLiteral("text message not sent (not a telephone number)"))) << lines.at(1).toStdString();
        EXPECT_EQ(lines.at(3), QStringLiteral("total: 3 appointments, 0 sent, 2 failed, 1 without a number or address, 0 cancelled"));
    }
    ReminderConfig config(settingsFor(working), engineLogin(db));
    // Both runs print the same total even though the second finds nothing left to send.
    for (int run = 0; run < 2; ++run) {
        const ProgramRun r = program(args, config.path());
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.endsWith(QStringLiteral("total: 3 appointments, 2 sent, 0 failed, 1 without a number or address, 0 cancelled\n")))
            << r.out.toStdString();
    }
    // broken got one request per valid number. working got 2 across both runs, and only 2 rows are
    // 'sent', so no reminder went out or was recorded twice.
    EXPECT_EQ(broken.requests().size(), 2);
    EXPECT_EQ(working.requests().size(), 2);
    EXPECT_EQ(sentRows(db), 2);
}

// Three runs started together on one Firebird server, sharing six appointments, must all exit 0.
// The gateway must see each of the six numbers once.
TEST(ReminderCommand, RunsAtOnceAgainstOneServerSendEachReminderOnce)
{
    e2e::FirebirdServer server;
    const QString dir = testsupport::newPath(QStringLiteral("server"));
    ASSERT_EQ(server.start(dir, QStringLiteral("masterkey")), QString());
    const QString file = dir + QStringLiteral("/practice.fdb");
    // The database is copied into the server's directory, so all three runs reach the same file
    // through the server.
    ASSERT_TRUE(QFile::copy(testsupport::freshPracticeDatabase(), file));
    core::DatabaseSettings db = testsupport::settingsFor(server.location(file));
    // A fixed day is passed with --date, so the appointments need not be tomorrow's.
    const QDate day(2024, 3, 5);
    QStringList phones;
    for (int i = 0; i < 6; ++i)
        phones << QStringLiteral("094400000%1").arg(i);
    addAppointments(db, day, phones);
    Gateway g;
    ASSERT_EQ(g.start("ok", 150), QString());  // a slow gateway keeps the senders side by side
    ReminderConfig config({{QStringLiteral("sms_url"), g.url()}}, engineLogin(db));
    const QStringList args{QStringLiteral("--database"), db.location, QStringLiteral("--send-reminders"), QStringLiteral("--date"),
                           day.toString(Qt::ISODate)};
    // Every process is started before any is finished, so the runs overlap; finish then collects
    // them in start order.
    std::vector<QProcess*> running;
    for (int i = 0; i < 3; ++i)
        running.push_back(startProgram(args, config.path()));
    for (QProcess* p : running) {
        const ProgramRun r = finish(p);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    }
    QStringList numbers;
    // Each request carries its number in the query's to field. Sorting both lists makes the check
    // indifferent to which run sent which reminder.
    for (const QJsonObject& request : g.requests())
        numbers << request.value(QStringLiteral("query")).toObject().value(QStringLiteral("to")).toString();
    numbers.sort();
    EXPECT_EQ(numbers, phones) << numbers.join(QLatin1Char(' ')).toStdString();
    // Six 'sent' rows, one per appointment: no competing run recorded a second row for any of
    // them.
    EXPECT_EQ(sentRows(db), 6);
}

// Users made by the owner send reminders with --user and --password-file. The station's config
// holds empty engine login values.
TEST(ReminderCommand, OnAServerAProgramUserSendsThemWithTheirOwnLoginAndNoEnginePassword)
{
    e2e::FirebirdServer server;
    const QString dir = testsupport::newPath(QStringLiteral("server"));
    ASSERT_EQ(server.start(dir, QStringLiteral("masterkey")), QString());
    const QString file = dir + QStringLiteral("/practice.fdb");
    ASSERT_TRUE(QFile::copy(testsupport::freshPracticeDatabase(), file));
    const core::DatabaseSettings db = testsupport::settingsFor(server.location(file));
    const QDate day(2024, 3, 6);
    addAppointments(db, day, {QStringLiteral("0944000011"), QStringLiteral("0944000012")});
    Gateway g;
    ASSERT_EQ(g.start("ok", 0), QString());
    const std::vector<std::pair<QString, QString>> sms{{QStringLiteral("sms_url"), g.url()}};

    // The owner makes the users; the station that sends holds no engine password.
    const auto passwordFile = [](const QString& password) {
        // Each call writes the password and a newline to a fresh path. f closes when the lambda
        // returns, before the path is used.
        const QString path = testsupport::newPath(QStringLiteral("password"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(password.toUtf8() + "\n");
        return path;
    };
    {
        ReminderConfig owner(sms, engineLogin(db));
        // desk gets RENDEZV, the appointment table; clerk gets EDARA. Each password is the user
        // name followed by " pass".
        for (const auto& [name, rights] : {std::pair{QStringLiteral("desk"), QStringLiteral("RENDEZV")},
                                           std::pair{QStringLiteral("clerk"), QStringLiteral("EDARA")}}) {
            const ProgramRun added = program({QStringLiteral("--database"), db.location, QStringLiteral("--add-user"), name,
                                              QStringLiteral("--password-file"), passwordFile(name + QStringLiteral(" pass")),
                                              QStringLiteral("--rights"), rights},
                                             owner.path());
            ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
        }
    }
    ReminderConfig station(sms, {{QStringLiteral("user"), QString()}, {QStringLiteral("password"), QString()}});
    const QStringList args{QStringLiteral("--database"), db.location, QStringLiteral("--send-reminders"), QStringLiteral("--date"),
                           day.toString(Qt::ISODate)};
    struct Case {
        QString user, password;
        int exitCode;
    };
    // Both are refused with 2: desk for a wrong password, clerk for a correct password without
    // rights to the appointments.
    const Case refused[] = {
        {QStringLiteral("desk"), QStringLiteral("wrong"), 2},
        {QStringLiteral("clerk"), QStringLiteral("clerk pass"), 2},  // no right to the appointment book
    };
    for (const Case& c : refused) {
        const ProgramRun r = program(args + QStringList{QStringLiteral("--user"), c.user, QStringLiteral("--password-file"),
                                                        passwordFile(c.password)},
                                     station.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.user.toStdString() << ": " << r.err.toStdString();
    }
    // Here any nonzero exit is enough; the exact code is not checked.
    EXPECT_NE(program(args, station.path()).exitCode, 0);  // no user and no engine password
    // None of the refused runs reached the gateway.
    EXPECT_TRUE(g.requests().isEmpty());

    // desk with its right password sends both appointments: two gateway requests and two 'sent'
    // rows.
    const ProgramRun sent = program(args + QStringList{QStringLiteral("--user"), QStringLiteral("desk"),
                                                       QStringLiteral("--password-file"), passwordFile(QStringLiteral("desk pass"))},
                                    station.path());
    EXPECT_EQ(sent.exitCode, 0) << sent.out.toStdString() << sent.err.toStdString();
    EXPECT_EQ(g.requests().size(), 2);
    EXPECT_EQ(sentRows(db), 2);
}
