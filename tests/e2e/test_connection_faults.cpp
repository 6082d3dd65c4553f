// The database server stops (or crashes) while the program is in use and starts again:
// the data module's datasets report "cannot be reached", keep what was typed, attach
// again on the next action and store the row exactly once. Real server on loopback.
#include "core/data_module/p_modul.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "data/field.h"
#include "data/query.h"
#include "e2e_support.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// The test fixture's data module logs in as sysdba with this password.
const QString kSysdbaPassword = QStringLiteral("masterkey");

class ServerStops : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::scratchDir() + QStringLiteral("/firebird-faults");
        const QString failure = server.start(dir, kSysdbaPassword);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        m = testsupport::startModul(server.location(testsupport::freshPracticeDatabase()));
    }
    void TearDown() override
    {
        m.reset();
        server.stop();
    }
    void restartServer()
    {
        const QString failure = server.start(dir, kSysdbaPassword, server.port());
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    // What an action that needs the database says while the server is down.
    template <typename Action>
    data::DataError failureOf(Action action)
    {
        try {
            action();
        } catch (const data::DataError& e) {
            return e;
        }
        return data::DataError(QStringLiteral("the action did not fail"));
    }
    int patientsNamed(const QString& first)
    {
        return m->master->execute(QStringLiteral("select count(*) from PATIENTS where FIRSTN = ?"), {first})->at(0).toInt();
    }

    QString dir;
    e2e::FirebirdServer server;
    std::unique_ptr<core::Tmodul> m;
};

TEST_F(ServerStops, DuringAnEditTheTypingStaysAndTheRowIsStoredOnceAfterTheServerIsBack)
{
    data::Dataset* patients = m->qpatients;
    patients->open();
    patients->append();
    patients->field(QStringLiteral("FIRSTN")).setString(QStringLiteral("Salma"));
    patients->field(QStringLiteral("LASTN")).setString(QStringLiteral("Haddad"));

    server.stop();
    for (int attempt = 0; attempt < 2; ++attempt) {  // saving again while it is down says the same
        const data::DataError e = failureOf([&] { patients->post(); });
        EXPECT_TRUE(e.connectionLost()) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("لا يمكن الوصول إلى قاعدة البيانات"))) << e.message().toStdString();
        EXPECT_EQ(patients->state(), data::Dataset::State::Insert);
        EXPECT_EQ(patients->field(QStringLiteral("FIRSTN")).asString(), QStringLiteral("Salma"));
    }

    restartServer();
    ASSERT_NO_THROW(patients->post());
    EXPECT_EQ(patientsNamed(QStringLiteral("Salma")), 1);
    // Work goes on: the next patient is numbered and stored as usual.
    patients->append();
    patients->field(QStringLiteral("FIRSTN")).setString(QStringLiteral("Rami"));
    ASSERT_NO_THROW(patients->post());
    EXPECT_EQ(patientsNamed(QStringLiteral("Rami")), 1);
    EXPECT_EQ(m->master->execute(QStringLiteral("select count(*) from PATIENTS where PID <> 0"), {})->at(0).toInt(), 2);
}

TEST_F(ServerStops, CrashedDuringASearchTheNextSearchRunsAfterTheServerIsBack)
{
    for (const QString& name : {QStringLiteral("Nour"), QStringLiteral("Nadia"), QStringLiteral("Omar")}) {
        m->qpatients->open();
        m->qpatients->append();
        m->qpatients->field(QStringLiteral("FIRSTN")).setString(name);
        m->qpatients->post();
    }
    data::Query search(m->master);
    search.setSql({QStringLiteral("select FIRSTN from PATIENTS where FIRSTN like :p order by FIRSTN")});
    search.setParamText(QStringLiteral("p"), QStringLiteral("N%"));
    search.open();
    ASSERT_EQ(search.field(QStringLiteral("FIRSTN")).asString(), QStringLiteral("Nadia"));

    server.crash();  // this time without a goodbye
    const data::DataError e = failureOf([&] {
        search.close();
        search.setParamText(QStringLiteral("p"), QStringLiteral("O%"));
        search.open();
    });
    EXPECT_TRUE(e.connectionLost()) << e.message().toStdString();

    restartServer();
    search.close();
    ASSERT_NO_THROW(search.open());
    EXPECT_EQ(search.field(QStringLiteral("FIRSTN")).asString(), QStringLiteral("Omar"));
    EXPECT_EQ(search.recordCount(), 1);
}

}  // namespace
