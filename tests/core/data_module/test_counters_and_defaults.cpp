// Number counters and the record defaults the data module's hooks give new rows.
#include "core/data_module/counters.h"
#include "core/data_module/p_modul.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "support/test_database.h"

#include <QDate>
#include <QThread>
#include <gtest/gtest.h>
#include <latch>
#include <set>

namespace {

// Tests the number counters and the defaults the data module's hooks put into new rows, each test
// on a fresh practice database with a started module. The fixture gives short helpers: a counter's
// NEXT_ read straight from its table, the first value of any query, a patient field, and a helper
// that appends and posts a patient. Counter tests call core::drawNumber and core::giveBackNumber
// on the master connection. The concurrency tests reset the module instead and give each thread a
// connection of its own. The upgrade test damages counter tables and restarts the module so its
// repair runs.
class Defaults : public ::testing::Test {
protected:
    // Each test gets a new database file and a module started on it; nothing is shared between
    // tests.
    void SetUp() override
    {
        path = testsupport::freshPracticeDatabase();
        m = testsupport::startModul(path);
    }
    // Reads NEXT_ from the counter table's first row. The table name goes into the SQL as text, so
    // only fixed names are passed.
    int counter(const char* table)
    {
        return m->master->execute(QStringLiteral("select NEXT_ from %1").arg(QLatin1String(table)), {})->at(0).toInt();
    }
    // The first column of the first row of sql's result.
    QVariant scalar(const QString& sql) { return m->master->execute(sql, {})->at(0); }
    data::Field patient(const char* column) { return m->qpatients->field(QLatin1String(column)); }

    // Appends, fills the three name parts and then posts. FILENO is set only when fileNo is not
    // null; a default {} is null and leaves FILENO to the post hook.
    void newPatient(const QString& first, const QString& middle, const QString& last, const QString& fileNo = {})
    {
        m->qpatients->append();
        patient("FIRSTN").setString(first);
        patient("MIDDLEN").setString(middle);
        patient("LASTN").setString(last);
        if (!fileNo.isNull())
            patient("FILENO").setString(fileNo);
        m->qpatients->post();
    }

    // The database file; the concurrency tests open their own connections on it.
    QString path;
    // Reset where a test needs the file without the module, and restarted to read it back.
    std::unique_ptr<core::Tmodul> m;
};

TEST_F(Defaults, NewPatientGetsNumberDateSexAndOnPostFullNameAndFileNumber)
{
    // append alone fills the new number (1 in an empty database), today's birth date and the
    // default sex.
    m->qpatients->append();
    EXPECT_EQ(patient("PID").asInteger(), 1);
    EXPECT_EQ(patient("BDATE").asDate(), QDate::currentDate());
    EXPECT_EQ(patient("SEX").asString(), QStringLiteral("MALE"));
    patient("FIRSTN").setString(QStringLiteral("Amal"));
    patient("LASTN").setString(QStringLiteral("Nasr"));
    // A file number of spaces counts as blank, and the post replaces it with the patient number as
    // text, "1".
    patient("FILENO").setString(QStringLiteral("   "));
    m->qpatients->post();
    EXPECT_EQ(patient("ALLN").asString(), QStringLiteral("Amal  Nasr"));  // both blanks
    EXPECT_EQ(scalar(QStringLiteral("select FILENO from PATIENTS where PID = 1")).toString(), QStringLiteral("1"));
    // Drawing 1 left the patient counter at 2.
    EXPECT_EQ(counter("NEXTP"), 2);

    // The full name is rebuilt on every post, even when another column changed.
    m->qpatients->edit();
    patient("MIDDLEN").setString(QStringLiteral("K"));
    patient("TEL").setString(QStringLiteral("555"));
    m->qpatients->post();
    EXPECT_EQ(scalar(QStringLiteral("select ALLN from PATIENTS where PID = 1")).toString(), QStringLiteral("Amal K Nasr"));
}

TEST_F(Defaults, FullNameOfTheLongestPartsFitsWithoutTruncation)
{
    // Parts of 20, 20 and 30 characters. With the two joining spaces, ALLN holds 20 + 1 + 20 + 1 +
    // 30 = 72 characters, with none cut.
    newPatient(QString(20, QLatin1Char('f')), QString(20, QLatin1Char('m')), QString(30, QChar(0x0644)), QStringLiteral("L1"));
    EXPECT_EQ(scalar(QStringLiteral("select char_length(ALLN) from PATIENTS")).toInt(), 72);
}

TEST_F(Defaults, CancelledInsertUsesUpItsNumberAndFileNumberCollisionsFail)
{
    // append draws number 1 at once, and cancel does not give it back.
    m->qpatients->append();
    m->qpatients->cancel();
    // Patient 2 is given the file number "3" on purpose.
    newPatient(QStringLiteral("A"), {}, QStringLiteral("B"), QStringLiteral("3"));
    EXPECT_EQ(patient("PID").asInteger(), 2);  // 1 was used up
    // Next patient draws 3, whose text is already patient 2's file number.
    m->qpatients->append();
    patient("FIRSTN").setString(QStringLiteral("C"));
    // Posting patient 3 with a blank FILENO fills it with "3", which collides with patient 2. The
    // error must name PATIENTSINDEX2.
    try {
        m->qpatients->post();
        FAIL() << "posted";
    } catch (const data::DataError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("PATIENTSINDEX2"))) << e.message().toStdString();
    }
    // After the failed post the dataset stays in Insert, with its row still pending.
    EXPECT_EQ(m->qpatients->state(), data::Dataset::State::Insert);
}

TEST_F(Defaults, NewConsultationTakesPatientNumbersDefaultFeeAndPayFollowsFee)
{
    // Sets the default fee to 25.5 in the options row; a new consultation copies it into both FEE
    // and PAY.
    m->myoptions->edit();
    m->myoptions->field(QStringLiteral("DFEE")).setFloat(25.5);
    m->myoptions->post();
    newPatient(QStringLiteral("Amal"), {}, QStringLiteral("Nasr"));
    // insert on PATIENTSD takes PID and ALLN from the current patient and draws its own DID, 1
    // here.
    m->PATIENTSD->insert();
    data::Dataset& d = *m->PATIENTSD;
    EXPECT_EQ(d.field(QStringLiteral("PID")).asInteger(), patient("PID").asInteger());
    EXPECT_EQ(d.field(QStringLiteral("DID")).asInteger(), 1);
    EXPECT_EQ(d.field(QStringLiteral("DDATE")).asDateTime(), data::wallClock(QDate::currentDate()));
    EXPECT_EQ(d.field(QStringLiteral("DTIME")).asDate(), QDate(1899, 12, 30));
    EXPECT_EQ(d.field(QStringLiteral("ALLN")).asString(), QStringLiteral("Amal  Nasr"));
    EXPECT_EQ(d.field(QStringLiteral("FEE")).asAmount(), data::Amount::fromText(QStringLiteral("25.5")));
    EXPECT_EQ(d.field(QStringLiteral("PAY")).asAmount(), data::Amount::fromText(QStringLiteral("25.5")));
    // Setting FEE as text makes PAY follow it, rounded to four decimals: 10.12345 becomes 10.1235.
    d.field(QStringLiteral("FEE")).setString(QStringLiteral("10.12345"));
    EXPECT_EQ(d.field(QStringLiteral("PAY")).asFloat(), 10.1235);  // four decimals
    EXPECT_FALSE(d.field(QStringLiteral("ENDTIME")).isNull());
    EXPECT_TRUE(d.field(QStringLiteral("NEXTDATE")).isNull());
    EXPECT_TRUE(d.field(QStringLiteral("NEXTTIME")).isNull());  // no time for a visit without a date
    // The rounded PAY is what reaches the database.
    d.post();
    EXPECT_EQ(scalar(QStringLiteral("select PAY from PATIENTSD")).toDouble(), 10.1235);
}

TEST_F(Defaults, AppointmentTimesFollowTheDaysLastAppointmentWithTheHourCarried)
{
    data::Dataset& r = *m->rendezv;
    // The session's user name is written into USER_ when the row is posted.
    m->session.CurrentUserName = QStringLiteral("desk");
    // An empty day right after the start: the base time 00:00 without minutes.
    r.insert();
    EXPECT_EQ(r.field(QStringLiteral("RTIME")).asTime(), QTime(0, 0));
    EXPECT_EQ(r.field(QStringLiteral("RPLAN")).asInteger(), 30);
    EXPECT_EQ(r.field(QStringLiteral("RKEY")).asString(), QStringLiteral("t"));
    EXPECT_EQ(r.field(QStringLiteral("RISKOFFULL")).asInteger(), 0);
    r.field(QStringLiteral("RDATE")).setDate(QDate::currentDate());
    r.post();
    EXPECT_EQ(r.field(QStringLiteral("USER_")).asString(), QStringLiteral("desk"));

    // Each case sets the last appointment's time and planned minutes. The next insert starts that
    // many minutes later, seconds kept, and stops at 23:59 instead of passing midnight: 9:45 + 30
    // gives 10:15, 8:00:30 + 90 gives 9:30:30, and 23:50 + 20 gives 23:59.
    struct Case { QTime latest; int plan; QTime expected; };
    const Case cases[] = {{QTime(9, 45), 30, QTime(10, 15)}, {QTime(10, 45), 30, QTime(11, 15)},
                          {QTime(8, 0, 30), 90, QTime(9, 30, 30)}, {QTime(23, 50), 20, QTime(23, 59)}};
    for (const Case& c : cases) {
        r.last();
        r.field(QStringLiteral("RTIME")).setTime(c.latest);
        r.field(QStringLiteral("RPLAN")).setInteger(c.plan);
        r.post();
        r.insert();
        EXPECT_EQ(r.field(QStringLiteral("RTIME")).asTime(), c.expected) << c.latest.toString().toStdString();
        // Cancel drops the new row, and the next round edits the last saved one again.
        r.cancel();
    }
}

TEST_F(Defaults, OtherTablesGetTheirNumbersAndFirstValues)
{
    // The current account group is copied into MID of new accounts and new transactions.
    m->session.CurrentAccountGroup = 2;
    m->accounts->insert();
    EXPECT_EQ(m->accounts->field(QStringLiteral("MID")).asInteger(), 2);
    m->accounts->field(QStringLiteral("ACCNO")).setString(QStringLiteral("B1"));
    m->accounts->field(QStringLiteral("ACCNAME")).setString(QStringLiteral("Bank"));
    m->accounts->post();
    // A new transaction takes ID 1 and the number and name of the account just posted.
    m->transac->open();
    m->transac->insert();
    EXPECT_EQ(m->transac->field(QStringLiteral("ID")).asInteger(), 1);
    EXPECT_EQ(m->transac->field(QStringLiteral("ACCNO")).asString(), QStringLiteral("B1"));
    EXPECT_EQ(m->transac->field(QStringLiteral("ACCNAME")).asString(), QStringLiteral("Bank"));
    EXPECT_EQ(m->transac->field(QStringLiteral("MID")).asInteger(), 2);
    EXPECT_EQ(m->transac->field(QStringLiteral("TDATE")).asDate(), QDate::currentDate());
    m->transac->cancel();

    // The three catalogues share one counter; medicines and x-rays keep it as text.
    for (data::Table* t : {m->T_lab, m->T_medical, m->T_xray})
        t->open();
    m->T_lab->insert();
    m->T_medical->insert();
    m->T_xray->insert();
    // The shared counter gives 1, 2, 3 in the order of the inserts. The lab table holds it as an
    // integer ID, while medicines and x-rays hold it as text in S_NO.
    EXPECT_EQ(m->T_lab->field(QStringLiteral("ID")).asInteger(), 1);
    EXPECT_EQ(m->T_medical->field(QStringLiteral("S_NO")).asString(), QStringLiteral("2"));
    EXPECT_EQ(m->T_xray->field(QStringLiteral("S_NO")).asString(), QStringLiteral("3"));

    m->T_doctor->open();
    m->T_doctor->insert();
    EXPECT_EQ(m->T_doctor->field(QStringLiteral("PID")).asInteger(), 1);

    m->USERID->open();
    m->USERID->append();
    // A new user starts with "True" in each of these rights columns.
    for (const char* right : {"PATIENTS", "EDARA", "RENDEZV"})
        EXPECT_EQ(m->USERID->field(QLatin1String(right)).asString(), QStringLiteral("True")) << right;
}

TEST_F(Defaults, EmptyCounterGivesZeroThenHoldsOneAndGivingBackIsConditional)
{
    // With the row deleted, the first draw returns 0 and creates the row holding 1.
    m->master->execute(QStringLiteral("delete from NEXTGLA"));
    EXPECT_EQ(core::drawNumber(*m->master, QStringLiteral("NEXTGLA")), 0);
    EXPECT_EQ(counter("NEXTGLA"), 1);
    EXPECT_EQ(core::drawNumber(*m->master, QStringLiteral("NEXTGLA")), 1);

    // giveBackNumber succeeds only while the counter still stands right after the number drawn.
    // For example, if 5 is drawn, giving it back makes 5 the next draw again. Another draw then
    // takes 6 and leaves 7, so giving back 5 is refused and 7 stays.
    const int drawn = core::drawNumber(*m->master, QStringLiteral("NEXTP"));
    EXPECT_TRUE(core::giveBackNumber(*m->master, QStringLiteral("NEXTP"), drawn));
    EXPECT_EQ(core::drawNumber(*m->master, QStringLiteral("NEXTP")), drawn);
    core::drawNumber(*m->master, QStringLiteral("NEXTP"));  // another station drew since
    EXPECT_FALSE(core::giveBackNumber(*m->master, QStringLiteral("NEXTP"), drawn));
    EXPECT_EQ(counter("NEXTP"), drawn + 2);
    // A table name with SQL after a semicolon makes drawNumber throw DataError.
    EXPECT_THROW(core::drawNumber(*m->master, QStringLiteral("NEXTP; drop table x")), data::DataError);
}

TEST_F(Defaults, ACounterRowHoldingNullGivesZeroThenOne)
{
    // The row is there but holds no number yet: 0 is drawn from it, not skipped, and no
    // second row is made.
    m->master->execute(QStringLiteral("update NEXTGLA set NEXT_ = null"));
    EXPECT_EQ(core::drawNumber(*m->master, QStringLiteral("NEXTGLA")), 0);
    EXPECT_EQ(core::drawNumber(*m->master, QStringLiteral("NEXTGLA")), 1);
    // count and max joined as text: one row, holding 2 after the draws of 0 and 1.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) || '/' || max(NEXT_) from NEXTGLA")).toString(), QStringLiteral("1/2"));
}

TEST_F(Defaults, ConcurrentDrawsFromSeveralConnectionsNeverGiveANumberTwice)
{
    m.reset();  // the embedded engine serves every connection of this process
    // 4 threads each draw 40 numbers from NEXTDET over their own connections. Each thread writes
    // only its own vector.
    constexpr int threads = 4, each = 40;
    std::vector<std::vector<int>> got(threads);
    std::vector<QThread*> workers;
    for (int t = 0; t < threads; ++t) {
        workers.push_back(QThread::create([&, t] {
            data::Connection c;
            c.setLocation(path);
            c.setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
            c.setParam(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
            for (int i = 0; i < each; ++i)
                got[size_t(t)].push_back(core::drawNumber(c, QStringLiteral("NEXTDET")));
        }));
        workers.back()->start();
    }
    for (QThread* w : workers) {
        w->wait();
        delete w;
    }
    std::set<int> all;
    for (const auto& g : got)
        all.insert(g.begin(), g.end());
    // 160 distinct numbers running from 1 to 160 mean none was given twice or skipped.
    EXPECT_EQ(all.size(), size_t(threads * each));
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), threads * each);
}

// Eight stations draw their first numbers at the same moment from a counter that lost
// its row: every number is given once and the table ends with one row.
TEST_F(Defaults, ConcurrentFirstDrawsFromAnEmptyCounterNeverRepeat)
{
    m->master->execute(QStringLiteral("delete from NEXTGLA"));
    m.reset();
    constexpr int threads = 8, each = 5;
    std::vector<std::vector<int>> got(threads);
    // The error text per thread; a DataError is caught and kept here instead of escaping the
    // thread.
    std::vector<QString> failures(threads);
    // Every thread opens its connection and waits here, so all eight start drawing together and
    // their first draws race on the missing row.
    std::latch ready(threads);
    std::vector<QThread*> workers;
    for (int t = 0; t < threads; ++t) {
        workers.push_back(QThread::create([&, t] {
            data::Connection c;
            c.setLocation(path);
            c.setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
            c.setParam(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
            try {
                c.open();
                ready.arrive_and_wait();
                for (int i = 0; i < each; ++i)
                    got[size_t(t)].push_back(core::drawNumber(c, QStringLiteral("NEXTGLA")));
            } catch (const data::DataError& e) {
                failures[size_t(t)] = e.message();
            }
        }));
        workers.back()->start();
    }
    for (QThread* w : workers) {
        w->wait();
        delete w;
    }
    // A multiset keeps duplicates, so a repeated number shows as a size difference against the
    // set.
    std::multiset<int> all;
    for (int t = 0; t < threads; ++t) {
        EXPECT_TRUE(failures[size_t(t)].isEmpty()) << failures[size_t(t)].toStdString();
        all.insert(got[size_t(t)].begin(), got[size_t(t)].end());
    }
    EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), all.size()) << "a number was given twice";
    EXPECT_EQ(all.size(), size_t(threads * each));
    // 40 numbers running from 0 to 39, none repeated.
    EXPECT_EQ(*all.begin(), 0);
    EXPECT_EQ(*all.rbegin(), threads * each - 1);

    // The module is restarted to read the table back: one row is left, holding 40, the next
    // number.
    m = testsupport::startModul(path);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from NEXTGLA")).toInt(), 1);
    EXPECT_EQ(counter("NEXTGLA"), threads * each);
}

// An older database whose counters lost their row or gained a second one is repaired by
// the upgrade, keeping the largest number, and cannot gain a second row again.
TEST_F(Defaults, UpgradeLeavesEveryCounterWithOneRowAndGuardsIt)
{
    // Dropping the UX_..._ONE indexes lets the test add two more NEXTP rows (9 and 5) and empty
    // NEXTGLA, as an older database could be.
    for (const QString& t : {QStringLiteral("NEXTP"), QStringLiteral("NEXTGLA")})
        m->master->execute(QStringLiteral("drop index UX_%1_ONE").arg(t));
    m->master->execute(QStringLiteral("insert into NEXTP (NEXT_) values (9)"));
    m->master->execute(QStringLiteral("insert into NEXTP (NEXT_) values (5)"));
    m->master->execute(QStringLiteral("delete from NEXTGLA"));
    // Restarting runs the upgrade: NEXTP keeps one row with its largest value, 9, NEXTGLA gets one
    // row with 0, and a further insert into any of the checked counters throws.
    m.reset();
    m = testsupport::startModul(path);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) || '/' || max(NEXT_) from NEXTP")).toString(), QStringLiteral("1/9"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) || '/' || max(NEXT_) from NEXTGLA")).toString(), QStringLiteral("1/0"));
    for (const char* t : {"NEXTP", "NEXTGLA", "NEXTREND"})
        EXPECT_THROW(m->master->execute(QStringLiteral("insert into %1 (NEXT_) values (1)").arg(QLatin1String(t))),
                     data::DataError)
            << t;
    // The repaired counter gives 9 next.
    EXPECT_EQ(core::drawNumber(*m->master, QStringLiteral("NEXTP")), 9);
}

}  // namespace
