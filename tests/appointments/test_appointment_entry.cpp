// The appointment entry window: the doctor choice (date, length, time after the doctor's
// last stored appointment), the day-full warning and the save rules.
#include "appointments_fixture.h"
#include "core/widgets/date_time_fields.h"
#include "support/button_hints.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <QToolButton>

using namespace apptest;
using appointments::Tf_docch;
using appointments::Tf_newrend;

namespace {

const QDate kSaturday(2024, 1, 6);  // the next Saturday after kToday

// Adds two helpers to the appointments fixture. DoctorClick opens the doctor chooser, and the
// fixture answers that chooser through onChooser, so each test sets onChooser before it clicks.
class Entry : public AppointmentsFixture {
protected:
    // The chooser's answer: the doctor's row, the day list's text, OK.
    void chooseDoctor(const QString& name, const QString& day)
    {
        // Captures name and day by value because the lambda runs later, inside DoctorClick, after
        // chooseDoctor has returned.
        onChooser = [name, day](Tf_docch& c) {
            // Puts the chooser's doctor dataset on the row whose ALLN equals the name. OKClick
            // then takes that current row.
            c.doctors()->locate(QStringLiteral("ALLN"), name);
            // An empty day leaves the day list alone, so the weekday already remembered in the run
            // still holds.
            if (!day.isEmpty())
                c.dayList()->setEditText(day);
            // Returning result() hands DoctorClick the dialog's answer, which is Accepted only
            // when OK's checks passed.
            c.OKClick();
            return c.result();
        };
    }
    // A new appointment on the listed day, as the book starts one.
    void startNew()
    {
        // The book lists today, then appends a new row. That row is the one every following row()
        // call reads and writes.
        showDay(kToday);
        m->rendezv->last();
        m->rendezv->insert();
    }
};

// Every doctor starts Saturday (weekday 0), and each case chooses "SAT". Dr Morning's 18:00
// appointment a week later is not on kSaturday, so it must not count as the latest. Otherwise the
// time would be 18:30 instead of 10:15.
TEST_F(Entry, DoctorChoiceSetsNextWorkingDateLengthAndTimeAfterTheDoctorsLastAppointment)
{
    addDoctor(QStringLiteral("Dr Evening"), QStringLiteral("E"), {{0, QTime(16, 0)}}, 20, 10);
    addDoctor(QStringLiteral("Dr Morning"), QStringLiteral("M"), {{0, QTime(8, 0)}}, 15, 10);
    addDoctor(QStringLiteral("Dr Late"), QStringLiteral("L"), {{0, QTime(23, 0)}}, 30, 10);
    addAppointment(1, QStringLiteral("p"), kSaturday, QTime(8, 0), 30, QStringLiteral("Dr Morning"));
    addAppointment(1, QStringLiteral("p"), kSaturday, QTime(9, 45), 30, QStringLiteral("Dr Morning"));
    addAppointment(1, QStringLiteral("p"), kSaturday, QTime(12, 0), 30, QStringLiteral("Dr Evening"));
    addAppointment(1, QStringLiteral("p"), kSaturday.addDays(7), QTime(18, 0), 30, QStringLiteral("Dr Morning"));
    addAppointment(1, QStringLiteral("p"), kSaturday, QTime(23, 40), 30, QStringLiteral("Dr Late"));

    // plan is the doctor's minutes per patient, the fifth argument of addDoctor: 15, 20 and 30
    // here. Every stored appointment is 30 minutes long.
    struct Case { QString doctor; QTime time; int plan; };
    const Case cases[] = {
        {QStringLiteral("Dr Morning"), QTime(10, 15), 15},  // 9:45 + its 30 minutes
        {QStringLiteral("Dr Evening"), QTime(12, 30), 20},  // after the stored 12:00, not the 16:00 start
        {QStringLiteral("Dr Late"), QTime(23, 59), 30},     // stays on its date
    };
    // Each pass starts its own new row and cancels it at the end, so the stored appointments stay
    // exactly the five added above.
    for (const Case& c : cases) {
        startNew();
        Tf_newrend entry;
        chooseDoctor(c.doctor, QStringLiteral("SAT"));
        entry.DoctorClick();
        EXPECT_EQ(row("DOCTOR").asString(), c.doctor);
        // RDATE holds a date-time, so the expected value is kSaturday at wall-clock time, not a
        // bare date.
        EXPECT_EQ(row("RDATE").asDateTime(), data::wallClock(kSaturday)) << c.doctor.toStdString();
        EXPECT_EQ(row("RTIME").asTime(), c.time) << c.doctor.toStdString();
        EXPECT_EQ(row("RPLAN").asInteger(), c.plan);
        // The time picker must show the same time the row received.
        EXPECT_EQ(entry.timePicker()->time(), c.time);
        m->rendezv->cancel();
    }
    // With a limit of 10 per day and at most three stored appointments, none of the cases may
    // raise the day-full warning.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Entry, FirstAppointmentOfTheDayStartsAtTheDoctorsStartTime)
{
    // The doctor works Saturday from 16:00 and Monday (weekday 2) from 9:00. Choosing "SAT" must
    // pick the 16:00 start.
    addDoctor(QStringLiteral("Dr Evening"), QStringLiteral("E"), {{0, QTime(16, 0)}, {2, QTime(9, 0)}}, 20, 10);
    startNew();
    Tf_newrend entry;
    chooseDoctor(QStringLiteral("Dr Evening"), QStringLiteral("SAT"));
    entry.DoctorClick();
    EXPECT_EQ(row("RTIME").asTime(), QTime(16, 0));  // whatever the minutes per patient
    // RPLAN takes the doctor's 20 minutes per patient, not the 30 the new row held before.
    EXPECT_EQ(row("RPLAN").asInteger(), 20);
}

TEST_F(Entry, AnEditedAppointmentIsItsOwnLastAppointmentAndCountsTowardsTheLimit)
{
    // Patients per day is 1, so the single stored appointment already fills Saturday.
    addDoctor(QStringLiteral("Dr Morning"), QStringLiteral("M"), {{0, QTime(8, 0)}}, 15, 1);
    const int rid = addAppointment(1, QStringLiteral("p"), kSaturday, QTime(9, 45), 30, QStringLiteral("Dr Morning"));
    showDay(kSaturday);
    ASSERT_TRUE(m->rendezv->locate(QStringLiteral("RID"), rid));
    // The stored row is edited rather than a new one inserted, so the chosen time is computed for
    // the row itself.
    m->rendezv->edit();
    Tf_newrend entry;
    chooseDoctor(QStringLiteral("Dr Morning"), QStringLiteral("SAT"));
    entry.DoctorClick();
    // 9:45 + 30 = 10:15: the edited row is its own latest appointment, so its time moves past
    // itself.
    EXPECT_EQ(row("RTIME").asTime(), QTime(10, 15));
    // One stored appointment against a limit of 1 warns, even though that appointment is the row
    // being edited.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Number Od Patients is Full For this Date!!")});
}

TEST_F(Entry, DayFullWarningComparesTheStoredCountWithPatientsPerDay)
{
    // perDay is a QVariant so the first case can leave the limit empty.
    struct Case { QVariant perDay; int stored; bool warns; };
    const Case cases[] = {
        {QVariant(), 0, true},  // empty counts as a limit of 0
        {3, 2, false},
        {2, 2, true},
        {2, 3, true},
    };
    // Each case gets its own name and code, so earlier cases' doctors and appointments don't add
    // to this case's count.
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("Dr %1").arg(++n);
        addDoctor(name, QString::number(n), {{0, QTime(8, 0)}}, 15, c.perDay);
        for (int i = 0; i < c.stored; ++i)
            addAppointment(1, QStringLiteral("p"), kSaturday, QTime(8, 0).addSecs(900 * i), 15, name);
        // Cleared so the check sees only this case's warning.
        messages.clear();
        startNew();
        Tf_newrend entry;
        chooseDoctor(name, QStringLiteral("SAT"));
        entry.DoctorClick();
        // Warns when stored is at least the limit: 0 of 0, 2 of 2 and 3 of 2 warn, while 2 of 3
        // does not.
        EXPECT_EQ(messages.contains(QStringLiteral("Number Od Patients is Full For this Date!!")), c.warns) << n;
        EXPECT_EQ(row("DOCTOR").asString(), name);  // a warning only: the choice stays
        m->rendezv->cancel();
    }
}

TEST_F(Entry, CancellingTheChooserLeavesTheDoctorDateAndTime)
{
    addDoctor(QStringLiteral("Dr Morning"), QStringLiteral("M"), {{0, QTime(8, 0)}}, 15, 10);
    startNew();
    // The date is set to a known value so that any change by the chooser would show.
    row("RDATE").setDate(kToday);
    const QTime before = row("RTIME").asTime();
    Tf_newrend entry;
    // CancelClick makes the result Rejected, so DoctorClick must change nothing.
    onChooser = [](Tf_docch& c) { c.CancelClick(); return c.result(); };
    entry.DoctorClick();
    EXPECT_TRUE(row("DOCTOR").isNull());
    EXPECT_EQ(row("RDATE").asDate(), kToday);
    EXPECT_EQ(row("RTIME").asTime(), before);
    // 30 is what the new row holds without a doctor. Had the choice gone through, Dr Morning's 15
    // would show here.
    EXPECT_EQ(row("RPLAN").asInteger(), 30);
}

TEST_F(Entry, ButtonsWithoutAWordSayWhatTheyDoInTheUsersLanguage)
{
    // Precondition: the fixture runs as a non-English user, so hints must come in the user's
    // language.
    ASSERT_FALSE(core::isEnglishUser());
    Tf_newrend entry;
    // An empty list means every button without a word has its hint.
    EXPECT_EQ(testsupport::buttonsWithoutHint(entry), QStringList());
}

TEST_F(Entry, SaveNeedsAPatientWithTheFocusOnItsChoiceAndTakesTheTimePickersValue)
{
    addDoctor(QStringLiteral("Dr Morning"), QStringLiteral("M"), {{0, QTime(8, 0)}}, 15, 10);
    const int pid = addPatient(QStringLiteral("Amal"), QStringLiteral("Nasr"), QStringLiteral("555"));
    // Stands in for the patient list: it puts qpatients on the added patient and accepts, as a
    // user's pick would.
    fakeWindow(QStringLiteral("Tf_patlist"), [&](QWidget*, const QVariantMap&) {
        m->qpatients->locate(QStringLiteral("PID"), pid);
        return int(QDialog::Accepted);
    });
    startNew();
    Tf_newrend entry;
    // Shown so that focus exists to be checked.
    entry.show();
    EXPECT_EQ(entry.focusWidget(), static_cast<QWidget*>(entry.patientButton()));  // a new appointment opens on the patient
    // Focus is moved away to prove SaveClick brings it back to the patient button.
    entry.noteEdit()->setFocus();
    entry.SaveClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("يجب اختيار المريض")});
    EXPECT_EQ(entry.focusWidget(), static_cast<QWidget*>(entry.patientButton()));  // back on what the message is about
    EXPECT_NE(entry.result(), QDialog::Accepted);
    // The refused save leaves the row still being inserted.
    EXPECT_EQ(m->rendezv->state(), data::Dataset::State::Insert);

    entry.PatientClick();
    EXPECT_EQ(row("PID").asInteger(), pid);
    // The patient's phone, "555", is copied into CLINIC.
    EXPECT_EQ(row("CLINIC").asString(), QStringLiteral("555"));
    chooseDoctor(QStringLiteral("Dr Morning"), QStringLiteral("SAT"));
    entry.DoctorClick();
    // Dr Morning has nothing stored on Saturday, so the time is the 8:00 start.
    ASSERT_EQ(row("RTIME").asTime(), QTime(8, 0));
    // A time typed afterwards in the picker, not the computed one, is what SaveClick writes.
    entry.timePicker()->setTime(QTime(11, 20));
    entry.SaveClick();
    EXPECT_EQ(entry.result(), QDialog::Accepted);
    EXPECT_EQ(row("RTIME").asTime(), QTime(11, 20));
    EXPECT_EQ(m->rendezv->state(), data::Dataset::State::Insert);  // the book posts, not the entry window
}

}  // namespace
