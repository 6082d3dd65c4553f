// SIGTERM (a desktop logging out, a system shutting down) and SIGINT (Ctrl+C) end a
// running station in order: what was being typed is dropped, nothing is half-written,
// the database is let go and the process exits with status 0 within a few seconds.
#include "data/connection.h"
#include "e2e_support.h"
#include "support/test_database.h"

#include <QFile>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QString stationConfig(const QString& database)
{
    const QString path = testsupport::newPath(QStringLiteral("station")) + QStringLiteral(".conf");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const quint16 port = e2e::freePort(QHostAddress::LocalHost);
    f.write(QStringLiteral("[vandor]\nlocation=%1\nuser=sysdba\npassword=masterkey\nfallback_password=masterkey\n"
                           "[messaging]\nlisten_address=127.0.0.1\nport=%2\npeer_port=%2\n")
                .arg(database)
                .arg(port)
                .toUtf8());
    return path;
}

TEST(Termination, SigtermAndSigintEndAStationInOrder)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        const QString database = testsupport::freshPracticeDatabase();
        e2e::StationProcess station(QStringLiteral("reception"));
        ASSERT_TRUE(station.start(QStringLiteral(VANDOR_E2E_STATION), {QStringLiteral("reception"), QStringLiteral("admin"), testsupport::kAdminPassword},
                                  stationConfig(database)));
        ASSERT_TRUE(station.next(QStringLiteral("ready"), 120000)) << station.report();
        station.send({{QStringLiteral("do"), QStringLiteral("type")}, {QStringLiteral("name"), QStringLiteral("Unsaved")}});
        const auto typed = station.next(QStringLiteral("typed"), 60000);
        ASSERT_TRUE(typed) << station.report();
        EXPECT_TRUE(typed->value(QStringLiteral("editing")).toBool());

        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(station.endBySignal(signal, 10000), 0) << station.report();
        EXPECT_LT(clock.elapsed(), 5000);

        // The database opens cleanly and holds nothing of the unsaved edit.
        data::Connection db;
        db.setLocation(database);
        db.setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
        db.setParam(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
        EXPECT_EQ(db.execute(QStringLiteral("select count(*) from PATIENTS where FIRSTN = 'Unsaved'"), {})->at(0).toInt(), 0);
    }
}

}  // namespace
