// The browser's flows: new and edited patients, new consultations, renumbering, the
// hand-over poll, the appointment link, the pregnancy check, find and filter.
#include "core/grids/dataset_search.h"
#include "core/widgets/links.h"
#include "core/grids/db_navigator.h"
#include "data/dataset_model.h"
#include "patients/data_grid.h"
#include "patients/filter_dialog.h"
#include "patients/p_allsik.h"
#include "patients/p_brow.h"
#include "patients/p_newp.h"
#include "patients/p_patlist.h"
#include "patients/patient_flows.h"
#include "patients/search.h"
#include "patients/waiting_list.h"
#include "messaging/handover_queue.h"
#include "messaging/receiving.h"
#include "patients_fixture.h"
#include "support/wait_for.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QHeaderView>
#include <QTableView>
#include <QCoreApplication>
#include <QToolButton>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTime>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QThread>
#include <future>

namespace patients {
namespace {

using testing::RegistryTest;

// Types into the editor's field row, as the user does.
void type(QDialog& d, const char* field, const QString& text)
{
    // The cast assumes the runner got the patient editor. If a field has no line edit, the ASSERT
    // leaves only this helper; the calling answer still returns, and the failure is recorded.
    auto* editor = static_cast<Tf_newp&>(d).editorFor(QLatin1String(field));
    ASSERT_NE(editor, nullptr) << field;
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(line, nullptr) << field;
    line->setText(text);
}

// Three patients, 201 to 203, with sexes written "female", the default "MALE" and "F". An empty
// search opens qpatients on all of them.
class BrowserTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        addPatient(201, QStringLiteral("F1"), QStringLiteral("Amal Haddad"), QStringLiteral("female"));
        addPatient(202, QStringLiteral("F2"), QStringLiteral("Basel Khoury"));
        addPatient(203, QStringLiteral("F3"), QStringLiteral("Carla Nasr"), QStringLiteral("F"));
        searchPatients(qp(), QString());
    }
};

TEST_F(BrowserTest, GridNavigatorMovesAndReturnsToItsBookmark)
{
    using B = core::DbNavigator::Button;
    Tf_brow browser;
    browser.show();
    core::DbNavigator* nav = browser.grid()->navigator();
    ASSERT_TRUE(nav->isVisible());
    // The navigator is for browsing only, so every editing button is hidden.
    for (B hidden : {B::Insert, B::Delete, B::Edit, B::Post, B::Cancel, B::Refresh})
        EXPECT_FALSE(nav->button(hidden)->isVisible());
    const auto name = [this] { return qp().field(QStringLiteral("ALLN")).asString(); };
    // On the first row Prior is disabled, and GotoBookmark stays disabled until a bookmark has
    // been set.
    nav->click(B::First);
    EXPECT_FALSE(nav->button(B::Prior)->isEnabled());
    EXPECT_FALSE(nav->button(B::GotoBookmark)->isEnabled());
    nav->click(B::Next);
    nav->click(B::SetBookmark);
    const QString marked = name();
    nav->click(B::Last);
    // processEvents lets the button states follow the move to the last row before Next is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(nav->button(B::Next)->isEnabled());
    EXPECT_NE(name(), marked);
    // Going back to the bookmark returns to the second row, and Next is enabled again.
    nav->click(B::GotoBookmark);
    EXPECT_EQ(name(), marked);
    EXPECT_TRUE(nav->button(B::Next)->isEnabled());
}

TEST_F(BrowserTest, ColumnsFitTheirContentWithTheNameWidest)
{
    Tf_brow browser;
    browser.show();
    QCoreApplication::processEvents();
    QTableView* view = browser.grid()->view();
    QHeaderView* h = view->horizontalHeader();
    const int name = browser.grid()->model()->columnOf(QStringLiteral("ALLN"));
    ASSERT_GE(name, 0);
    // No name on screen is cut, whichever its row.
    const int rows = browser.grid()->model()->rowCount();
    ASSERT_GT(rows, 1);
    // For every row, the name column is at least as wide as the delegate's preferred width for
    // that cell, so no name is elided.
    for (int r = 0; r < rows; ++r) {
        const QModelIndex cell = browser.grid()->model()->index(r, name);
        QStyleOptionViewItem option;
        option.font = view->font();
        EXPECT_GE(h->sectionSize(name), view->itemDelegateForIndex(cell)->sizeHint(option, cell).width())
            << cell.data().toString().toStdString();
    }
    // Every other visible column is narrower than the name column.
    for (int c = 0; c < h->count(); ++c)
        if (c != name && !h->isSectionHidden(c))
            EXPECT_LT(h->sectionSize(c), h->sectionSize(name)) << c;
    EXPECT_FALSE(browser.findChild<QLineEdit*>(QStringLiteral("URLs"))->placeholderText().isEmpty());
}

TEST_F(BrowserTest, NewPatientSavedWithTheNumberAsFileNumber)
{
    Tf_brow browser;
    // NEXTP's counter is read first, because the new patient takes that value as its PID.
    const int next = nextPatientNumber();
    answers.push_back([](QDialog& d) {
        type(d, "FIRSTN", QStringLiteral("Dana"));
        type(d, "LASTN", QStringLiteral("Saad"));
        return int(QDialog::Accepted);
    });
    browser.RzBitBtn1Click();
    // ALLN is built from the typed first and last name with two blanks between them, as the
    // expected value shows.
    EXPECT_EQ(text(QStringLiteral("SELECT ALLN FROM PATIENTS WHERE PID = ?"), {next}), QStringLiteral("Dana  Saad"));
    // With no file number typed, FILENO becomes the PID as text, and SEX defaults to MALE.
    EXPECT_EQ(text(QStringLiteral("SELECT FILENO FROM PATIENTS WHERE PID = ?"), {next}), QString::number(next));
    EXPECT_EQ(text(QStringLiteral("SELECT SEX FROM PATIENTS WHERE PID = ?"), {next}), QStringLiteral("MALE"));
    EXPECT_EQ(qp().field(QStringLiteral("PID")).asInteger(), next);  // back on the new row
    // After the save, qpatients has left cached updates, so later edits go straight to the
    // database.
    EXPECT_FALSE(qp().cachedUpdates());
}

TEST_F(BrowserTest, CancelledNewPatientGivesTheNumberBack)
{
    Tf_brow browser;
    const int next = nextPatientNumber();
    answers.push_back([](QDialog& d) {
        type(d, "FIRSTN", QStringLiteral("Gone"));
        return int(QDialog::Rejected);
    });
    browser.RzBitBtn1Click();
    // Cancelling in the browser returns the counter to its value before the editor, and no row
    // exists for that number.
    EXPECT_EQ(nextPatientNumber(), next);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PATIENTS WHERE PID = ?"), {next}), 0);
}

TEST_F(BrowserTest, PickerNewPatientCancelledUsesTheNumberUp)
{
    Tf_patlist picker;
    const int next = nextPatientNumber();
    answers.push_back(reject());
    picker.SpeedButton2Click();
    // The picker differs from the browser: a cancelled new patient still uses up the number.
    EXPECT_EQ(nextPatientNumber(), next + 1);
    answers.push_back([](QDialog& d) {
        type(d, "FIRSTN", QStringLiteral("Picked"));
        return int(QDialog::Accepted);
    });
    picker.SpeedButton2Click();
    // An accepted new patient in the picker stays the current row, ready for the picker's OK.
    EXPECT_EQ(qp().field(QStringLiteral("FIRSTN")).asString(), QStringLiteral("Picked"));  // current, ready for OK
}

TEST_F(BrowserTest, DuplicateFileNumberIsExplainedAndTheEditorShownAgain)
{
    Tf_brow browser;
    const int next = nextPatientNumber();
    QString seenAgain;
    answers.push_back([](QDialog& d) {
        type(d, "FIRSTN", QStringLiteral("Hala"));
        type(d, "FILENO", QStringLiteral("F2"));  // Basel's file number
        return int(QDialog::Accepted);
    });
    // The answers are used in order: the editor accepts with a taken file number, the notice is
    // acknowledged, and the same editor comes back.
    answers.push_back(button(QMessageBox::Ok));  // the message saying why
    answers.push_back([&seenAgain](QDialog& d) {
        // The reopened editor still holds the typed first name, so nothing typed is lost after the
        // notice.
        seenAgain = qobject_cast<QLineEdit*>(static_cast<Tf_newp&>(d).editorFor(QStringLiteral("FIRSTN")))->text();
        type(d, "FILENO", QStringLiteral("F9"));
        return int(QDialog::Accepted);
    });
    browser.RzBitBtn1Click();
    ASSERT_EQ(messages.size(), 1);
    // Exactly one message was shown, the duplicate notice, checked by a fixed phrase within it.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("رقم الملف"))) << messages[0].toStdString();
    EXPECT_EQ(seenAgain, QStringLiteral("Hala"));
    // The patient is saved once, with the corrected file number F9 under the same PID.
    EXPECT_EQ(text(QStringLiteral("SELECT FILENO FROM PATIENTS WHERE PID = ?"), {next}), QStringLiteral("F9"));
    EXPECT_EQ(text(QStringLiteral("SELECT FIRSTN FROM PATIENTS WHERE PID = ?"), {next}), QStringLiteral("Hala"));
}

TEST_F(BrowserTest, DuplicateFileNumberThenCancelDropsThePatient)
{
    Tf_patlist picker;
    const int next = nextPatientNumber();
    answers.push_back([](QDialog& d) {
        type(d, "FILENO", QStringLiteral("F1"));
        return int(QDialog::Accepted);
    });
    answers.push_back(button(QMessageBox::Ok));
    // Rejecting the reopened editor drops the new patient: no row under its PID, and F1 still
    // belongs to one patient only.
    answers.push_back(reject());
    picker.SpeedButton2Click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PATIENTS WHERE PID = ?"), {next}), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PATIENTS WHERE FILENO = 'F1'")), 1);
}

TEST_F(BrowserTest, EditPatientSavesOrCancels)
{
    Tf_brow browser;
    ASSERT_TRUE(qp().locate(QStringLiteral("PID"), 202));
    answers.push_back([](QDialog& d) {
        type(d, "TEL", QStringLiteral("555"));
        return int(QDialog::Rejected);
    });
    browser.RzBitBtn2Click();
    // A rejected edit leaves TEL as it was in the database.
    EXPECT_EQ(text(QStringLiteral("SELECT TEL FROM PATIENTS WHERE PID = 202")), QString());
    answers.push_back([](QDialog& d) {
        type(d, "TEL", QStringLiteral("777"));
        return int(QDialog::Accepted);
    });
    browser.RzBitBtn2Click();
    EXPECT_EQ(text(QStringLiteral("SELECT TEL FROM PATIENTS WHERE PID = 202")), QStringLiteral("777"));
    // After the accepted edit, the list stays on the edited patient.
    EXPECT_EQ(qp().field(QStringLiteral("PID")).asInteger(), 202);
}

TEST_F(BrowserTest, EditOnAnEmptyListInsertsAndKeepsTheNumberUsed)
{
    Tf_brow browser;
    searchPatients(qp(), QStringLiteral("nobody by this name"));
    ASSERT_TRUE(qp().isEmpty());
    const int next = nextPatientNumber();
    bool newRow = false;
    answers.push_back([&](QDialog&) {
        // On an empty list, editing starts an insert. The answer records the dataset's state while
        // the editor is shown.
        newRow = qp().state() == data::Dataset::State::Insert;
        return int(QDialog::Rejected);
    });
    browser.RzBitBtn2Click();
    EXPECT_TRUE(newRow);
    // Even though the edit is cancelled, the number taken for the insert stays used, and no row is
    // saved.
    EXPECT_EQ(nextPatientNumber(), next + 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PATIENTS WHERE PID = ?"), {next}), 0);
}

// The consultation area's entry stores the consultation (its tests cover that); the
// browser opens it for the patient it stands on.
TEST_F(BrowserTest, NewConsultationOpensTheRecordsEntryForTheCurrentPatient)
{
    Tf_brow browser;
    ASSERT_TRUE(qp().locate(QStringLiteral("PID"), 201));
    QList<int> openedFor;
    QVariantMap seenArgs;
    // registerFake replaces the consultation window's opener for this test; TearDown removes it
    // again. The fake records the arguments and the current PID at the moment it is opened.
    registerFake(QStringLiteral("Tf_ndetpati"), [&](QWidget*, const QVariantMap& args) {
        seenArgs = args;
        openedFor << qp().field(QStringLiteral("PID")).asInteger();
        return int(QDialog::Rejected);
    });
    browser.RzBitBtn4Click();
    // The browser asks for a new consultation, passing only mode "new".
    EXPECT_EQ(seenArgs, (QVariantMap{{QStringLiteral("mode"), QStringLiteral("new")}}));
    EXPECT_EQ(openedFor, QList<int>{201});
}

// The reception hands patients over as its station does: through the receiving step.
void handOver(core::Tmodul& m, int pid) { messaging::receiveStationMessage(m, QStringLiteral("Computer"), QString::number(pid)); }

// PIDs waiting for this station, in the order the queue returns them.
QList<int> waitingPids(core::Tmodul& m)
{
    QList<int> pids;
    for (const messaging::WaitingHandOver& w : messaging::HandOverQueue(*m.master, messaging::thisStation()).waiting())
        pids << w.pid;
    return pids;
}

TEST_F(BrowserTest, HandOversAreAskedOneAtATimeBetweenConsultations)
{
    Tf_brow browser;
    // The hand-over poll runs every 10000 ms; the test calls its slot directly instead of waiting.
    EXPECT_EQ(browser.incomingTimer()->interval(), 10000);
    browser.Timer1Timer();  // nothing waiting: no prompt
    EXPECT_TRUE(shown.isEmpty());
    // The consultation is faked as a rejected window, so the consultation clicks below finish
    // without a dialog.
    registerFake(QStringLiteral("Tf_ndetpati"), [](QWidget*, const QVariantMap&) { return int(QDialog::Rejected); });

    handOver(modul(), 202);
    handOver(modul(), 203);
    answers.push_back(button(QMessageBox::Ok));
    // Two patients wait, but one tick asks only about the first. Its Ok narrows the list to that
    // patient and removes him from the queue.
    browser.Timer1Timer();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("هل تريد استقبال الامر من السكرتيريا"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Basel Khoury"))) << messages[0].toStdString();
    EXPECT_EQ(listed(), QList<int>{202});
    // The narrowing is written into the second line of qpatients' SQL.
    EXPECT_EQ(qp().sql().value(1), QStringLiteral(" where (Pid=202) "));
    EXPECT_EQ(waitingPids(modul()), QList<int>{203});
    // The waiting button shows the count left in the queue.
    EXPECT_EQ(browser.waitingButton()->text(), QStringLiteral("المنتظرون (1)"));

    // While the doctor sees the patient taken, the next one waits unasked ...
    browser.Timer1Timer();
    EXPECT_EQ(messages.size(), 1);
    // ... and is asked once that consultation has ended. "Cancel" keeps him waiting.
    browser.RzBitBtn4Click();
    answers.push_back(button(QMessageBox::Cancel));
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(QStringLiteral("Carla Nasr")));
    EXPECT_EQ(listed(), QList<int>{202});
    EXPECT_EQ(waitingPids(modul()), QList<int>{203});
    // After a Cancel, the poll does not ask again until another consultation has ended.
    browser.Timer1Timer();
    EXPECT_EQ(messages.size(), 2);

    browser.RzBitBtn4Click();
    answers.push_back(button(QMessageBox::Ok));
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 3);
    // The second Ok takes the last waiting patient, and the count drops to zero.
    EXPECT_EQ(listed(), QList<int>{203});
    EXPECT_TRUE(waitingPids(modul()).isEmpty());
    EXPECT_EQ(browser.waitingButton()->text(), QStringLiteral("المنتظرون (0)"));
}

TEST_F(BrowserTest, HandOversDuringAConsultationAreAskedAfterItInOrder)
{
    Tf_brow browser;
    ASSERT_TRUE(qp().locate(QStringLiteral("PID"), 201));
    registerFake(QStringLiteral("Tf_ndetpati"), [&](QWidget*, const QVariantMap&) {
        // The record's entry keeps its new row under cached updates while it is open.
        modul().PATIENTSD->setCachedUpdates(true);
        handOver(modul(), 203);
        handOver(modul(), 202);
        // No question while the consultation is open.
        browser.Timer1Timer();
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(browser.waitingButton()->text(), QStringLiteral("المنتظرون (2)"));
        modul().PATIENTSD->setCachedUpdates(false);
        return int(QDialog::Accepted);
    });
    answers.push_back(button(QMessageBox::Ok));
    browser.RzBitBtn4Click();
    // When the consultation closes, the question comes through the event loop, in arrival order:
    // 203 was handed over before 202.
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Carla Nasr")));
    EXPECT_EQ(listed(), QList<int>{203});

    // A browser opened again (as after a restart) asks about the one still waiting.
    Tf_brow again;
    answers.push_back(button(QMessageBox::Ok));
    again.Timer1Timer();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(QStringLiteral("Basel Khoury")));
    EXPECT_EQ(listed(), QList<int>{202});
    EXPECT_TRUE(waitingPids(modul()).isEmpty());
}

// The waiting list: names and times in the order they came, "Remove" and "Take", in the
// user's language and direction.
TEST_F(BrowserTest, TheWaitingListShowsTakesAndRemoves)
{
    handOver(modul(), 203);
    handOver(modul(), 201);
    handOver(modul(), 202);
    // The sending time shown may be this minute or the one before, in case a minute boundary
    // passes between the hand-over and the check.
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    const QString aMinuteAgo = QTime::currentTime().addSecs(-60).toString(QStringLiteral("HH:mm"));
    Tf_brow browser;
    EXPECT_EQ(browser.waitingButton()->text(), QStringLiteral("المنتظرون (3)"));
    answers.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<Tf_waiting&>(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("المرضى المنتظرون"));
        EXPECT_EQ(w.layoutDirection(), Qt::RightToLeft);
        QTableWidget* t = w.table();
        EXPECT_EQ(t->rowCount(), 3);
        QStringList names;
        for (int r = 0; r < t->rowCount(); ++r) {
            names << t->item(r, 1)->text();
            const QString sent = t->item(r, 2)->text();
            EXPECT_TRUE(sent == now || sent == aMinuteAgo) << sent.toStdString();
        }
        // Rows are in arrival order, with the name in column 1 and the time in column 2.
        EXPECT_EQ(names, (QStringList{QStringLiteral("Carla Nasr"), QStringLiteral("Amal Haddad"), QStringLiteral("Basel Khoury")}));
        // Row 1 is the second arrival; removing it leaves two rows. The new row 1 is then taken.
        t->setCurrentCell(1, 1);
        w.RemoveClick();  // Amal left
        EXPECT_EQ(t->rowCount(), 2);
        t->setCurrentCell(1, 1);
        w.TakeClick();
        return w.result();
    });
    browser.BtnWaitingClick();
    // Taking lists only that patient and leaves the other one queued.
    EXPECT_EQ(listed(), QList<int>{202});
    EXPECT_EQ(waitingPids(modul()), QList<int>{203});
    EXPECT_EQ(browser.waitingButton()->text(), QStringLiteral("المنتظرون (1)"));
    // The taken patient has not had his consultation yet, so the poll asks nothing.
    browser.Timer1Timer();  // the doctor took a patient: no question before his consultation
    EXPECT_TRUE(messages.isEmpty());

    // Switching the user to English affects only windows built afterwards, hence the new browser.
    useEnglish();
    Tf_brow english;
    EXPECT_EQ(english.waitingButton()->text(), QStringLiteral("Waiting (1)"));
    answers.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<Tf_waiting&>(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Patients waiting"));
        // English texts are laid out left to right, and the Arabic ones right to left.
        EXPECT_EQ(w.layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(w.table()->horizontalHeaderItem(2)->text(), QStringLiteral("Sent at"));
        EXPECT_EQ(w.takeButton()->text(), QStringLiteral("Take"));
        EXPECT_EQ(w.table()->rowCount(), 1);
        return int(QDialog::Rejected);
    });
    english.BtnWaitingClick();
    // Cancel in English also leaves the patient in the queue.
    answers.push_back(button(QMessageBox::Cancel));
    english.Timer1Timer();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Take the patient the reception sent?"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Carla Nasr")));
    EXPECT_EQ(waitingPids(modul()), QList<int>{203});
}

TEST_F(BrowserTest, RenumberingUnderASearchNumbersOnlyTheFound)
{
    // All AUTONO values start at 50, so any value of 1 or 2 must come from renumbering.
    modul().master->execute(QStringLiteral("UPDATE PATIENTS SET AUTONO = 50"));
    Tf_brow browser;
    searchPatients(qp(), QStringLiteral("Haddad"));
    // Renumbering under the "Haddad" search numbers only the found patient, starting at 1; the
    // others keep 50.
    browser.Rorder1Click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT AUTONO FROM PATIENTS WHERE PID = 201")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT AUTONO FROM PATIENTS WHERE PID = 202")), 50);
    // Under the "as" search the two found rows get 1 and 2 in list order, and 201 keeps the 1 it
    // got earlier.
    searchPatients(qp(), QStringLiteral("as"));  // Basel, Nasr
    browser.Rorder1Click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT AUTONO FROM PATIENTS WHERE PID = 202")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT AUTONO FROM PATIENTS WHERE PID = 203")), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT AUTONO FROM PATIENTS WHERE PID = 201")), 1);
}

TEST_F(BrowserTest, AppointmentsNarrowedToTheDoctorAndRestored)
{
    Tf_brow browser;
    modul().session.CurrentUserDoctor = QStringLiteral("D'Costa");
    QString lineWhileOpen;
    bool openWhileShown = false;
    // The fake reads the appointments query while the window is open, then throws a DataError that
    // the browser must absorb.
    registerFake(QStringLiteral("TF_RENDEZV"), [&](QWidget*, const QVariantMap&) {
        lineWhileOpen = modul().rendezv->sql().value(2);
        openWhileShown = modul().rendezv->isActive();
        throw data::DataError(QStringLiteral("swallowed"));
        return 0;
    });
    browser.abcMouseLabel4Click();
    // The doctor's name is matched anywhere with LIKE, and its apostrophe is doubled inside the
    // SQL string.
    EXPECT_EQ(lineWhileOpen, QStringLiteral(" AND DOCTOR LIKE '%D''Costa%'"));
    EXPECT_TRUE(openWhileShown);
    // After the window, even one left by an exception, the doctor line is blank again and the
    // dataset is still open.
    EXPECT_EQ(modul().rendezv->sql().value(2), QStringLiteral(" "));
    EXPECT_TRUE(modul().rendezv->isActive());
}

TEST_F(BrowserTest, PregnancyOnlyForFemaleInAnyCase)
{
    Tf_brow browser;
    int opened = 0;
    registerFake(QStringLiteral("Tf_hamal"), [&](QWidget*, const QVariantMap&) {
        ++opened;
        return int(QDialog::Rejected);
    });
    struct Case { QString sex; bool opens; };
    // Any letter case of "female" opens the pregnancy window. "F", "MALE" and an empty sex do not.
    const Case cases[] = {{QStringLiteral("female"), true}, {QStringLiteral("FEMALE"), true},
                          {QStringLiteral("Female"), true}, {QStringLiteral("F"), false},
                          {QStringLiteral("MALE"), false}, {QString(), false}};
    for (const Case& c : cases) {
        // The sex is changed in the database, and the search is run again so qpatients reads the
        // new value.
        modul().master->execute(QStringLiteral("UPDATE PATIENTS SET SEX = ? WHERE PID = 201"), {c.sex});
        searchPatients(qp(), QStringLiteral("Amal"));
        const int before = opened;
        EXPECT_EQ(browser.pregnancyButton()->isEnabled(), c.opens) << c.sex.toStdString();
        EXPECT_EQ(browser.pregnancyButton()->isVisibleTo(&browser), c.opens) << c.sex.toStdString();
        // The button is clicked even when disabled, to check that the slot itself opens nothing
        // for a non-female patient.
        browser.SpeedButton5Click();
        EXPECT_EQ(opened - before, c.opens ? 1 : 0) << c.sex.toStdString();
    }
}

TEST_F(BrowserTest, PregnancyRowsTheDatabaseRefusesAreExplainedAndShownAgain)
{
    Tf_brow browser;
    modul().master->execute(QStringLiteral("UPDATE PATIENTS SET SEX = 'FEMALE' WHERE PID = 201"));
    searchPatients(qp(), QStringLiteral("Amal"));
    modul().master->execute(QStringLiteral("CREATE EXCEPTION NO_SAVE 'refused by the test'"));
    // The trigger makes every insert into HAMAL fail with the exception's text, which the browser
    // must show.
    modul().master->execute(QStringLiteral("CREATE TRIGGER REFUSE FOR HAMAL BEFORE INSERT AS BEGIN EXCEPTION NO_SAVE; END"));
    QStringList seen;
    registerFake(QStringLiteral("Tf_hamal"), [&](QWidget*, const QVariantMap&) {
        data::Table* hamal = modul().HAMAL;
        // Only the first opening types a row. The second opening finds the same unsaved row still
        // last, then drops the trigger so the accepted close can save it.
        if (seen.isEmpty()) {
            hamal->append();
            hamal->field(QStringLiteral("ID")).setInteger(77);
            hamal->field(QStringLiteral("EXPENNAME")).setString(QStringLiteral("typed"));
            hamal->post();
        }
        hamal->last();
        seen << hamal->field(QStringLiteral("EXPENNAME")).asString();
        if (seen.size() == 2)
            modul().master->execute(QStringLiteral("DROP TRIGGER REFUSE"));
        return int(QDialog::Accepted);
    });
    answers.push_back(button(QMessageBox::Ok));
    browser.SpeedButton5Click();
    ASSERT_EQ(messages.size(), 1);
    // One message explains the refusal: a fixed opening followed by the database's own text.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("لم يتم حفظ متابعة الحمل."))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("refused by the test"))) << messages[0].toStdString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("typed"), QStringLiteral("typed")}));
    // After the trigger is dropped, the row typed in the first opening is saved for the patient.
    EXPECT_EQ(text(QStringLiteral("SELECT EXPENNAME FROM HAMAL WHERE PID = 201")), QStringLiteral("typed"));
}

TEST_F(BrowserTest, FindMovesOnOkAndBackOnCancel)
{
    // A patient with an Arabic name is added and the list is reloaded so the find can reach him.
    addPatient(204, QStringLiteral("F4"), QStringLiteral("أحمد سالم"));
    searchPatients(qp(), QString());
    Tf_brow browser;
    ASSERT_TRUE(qp().locate(QStringLiteral("PID"), 201));
    answers.push_back([](QDialog& d) {
        static_cast<core::SearchDialog&>(d).templateEdit()->setText(QStringLiteral("NASR"));
        return int(QDialog::Accepted);
    });
    // The find ignores letter case: "NASR" matches patient 203.
    browser.RzBitBtn5Click();
    EXPECT_EQ(qp().field(QStringLiteral("PID")).asInteger(), 203);
    // Letter forms count as one, as in the patient search: "احمد" finds "أحمد".
    answers.push_back([](QDialog& d) {
        static_cast<core::SearchDialog&>(d).templateEdit()->setText(QStringLiteral("احمد"));
        return int(QDialog::Accepted);
    });
    browser.RzBitBtn5Click();
    EXPECT_EQ(qp().field(QStringLiteral("PID")).asInteger(), 204);
    answers.push_back([](QDialog& d) {
        static_cast<core::SearchDialog&>(d).templateEdit()->setText(QStringLiteral("NASR"));
        return int(QDialog::Accepted);
    });
    browser.RzBitBtn5Click();
    // Starting from 204, the same text finds 203 again.
    EXPECT_EQ(qp().field(QStringLiteral("PID")).asInteger(), 203);
    answers.push_back([](QDialog& d) {
        static_cast<core::SearchDialog&>(d).templateEdit()->setText(QStringLiteral("khoury"));
        return int(QDialog::Rejected);
    });
    // A cancelled find leaves the current row where it was.
    browser.RzBitBtn5Click();
    EXPECT_EQ(qp().field(QStringLiteral("PID")).asInteger(), 203);
    answers.push_back([](QDialog& d) {
        auto& s = static_cast<core::SearchDialog&>(d);
        // With extended search off and no match, "Record not found" is shown and the row does not
        // move.
        s.extendedSearch()->setChecked(false);
        s.templateEdit()->setText(QStringLiteral("nobody"));
        return int(QDialog::Accepted);
    });
    answers.push_back(button(QMessageBox::Ok));
    browser.RzBitBtn5Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Record not found"));
    EXPECT_EQ(qp().field(QStringLiteral("PID")).asInteger(), 203);
}

TEST_F(BrowserTest, FilterSetsTheExpressionAndClearsWhenEmpty)
{
    Tf_brow browser;
    const QStringList sqlBefore = qp().sql();
    answers.push_back([](QDialog& d) {
        // "basel or carla" in the name field matches two patients.
        static_cast<FilterDialog&>(d).valueEdit(QStringLiteral("ALLN"))->setText(QStringLiteral("basel or carla"));
        return int(QDialog::Accepted);
    });
    browser.RzBitBtn6Click();
    EXPECT_TRUE(qp().filtered());
    EXPECT_EQ(listed(), (QList<int>{202, 203}));
    // The filter narrows the dataset without changing its SQL.
    EXPECT_EQ(qp().sql(), sqlBefore);
    answers.push_back([](QDialog& d) {
        static_cast<FilterDialog&>(d).valueEdit(QStringLiteral("ALLN"))->clear();
        return int(QDialog::Accepted);
    });
    // Clearing the only value gives no expression, which removes the filter and lists all three
    // patients again.
    browser.RzBitBtn6Click();
    EXPECT_FALSE(qp().filtered());
    EXPECT_EQ(listed().size(), 3);
}

TEST(FilterExpression, CriteriaMakeTheseExpressions)
{
    const QVector<data::FieldDef> fields = [] {
        data::FieldDef a; a.name = QStringLiteral("FILENO"); a.type = data::FieldType::Text;
        data::FieldDef b; b.name = QStringLiteral("ALLN"); b.type = data::FieldType::Text;
        data::FieldDef c; c.name = QStringLiteral("BIRTHD"); c.type = data::FieldType::DateTime;
        return QVector<data::FieldDef>{a, b, c};
    }();
    struct Case { FilterCriteria c; QString expr; };
    // Each case is a copy of start with one setting changed, so every expression differs from the
    // first in one way only.
    FilterCriteria start; start.caseSensitive = true; start.values[QStringLiteral("ALLN")] = QStringLiteral("Sa");
    FilterCriteria smart = start; smart.values[QStringLiteral("ALLN")] = QStringLiteral("Sa or null");
    FilterCriteria anywhere = start; anywhere.match = FilterCriteria::Match::Anywhere;
    FilterCriteria quote = start; quote.values[QStringLiteral("ALLN")] = QStringLiteral("O'B");
    FilterCriteria range = start; range.values.clear();
    range.ranges[QStringLiteral("BIRTHD")] = {QStringLiteral("01/01/2000"), QStringLiteral("31/12/2000")};
    FilterCriteria invert = start; invert.nonMatching = true;
    FilterCriteria order = start; order.values[QStringLiteral("FILENO")] = QStringLiteral("7%");
    FilterCriteria ignoreCase = start; ignoreCase.caseSensitive = false;
    FilterCriteria none;
    // A value becomes a prefix LIKE. "or null" adds IS NULL. Anywhere puts % on both sides. A
    // quote is doubled. A range becomes BETWEEN. nonMatching wraps the whole in NOT. Two fields
    // join with AND in the order of the field list, FILENO before ALLN. Ignoring case tries the
    // value as typed, in lower case and in upper case. No criteria give an empty string.
    const Case cases[] = {
        {start, QStringLiteral("(ALLN LIKE 'Sa%')")},
        {smart, QStringLiteral("(ALLN LIKE 'Sa%' OR ALLN IS NULL)")},
        {anywhere, QStringLiteral("(ALLN LIKE '%Sa%')")},
        {quote, QStringLiteral("(ALLN LIKE 'O''B%')")},
        {range, QStringLiteral("(BIRTHD BETWEEN '01/01/2000' AND '31/12/2000')")},
        {invert, QStringLiteral("NOT ((ALLN LIKE 'Sa%'))")},
        {order, QStringLiteral("(FILENO LIKE '7%') AND (ALLN LIKE 'Sa%')")},
        {ignoreCase, QStringLiteral("((ALLN LIKE 'Sa%' OR ALLN LIKE 'sa%' OR ALLN LIKE 'SA%'))")},
        {none, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filterExpression(c.c, fields), c.expr);
}

TEST_F(BrowserTest, HistoryFollowsThePatientAndStartsConsultations)
{
    // Only patient 202 has a consultation row, so PATIENTSD's count shows which patient the
    // history is on.
    modul().master->execute(QStringLiteral("INSERT INTO PATIENTSD (DID, PID, ALLN, MARAD) VALUES (9001, 202, 'Basel Khoury', 'cold')"));
    Tf_brow browser;
    ASSERT_TRUE(qp().locate(QStringLiteral("PID"), 201));
    // The history shares the browser's search component, so moving in one moves the other.
    TF_allsik history(&browser, browser.searchComponent());
    history.FormShow();
    EXPECT_EQ(history.header(), QStringLiteral("Amal Haddad"));
    EXPECT_EQ(modul().PATIENTSD->recordCount(), 0);
    // Moving to the next patient loads his consultation rows as well as his header.
    history.navigateNext();
    EXPECT_EQ(history.header(), QStringLiteral("Basel Khoury"));
    EXPECT_EQ(modul().PATIENTSD->recordCount(), 1);
    // The "..." search moves the browser's list too.
    answers.push_back([](QDialog& d) {
        static_cast<core::SearchDialog&>(d).templateEdit()->setText(QStringLiteral("carla"));
        return int(QDialog::Accepted);
    });
    // The "..." search in the history also moves the browser's list, so the header shows the
    // patient found.
    history.SpeedButton1Click();
    EXPECT_EQ(history.header(), QStringLiteral("Carla Nasr"));
    int openedFor = 0;
    registerFake(QStringLiteral("Tf_ndetpati"), [&](QWidget*, const QVariantMap& args) {
        EXPECT_EQ(args.value(QStringLiteral("mode")).toString(), QStringLiteral("new"));
        openedFor = qp().field(QStringLiteral("PID")).asInteger();
        return int(QDialog::Accepted);
    });
    // The history starts a new consultation for its current patient, 203.
    history.RzBitBtn4Click();
    EXPECT_EQ(openedFor, 203);
}

TEST_F(BrowserTest, LinkOpensTheStoredTextAsIs)
{
    // linkUrl turns a local path into a file URL, keeps a web address as it is, treats a drive
    // path as a file, and gives an empty URL for blanks.
    EXPECT_EQ(core::linkUrl(QStringLiteral("/srv/files/amal")), QUrl::fromLocalFile(QStringLiteral("/srv/files/amal")));
    EXPECT_EQ(core::linkUrl(QStringLiteral("https://example.org/x")), QUrl(QStringLiteral("https://example.org/x")));
    EXPECT_EQ(core::linkUrl(QStringLiteral("C:\\files\\amal")).scheme(), QStringLiteral("file"));
    EXPECT_TRUE(core::linkUrl(QStringLiteral("  ")).isEmpty());
    modul().master->execute(QStringLiteral("UPDATE PATIENTS SET EMAIL = '/srv/files/amal' WHERE PID = 201"));
    searchPatients(qp(), QStringLiteral("Amal"));
    Tf_brow browser;
    QUrl opened;
    // The opener is swapped for one that records the URL, then restored, so no real program is
    // launched.
    const auto saved = core::linkOpener;
    core::linkOpener = [&](const QUrl& u) { opened = u; return true; };
    browser.cxDBHyperLinkEdit1Click();
    core::linkOpener = saved;
    EXPECT_EQ(opened.toLocalFile(), QStringLiteral("/srv/files/amal"));
}


using testsupport::waitFor;

TEST_F(BrowserTest, TheEndOfTheWholeListShowsWithoutReadingItsMiddle)
{
    // Enough rows for several key batches plus a remainder. The three-digit padding makes the
    // names sort in number order, so the last row is the last one added.
    const int added = 5 * data::Dataset::kKeyBatch + 7;
    for (int i = 0; i < added; ++i)
        addPatient(1000 + i, QStringLiteral("L%1").arg(i), QStringLiteral("Layla %1").arg(i, 3, 10, QLatin1Char('0')));
    // The test waits for the patient index, because the full count and the direct jump to the end
    // come from it.
    ASSERT_TRUE(modul().patientIndex->waitUntilBuilt());
    const int total = added + 3;
    const int middle = total / 2;
    const QString lastName = QStringLiteral("Layla %1").arg(added - 1, 3, 10, QLatin1Char('0'));
    Tf_brow browser;
    browser.resize(900, 500);
    browser.show();
    QCoreApplication::processEvents();
    QTableView* view = browser.grid()->view();
    // Each way to the end, on the list as the browser opens it.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Last", [&] { browser.grid()->navigator()->click(core::DbNavigator::Button::Last); }},
        {"Ctrl+End", [&] {
             QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
             QCoreApplication::sendEvent(view, &end);
         }},
        {"scroll bar", [&] { view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum()); }},
    };
    // Each way to the end starts from a fresh search on the whole list.
    for (const auto& [way, go] : ways) {
        searchPatients(qp(), QString());
        QCoreApplication::processEvents();
        // The whole list's length is known at once, and so is its count.
        ASSERT_EQ(qp().fetchedRowCount(), total) << way;
        EXPECT_EQ(browser.grid()->footerText(), QString::number(total)) << way;
        go();
        QCoreApplication::processEvents();
        // The view is asked for the row two pixels above the viewport's bottom edge. If nothing is
        // there (-1), the last model row is taken as shown.
        const int bottom = view->rowAt(view->viewport()->height() - 2);
        const int shownLast = bottom < 0 ? browser.grid()->model()->rowCount() - 1 : bottom;
        EXPECT_EQ(shownLast, total - 1) << way;
        EXPECT_EQ(browser.grid()->model()->index(total - 1, 2).data().toString(), lastName) << way;
        // Reaching the end must not read the row in the middle.
        EXPECT_FALSE(qp().isRowRead(middle)) << way;
        // The scroll bar moves only the view, so only the other two ways move the current record
        // to the last row.
        if (std::string(way) != "scroll bar") {
            EXPECT_EQ(qp().recNo(), total - 1) << way;
            EXPECT_EQ(qp().field(QStringLiteral("ALLN")).asString(), lastName) << way;
        }
    }
    // Rows between are read as they come into view.
    view->scrollTo(browser.grid()->model()->index(middle, 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(qp().isRowRead(middle));
}

TEST_F(BrowserTest, ASearchAndLastDuringTheIndexBuildGetTheIndexsAnswer)
{
    addPatient(204, QStringLiteral("F4"), QStringLiteral("AMAL KHOURY"));
    addPatient(205, QStringLiteral("F5"), QStringLiteral("Zaina Salem"));
    // A build under way: started, its read held until the test lets it go.
    std::promise<void> release;
    // The guard releases the gate at most once, and again on scope exit, so an early ASSERT cannot
    // leave the build thread waiting forever.
    struct Release {
        std::promise<void>& p;
        bool done = false;
        void now() { if (!done) p.set_value(); done = true; }
        ~Release() { now(); }
    } guard{release};
    std::shared_future<void> gate = release.get_future().share();
    // A new index replaces the built one and starts building in the background. Its read waits on
    // the gate until the test releases it.
    modul().patientIndex = std::make_unique<core::PatientIndex>();
    modul().patientIndex->buildInBackground(modul().master->location(), modul().master->param(QStringLiteral("USER NAME")),
                                            modul().master->param(QStringLiteral("PASSWORD")), [gate] { gate.wait(); });
    searchPatients(qp(), QString());
    Tf_brow browser;
    browser.show();
    const QList<int> before = listed();
    ASSERT_EQ(before.size(), 5);
    qp().first();

    // Last and a search wait for the index with a note; the list stays as it was.
    browser.grid()->navigator()->click(core::DbNavigator::Button::Last);
    EXPECT_EQ(qp().recNo(), 0);
    browser.searchBox()->setText(QStringLiteral("amal"));
    // A search typed during the build shows a note, leaves the list as it was, and puts "..." in
    // the footer.
    browser.URLsChange();
    EXPECT_FALSE(browser.note().isEmpty());
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(browser.grid()->footerText(), QStringLiteral("..."));

    // After the release, the test waits until the note clears, which marks the index's answer
    // being applied.
    guard.now();
    ASSERT_TRUE(waitFor([&] { return browser.note().isEmpty(); }));
    // The index's answer: letter case folded, in name order, as every later search gives it.
    const QList<int> during = listed();
    // The search's answer holds both name spellings in this order, and the same search run later
    // gives the same list.
    EXPECT_EQ(during, (QList<int>{204, 201}));
    // The Last asked for during the build is applied to the searched list.
    EXPECT_EQ(qp().field(QStringLiteral("PID")).asInteger(), 201);  // Last, on the list searched
    EXPECT_EQ(browser.grid()->footerText(), QStringLiteral("2"));
    searchPatients(qp(), QString());
    searchPatients(qp(), QStringLiteral("amal"));
    EXPECT_EQ(listed(), during);
}

TEST_F(BrowserTest, TheCountIsNeverCutUnderItsColumn)
{
    Tf_brow browser;
    browser.show();
    QCoreApplication::processEvents();
    DataGrid* grid = browser.grid();
    const int col = grid->model()->columnOf(grid->footerColumn());
    ASSERT_GE(col, 0);
    const QWidget* footer = grid->findChild<QWidget*>(QStringLiteral("footer"));
    ASSERT_NE(footer, nullptr);
    // For counts up to nine digits, the footer's column is at least 6 pixels wider than the
    // count's text.
    for (const QString& count : {QStringLiteral("3"), QStringLiteral("1000000"), QStringLiteral("123456789")}) {
        grid->setFooterText(count);
        EXPECT_GE(grid->view()->horizontalHeader()->sectionSize(col), footer->fontMetrics().horizontalAdvance(count) + 6)
            << count.toStdString();
    }
}

}  // namespace
}  // namespace patients
