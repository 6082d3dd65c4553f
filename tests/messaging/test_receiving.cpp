// The receiving steps on the data module: which message raises which flag with which
// text, a hand-over for a patient the list does not show, and a hand-over arriving
// while the patient list or a consultation is being edited.
#include "core/p_modul.h"
#include "data/connection.h"
#include "data/field.h"
#include "messaging/receiving.h"
#include "support/test_database.h"

#include <gtest/gtest.h>
#include <optional>

using messaging::receiveStationMessage;

namespace {

class Receiving : public ::testing::Test {
protected:
    void SetUp() override
    {
        m = testsupport::startModul(testsupport::freshPracticeDatabase());
        shown = addPatient(QStringLiteral("Amal"), QStringLiteral("Nasr"));
        other = addPatient(QStringLiteral("Basim"), QStringLiteral("Haddad"));
        hidden = addPatient(QStringLiteral("Zaid"), QStringLiteral("Karam"));
        // The list narrowed as a search leaves it: the third patient is not shown.
        m->qpatients->setSqlLine(1, QStringLiteral("where (pid<>0) and (pid<>%1)").arg(hidden));
        m->qpatients->open();
        m->qpatients->first();
    }

    int addPatient(const QString& first, const QString& last)
    {
        m->qpatients->open();
        m->qpatients->append();
        m->qpatients->field(QStringLiteral("FIRSTN")).setString(first);
        m->qpatients->field(QStringLiteral("LASTN")).setString(last);
        m->qpatients->post();
        return m->qpatients->field(QStringLiteral("PID")).asInteger();
    }
    int currentPatient() { return m->qpatients->field(QStringLiteral("PID")).asInteger(); }
    core::Session& session() { return m->session; }

    std::unique_ptr<core::Tmodul> m;
    int shown = 0, other = 0, hidden = 0;
};

TEST_F(Receiving, RaisesTheFlagOfTheMessagesKind)
{
    struct Case {
        QString sender, text;
        std::optional<QString> patientText;  // set: the hand-over flag is raised with it
        std::optional<QString> messageText;  // set: the message flag is raised with it
    };
    const QString listed = QString::number(other);
    const std::vector<Case> cases = {
        {QStringLiteral("Computer"), listed, listed, {}},
        {QStringLiteral("Computer"), QString::number(hidden), {}, {}},  // not in the list as narrowed
        {QStringLiteral("Computer"), QStringLiteral("987654"), {}, {}},  // no such patient
        {QStringLiteral("Computer"), listed + QStringLiteral("abc"), {}, {}},
        {QStringLiteral("Computer"), QString(), {}, {}},
        {QStringLiteral("Computer"), listed + QStringLiteral(".0"), {}, {}},
        {QStringLiteral("Computer"), QStringLiteral("<b>") + listed, {}, {}},
        {QStringLiteral("Computer"), QStringLiteral("99999999999"), {}, {}},
        {QStringLiteral("Fee"), QStringLiteral("25"), {}, QStringLiteral("25")},
        {QStringLiteral("Fee"), QString(), {}, QString()},
        {QStringLiteral("computer"), listed, {}, listed},  // the kind is the exact name
        {QStringLiteral("Reception"), QString::fromUtf8("المبلغ 10"), {}, QString::fromUtf8("المبلغ 10")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.sender + QStringLiteral(" / ") + c.text).toStdString());
        session() = core::Session{};
        m->qpatients->first();
        const int before = currentPatient();

        receiveStationMessage(*m, c.sender, c.text);

        EXPECT_EQ(session().IncomingPatientFlag, c.patientText.has_value());
        EXPECT_EQ(session().IncomingPatientText, c.patientText.value_or(QString()));
        EXPECT_EQ(session().IncomingMessageFlag, c.messageText.has_value());
        EXPECT_EQ(session().IncomingMessageText, c.messageText.value_or(QString()));
        // A hand-over moves the list to its patient; nothing else moves it.
        EXPECT_EQ(currentPatient(), c.patientText ? other : before);
    }
}

// A number no patient has is answered by one look-up by the key: the list is not read
// on (its fetched rows stay as they were), whether or not it is being edited.
TEST_F(Receiving, AHandOverForANumberNoPatientHasDoesNotReadTheList)
{
    for (int i = 0; i < 300; ++i)
        m->master->execute(QStringLiteral("insert into PATIENTS (PID, FIRSTN, ALLN) values (?, 'Many', ?)"),
                           {10000 + i, QStringLiteral("Many %1").arg(i, 3, 10, QLatin1Char('0'))});
    m->qpatients->close();
    m->qpatients->open();
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "while the list is edited" : "while the list is browsed");
        if (editing)
            m->qpatients->edit();
        const int fetched = m->qpatients->fetchedRowCount();
        ASSERT_LT(fetched, 300);
        receiveStationMessage(*m, QStringLiteral("Computer"), QStringLiteral("987654"));
        EXPECT_FALSE(session().IncomingPatientFlag);
        EXPECT_EQ(m->qpatients->fetchedRowCount(), fetched);
    }
    m->qpatients->cancel();
}

TEST_F(Receiving, AHandOverAndAFeeWithinOnePollIntervalAreEachKeptAndTheLatestWins)
{
    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(shown));
    receiveStationMessage(*m, QStringLiteral("Fee"), QStringLiteral("30"));
    EXPECT_TRUE(session().IncomingPatientFlag);
    EXPECT_EQ(session().IncomingPatientText, QString::number(shown));
    EXPECT_TRUE(session().IncomingMessageFlag);
    EXPECT_EQ(session().IncomingMessageText, QStringLiteral("30"));

    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(other));
    receiveStationMessage(*m, QStringLiteral("Fee"), QStringLiteral("45"));
    EXPECT_EQ(session().IncomingPatientText, QString::number(other));
    EXPECT_EQ(session().IncomingMessageText, QStringLiteral("45"));

    // A dropped hand-over leaves the pending one as it was.
    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(hidden));
    EXPECT_EQ(session().IncomingPatientText, QString::number(other));
}

TEST_F(Receiving, AClosedPatientListIsOpenedAgain)
{
    m->qpatients->close();
    receiveStationMessage(*m, QStringLiteral("Fee"), QStringLiteral("25"));
    EXPECT_TRUE(m->qpatients->isActive());
    EXPECT_TRUE(session().IncomingMessageFlag);

    // The hand-over cannot be looked up in a closed list; the housekeeping opens it.
    m->qpatients->close();
    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(shown));
    EXPECT_FALSE(session().IncomingPatientFlag);
    messaging::reopenPatientList(*m);
    EXPECT_TRUE(m->qpatients->isActive());
}

TEST_F(Receiving, AHandOverDuringANewPatientLeavesTheEntryAlone)
{
    m->qpatients->setCachedUpdates(true);
    m->qpatients->append();
    m->qpatients->field(QStringLiteral("FIRSTN")).setString(QStringLiteral("Rana"));
    m->qpatients->field(QStringLiteral("LASTN")).setString(QStringLiteral("Saleh"));
    const int newPid = currentPatient();

    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(other));

    EXPECT_TRUE(session().IncomingPatientFlag);
    EXPECT_EQ(m->qpatients->state(), data::Dataset::State::Insert);
    EXPECT_EQ(currentPatient(), newPid);
    EXPECT_EQ(m->qpatients->field(QStringLiteral("FIRSTN")).asString(), QStringLiteral("Rana"));
    // Cancelling the editor leaves nothing behind: the hand-over posted nothing.
    m->qpatients->cancel();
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
    ASSERT_TRUE(m->qpatients->locate(QStringLiteral("PID"), shown));
    m->PATIENTSD->open();
    m->PATIENTSD->setCachedUpdates(true);
    m->PATIENTSD->insert();
    m->PATIENTSD->field(QStringLiteral("MARAD")).setString(QStringLiteral("flu"));
    const int did = m->PATIENTSD->field(QStringLiteral("DID")).asInteger();

    receiveStationMessage(*m, QStringLiteral("Computer"), QString::number(other));

    EXPECT_TRUE(session().IncomingPatientFlag);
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
        int pid = -1;
        const bool ok = messaging::parsePatientNumber(QString::fromUtf8(c.text), pid);
        EXPECT_EQ(ok, c.pid.has_value());
        if (c.pid)
            EXPECT_EQ(pid, *c.pid);
    }
}

}  // namespace
