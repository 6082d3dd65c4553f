// Consultation record: the new and view modes with Save and Close, the fee message,
// the print actions, the diagnosis list, the captions and the focus pictures.
#include "consultation_fixture.h"
#include "core/widgets/cut_text_tip.h"
#include "core/widgets/date_time_fields.h"
#include "core/widgets/discard_question.h"
#include "support/button_hints.h"
#include "support/typing.h"
#include "support/wait_for.h"

#include "consultations/p_medical.h"
#include "consultations/p_ndetpati.h"
#include "core/widgets/links.h"
#include "core/foundation/window_registry.h"
#include "data/connection.h"
#include "data/query.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <chrono>
#include <thread>

namespace consultations { void registerWindows(); }

namespace consultations_test {
namespace {

using consultations::Tf_ndetpati;

// The consultation fixture unchanged; the alias groups the record window's tests.
class RecordTest : public ConsultationTest {};

TEST_F(RecordTest, NewConsultationClosedLeavesNoRowAndItsNumberIsNotReused)
{
    // NEXT_ is read before any window opens; the closed consultation takes this number and the
    // saved one the next, so a closed number is not given out again.
    const int firstNumber = scalarInt(QStringLiteral("select NEXT_ from NEXTDET"));
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        // Close after typing in a new consultation has no scripted question, so any box it opened
        // would fail the test.
        w.dbhala->setPlainText(QStringLiteral("headache"));
        w.CloseClick();
        return -1;
    });
    EXPECT_EQ(consultations::newConsultation(nullptr), QDialog::Rejected);
    // Nothing of the closed consultation reached the table.
    EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from PATIENTSD")), 0);
    // The dataset is left out of cached-updates mode after the window closes.
    EXPECT_FALSE(modul->PATIENTSD->cachedUpdates());

    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        w.SaveClick();
        return -1;
    });
    EXPECT_EQ(consultations::newConsultation(nullptr), QDialog::Accepted);
    EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from PATIENTSD")), 1);
    EXPECT_EQ(scalarInt(QStringLiteral("select DID from PATIENTSD")), firstNumber + 1);
}

TEST_F(RecordTest, SaveInNewModeAppliesTheTypedConsultation)
{
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        // The memo's line break is stored as CR LF.
        w.dbhala->setPlainText(QStringLiteral("سعال\nحرارة"));
        w.cbmarad->setEditText(QStringLiteral("Flu"));
        // The typed fee is stored as both FEE and PAY.
        w.FEE->setText(QStringLiteral("25.5"));
        w.RISKOFFULL->setChecked(true);
        w.SaveClick();
        return -1;
    });
    EXPECT_EQ(consultations::newConsultation(nullptr), QDialog::Accepted);
    auto row = db()->execute(QStringLiteral("select DIGNOSE, MARAD, FEE, PAY, RISKOFFULL, PID, ENDTIME from PATIENTSD"), {});
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[0].toString(), QStringLiteral("سعال\r\nحرارة"));
    EXPECT_EQ((*row)[1].toString(), QStringLiteral("Flu"));
    EXPECT_DOUBLE_EQ((*row)[2].toDouble(), 25.5);
    EXPECT_DOUBLE_EQ((*row)[3].toDouble(), 25.5);
    EXPECT_EQ((*row)[4].toInt(), 1);
    EXPECT_EQ((*row)[5].toInt(), 9001);
    // Save fills ENDTIME although nothing was typed into it.
    EXPECT_FALSE((*row)[6].isNull());
}

// The appointment book hands over its appointment's date and time: the window shows them
// and the stored consultation keeps them.
TEST_F(RecordTest, NewConsultationTakesTheValuesItIsOpenedWith)
{
    // Registers the windows so openWindow can find Tf_ndetpati by name.
    consultations::registerWindows();
    const QDateTime day = data::wallClock(QDate(2024, 5, 6));
    // Time-only columns hold a date-time on the fixed base day; only its time part counts.
    const QDateTime time = data::wallClock(QDate(1899, 12, 30), QTime(9, 30));
    QString shownDate, shownTime;
    expect<Tf_ndetpati>([&](Tf_ndetpati& w) {
        shownDate = w.DDATE->text();
        shownTime = w.DTIME->text();
        w.SaveClick();
        return -1;
    });
    // The values map reaches the new record through the "values" argument, next to the mode.
    const QVariantMap values{{QStringLiteral("DDATE"), day}, {QStringLiteral("DTIME"), time}};
    EXPECT_EQ(core::openWindow(QStringLiteral("Tf_ndetpati"), nullptr,
                               {{QStringLiteral("mode"), QStringLiteral("new")}, {QStringLiteral("values"), values}}),
              QDialog::Accepted);
    // The date shows as dd/MM/yyyy and the time in 12-hour form.
    EXPECT_EQ(shownDate, QStringLiteral("06/05/2024"));
    EXPECT_EQ(shownTime, QStringLiteral("9:30 AM"));
    EXPECT_EQ(scalar(QStringLiteral("select DDATE from PATIENTSD")).toDateTime(), day);
    // The stored time is compared by its time part alone.
    EXPECT_EQ(scalar(QStringLiteral("select DTIME from PATIENTSD")).toDateTime().time(), QTime(9, 30));
}

TEST_F(RecordTest, ViewModeSaveWritesThroughAndCloseAsksBeforeDiscardingTheTypedChanges)
{
    storeConsultation(500, QStringLiteral("Asthma"));
    reopenPatients();
    // viewConsultation opens whichever consultation PATIENTSD stands on, so it is placed on 500
    // first.
    ASSERT_TRUE(modul->PATIENTSD->locate(QStringLiteral("DID"), 500));

    // Close and the close box ask first: Cancel goes back to the window with the typing,
    // Discard drops it; nothing reaches the database, not even through a later post of
    // the shared dataset.
    for (bool closeBox : {false, true}) {
        // closeBox chooses between the Close button and closing the window itself; both must ask
        // the same question.
        expect<Tf_ndetpati>([this, closeBox](Tf_ndetpati& w) {
            // The cursor starts at the beginning of the memo, so the memo becomes the typed words
            // followed by the stored notes.
            testsupport::typeKeys(w.dbhala, QStringLiteral("typed, "));  // at the cursor, the start
            const auto close = [&] { closeBox ? void(w.close()) : w.CloseClick(); };
            // Queued while the step runs, so it answers the question box that close() opens next.
            expect<QMessageBox>([](QMessageBox& q) {
                EXPECT_EQ(q.text(), core::DiscardQuestion::questionText());
                return int(QMessageBox::Cancel);
            });
            close();
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.dbhala->memoText(), QStringLiteral("typed, stored notes"));
            // Discard drops the typing and lets the window close.
            expect<QMessageBox>([](QMessageBox&) { return int(QMessageBox::Discard); });
            close();
            EXPECT_FALSE(w.isVisible());
            return -1;
        });
        EXPECT_EQ(consultations::viewConsultation(nullptr), QDialog::Rejected);
        // After Discard the dataset is back in Browse with the stored value, and an edit and post
        // of the shared dataset still writes the stored notes, so no discarded typing was left
        // behind in it.
        EXPECT_EQ(modul->PATIENTSD->state(), data::Dataset::State::Browse);
        EXPECT_EQ(modul->PATIENTSD->field(QStringLiteral("DIGNOSE")).asString(), QStringLiteral("stored notes"));
        modul->PATIENTSD->edit();
        modul->PATIENTSD->post();
        EXPECT_EQ(scalar(QStringLiteral("select DIGNOSE from PATIENTSD where DID = 500")).toString(),
                  QStringLiteral("stored notes"));
    }

    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        w.dbhala->setPlainText(QStringLiteral("saved"));
        w.SaveClick();
        return -1;
    });
    // Save in view mode writes the change to the database and closes with Accepted.
    EXPECT_EQ(consultations::viewConsultation(nullptr), QDialog::Accepted);
    EXPECT_EQ(scalar(QStringLiteral("select DIGNOSE from PATIENTSD where DID = 500")).toString(), QStringLiteral("saved"));
}

TEST_F(RecordTest, ButtonsWithoutAWordSayWhatTheyDoInTheUsersLanguage)
{
    for (const char* language : {"Arabic", "English"}) {
        // The language is changed in the users table and the dataset refreshed, which
        // isEnglishUser follows.
        db()->execute(QStringLiteral("update USERSID set ENG = ?"), {QString::fromLatin1(language)});
        modul->USERSID->refresh();
        ASSERT_EQ(core::isEnglishUser(), QLatin1String(language) == QLatin1String("English"));
        // Both windows are built directly, not as modal windows, so no script step is needed.
        Tf_ndetpati record(nullptr, Tf_ndetpati::Mode::View);
        consultations::Tf_medic catalogue;
        // buttonsWithoutHint lists each button that says nothing of what it does; the list must be
        // empty in both languages.
        for (const QWidget* w : std::initializer_list<const QWidget*>{&record, &catalogue})
            EXPECT_EQ(testsupport::buttonsWithoutHint(*w), QStringList()) << language << " " << w->objectName().toStdString();
        // The pictures beside the memos open the catalogues: they are buttons without a word.
        for (const QWidget* picture : {record.Image1, record.Image2, record.Image3, record.Image5})
            EXPECT_TRUE(testsupport::inUsersScript(picture->toolTip()))
                << language << " " << picture->objectName().toStdString() << " '" << picture->toolTip().toStdString() << "'";
    }
}

// Squeezed by the history beside it, the window still shows its dates and times whole; a
// diagnosis longer than its box shows whole in its tooltip, and the history's read-only
// one reads from its start.
TEST_F(RecordTest, WithTheHistoryOpenDatesShowWholeAndACutDiagnosisShowsInItsTooltip)
{
    // Longer than the diagnosis box when the window is squeezed, which the checks below rely on.
    const QString diagnosis = QStringLiteral("Hypertension, essential, at second stage");
    storeConsultation(700, diagnosis);
    // Dates and times on the stored consultation; the times use the fixed base day.
    db()->execute(QStringLiteral("update PATIENTSD set DDATE = ?, NEXTDATE = ?, DTIME = ?, ENDTIME = ?, NEXTTIME = ? "
                                 "where DID = 700"),
                  {data::wallClock(QDate(2023, 11, 23)), data::wallClock(QDate(2023, 12, 28)),
                   data::wallClock(QDate(1899, 12, 30), QTime(10, 58)), data::wallClock(QDate(1899, 12, 30), QTime(11, 48)),
                   data::wallClock(QDate(1899, 12, 30), QTime(12, 38))});
    for (const char* language : {"Arabic", "English"}) {
        db()->execute(QStringLiteral("update USERSID set ENG = ?"), {QString::fromLatin1(language)});
        modul->USERSID->refresh();
        reopenPatients();
        ASSERT_TRUE(modul->PATIENTSD->locate(QStringLiteral("DID"), 700));
        // The window is as narrow as its minimum size hint allows, with the history panel open
        // beside it.
        expect<Tf_ndetpati>([&](Tf_ndetpati& w) {
            w.HistoryClick();
            w.resize(w.minimumSizeHint());  // as narrow as the window lets itself be
            QApplication::processEvents();
            EXPECT_EQ(w.DDATE->text(), QStringLiteral("23/11/2023"));
            // Every date and time field shows its whole text, in both languages.
            for (core::ValueField* f : std::initializer_list<core::ValueField*>{w.DDATE, w.NEXTDATE, w.DTIME,
                                                                               w.ENDTIME, w.NEXTTIME}) {
                EXPECT_FALSE(f->text().isEmpty()) << language << " " << f->objectName().toStdString();
                EXPECT_FALSE(core::isTextCut(f)) << language << " " << f->objectName().toStdString() << " '"
                                                 << f->text().toStdString() << "' in " << f->width();
            }
            for (QLineEdit* e : {w.cbmarad->lineEdit(), w.HistMarad}) {
                const std::string name = e == w.HistMarad ? "HistMarad" : "cbmarad";
                EXPECT_EQ(e->text(), diagnosis) << language << " " << name;
                // If the long diagnosis fits, the tooltip cannot be checked; that is a failure for
                // this box and its other checks are skipped.
                if (!core::isTextCut(e)) {
                    ADD_FAILURE() << language << " " << name << ": the long diagnosis fits " << e->width();
                    continue;
                }
                // The character under a point an eighth of the way in lies in the first quarter of
                // the diagnosis, so the read-only box shows the start of the text.
                if (e->isReadOnly())  // an editable box keeps the cursor after the text
                    EXPECT_LT(e->cursorPositionAt(QPoint(e->width() / 8, e->height() / 2)), diagnosis.size() / 4)
                        << language << " " << name << ": the start of the diagnosis is shown";
                // A tooltip event at the box's corner must show the whole diagnosis; it is hidden
                // again before the next box.
                QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), e->mapToGlobal(QPoint(4, 4)));
                QApplication::sendEvent(e, &help);
                EXPECT_TRUE(QToolTip::text().contains(diagnosis)) << language << " " << name << " '"
                                                                  << QToolTip::text().toStdString() << "'";
                QToolTip::hideText();
            }
            w.CloseClick();
            return -1;
        });
        EXPECT_EQ(consultations::viewConsultation(nullptr), QDialog::Rejected);
    }
}

TEST_F(RecordTest, EmptyDatesAndTimesShowEmptyAndMakeTheRoundTripAsNull)
{
    storeConsultation(500, QStringLiteral("Asthma"));
    reopenPatients();
    ASSERT_TRUE(modul->PATIENTSD->locate(QStringLiteral("DID"), 500));
    const QString nextVisit = QStringLiteral("select NEXTDATE from PATIENTSD where DID = 500");

    // A stored row without next visit or times shows empty fields; a date typed in is saved.
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        // The stored row has no next visit and no times, and every field for them is empty.
        for (QLineEdit* e : std::initializer_list<QLineEdit*>{w.NEXTDATE, w.NEXTTIME, w.DTIME, w.ENDTIME})
            EXPECT_EQ(e->text(), QString()) << e->objectName().toStdString();
        // The date field is laid out left to right whatever the user's language.
        EXPECT_EQ(w.NEXTDATE->layoutDirection(), Qt::LeftToRight);
        w.NEXTDATE->setText(QStringLiteral("20/01/2027"));
        w.NEXTTIME->setText(QStringLiteral("9:30"));
        w.SaveClick();
        return -1;
    });
    // viewConsultation opens row 500 again: PATIENTSD is still on it after the save.
    EXPECT_EQ(consultations::viewConsultation(nullptr), QDialog::Accepted);
    EXPECT_EQ(scalar(nextVisit).toDateTime().date(), QDate(2027, 1, 20));

    // Shown again as typed, then cleared: the column is null again.
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        EXPECT_EQ(w.NEXTDATE->text(), QStringLiteral("20/01/2027"));
        // The time typed as 9:30 comes back in its stored two-digit form.
        EXPECT_EQ(w.NEXTTIME->text(), QStringLiteral("09:30"));
        // Clearing both fields stores null, not a zero or base-day date.
        w.NEXTDATE->clear();
        w.NEXTTIME->clear();
        w.SaveClick();
        return -1;
    });
    EXPECT_EQ(consultations::viewConsultation(nullptr), QDialog::Accepted);
    EXPECT_TRUE(scalar(nextVisit).isNull());
    EXPECT_TRUE(scalar(QStringLiteral("select NEXTTIME from PATIENTSD where DID = 500")).isNull());

    // A new consultation starts with no next visit.
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        EXPECT_EQ(w.NEXTDATE->text(), QString());
        // An empty date field reports an invalid date.
        EXPECT_FALSE(w.NEXTDATE->date().isValid());
        w.SaveClick();
        return -1;
    });
    EXPECT_EQ(consultations::newConsultation(nullptr), QDialog::Accepted);
    // Two rows without a next visit: the cleared one and the new one.
    EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from PATIENTSD where NEXTDATE is null")), 2);
}

// Save with a next-visit date typed in: a date is stored, empty text stores null, and text
// that is no date is refused with a message naming the field; the window stays open with
// the typing and the column keeps what it held.
TEST_F(RecordTest, SaveStoresTypedDatesAndRefusesTextThatIsNoDate)
{
    storeConsultation(500, QStringLiteral("Asthma"));
    db()->execute(QStringLiteral("update PATIENTSD set NEXTDATE = '2026-03-04' where DID = 500"));
    reopenPatients();
    // Each case types into the row the case before it left.
    const struct { const char* typed; bool refused; QDate stored; } cases[] = {
        {"31/02/2027", true, {2026, 3, 4}},  // no such day: the stored date stays
        {"", false, {}},                     // empty: null
        {"20/01/2027", false, {2027, 1, 20}},
        {"12/13/x", true, {2027, 1, 20}},    // garbage
        {"5/6/2027", false, {2027, 6, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // viewConsultation opens the row PATIENTSD stands on, so it is found again each time.
        ASSERT_TRUE(modul->PATIENTSD->locate(QStringLiteral("DID"), 500));
        QString shown;
        expect<Tf_ndetpati>([&](Tf_ndetpati& w) {
            w.NEXTDATE->setText(QString::fromLatin1(c.typed));
            // The refusal box is pushed to the front, ahead of anything queued later, so it
            // answers the message that SaveClick opens.
            if (c.refused)
                script.push_front([&shown](QDialog& box) {
                    shown = static_cast<QMessageBox&>(box).text();
                    return int(QMessageBox::Ok);
                });
            w.SaveClick();
            // An accepted save closes the window itself and -1 passes its Accepted result on.
            if (!c.refused)
                return -1;
            // A refused save keeps the window open with the typed text; Close follows with no
            // question scripted.
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.NEXTDATE->text(), QString::fromLatin1(c.typed));
            w.CloseClick();
            return -1;
        });
        EXPECT_EQ(consultations::viewConsultation(nullptr), c.refused ? QDialog::Rejected : QDialog::Accepted);
        if (c.refused) {
            // The message names the field, in either language, and repeats what was typed.
            EXPECT_TRUE(shown.contains(QStringLiteral("Next visit")) || shown.contains(QStringLiteral("الزيارة القادمة")))
                << shown.toStdString();
            EXPECT_TRUE(shown.contains(QString::fromLatin1(c.typed))) << shown.toStdString();
        }
        const QVariant stored = scalar(QStringLiteral("select NEXTDATE from PATIENTSD where DID = 500"));
        // A null column is compared as an invalid date, which matches the empty expected date.
        EXPECT_EQ(stored.isNull() ? QDate() : stored.toDateTime().date(), c.stored);
    }

    // A time is checked the same way, named by its label.
    ASSERT_TRUE(modul->PATIENTSD->locate(QStringLiteral("DID"), 500));
    QString shown;
    expect<Tf_ndetpati>([&](Tf_ndetpati& w) {
        w.DTIME->setText(QStringLiteral("25:70"));
        script.push_front([&shown](QDialog& box) {
            shown = static_cast<QMessageBox&>(box).text();
            return int(QMessageBox::Ok);
        });
        // Print meets the bad time first: its refusal is the box captured above, and no report
        // runs.
        w.PrintClick();
        w.SaveClick();
        EXPECT_TRUE(w.isVisible());
        w.CloseClick();
        return -1;
    });
    // Queued after the window's step, so it answers Save's refusal, the second box the step opens.
    script.push_back([](QDialog&) { return int(QMessageBox::Ok); });  // the second refusal, by Save
    EXPECT_EQ(consultations::viewConsultation(nullptr), QDialog::Rejected);
    EXPECT_TRUE(shown.contains(QStringLiteral("Time"))) << shown.toStdString();
    EXPECT_TRUE(reports.empty());
}

TEST_F(RecordTest, LinkOpensExactlyTheStoredText)
{
    QList<QUrl> opened;
    // The real opener is put back at the end of the test.
    const auto saved = core::linkOpener;
    core::linkOpener = [&opened](const QUrl& url) {
        opened << url;
        return true;
    };
    // Text with a scheme is opened unchanged; text without one, including a bare domain and a
    // Windows path, is opened as a local file address.
    const struct {
        QString stored;
        QString url;  // what is opened, as text
    } cases[] = {
        {QStringLiteral("https://example.org/a?b=1"), QStringLiteral("https://example.org/a?b=1")},
        {QStringLiteral("mailto:amal@example.org"), QStringLiteral("mailto:amal@example.org")},
        {QStringLiteral("example.org"), QUrl::fromLocalFile(QStringLiteral("example.org")).toString()},
        {QStringLiteral("C:\\scans\\x-ray.pdf"), QUrl::fromLocalFile(QStringLiteral("C:\\scans\\x-ray.pdf")).toString()},
    };
    storeConsultation(500, QStringLiteral("Asthma"));
    for (const auto& c : cases) {
        // The link comes from the patient's EMAIL column.
        db()->execute(QStringLiteral("update PATIENTS set EMAIL = ? where PID = 9001"), {c.stored});
        reopenPatients();
        ASSERT_TRUE(modul->PATIENTSD->locate(QStringLiteral("DID"), 500));
        opened.clear();
        expect<Tf_ndetpati>([](Tf_ndetpati& w) {
            w.LinkClick();
            w.CloseClick();
            return -1;
        });
        consultations::viewConsultation(nullptr);
        // Each LinkClick opens exactly one address.
        ASSERT_EQ(opened.size(), 1) << c.stored.toStdString();
        EXPECT_EQ(opened.first().toString(), c.url) << c.stored.toStdString();
    }
    core::linkOpener = saved;
}

TEST_F(RecordTest, FeeMessageOnlyAfterSaveAndOnlyWhenClientIsNamed)
{
    storeConsultation(500, QStringLiteral("Asthma"));
    consultations::registerWindows();
    // One case per combination of the configured client, the window's mode and Save or Close.
    struct Case {
        const char* clientIp;
        const char* mode;
        bool save;
        // The expected host, or nullptr when no message may be sent.
        const char* host;  // nullptr: no message
    } cases[] = {
        {"NA", "new", true, nullptr},
        {" 192.168.1.20 ", "new", true, "192.168.1.20"},
        {"192.168.1.20", "new", false, nullptr},
        {"192.168.1.20", "view", true, "192.168.1.20"},
        {"192.168.1.20", "view", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clientIp) + " " + c.mode + (c.save ? " save" : " close"));
        // setOption reopens the options so the window reads the new client; PATIENTSD is placed on
        // 500 again for view mode.
        setOption(QStringLiteral("CLIENTIP"), QString::fromLatin1(c.clientIp));
        reopenPatients();
        ASSERT_TRUE(modul->PATIENTSD->locate(QStringLiteral("DID"), 500));
        messages.clear();
        const bool save = c.save;
        expect<Tf_ndetpati>([save](Tf_ndetpati& w) {
            w.FEE->setText(QStringLiteral("40"));
            save ? w.SaveClick() : w.CloseClick();
            return -1;
        });
        core::openWindow(QStringLiteral("Tf_ndetpati"), nullptr, {{QStringLiteral("mode"), QString::fromLatin1(c.mode)}});
        if (!c.host) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].host, QString::fromLatin1(c.host));
            // The message goes out under the sender name "Fee", with the typed fee as its text.
            EXPECT_EQ(messages[0].sender, QStringLiteral("Fee"));
            EXPECT_EQ(messages[0].text, QStringLiteral("40"));
        }
    }
}

// New Consultation as the buttons open it (the registry's entry), with a database that
// refuses the first save: the message, the window back with the typing, no fee message
// for the refused save, nothing half-written; saved again once the database takes it.
TEST_F(RecordTest, AFailedSaveBringsTheWindowBackWithTheTypingAndSendsNoFee)
{
    consultations::registerWindows();
    setOption(QStringLiteral("CLIENTIP"), QStringLiteral("192.168.1.20"));
    reopenPatients();
    // The trigger raises the exception on every insert into PATIENTSD, so each save fails until it
    // is dropped.
    db()->execute(QStringLiteral("create exception NO_SAVE 'refused by the test'"));
    db()->execute(QStringLiteral("create trigger REFUSE for PATIENTSD before insert as begin exception NO_SAVE; end"));
    std::vector<QString> boxes;
    QString diagnosisShownAgain, feeShownAgain;
    // The length of the MARAD column, read from the database's system tables.
    const int maradLength = scalarInt(QStringLiteral(
        "select f.RDB$FIELD_LENGTH from RDB$RELATION_FIELDS r join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
        "where r.RDB$RELATION_NAME = 'PATIENTSD' and r.RDB$FIELD_NAME = 'MARAD'"));
    expect<Tf_ndetpati>([maradLength](Tf_ndetpati& w) {
        // The editable diagnosis box takes no more than its column holds.
        EXPECT_EQ(w.cbmarad->lineEdit()->maxLength(), maradLength);
        w.dbhala->setPlainText(QStringLiteral("سعال"));
        w.FEE->setText(QStringLiteral("40"));
        w.SaveClick();
        return -1;
    });
    // During the error box nothing is stored and no fee has been sent; dropping the trigger here
    // lets the next save succeed.
    expect<QMessageBox>([&](QMessageBox& box) {
        boxes.push_back(box.text());
        EXPECT_TRUE(messages.empty());  // no fee for what is not stored
        EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from PATIENTSD")), 0);
        db()->execute(QStringLiteral("drop trigger REFUSE"));
        return int(QMessageBox::Ok);
    });
    // The window opens again after the refused save, as a third modal step, with the typing it
    // held.
    expect<Tf_ndetpati>([&](Tf_ndetpati& w) {
        diagnosisShownAgain = w.dbhala->toPlainText();
        feeShownAgain = w.FEE->text();
        w.SaveClick();
        return -1;
    });
    EXPECT_EQ(core::openWindow(QStringLiteral("Tf_ndetpati"), nullptr, {{QStringLiteral("mode"), QStringLiteral("new")}}),
              QDialog::Accepted);
    // Exactly one error box, which repeats the database's message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("refused by the test"))) << boxes[0].toStdString();
    EXPECT_EQ(diagnosisShownAgain, QStringLiteral("سعال"));
    EXPECT_EQ(feeShownAgain, QStringLiteral("40"));
    EXPECT_EQ(scalar(QStringLiteral("select DIGNOSE from PATIENTSD")).toString(), QStringLiteral("سعال"));
    // The fee goes out once, for the save that was stored.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("40"));

    // Closed after a refused save: nothing stored and no fee.
    db()->execute(QStringLiteral("create trigger REFUSE for PATIENTSD before insert as begin exception NO_SAVE; end"));
    messages.clear();
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        w.FEE->setText(QStringLiteral("55"));
        w.SaveClick();
        return -1;
    });
    expect<QMessageBox>([](QMessageBox&) { return int(QMessageBox::Ok); });
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        w.CloseClick();
        return -1;
    });
    EXPECT_EQ(core::openWindow(QStringLiteral("Tf_ndetpati"), nullptr, {{QStringLiteral("mode"), QStringLiteral("new")}}),
              QDialog::Rejected);
    EXPECT_TRUE(messages.empty());
    // Still the single row from the first round.
    EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from PATIENTSD")), 1);
}

TEST_F(RecordTest, PrintedNewConsultationIsDiscardedByClose)
{
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        w.dblab->setPlainText(QStringLiteral("CBC"));
        // Lab is printed twice: once without and once with the insurance box ticked, which picks
        // the lab document variant.
        w.LabClick();
        w.cbdaman->setChecked(true);
        w.LabClick();
        w.FactureClick();
        w.PrintClick();
        w.CloseClick();
        return -1;
    });
    consultations::newConsultation(nullptr);
    // The document saw the values on screen; the variant followed the insurance box.
    const std::vector<QString> wanted{QStringLiteral("lab.fr3"), QStringLiteral("labd.fr3"), QStringLiteral("daman.fr3"),
                                      QStringLiteral("files.fr3")};
    // One report per print action, in click order, and nothing opened for design.
    EXPECT_EQ(reports, wanted);
    // The first report saw the lab text typed on screen, read from the dataset when it ran.
    EXPECT_EQ(reportedLab.front(), QStringLiteral("CBC"));
    // Close discards the printed new consultation: no row is stored.
    EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from PATIENTSD")), 0);

    // The box starts unticked on the next opening.
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        EXPECT_FALSE(w.cbdaman->isChecked());
        w.CloseClick();
        return -1;
    });
    consultations::newConsultation(nullptr);
}

TEST_F(RecordTest, FailedSaveIsShownAndKeepsTheWindowOpenWithItsData)
{
    QVariantMap editorArgs;
    core::registerWindow(QStringLiteral("Tf_newp"), [&editorArgs](QWidget*, const QVariantMap& args) {
        editorArgs = args;
        return int(QDialog::Rejected);
    });
    QString shownError;
    expect<Tf_ndetpati>([this, &shownError](Tf_ndetpati& w) {
        w.PatientClick();
        w.dbhala->setPlainText(QStringLiteral("keep me"));
        // DID is kept aside and cleared so the post fails on a required column; it is set back for
        // the second save.
        const QVariant number = core::modul->PATIENTSD->field(QStringLiteral("DID")).value();
        core::modul->PATIENTSD->field(QStringLiteral("DID")).clear();  // a required column
        // The error box is answered from the front of the script, before any later step.
        script.push_front([&shownError](QDialog& box) {
            shownError = static_cast<QMessageBox&>(box).text();
            return int(QMessageBox::Ok);
        });
        w.SaveClick();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.dbhala->memoText(), QStringLiteral("keep me"));
        core::modul->PATIENTSD->field(QStringLiteral("DID")).setValue(number);
        w.SaveClick();
        return -1;
    });
    EXPECT_EQ(consultations::newConsultation(nullptr), QDialog::Accepted);
    // The error message names the missing column.
    EXPECT_TRUE(shownError.contains(QStringLiteral("DID")));
    EXPECT_EQ(scalar(QStringLiteral("select DIGNOSE from PATIENTSD")).toString(), QStringLiteral("keep me"));
    // The patient window was opened read-only from the consultation.
    EXPECT_EQ(editorArgs.value(QStringLiteral("readOnly")), QVariant(true));
}

TEST_F(RecordTest, ASaveRefusedAfterAnotherStationsChangeOffersToBeginAnew)
{
    // A rule of the practice touches the patient's row with each new consultation; another
    // station holds that row while this one saves, then stores its own change of it.
    db()->execute(QStringLiteral("create trigger TOUCH_PATIENT for PATIENTSD before insert as "
                                 "begin update PATIENTS set TEL = TEL where PID = new.PID; end"));
    // A second connection to the same database, with the same user and password, stands for the
    // other station.
    data::Connection other;
    other.setLocation(db()->location());
    other.setParam(QStringLiteral("USER NAME"), db()->param(QStringLiteral("USER NAME")));
    other.setParam(QStringLiteral("PASSWORD"), db()->param(QStringLiteral("PASSWORD")));
    data::Query held(&other);
    held.setSql({QStringLiteral("select * from PATIENTS where PID = 9001")});
    held.setRequestLive(true);
    held.open();
    // The other station's change is posted inside a write batch and not yet committed, so its lock
    // on the patient row stays held.
    other.beginWriteBatch();
    held.edit();
    held.field(QStringLiteral("TEL")).setString(QStringLiteral("555"));
    held.post();  // written, not committed: the row stays held
    std::thread committer;
    QMessageBox::StandardButtons offered;
    QString typingShownAgain = QStringLiteral("<not shown>");
    expect<Tf_ndetpati>([&](Tf_ndetpati& w) {
        w.dbhala->setPlainText(QStringLiteral("first typing"));
        // After a second the other station commits from another thread while this station's save
        // waits on the held row.
        committer = std::thread([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            other.commitWriteBatch();
        });
        w.SaveClick();
        return -1;
    });
    // Queued after the first step and before the second, so it answers the box that the refused
    // save opens: Yes reads the rows again.
    script.push_back([&](QDialog& d) {
        offered = static_cast<QMessageBox&>(d).standardButtons();
        return int(QMessageBox::Yes);  // read it again
    });
    expect<Tf_ndetpati>([&](Tf_ndetpati& w) {
        typingShownAgain = w.dbhala->memoText();
        w.dbhala->setPlainText(QStringLiteral("second typing"));
        w.SaveClick();
        return -1;
    });
    EXPECT_EQ(consultations::newConsultation(nullptr), QDialog::Accepted);
    // The thread is joined after the window returns; it captures the connection by reference, so
    // the join must come before the connection goes.
    committer.join();
    EXPECT_TRUE(offered.testFlag(QMessageBox::Yes));
    EXPECT_TRUE(offered.testFlag(QMessageBox::No));
    // After Yes a new record begins on the rows as stored, without the first typing.
    EXPECT_EQ(typingShownAgain, QString());  // a new record, begun on the rows as stored
    EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from PATIENTSD")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select DIGNOSE from PATIENTSD")).toString(), QStringLiteral("second typing"));
    // The other station's committed change stays in the patient row.
    EXPECT_EQ(scalar(QStringLiteral("select TEL from PATIENTS where PID = 9001")).toString(), QStringLiteral("555"));
}

TEST_F(RecordTest, DiagnosisListIsSortedDistinctWithAnEmptyEntry)
{
    storeConsultation(501, QStringLiteral("Flu"));
    storeConsultation(502, QStringLiteral("Asthma"));
    storeConsultation(503, QStringLiteral("Flu"));
    // A consultation with a null diagnosis gives the list its empty entry.
    storeConsultation(504, QString());
    reopenPatients();
    ASSERT_TRUE(modul->PATIENTSD->locate(QStringLiteral("DID"), 503));
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        // The list is read in the background and arrives in the open window.
        EXPECT_TRUE(testsupport::waitFor([&w] { return !w.diagnoses().isEmpty(); }, 10));
        const QStringList list = w.diagnoses();
        // Distinct and sorted, with the empty entry first; the two rows with the same diagnosis
        // give one entry.
        EXPECT_EQ(list, (QStringList{QString(), QStringLiteral("Asthma"), QStringLiteral("Flu")}));
        // Filling the list left the consultation's own diagnosis alone.
        EXPECT_EQ(w.cbmarad->currentText(), QStringLiteral("Flu"));
        // Filling the list did not put the dataset into editing.
        EXPECT_FALSE(core::modul->PATIENTSD->isEditing());
        w.CloseClick();
        return -1;
    });
    consultations::viewConsultation(nullptr);
}

// The diagnosis list is read again at each opening without holding the window: what the
// user types before it arrives stays, and a diagnosis stored since the last opening shows.
TEST_F(RecordTest, DiagnosisListArrivesWithoutDisturbingTheTypingAndIsReadAgainAtEachOpening)
{
    storeConsultation(701, QStringLiteral("Flu"));
    reopenPatients();
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        w.cbmarad->setFocus();
        // Typed text with the cursor after its first letter; the list arriving later must leave
        // both alone.
        w.cbmarad->setEditText(QStringLiteral("Fe"));
        w.cbmarad->lineEdit()->setCursorPosition(1);
        EXPECT_TRUE(testsupport::waitFor([&w] { return !w.diagnoses().isEmpty(); }, 10));
        EXPECT_EQ(w.diagnoses(), QStringList{QStringLiteral("Flu")});
        EXPECT_EQ(w.cbmarad->currentText(), QStringLiteral("Fe"));
        EXPECT_EQ(w.cbmarad->lineEdit()->cursorPosition(), 1);
        w.CloseClick();
        return -1;
    });
    // Close without saving in new mode returns Rejected and asks nothing.
    EXPECT_EQ(consultations::newConsultation(nullptr), QDialog::Rejected);

    storeConsultation(702, QStringLiteral("Asthma"));
    reopenPatients();
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        // The last answer at once, the fresh one when it comes.
        EXPECT_EQ(w.diagnoses(), QStringList{QStringLiteral("Flu")});
        EXPECT_TRUE(testsupport::waitFor([&w] { return w.diagnoses().size() == 2; }, 10));
        // No empty entry here, since every stored consultation has a diagnosis.
        EXPECT_EQ(w.diagnoses(), (QStringList{QStringLiteral("Asthma"), QStringLiteral("Flu")}));
        w.CloseClick();
        return -1;
    });
    EXPECT_EQ(consultations::newConsultation(nullptr), QDialog::Rejected);
}

TEST_F(RecordTest, HistoryPanelShowsStoredConsultationsOnlyWithEnglishCaptions)
{
    storeConsultation(601, QStringLiteral("Flu"), QStringLiteral("first drugs"));
    storeConsultation(602, QStringLiteral("Asthma"), QStringLiteral("second drugs"));
    // English user, set in the table and refreshed, so the captions are checked in English.
    db()->execute(QStringLiteral("update USERSID set ENG = 'English'"));
    modul->USERSID->refresh();
    reopenPatients();
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        // The history panel starts hidden and HistoryClick shows it.
        EXPECT_FALSE(w.HistoryPanel->isVisible());
        w.HistoryClick();
        EXPECT_TRUE(w.HistoryPanel->isVisible());
        // The new row is not stored, so the cursor stands on a stored consultation.
        const QString last = w.HistMarad->text();
        // Prior moves to the other stored consultation, so the diagnosis shown changes.
        w.HistPriorClick();
        const QString prior = w.HistMarad->text();
        EXPECT_NE(last, prior);
        EXPECT_TRUE(QStringList({QStringLiteral("Flu"), QStringLiteral("Asthma")}).contains(last));
        // Save, the insurance box and the history labels all carry English captions.
        EXPECT_EQ(w.SaveButton->text(), QStringLiteral("Ok"));
        EXPECT_EQ(w.cbdaman->text(), QStringLiteral("Social Insurance"));
        EXPECT_EQ(w.HistDrugsLabel->text(), QStringLiteral("Drugs"));
        w.CloseClick();
        return -1;
    });
    consultations::newConsultation(nullptr);
}

TEST_F(RecordTest, FocusPicturesFollowTheFocus)
{
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        // Activating the window lets setFocus take effect on its fields.
        w.activateWindow();
        struct { QWidget* control; QWidget* picture; } cases[] = {
            {w.dblab, w.Image3}, {w.DOPERA, w.Image7}, {w.NEXTDATE, w.Image10}, {w.FEE, w.Image9}, {w.K, nullptr}};
        const QList<QWidget*> all{w.Image1, w.Image2, w.Image3, w.Image4, w.Image5, w.Image7,
                                  w.Image9, w.Image10, w.Image12, w.Image13, w.Image14};
        for (auto& c : cases) {
            c.control->setFocus();
            // Processing events delivers the focus change before the pictures are checked.
            QCoreApplication::processEvents();
            EXPECT_TRUE(c.control->hasFocus()) << c.control->objectName().toStdString();
            for (QWidget* p : all)
                EXPECT_EQ(p->isVisible(), p == c.picture) << p->objectName().toStdString();
        }
        w.CloseClick();
        return -1;
    });
    consultations::newConsultation(nullptr);
}

// Moving the focus across the window's fields moves nothing: the pictures that come and go
// keep their place.
TEST_F(RecordTest, NothingMovesWhenTheFocusMoves)
{
    expect<Tf_ndetpati>([](Tf_ndetpati& w) {
        // A fixed size, so the layout is settled before the first positions are taken.
        w.resize(1000, 700);
        w.activateWindow();
        QCoreApplication::processEvents();
        const QList<QWidget*> fields{w.dbhala, w.dblab,  w.dbxray, w.dbother, w.dbdrug, w.cbmarad, w.DOPERACODE,
                                     w.DOPERA, w.DDATE,  w.DWEIGTH, w.DHEIGTH, w.FEE,   w.K,       w.cbdaman,
                                     w.ENDTIME, w.DTIME, w.NEXTDATE, w.NEXTTIME, w.RISKOFFULL};
        // Each field's place in window coordinates together with its size.
        const auto geometries = [&] {
            QList<QRect> out;
            for (QWidget* f : fields)
                out << QRect(f->mapTo(&w, QPoint(0, 0)), f->size());
            return out;
        };
        const QList<QRect> before = geometries();
        int picturesSeen = 0;
        for (QWidget* f : fields) {
            f->setFocus();
            QCoreApplication::processEvents();
            // Focus may land on a child of the field, such as the line edit inside a combo box.
            EXPECT_TRUE(f->hasFocus() || f->isAncestorOf(QApplication::focusWidget())) << f->objectName().toStdString();
            // Visible pictures are counted over every focus step, proving they were shown while
            // nothing moved.
            for (QWidget* p : w.findChildren<consultations::FocusPicture*>())
                picturesSeen += p->isVisible();
            const QList<QRect> now = geometries();
            // Every field, not only the focused one, keeps its first place and size.
            for (int i = 0; i < fields.size(); ++i)
                EXPECT_EQ(now[i], before[i]) << "focus on " << f->objectName().toStdString() << ", moved: "
                                             << fields[i]->objectName().toStdString();
        }
        EXPECT_GE(picturesSeen, 10);  // the pictures did come and go
        w.CloseClick();
        return -1;
    });
    consultations::newConsultation(nullptr);
}

}  // namespace
}  // namespace consultations_test
