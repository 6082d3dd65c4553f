// The appointment book: new, edit and delete through the entry window, the days it
// reloads, failures while posting, the hand-over of a patient and the message poll.
#include "appointments/p_docch.h"
#include "appointments/p_rendezv.h"
#include "appointments_fixture.h"
#include "core/widgets/date_time_fields.h"
#include "core/foundation/language.h"
#include "core/foundation/services.h"
#include "messaging/receiving.h"
#include "data/dataset_model.h"
#include "support/typing.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>

using namespace apptest;
using appointments::TF_RENDEZV;
using appointments::Tf_newrend;

namespace {

// Adds the patient Amal Nasr and fakes the patient list: choosing moves qpatients onto her and
// accepts, or rejects when she cannot be located.
class Book : public AppointmentsFixture {
protected:
    void SetUp() override
    {
        AppointmentsFixture::SetUp();
        patient = addPatient(QStringLiteral("Amal"), QStringLiteral("Nasr"), QStringLiteral("555-1"));
        fakeWindow(QStringLiteral("Tf_patlist"), [this](QWidget*, const QVariantMap&) {
            return m->qpatients->locate(QStringLiteral("PID"), patient) ? QDialog::Accepted : QDialog::Rejected;
        });
    }
    // The day rendezv is loaded for, as a Julian day number so two days compare as plain integers.
    int listedDay() { return m->rendezv->param(QStringLiteral("mydate")).toDateTime().date().toJulianDay(); }

    int patient = 0;
};

TEST_F(Book, NewTakesTheCalendarsDateAndPostsOnlyOnSaveThenReloadsTheListsDay)
{
    // The list shows one day and the calendar another, so the test can tell which day the new row
    // takes and which day is reloaded.
    const QDate listDay(2024, 2, 1), calendarDay(2024, 2, 5);
    addAppointment(patient, QStringLiteral("Amal  Nasr"), listDay, QTime(9, 0), 30);
    // The same steps run twice, cancelled then saved, so the first pass proves nothing is written
    // before Save.
    for (const bool save : {false, true}) {
        showDay(listDay);
        TF_RENDEZV book;
        book.calendar()->setSelectedDate(calendarDay);
        onEntry = [&](Tf_newrend& e) {
            EXPECT_EQ(m->rendezv->state(), data::Dataset::State::Insert);
            EXPECT_EQ(row("RDATE").asDate(), calendarDay);
            // The listed day's only appointment starts at 9:00 with a plan of 30, so the new row
            // is offered 9:00 + 30 minutes = 9:30.
            EXPECT_EQ(row("RTIME").asTime(), QTime(9, 30));  // after the listed day's last appointment
            e.PatientClick();
            if (save)
                e.SaveClick();
            else
                e.CancelClick();
            return e.result();
        };
        book.NewClick();
        // Only the saved pass writes a row on the calendar's day; both passes reload the list's
        // day, which still holds only the 9:00 appointment.
        EXPECT_EQ(count(QStringLiteral("RENDEZV"), QStringLiteral("RDATE = '2024-02-05'")), save ? 1 : 0);
        EXPECT_EQ(listedDay(), listDay.toJulianDay());  // the list's day, not the calendar's
        EXPECT_EQ(m->rendezv->recordCount(), 1);
    }
    // One concatenated value checks the saved row's patient number, the name with two spaces,
    // CLINIC holding the patient's telephone, and the user who saved it.
    EXPECT_EQ(scalar(QStringLiteral("select PID || '/' || ALLN || '/' || CLINIC || '/' || USER_ from RENDEZV "
                                    "where RDATE = '2024-02-05'"))
                  .toString(),
              QStringLiteral("%1/Amal  Nasr/555-1/admin").arg(patient));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Book, AnAppointmentMovedToTheDoctorsNextWorkingDayIsShownOnItsNewDay)
{
    // A doctor working only on Saturday (day 0) from 8:00, 20 minutes a patient, 10 patients a
    // day; kToday is Wednesday 3 January, so the next Saturday is 6 January.
    addDoctor(QStringLiteral("Dr Saturday"), QStringLiteral("S"), {{0, QTime(8, 0)}}, 20, 10);
    const QDate saturday(2024, 1, 6);
    showDay(kToday);
    TF_RENDEZV book;
    book.calendar()->setSelectedDate(kToday);
    // The chooser script picks that doctor and the day "SAT", then accepts.
    onChooser = [](appointments::Tf_docch& c) {
        c.doctors()->locate(QStringLiteral("ALLN"), QStringLiteral("Dr Saturday"));
        c.dayList()->setEditText(QStringLiteral("SAT"));
        c.OKClick();
        return c.result();
    };
    onEntry = [&](Tf_newrend& e) {
        e.PatientClick();
        e.DoctorClick();
        e.SaveClick();
        return e.result();
    };
    book.NewClick();
    const QVariant rid = scalar(QStringLiteral("select RID from RENDEZV where RDATE = '2024-01-06'"));
    ASSERT_FALSE(rid.isNull());
    // After the save both the calendar and the list move to 6 January, and the current row is the
    // new appointment.
    EXPECT_EQ(book.calendar()->selectedDate(), saturday);
    EXPECT_EQ(listedDay(), saturday.toJulianDay());
    EXPECT_EQ(row("RID").value(), rid);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// The new row has no date: the entry refuses to save it empty, naming the date, and saves
// once a date is typed.
TEST_F(Book, EditOnAnEmptyDayInsertsWithoutTheCalendarsDateAndTheEntryAsksForOne)
{
    const QDate emptyDay(2024, 3, 1), calendarDay(2024, 3, 4);
    showDay(emptyDay);
    TF_RENDEZV book;
    book.calendar()->setSelectedDate(calendarDay);
    int firstSave = -1;
    onEntry = [&](Tf_newrend& e) {
        EXPECT_EQ(m->rendezv->state(), data::Dataset::State::Insert);
        // On a day without appointments Edit inserts a row that has no date and a plan of 30.
        EXPECT_TRUE(row("RDATE").isNull());
        EXPECT_EQ(row("RPLAN").asInteger(), 30);
        e.PatientClick();
        // The time is typed in 12-hour form and is stored as 9:30, as the query below checks.
        e.timePicker()->setText(QStringLiteral("9:30 AM"));
        e.SaveClick();
        // The first save, without a date, must be refused; the date is then typed day first, 5
        // March 2024, and the second save goes through.
        firstSave = e.result();
        e.dateEdit()->setText(QStringLiteral("05/03/2024"));
        e.SaveClick();
        return e.result();
    };
    book.EditClick();
    EXPECT_EQ(firstSave, int(QDialog::Rejected));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("التاريخ"))) << messages[0].toStdString();
    // No row with an empty date is ever stored; exactly one row holds 5 March at 9:30 for the
    // patient.
    EXPECT_EQ(count(QStringLiteral("RENDEZV"), QStringLiteral("RDATE is null")), 0);
    EXPECT_EQ(count(QStringLiteral("RENDEZV"),
                    QStringLiteral("RDATE = '2024-03-05' and extract(hour from RTIME) = 9 and "
                                   "extract(minute from RTIME) = 30 and PID = %1").arg(patient)),
              1);
    EXPECT_EQ(listedDay(), QDate(2024, 3, 5).toJulianDay());  // the book shows the appointment's day
}

TEST_F(Book, EditReloadsTheCalendarsDayAndReturnsToTheEditedRow)
{
    const QDate day(2024, 3, 6);
    addAppointment(patient, QStringLiteral("A"), day, QTime(9, 0), 30);
    // Three appointments on the day put the edited one in the middle, so returning to it cannot
    // happen by landing on the first or last row.
    const int second = addAppointment(patient, QStringLiteral("B"), day, QTime(10, 0), 30);
    addAppointment(patient, QStringLiteral("C"), day, QTime(11, 0), 30);
    showDay(QDate(2024, 3, 1));
    TF_RENDEZV book;
    book.calendar()->setSelectedDate(day);
    // MYDATEClick loads the calendar's day in place of 1 March, which showDay loaded.
    book.MYDATEClick();
    ASSERT_EQ(m->rendezv->recordCount(), 3);
    m->rendezv->locate(QStringLiteral("RID"), second);
    onEntry = [&](Tf_newrend& e) {
        e.noteEdit()->setPlainText(QStringLiteral("bring the x-ray"));
        e.SaveClick();
        return e.result();
    };
    book.EditClick();
    // After the save and the reload the current row is again the edited appointment.
    EXPECT_EQ(row("RID").asInteger(), second);
    EXPECT_EQ(scalar(QStringLiteral("select RNOTE from RENDEZV where RID = ?"), {second}).toString(),
              QStringLiteral("bring the x-ray"));
}

TEST_F(Book, ClosingTheEntryWithTypedChangesAsksAndCancelKeepsTheTyping)
{
    const QDate day(2024, 3, 6);
    const int rid = addAppointment(patient, QStringLiteral("A"), day, QTime(9, 0), 30);
    TF_RENDEZV book;
    book.calendar()->setSelectedDate(day);
    book.MYDATEClick();
    ASSERT_TRUE(m->rendezv->locate(QStringLiteral("RID"), rid));
    bool keptOpen = false, closed = false;
    QString kept;
    onEntry = [&](Tf_newrend& e) {
        e.show();
        // The note is entered as key presses through the support helper rather than set directly,
        // so the entry registers typed changes.
        testsupport::typeKeys(e.noteEdit(), QStringLiteral("call first"));
        // Cancel to the question keeps the entry open with its typing; Discard then lets Escape
        // close it without saving, so the note stays null and two questions are recorded.
        messageAnswer = QMessageBox::Cancel;
        e.CancelClick();
        keptOpen = e.isVisible();
        kept = e.noteEdit()->toPlainText();
        messageAnswer = QMessageBox::Discard;
        testsupport::pressKey(&e, Qt::Key_Escape);
        closed = !e.isVisible();
        return e.result();
    };
    book.EditClick();
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(kept, QStringLiteral("call first"));
    EXPECT_TRUE(closed);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(scalar(QStringLiteral("select RNOTE from RENDEZV where RID = ?"), {rid}).isNull());

    // Nothing typed: no question.
    messages.clear();
    // This time nothing is typed, so Cancel closes the entry at once without a question.
    onEntry = [&](Tf_newrend& e) {
        e.show();
        e.CancelClick();
        closed = !e.isVisible();
        return e.result();
    };
    book.EditClick();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(messages.isEmpty());
}

// New and Edit against a database that refuses the first save: the refusal is told in the
// user's language, the entry comes back with what was typed while the book holds what it
// held, and the second save stores the typing. Closed after a refusal, nothing is written.
TEST_F(Book, ARefusedSaveIsToldAndTheEntryComesBackWithTheTyping)
{
    const QDate day(2024, 4, 2);
    const int existing = addAppointment(patient, QStringLiteral("A"), day, QTime(9, 0), 30);
    // The exception is created once; the trigger raising it is created at the start of each case
    // and dropped by the script before the second save, so only the first save of a case is
    // refused.
    m->master->execute(QStringLiteral("create exception NO_SAVE 'refused by the test'"));
    struct Case {
        const char* name;
        void (TF_RENDEZV::*press)();
        bool saveAgain;
    };
    // The four cases cross New and Edit with saving again or closing after the refusal; the member
    // pointer lets one loop press either button.
    const Case cases[] = {
        {"new", &TF_RENDEZV::NewClick, true},
        {"edit", &TF_RENDEZV::EditClick, true},
        {"new, closed after the refusal", &TF_RENDEZV::NewClick, false},
        {"edit, closed after the refusal", &TF_RENDEZV::EditClick, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m->master->execute(QStringLiteral("create trigger REFUSE for RENDEZV before insert or update as begin exception NO_SAVE; end"));
        const QString note = QStringLiteral("typed for %1").arg(QLatin1String(c.name));
        // Every RID with its note, before the case runs; compared with the same list taken during
        // the refusal, it shows the refused save wrote nothing.
        const QString before = scalar(QStringLiteral("select list(RID || ':' || coalesce(RNOTE, '')) from RENDEZV")).toString();
        showDay(day);
        TF_RENDEZV book;
        book.calendar()->setSelectedDate(day);
        book.MYDATEClick();
        m->rendezv->locate(QStringLiteral("RID"), existing);
        messages.clear();
        int shows = 0;
        QString shownAgain, storedWhileRefused;
        onEntry = [&](Tf_newrend& e) {
            // The first showing types a note and saves into the trigger; a second showing is the
            // entry coming back after the refusal.
            if (++shows == 1) {
                e.PatientClick();
                e.noteEdit()->setPlainText(note);
                e.SaveClick();
                return e.result();
            }
            shownAgain = e.noteEdit()->toPlainText();
            storedWhileRefused = scalar(QStringLiteral("select list(RID || ':' || coalesce(RNOTE, '')) from RENDEZV")).toString();
            m->master->execute(QStringLiteral("drop trigger REFUSE"));
            if (c.saveAgain)
                e.SaveClick();
            else
                e.CancelClick();
            return e.result();
        };
        (book.*c.press)();
        // Exactly two showings and one message: it begins with the expected Arabic sentence and
        // carries the exception's own text.
        EXPECT_EQ(shows, 2);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("لم يتم حفظ الموعد."))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("refused by the test"))) << messages[0].toStdString();
        EXPECT_EQ(shownAgain, note);
        EXPECT_EQ(storedWhileRefused, before);
        EXPECT_EQ(count(QStringLiteral("RENDEZV"), QStringLiteral("RNOTE = '%1'").arg(note)), c.saveAgain ? 1 : 0);
        if (!c.saveAgain)
            EXPECT_EQ(scalar(QStringLiteral("select list(RID || ':' || coalesce(RNOTE, '')) from RENDEZV")).toString(), before);
        // Whatever the case, the dataset ends in Browse, not left in insert or edit.
        EXPECT_EQ(m->rendezv->state(), data::Dataset::State::Browse);
    }
}

// Another station changed the appointment while this one edited it: the save is refused
// with the offer to reload; on yes the entry shows the appointment as stored, and what is
// saved then keeps the other station's change.
TEST_F(Book, AnEditAnotherStationOvertookOffersToReloadTheAppointment)
{
    const QDate day(2024, 4, 3);
    const int rid = addAppointment(patient, QStringLiteral("A"), day, QTime(9, 0), 30);
    showDay(day);
    TF_RENDEZV book;
    book.calendar()->setSelectedDate(day);
    book.MYDATEClick();
    ASSERT_TRUE(m->rendezv->locate(QStringLiteral("RID"), rid));
    int shows = 0;
    QString noteShownAfterReload;
    onEntry = [&](Tf_newrend& e) {
        if (++shows == 1) {
            e.noteEdit()->setPlainText(QStringLiteral("mine"));
            // The other station is played by a direct update between the typing and the save,
            // changing both the note and the plan.
            m->master->execute(QStringLiteral("update RENDEZV set RNOTE = 'theirs', RPLAN = 45 where RID = ?"), {rid});
        } else {
            noteShownAfterReload = e.noteEdit()->toPlainText();
        }
        e.SaveClick();
        return e.result();
    };
    // Yes answers the reload offer: the entry returns showing the stored note, and the second save
    // keeps the note "theirs" and the plan of 45.
    messageAnswer = QMessageBox::Yes;
    book.EditClick();
    EXPECT_EQ(shows, 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("محطة أخرى"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("إعادة تحميل"))) << messages[0].toStdString();
    EXPECT_EQ(noteShownAfterReload, QStringLiteral("theirs"));
    EXPECT_EQ(scalar(QStringLiteral("select RNOTE || '/' || RPLAN from RENDEZV where RID = ?"), {rid}).toString(),
              QStringLiteral("theirs/45"));
}

TEST_F(Book, DeleteRemovesTheRowOnlyAfterConfirmation)
{
    const QDate day(2024, 4, 3);
    addAppointment(patient, QStringLiteral("A"), day, QTime(9, 0), 30);
    showDay(day);
    TF_RENDEZV book;
    struct Case { int answer; int left; };
    // Cancel leaves the row, Ok removes it; the same confirmation text is asked both times.
    for (const Case c : {Case{QMessageBox::Cancel, 1}, Case{QMessageBox::Ok, 0}}) {
        messages.clear();
        messageAnswer = c.answer;
        book.DeleteClick();
        EXPECT_EQ(messages, QStringList{QStringLiteral("Are You Sure you want to DELETE This Record")});
        EXPECT_EQ(count(QStringLiteral("RENDEZV")), c.left);
    }
}

// The hand-over on a practice with one station: "New Consultation" for the appointment's
// patient, at the appointment's date and time (the consultation area stores it and tells
// a refused save itself); the appointment leaves only when the consultation is stored.
TEST_F(Book, HandOverOnOneStationRemovesTheAppointmentOnlyWhenTheConsultationIsSaved)
{
    // "NA" as server address makes this station open the consultation window itself rather than
    // send the patient elsewhere.
    setServerIp(QStringLiteral("NA"));
    const QDate day(2024, 5, 6);
    // Rejected first, then Accepted: the appointment stays after a rejected consultation and goes
    // after a stored one.
    for (const int answer : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        const int rid = addAppointment(patient, QStringLiteral("Amal  Nasr"), day, QTime(9, 30), 30);
        showDay(day);
        int opened = 0;
        fakeWindow(QStringLiteral("Tf_ndetpati"), [&](QWidget*, const QVariantMap& args) {
            ++opened;
            EXPECT_EQ(args.value(QStringLiteral("mode")).toString(), QStringLiteral("new"));
            const QVariantMap values = args.value(QStringLiteral("values")).toMap();
            // The consultation gets the appointment's date as a wall-clock date-time and its time
            // of 9:30, and qpatients already sits on the appointment's patient when the window
            // opens.
            EXPECT_EQ(values.value(QStringLiteral("DDATE")).toDateTime(), data::wallClock(day));
            EXPECT_EQ(values.value(QStringLiteral("DTIME")).toDateTime().time(), QTime(9, 30));
            EXPECT_EQ(m->qpatients->field(QStringLiteral("PID")).asInteger(), patient);
            return answer;
        });
        TF_RENDEZV book;
        book.N1Click();
        EXPECT_EQ(opened, 1);
        const bool saved = answer == QDialog::Accepted;
        EXPECT_EQ(count(QStringLiteral("RENDEZV"), QStringLiteral("RID = %1").arg(rid)), saved ? 0 : 1);
        if (!saved)
            m->master->execute(QStringLiteral("delete from RENDEZV"));
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Book, HandOverFindsAPatientTheNarrowedListDoesNotShow)
{
    setServerIp(QStringLiteral("NA"));
    const int other = addPatient(QStringLiteral("Basel"), QStringLiteral("Haddad"));
    m->qpatients->close();
    // The patient list is narrowed to the other patient, so Amal is not among its rows; the
    // hand-over must still move qpatients onto her.
    m->qpatients->setSqlLine(1, QStringLiteral(" where (Pid=%1) ").arg(other));
    m->qpatients->open();
    const QDate day(2024, 5, 7);
    addAppointment(patient, QStringLiteral("Amal  Nasr"), day, QTime(11, 0), 30);
    showDay(day);
    int currentWhenOpened = 0;
    fakeWindow(QStringLiteral("Tf_ndetpati"), [&](QWidget*, const QVariantMap&) {
        currentWhenOpened = m->qpatients->field(QStringLiteral("PID")).asInteger();
        return int(QDialog::Accepted);
    });
    TF_RENDEZV book;
    book.N1Click();
    EXPECT_EQ(currentWhenOpened, patient);
    EXPECT_EQ(m->qpatients->field(QStringLiteral("PID")).asInteger(), patient);
    EXPECT_EQ(count(QStringLiteral("RENDEZV")), 0);
}

TEST_F(Book, HandOverOfAPatientWhoNoLongerExistsCreatesNothing)
{
    setServerIp(QStringLiteral("NA"));
    const QDate day(2024, 5, 8);
    // Patient 9999 was never added: no window opens, one message is shown, nothing reaches
    // PATIENTSD, the appointment stays and PATIENTSD is left in Browse.
    addAppointment(9999, QStringLiteral("Gone"), day, QTime(11, 0), 30);
    showDay(day);
    int opened = 0;
    fakeWindow(QStringLiteral("Tf_ndetpati"), [&](QWidget*, const QVariantMap&) { return ++opened, int(QDialog::Accepted); });
    TF_RENDEZV book;
    book.N1Click();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(count(QStringLiteral("PATIENTSD")), 0);
    EXPECT_EQ(count(QStringLiteral("RENDEZV")), 1);
    EXPECT_EQ(m->PATIENTSD->state(), data::Dataset::State::Browse);
}

TEST_F(Book, HandOverFromReceptionOnlySendsThePatientsNumber)
{
    // The spaces around the address are trimmed before sending, as the expected host shows.
    setServerIp(QStringLiteral(" 10.0.0.5 "));
    QStringList sent;
    // The sender is replaced so each host, sender and text is recorded instead of sent.
    core::setMessageSender([&](const QString& host, const QString& sender, const QString& text) {
        sent << host + QLatin1Char('|') + sender + QLatin1Char('|') + text;
    });
    int opened = 0;
    fakeWindow(QStringLiteral("Tf_ndetpati"), [&](QWidget*, const QVariantMap&) { return ++opened, int(QDialog::Accepted); });
    const QDate day(2024, 5, 9);
    showDay(day);
    TF_RENDEZV book;
    book.N1Click();  // an empty day: nothing to hand over
    EXPECT_TRUE(sent.isEmpty());

    addAppointment(patient, QStringLiteral("Amal  Nasr"), day, QTime(11, 0), 30);
    showDay(day);
    book.N1Click();
    core::setMessageSender({});
    // One message to the reception host with the sender "Computer" and the patient number as its
    // text; no consultation opens and the appointment stays.
    EXPECT_EQ(sent, QStringList{QStringLiteral("10.0.0.5|Computer|%1").arg(patient)});
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(count(QStringLiteral("PATIENTSD")), 0);
    EXPECT_EQ(count(QStringLiteral("RENDEZV")), 1);
}

TEST_F(Book, MessagePollShowsAPendingMessageOnce)
{
    TF_RENDEZV book;
    // The poll runs every 10000 ms and is started when the book is built.
    EXPECT_EQ(book.messageTimer()->interval(), 10000);
    EXPECT_TRUE(book.messageTimer()->isActive());

    // Without the message window the text still reaches the user.
    m->session.IncomingMessageFlag = true;
    m->session.IncomingMessageText = QStringLiteral("Fee 25");
    book.Timer1Timer();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Fee 25")});
    // Showing the text clears the flag, so the next tick finds nothing.
    EXPECT_FALSE(m->session.IncomingMessageFlag);

    QStringList shown;
    fakeWindow(QStringLiteral("Tf_mess"), [&](QWidget*, const QVariantMap& args) {
        shown << args.value(QStringLiteral("text")).toString();
        return int(QDialog::Accepted);
    });
    m->session.IncomingMessageFlag = true;
    m->session.IncomingMessageText = QStringLiteral("Fee 40");
    book.Timer1Timer();
    book.Timer1Timer();  // nothing pending any more
    // Only one entry although the timer ticked twice: the second tick had nothing pending.
    EXPECT_EQ(shown, QStringList{QStringLiteral("Fee 40")});
}

// The doctor's station acknowledges each hand-over: the book shows the names together,
// after a fee that came with them, each pending message once, in the user's language.
TEST_F(Book, MessagePollShowsTheDoctorsAcknowledgementsAfterTheFee)
{
    TF_RENDEZV book;
    QStringList shown;
    fakeWindow(QStringLiteral("Tf_mess"), [&](QWidget*, const QVariantMap& args) {
        shown << args.value(QStringLiteral("text")).toString();
        return int(QDialog::Accepted);
    });
    // Received, Fee, Received: the fee is shown first and alone, then both names together in one
    // message, one line each with the same prefix.
    messaging::receiveStationMessage(*m, QStringLiteral("Received"), QStringLiteral("Amal  Nasr"));
    messaging::receiveStationMessage(*m, QStringLiteral("Fee"), QStringLiteral("25"));
    messaging::receiveStationMessage(*m, QStringLiteral("Received"), QString::fromUtf8("سلمى  حداد"));
    book.Timer1Timer();
    book.Timer1Timer();  // nothing pending any more
    EXPECT_EQ(shown, (QStringList{QStringLiteral("25"),
                                  QString::fromUtf8("وصل الى قائمة انتظار الطبيب: Amal  Nasr\n"
                                                    "وصل الى قائمة انتظار الطبيب: سلمى  حداد")}));
    // Once shown, no receipt is left pending.
    EXPECT_TRUE(messaging::pendingReceipts(*m).isEmpty());

    // After the language is switched and USERSID reopened, the next receipt uses the English
    // wording.
    m->master->execute(QStringLiteral("UPDATE USERSID SET ENG = 'English'"));
    m->USERSID->close();
    m->USERSID->open();
    ASSERT_TRUE(core::isEnglishUser());
    messaging::receiveStationMessage(*m, QStringLiteral("Received"), QStringLiteral("Karim  Aziz"));
    book.Timer1Timer();
    EXPECT_EQ(shown.value(2), QStringLiteral("On the doctor's waiting list: Karim  Aziz"));
}

TEST_F(Book, GridShowsTheDaysColumnsAndSwitchesToEnglish)
{
    TF_RENDEZV book;
    // Expected headings in model column order, read from headerData for every column the model
    // has.
    const QStringList arabic{QStringLiteral("الاسم"), QStringLiteral("التاريخ"), QStringLiteral("الوقت"),
                             QStringLiteral("النوع"), QStringLiteral("عدد"),     QStringLiteral("الحالة"),
                             QStringLiteral("Docror"), QStringLiteral("User")};
    const QStringList english{QStringLiteral("Name"),   QStringLiteral("Date"), QStringLiteral("Time"),
                              QStringLiteral("Status"), QStringLiteral("Num."), QStringLiteral("Type"),
                              QStringLiteral("Docror"), QStringLiteral("User")};
    auto headings = [&] {
        QStringList h;
        for (int c = 0; c < book.model()->columnCount(); ++c)
            h << book.model()->headerData(c, Qt::Horizontal).toString();
        return h;
    };
    EXPECT_EQ(headings(), arabic);
    EXPECT_EQ(book.grid()->layoutDirection(), Qt::RightToLeft);

    // The language changes through USERSID and takes effect on FormActivate, which renames the
    // headings and turns the grid left to right.
    m->USERSID->edit();
    m->USERSID->field(QStringLiteral("ENG")).setString(QStringLiteral("English"));
    m->USERSID->post();
    book.FormActivate();
    EXPECT_EQ(headings(), english);
    EXPECT_EQ(book.grid()->layoutDirection(), Qt::LeftToRight);
}

}  // namespace
