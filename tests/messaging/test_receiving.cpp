// The receiving steps on the data module: a hand-over joins this station's waiting list
// (whether the list as narrowed shows the patient or the doctor is busy), is acknowledged
// to the reception, and moves nothing; other kinds raise their flag or wait to be shown.
#include "core/duplicates/patient_merge.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "data/connection.h"
#include "data/field.h"
#include "data/query.h"
#include "messaging/handover_queue.h"
#include "messaging/receiving.h"
#include "support/test_database.h"

#include <gtest/gtest.h>
#include <optional>

using messaging::receiveStationMessage;

namespace {

// One call to the message sender, recorded in place of a network send; the defaulted comparison
// lets whole vectors of them be compared in one EXPECT_EQ.
struct Sent {
    QString host, sender, text;
    bool operator==(const Sent&) const = default;
};

// Lets googletest print a Sent as host, sender and text when an expectation fails.
void PrintTo(const Sent& s, std::ostream* os)
{
    *os << (s.host + QStringLiteral(" / ") + s.sender + QStringLiteral(" / ") + s.text).toStdString();
}

class Receiving : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts on a fresh practice database, so patient numbers and hand-overs never
        // leak between tests.
        m = testsupport::startModul(testsupport::freshPracticeDatabase());
        shown = addPatient(QStringLiteral("Amal"), QStringLiteral("Nasr"));
        other = addPatient(QStringLiteral("Basim"), QStringLiteral("Haddad"));
        hidden = addPatient(QStringLiteral("Zaid"), QStringLiteral("Karam"));
        // The list narrowed as a search leaves it: the third patient is not shown.
        m->qpatients->setSqlLine(1, QStringLiteral("where (pid<>0) and (pid<>%1)").arg(hidden));
        // Reopened so the narrowed statement takes effect before the list is positioned on its
        // first row.
        m->qpatients->open();
        m->qpatients->first();
        setReception(QStringLiteral(" 10.1.1.7 "));
        // Replaces the real sending with a recorder, so an acknowledgement shows up in sent
        // instead of going over the network; TearDown clears it again because the lambda captures
        // this fixture.
        core::setMessageSender([this](const QString& host, const QString& sender, const QString& text) {
            sent.push_back({host, sender, text});
        });
    }

    void TearDown() override { core::setMessageSender({}); }

    // Returns the number the database gave the new row, read back from the list after post.
    int addPatient(const QString& first, const QString& last)
    {
        m->qpatients->open();
        m->qpatients->append();
        m->qpatients->field(QStringLiteral("FIRSTN")).setString(first);
        m->qpatients->field(QStringLiteral("LASTN")).setString(last);
        m->qpatients->post();
        return m->qpatients->field(QStringLiteral("PID")).asInteger();
    }
    void setReception(const QString& address)
    {
        // CLIENTIP holds the reception's address; the options dataset is closed and opened again
        // so it reads the new value instead of its fetched copy.
        m->master->execute(QStringLiteral("update MYOPTIONS set CLIENTIP = ?"), {address});
        m->myoptions->close();
        m->myoptions->open();
    }
    QString nameOf(int pid)
    {
        // ALLN is the name an acknowledgement carries as its text.
        return m->master->execute(QStringLiteral("select ALLN from PATIENTS where PID = ?"), {pid})->at(0).toString();
    }
    int currentPatient() { return m->qpatients->field(QStringLiteral("PID")).asInteger(); }
    core::Session& session() { return m->session; }
    // A new queue object on each call, so waiting() always reads the hand-overs back from the
    // database rather than from anything held in memory.
    messaging::HandOverQueue queue() { return {*m->master, messaging::thisStation()}; }
    QList<int> waiting()
    {
        QList<int> pids;
        for (const messaging::WaitingHandOver& w : queue().waiting())
            pids << w.pid;
        return pids;
    }

    std::unique_ptr<core::Tmodul> m;
    int shown = 0, other = 0, hidden = 0;
    std::vector<Sent> sent;
};

TEST_F(Receiving, EachKindGoesWhereItIsShown)
{
    struct Case {
        QString sender, text;
        std::optional<int> queued;           // set: the patient waits, the reception is told
        std::optional<QString> messageText;  // set: the message flag is raised with it
        QStringList receipts;                // kept for the appointment book
    };
    // The patient number as text, which is what a hand-over from the "Computer" sender carries.
    const QString listed = QString::number(other);
    // Only whole decimal numbers of an existing patient are queued: the hidden patient is queued
    // though the narrowed list does not show him, while an unknown number, trailing letters, a
    // decimal point, markup or a value too large for int is not queued and raises no flag either;
    // a sender name that is not exactly "Computer", "Fee", "Reception" or "Received" falls back to
    // the message flag.
    const std::vector<Case> cases = {
        {QStringLiteral("Computer"), listed, other, {}, {}},
        {QStringLiteral("Computer"), QString::number(hidden), hidden, {}, {}},  // not in the list as narrowed
        {QStringLiteral("Computer"), QStringLiteral("987654"), {}, {}, {}},     // no such patient
        {QStringLiteral("Computer"), listed + QStringLiteral("abc"), {}, {}, {}},
        {QStringLiteral("Computer"), QString(), {}, {}, {}},
        {QStringLiteral("Computer"), listed + QStringLiteral(".0"), {}, {}, {}},
        {QStringLiteral("Computer"), QStringLiteral("<b>") + listed, {}, {}, {}},
        {QStringLiteral("Computer"), QStringLiteral("99999999999"), {}, {}, {}},
        {QStringLiteral("Fee"), QStringLiteral("25"), {}, QStringLiteral("25"), {}},
        {QStringLiteral("Fee"), QString(), {}, QString(), {}},
        {QStringLiteral("computer"), listed, {}, listed, {}},  // the kind is the exact name
        {QStringLiteral("Reception"), QString::fromUtf8("المبلغ 10"), {}, QString::fromUtf8("المبلغ 10"), {}},
        {QStringLiteral("Received"), QString::fromUtf8("سلمى  حداد"), {}, {}, {QString::fromUtf8("سلمى  حداد")}},
        {QStringLiteral("received"), QStringLiteral("x"), {}, QStringLiteral("x"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.sender + QStringLiteral(" / ") + c.text).toStdString());
        // Each case starts from a cleared session, so a flag raised by the case before cannot make
        // this one pass.
        session() = core::Session{};
        // Drains the receipts left by earlier cases; its return value is not needed here.
        messaging::takeReceipts(*m);
        sent.clear();
        // Empties every station's queue so only this case's hand-over can be in it.
        m->master->execute(QStringLiteral("delete from HANDOVERS"));
        m->qpatients->first();
        // Taken after first(), so the final check catches any move of the list by the receiving
        // step.
        const int before = currentPatient();

        receiveStationMessage(*m, c.sender, c.text);

        EXPECT_EQ(waiting(), c.queued ? QList<int>{*c.queued} : QList<int>{});
        std::vector<Sent> acknowledged;
        // Every queued hand-over is answered with one message to the reception: host trimmed,
        // sender "Received", text the patient's stored name.
        if (c.queued)
            acknowledged.push_back({QStringLiteral("10.1.1.7"), QStringLiteral("Received"), nameOf(*c.queued)});
        EXPECT_EQ(sent, acknowledged);
        // The flag is compared with whether a text is expected, so a "Fee" with an empty text must
        // still raise it.
        EXPECT_EQ(session().IncomingMessageFlag, c.messageText.has_value());
        EXPECT_EQ(session().IncomingMessageText, c.messageText.value_or(QString()));
        EXPECT_EQ(messaging::pendingReceipts(*m), c.receipts);
        // Nothing moves the shared list.
        EXPECT_EQ(currentPatient(), before);
    }
}

// A number no patient has is answered by one look-up by the key: the list is not read
// on (its fetched rows stay as they were), whether or not it is being edited.
TEST_F(Receiving, AHandOverForANumberNoPatientHasDoesNotReadTheList)
{
    // 300 extra patients make the list larger than what it fetches at once (checked at the ASSERT
    // below), so any scan of the list for the number would show up as more fetched rows.
    for (int i = 0; i < 300; ++i)
        m->master->execute(QStringLiteral("insert into PATIENTS (PID, FIRSTN, ALLN) values (?, 'Many', ?)"),
                           {10000 + i, QStringLiteral("Many %1").arg(i, 3, 10, QLatin1Char('0'))});
    m->qpatients->close();
    m->qpatients->open();
    // Browsing first, then with the current row in edit state; the edit is cancelled after the
    // loop.
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "while the list is edited" : "while the list is browsed");
        if (editing)
            m->qpatients->edit();
        const int fetched = m->qpatients->fetchedRowCount();
        ASSERT_LT(fetched, 300);
        receiveStationMessage(*m, QStringLiteral("Computer"), QStringLiteral("987654"));
        EXPECT_TRUE(waiting().isEmpty());
        EXPECT_TRUE(sent.empty());
        // An unchanged count of fetched rows shows the unknown number was settled without walking
        // the list.
        EXPECT_EQ(m->qpatients->fetchedRowCount(), fetched);
    }
    m->qpatients->cancel();
}

TEST_F(Receiving, HandOversWaitInTheOrderTheyCameAndAFeeStillShowsTheLatest)
{
    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(hidden));
    receiveStationMessage(*m, QStringLiteral("Fee"), QStringLiteral("30"));
    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(shown));
    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(other));
    receiveStationMessage(*m, QStringLiteral("Fee"), QStringLiteral("45"));
    // Sent twice, waiting once, in his first place; the reception hears each time.
    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(hidden));

    // The second hand-over of the hidden patient adds no entry and leaves him in first place.
    EXPECT_EQ(waiting(), (QList<int>{hidden, shown, other}));
    // Four acknowledgements, one for each "Computer" message including the repeated one; the two
    // "Fee" messages are not acknowledged.
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_TRUE(session().IncomingMessageFlag);
    // Fee messages do not queue: the flag stays raised and the text is that of the last one, "45".
    EXPECT_EQ(session().IncomingMessageText, QStringLiteral("45"));

    // The waiting list is the database's: a station started again reads the same.
    const QList<messaging::WaitingHandOver> again = messaging::HandOverQueue(*m->master, messaging::thisStation()).waiting();
    ASSERT_EQ(again.size(), 3);
    EXPECT_EQ(again[0].name, nameOf(hidden));
    EXPECT_TRUE(again[0].sent.isValid());
    // The sent times are kept in arrival order, first entry no later than the last.
    EXPECT_LE(again[0].sent, again[2].sent);
    // Another station's list is its own.
    EXPECT_TRUE(messaging::HandOverQueue(*m->master, QStringLiteral("another station")).waiting().isEmpty());
}

TEST_F(Receiving, AMergedPatientWaitsAsTheOneKeptAndNoPatientNumbersAreDropped)
{
    // After this merge the test expects a hand-over naming the second number to wait and be
    // acknowledged as the first.
    core::mergePatients(*m->master, shown, other);
    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(other));
    EXPECT_EQ(waiting(), QList<int>{shown});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, nameOf(shown));

    // The row numbered 0 stands for "no patient" in the lists.
    m->master->execute(QStringLiteral("update or insert into PATIENTS (PID, FIRSTN, ALLN) values (0, 'None', 'None') matching (PID)"));
    receiveStationMessage(*m, QStringLiteral("Computer"), QStringLiteral("0"));
    EXPECT_EQ(waiting(), QList<int>{shown});
}

TEST_F(Receiving, NoAcknowledgementWithoutAReceptionStation)
{
    // "NA", padded or not, means there is no reception station, so nothing is sent; the second
    // send of the same patient also shows no duplicate entry is added.
    for (const QString& address : {QStringLiteral("NA"), QStringLiteral(" NA ")}) {
        setReception(address);
        receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(other));
    }
    EXPECT_EQ(waiting(), QList<int>{other});
    EXPECT_TRUE(sent.empty());
}

TEST_F(Receiving, AClosedPatientListIsOpenedAgain)
{
    // The receiving step is expected to open the list again whatever kind of message arrives.
    m->qpatients->close();
    receiveStationMessage(*m, QStringLiteral("Fee"), QStringLiteral("25"));
    EXPECT_TRUE(m->qpatients->isActive());
    EXPECT_TRUE(session().IncomingMessageFlag);

    // The hand-over needs no list: it waits all the same, and the list is opened.
    m->qpatients->close();
    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(shown));
    EXPECT_EQ(waiting(), QList<int>{shown});
    EXPECT_TRUE(m->qpatients->isActive());
}

TEST_F(Receiving, AHandOverDuringANewPatientLeavesTheEntryAlone)
{
    // Cached updates keep the new patient out of the database until applied, so the count at the
    // end shows whether the hand-over posted him.
    m->qpatients->setCachedUpdates(true);
    m->qpatients->append();
    m->qpatients->field(QStringLiteral("FIRSTN")).setString(QStringLiteral("Rana"));
    m->qpatients->field(QStringLiteral("LASTN")).setString(QStringLiteral("Saleh"));
    const int newPid = currentPatient();

    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(other));

    EXPECT_EQ(waiting(), QList<int>{other});
    // The list is still in insert state on the same row with the typed name, so the user's entry
    // survives the hand-over.
    EXPECT_EQ(m->qpatients->state(), data::Dataset::State::Insert);
    EXPECT_EQ(currentPatient(), newPid);
    EXPECT_EQ(m->qpatients->field(QStringLiteral("FIRSTN")).asString(), QStringLiteral("Rana"));
    // Cancelling the editor leaves nothing behind: the hand-over posted nothing.
    m->qpatients->cancel();
    // Discards the cached insert; with nothing posted, no row with the new number may exist.
    m->qpatients->cancelUpdates();
    m->qpatients->setCachedUpdates(false);
    data::Query count(m->master);
    count.setSql({QStringLiteral("select count(*) from patients where pid = :p")});
    count.setParam(QStringLiteral("p"), newPid);
    count.open();
    EXPECT_EQ(count.field(0).asInteger(), 0);
}

TEST_F(Receiving, AHandOverDuringANewConsultationKeepsItWithItsPatient)
{
    // The consultation is started on the shown patient, so its saved row must still belong to him
    // after two hand-overs of other patients.
    ASSERT_TRUE(m->qpatients->locate(QStringLiteral("PID"), shown));
    m->PATIENTSD->open();
    m->PATIENTSD->setCachedUpdates(true);
    m->PATIENTSD->insert();
    m->PATIENTSD->field(QStringLiteral("MARAD")).setString(QStringLiteral("flu"));
    const int did = m->PATIENTSD->field(QStringLiteral("DID")).asInteger();

    // The list stands on the consultation's patient alone, as after a hand-over.
    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(other));
    // The hidden patient is handed over too, though the narrowed list does not contain him; both
    // wait in the order sent.
    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(hidden));

    EXPECT_EQ(waiting(), (QList<int>{other, hidden}));
    EXPECT_EQ(currentPatient(), shown);
    ASSERT_EQ(m->PATIENTSD->state(), data::Dataset::State::Insert);
    m->PATIENTSD->post();
    m->PATIENTSD->applyUpdates();
    m->PATIENTSD->setCachedUpdates(false);

    data::Query saved(m->master);
    saved.setSql({QStringLiteral("select pid, marad from patientsd where did = :d")});
    saved.setParam(QStringLiteral("d"), did);
    saved.open();
    ASSERT_FALSE(saved.isEmpty());
    // The consultation was saved under the patient it was started on, not under either patient
    // handed over meanwhile.
    EXPECT_EQ(saved.field(0).asInteger(), shown);
    EXPECT_EQ(saved.field(1).asString(), QStringLiteral("flu"));
}

TEST(PatientNumber, OnlyWholeDecimalNumbersAreHandOvers)
{
    struct Case {
        const char* text;
        std::optional<int> pid;
    };
    const Case cases[] = {
        {"42", 42}, {"0", 0}, {"-7", -7}, {"2147483647", 2147483647}, {"2147483648", {}}, {"", {}},
        {" 42", {}}, {"42 ", {}}, {"4 2", {}}, {"42.0", {}}, {"0x2A", {}}, {"42abc", {}}, {"1e3", {}},
        {"\xd9\xa4\xd9\xa2", {}},  // Arabic-Indic digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Set to -1 so a parse that fails is not checked; pid is compared only when a number is
        // expected.
        int pid = -1;
        const bool ok = messaging::parsePatientNumber(QString::fromUtf8(c.text), pid);
        EXPECT_EQ(ok, c.pid.has_value());
        if (c.pid)
            EXPECT_EQ(pid, *c.pid);
    }
}

}  // namespace
