// The doctor schedule chooser (remembered weekday, OK checks, search) and the doctors
// registry (apply, cancel, close rules, a refused apply that keeps the changes).
#include "appointments/doctor_grid_model.h"
#include "appointments/p_doctor.h"
#include "core/grids/filter_bar.h"
#include "appointments_fixture.h"
#include "support/typing.h"

#include <QCoreApplication>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace appointments {
// Needed by the last test, which opens the registry by its name through core::openWindow.
void registerWindows();
}

using namespace apptest;
using appointments::DoctorGridModel;
using appointments::TF_doctor;
using appointments::Tf_docch;

namespace {

class Doctors : public AppointmentsFixture {
protected:
    // Walks the dataset from first to eof, collecting ALLN in the dataset's order. It leaves the
    // cursor at eof.
    QStringList names(data::Dataset* ds)
    {
        QStringList n;
        for (ds->first(); !ds->eof(); ds->next())
            n << ds->field(QStringLiteral("ALLN")).asString();
        return n;
    }
};

TEST_F(Doctors, ChooserKeepsTheChosenWeekdayForTheRunAndChecksTheDoctorWorksThatDay)
{
    // The doctor works only Monday, weekday 2, whose start-time field is F2.
    addDoctor(QStringLiteral("Dr Monday"), QStringLiteral("M"), {{2, QTime(9, 0)}}, 15, 10);
    {
        // The scope destroys this chooser before the next ones. The chosen day, read through
        // static calls, outlives it.
        Tf_docch chooser;
        chooser.openDoctors();
        // Nothing has been chosen in this run yet, so OK is refused with the select-day message.
        chooser.OKClick();  // no weekday chosen yet in this run
        EXPECT_EQ(messages, QStringList{QStringLiteral("Select the day first.")});
        EXPECT_NE(chooser.result(), QDialog::Accepted);

        chooser.dayList()->setEditText(QStringLiteral("MON"));
        // "MO" matches no entry, so the remembered Monday stays.
        chooser.dayList()->setEditText(QStringLiteral("MO"));  // not an entry: the choice stays
        EXPECT_EQ(Tf_docch::chosenDay(), 2);
        EXPECT_EQ(Tf_docch::chosenField(), QStringLiteral("F2"));
        chooser.OKClick();
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
    }
    messages.clear();
    // A new chooser shows an empty day list, yet OK uses Monday, still remembered from the first
    // window.
    Tf_docch again;
    again.openDoctors();
    EXPECT_TRUE(again.dayList()->currentText().isEmpty());
    again.OKClick();  // the day list shows nothing, Monday still holds
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.isEmpty());

    Tf_docch sunday;
    sunday.openDoctors();
    // Index 1 is Sunday. Dr Monday has no Sunday start, so OK is refused with the wrong-day
    // message.
    sunday.dayList()->setCurrentIndex(1);  // "SUN"
    sunday.OKClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("False Selected Day  For This Doctor!!!")});
    EXPECT_NE(sunday.result(), QDialog::Accepted);
}

TEST_F(Doctors, OkOnAnEmptyDoctorListReportsTheDay)
{
    Tf_docch chooser;
    chooser.openDoctors();
    chooser.dayList()->setEditText(QStringLiteral("SAT"));
    chooser.OKClick();
    // With no doctor to check, OK reports the day, not a separate empty-list message.
    EXPECT_EQ(messages, QStringList{QStringLiteral("False Selected Day  For This Doctor!!!")});
}

// Both doctor lists: the name anywhere or the code exactly; quotes are searched for,
// not obeyed.
TEST_F(Doctors, SearchMatchesNameAnywhereOrCodeExactlyAndTakesQuotesAsText)
{
    // Codes 12 and 123 show that a code must match exactly: "12" lists Sami by code and "Ali 12
    // Omar" by name, but not Tom.
    addDoctor(QStringLiteral("Ali 12 Omar"), QStringLiteral("A"), {}, 15);
    addDoctor(QStringLiteral("Sami"), QStringLiteral("12"), {}, 15);
    addDoctor(QStringLiteral("Tom"), QStringLiteral("123"), {}, 15);
    addDoctor(QStringLiteral("O'Neil"), QStringLiteral("9"), {}, 15);
    addDoctor(QStringLiteral("أحمد مُرَاد"), QStringLiteral("7"), {}, 15);
    struct Case { QString text; QStringList listed; };
    // A blank search lists all five doctors, and the quote-laden text lists none.
    const Case cases[] = {
        {QStringLiteral("12"), {QStringLiteral("Ali 12 Omar"), QStringLiteral("Sami")}},
        // Arabic letter forms, marks and Latin case are matched as the patient search does.
        {QStringLiteral("احمد"), {QStringLiteral("أحمد مُرَاد")}},
        {QStringLiteral("مراد"), {QStringLiteral("أحمد مُرَاد")}},
        {QStringLiteral("ali"), {QStringLiteral("Ali 12 Omar")}},
        {QStringLiteral("O'Neil"), {QStringLiteral("O'Neil")}},
        {QStringLiteral("x' or '1'='1"), {}},
        {QStringLiteral("  "), {QStringLiteral("Ali 12 Omar"), QStringLiteral("O'Neil"), QStringLiteral("Sami"), QStringLiteral("Tom"),
                                QStringLiteral("أحمد مُرَاد")}},
    };
    Tf_docch chooser;
    chooser.openDoctors();
    // The registry works on m->T_doctor, which has to be open before the window is built. The
    // chooser uses its own dataset.
    m->T_doctor->open();
    TF_doctor registry;
    for (const Case& c : cases) {
        // Setting the text queries again at once; no Enter is needed.
        chooser.searchBox()->setText(c.text);
        EXPECT_EQ(names(chooser.doctors()), c.listed) << "chooser: " << c.text.toStdString();
        registry.searchBox()->setText(c.text);
        EXPECT_EQ(names(m->T_doctor), c.listed) << "registry: " << c.text.toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Doctors, FilterBarsOfTheChooserAndTheRegistryFilter)
{
    addDoctor(QStringLiteral("Ali Omar"), QStringLiteral("A"), {}, 15);
    addDoctor(QStringLiteral("Sami"), QStringLiteral("12"), {}, 20);
    addDoctor(QStringLiteral("Tom"), QStringLiteral("123"), {}, 20);
    Tf_docch chooser;
    chooser.openDoctors();
    m->T_doctor->open();
    TF_doctor registry;
    registry.show();
    struct Case { QString column, text; QStringList listed; };
    // In FAX, the ";" gives two values, and a row matching either is listed. Empty text lists
    // every row.
    const Case cases[] = {
        {QStringLiteral("ALLN"), QStringLiteral("Sami"), {QStringLiteral("Sami")}},
        // A cell matches a part of the value, in the search's form.
        {QStringLiteral("ALLN"), QStringLiteral("OM"), {QStringLiteral("Ali Omar"), QStringLiteral("Tom")}},
        {QStringLiteral("ALLN"), QStringLiteral("sam"), {QStringLiteral("Sami")}},
        {QStringLiteral("MYMIN"), QStringLiteral("20"), {QStringLiteral("Sami"), QStringLiteral("Tom")}},
        {QStringLiteral("FAX"), QStringLiteral("A;123"), {QStringLiteral("Ali Omar"), QStringLiteral("Tom")}},
        {QStringLiteral("FAX"), QString(), {QStringLiteral("Ali Omar"), QStringLiteral("Sami"), QStringLiteral("Tom")}},
    };
    for (const Case& c : cases) {
        // Each bar is cleared first so that one case's filter doesn't narrow the next.
        chooser.filterBar()->clear();
        chooser.filterBar()->setFilterText(c.column, c.text);
        EXPECT_EQ(names(chooser.doctors()), c.listed) << "chooser: " << c.text.toStdString();
        registry.filterBar()->clear();
        registry.filterBar()->setFilterText(c.column, c.text);
        EXPECT_EQ(names(m->T_doctor), c.listed) << "registry: " << c.text.toStdString();
    }
    // The value list holds each MYMIN value once: 20 appears on two doctors but is listed once.
    EXPECT_EQ(registry.filterBar()->valueList(QStringLiteral("MYMIN")), (QStringList{QStringLiteral("15"), QStringLiteral("20")}));

    // Enter in a cell filters and leaves the window open: it is not the OK button's key.
    registry.filterBar()->clear();
    // The cell is the ALLN box's line edit, so keys go where a user would type.
    QLineEdit* cell = registry.filterBar()->box(QStringLiteral("ALLN"))->lineEdit();
    cell->setFocus();
    testsupport::typeKeys(cell, QStringLiteral("tom"));
    testsupport::pressKey(cell, Qt::Key_Return);
    EXPECT_EQ(names(m->T_doctor), QStringList{QStringLiteral("Tom")});
    EXPECT_TRUE(registry.isVisible());
    // Return filtered the grid without accepting the dialog.
    EXPECT_NE(registry.result(), int(QDialog::Accepted));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Doctors, RegistryAddButtonAddsARowAndABlankRowIsNeverSaved)
{
    addDoctor(QStringLiteral("Dr A"), QStringLiteral("A"), {}, 15);
    m->T_doctor->open();
    TF_doctor window;
    window.show();
    auto* add = window.findChild<QPushButton*>(QStringLiteral("AddButton"));
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->isVisible());
    // Two clicks append two rows.
    add->click();  // left blank
    add->click();  // typed into
    DoctorGridModel* model = window.model();
    // The current record is the second appended row, the one given a name.
    const int typed = m->T_doctor->recNo();
    ASSERT_TRUE(model->setData(model->index(typed, model->column(QStringLiteral("ALLN"))), QStringLiteral("Dr New")));
    window.InsertRow();  // a stray Insert
    // 4 rows in the grid: Dr A plus three new ones, two of them blank.
    EXPECT_EQ(m->T_doctor->fetchedRowCount(), 4);
    window.OKClick();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // Only Dr A and Dr New reach the table: both blank rows are dropped on OK.
    EXPECT_EQ(count(QStringLiteral("DOCTORS")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from DOCTORS where ALLN = 'Dr New'"), {}).toInt(), 1);
}

TEST_F(Doctors, RegistryKeepsTheWindowAndTheChangesWhenTheDatabaseRefusesThem)
{
    const int first = addDoctor(QStringLiteral("Dr A"), QStringLiteral("A"), {}, 15);
    addDoctor(QStringLiteral("Dr B"), QStringLiteral("B"), {}, 15);
    m->T_doctor->open();
    TF_doctor window;
    window.show();
    DoctorGridModel* model = window.model();
    // TEL and F2 take their values. F3 refuses "half past" because it is no time, which raises one
    // message.
    ASSERT_TRUE(model->setData(model->index(0, model->column(QStringLiteral("TEL"))), QStringLiteral("777")));
    ASSERT_TRUE(model->setData(model->index(0, model->column(QStringLiteral("F2"))), QStringLiteral("9:30")));
    EXPECT_FALSE(model->setData(model->index(0, model->column(QStringLiteral("F3"))), QStringLiteral("half past")));
    EXPECT_EQ(messages.size(), 1);  // the refused time
    // The refused cell is edited again with what was typed in it.
    QCoreApplication::processEvents();
    auto* grid = window.findChild<QTableView*>();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->currentIndex(), model->index(0, model->column(QStringLiteral("F3"))));
    QStringList editing;
    // Only visible line edits count, so a hidden editor left over can't pass as the one editing.
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editing << e->text();
    EXPECT_EQ(editing, QStringList{QStringLiteral("half past")});
    // The refused editor is closed so its text isn't committed when OK runs later.
    grid->closePersistentEditor(grid->currentIndex());
    grid->setFocus();
    // A new doctor whose number is already taken: the key constraint refuses the batch.
    window.AppendRow();
    m->T_doctor->edit();
    // The new row is given the first doctor's PID, which breaks the key when the batch is applied.
    m->T_doctor->field(QStringLiteral("PID")).setInteger(first);
    m->T_doctor->field(QStringLiteral("ALLN")).setString(QStringLiteral("Dr C"));
    m->T_doctor->post();

    messages.clear();
    // The apply fails as a whole: the duplicate row is refused, and the earlier TEL change isn't
    // written either.
    window.OKClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("لم يتم حفظ تعديلات الأطباء."))) << messages[0].toStdString();
    EXPECT_TRUE(window.isVisible());
    // The changes stay cached and the window stays open, so they can be corrected rather than
    // typed again.
    EXPECT_TRUE(m->T_doctor->updatesPending());
    EXPECT_EQ(names(m->T_doctor), (QStringList{QStringLiteral("Dr A"), QStringLiteral("Dr B"), QStringLiteral("Dr C")}));
    EXPECT_EQ(count(QStringLiteral("DOCTORS")), 2);
    EXPECT_TRUE(scalar(QStringLiteral("select TEL from DOCTORS where PID = ?"), {first}).isNull());

    // Corrected, the same changes go in.
    m->T_doctor->last();
    m->T_doctor->edit();
    // PID 500 is not taken, so the same batch now goes in.
    m->T_doctor->field(QStringLiteral("PID")).setInteger(500);
    m->T_doctor->post();
    window.OKClick();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral("DOCTORS")), 3);
    EXPECT_EQ(scalar(QStringLiteral("select TEL from DOCTORS where PID = ?"), {first}).toString(), QStringLiteral("777"));
    // F2 is stored as a date-time, so only its time part is compared.
    EXPECT_EQ(scalar(QStringLiteral("select F2 from DOCTORS where PID = ?"), {first}).toDateTime().time(), QTime(9, 30));
}

TEST_F(Doctors, RegistryCancelDiscardsAndEveryCloseListsAllDoctorsAgain)
{
    const int first = addDoctor(QStringLiteral("Dr A"), QStringLiteral("A"), {}, 15);
    addDoctor(QStringLiteral("Dr B"), QStringLiteral("B"), {}, 15);
    m->T_doctor->open();
    TF_doctor window;
    window.show();
    // The search narrows the list to Dr A, so that Cancel can be seen to drop the condition.
    window.searchBox()->setText(QStringLiteral("Dr A"));
    ASSERT_EQ(names(m->T_doctor), QStringList{QStringLiteral("Dr A")});
    DoctorGridModel* model = window.model();
    ASSERT_TRUE(model->setData(model->index(0, model->column(QStringLiteral("TEL"))), QStringLiteral("777")));
    // Cancel discards the TEL change and lists all doctors again.
    window.CancelClick();
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_TRUE(scalar(QStringLiteral("select TEL from DOCTORS where PID = ?"), {first}).isNull());
    // The query's second line is the search condition, and "  " is what an empty search gives.
    EXPECT_EQ(m->T_doctor->sql().at(1), QStringLiteral("  "));
    EXPECT_EQ(names(m->T_doctor).size(), 2);
    // The search box keeps its text even though the list no longer follows it.
    EXPECT_EQ(window.searchBox()->text(), QStringLiteral("Dr A"));  // the box keeps its text
}

TEST_F(Doctors, RegistryClosedWithTypedChangesAsksAndCancelKeepsThem)
{
    const int first = addDoctor(QStringLiteral("Dr A"), QStringLiteral("A"), {}, 15);
    m->T_doctor->open();
    TF_doctor window;
    window.show();
    // The search box is not a change.
    testsupport::typeKeys(window.searchBox(), QStringLiteral("Dr"));
    window.CancelClick();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(messages.isEmpty());

    window.show();
    DoctorGridModel* model = window.model();
    const QModelIndex tel = model->index(0, model->column(QStringLiteral("TEL")));
    // The TEL cell is edited through keys, as a user would, so the window sees a typed change.
    window.grid()->setCurrentIndex(tel);
    window.grid()->edit(tel);
    auto* cell = window.grid()->findChild<QLineEdit*>();
    ASSERT_TRUE(cell);
    testsupport::typeKeys(cell, QStringLiteral("777"));
    testsupport::pressKey(cell, Qt::Key_Return);
    QCoreApplication::processEvents();  // the cell commits once the key is handled
    // messageAnswer is the fixture's answer to the question box. Cancel keeps the window open with
    // the change.
    messageAnswer = QMessageBox::Cancel;
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(model->index(0, model->column(QStringLiteral("TEL"))).data().toString(), QStringLiteral("777"));
    // Discard lets Cancel close and drop the change.
    messageAnswer = QMessageBox::Discard;
    window.CancelClick();
    EXPECT_FALSE(window.isVisible());
    // Two messages: the question on close() and the one on CancelClick.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_FALSE(m->T_doctor->updatesPending());
    window.show();
    // OK after a discard has nothing left to write, so TEL stays null.
    window.OKClick();
    EXPECT_TRUE(scalar(QStringLiteral("select TEL from DOCTORS where PID = ?"), {first}).isNull());
}

TEST_F(Doctors, RegistryOpenedByNameIsOneWindowForTheRun)
{
    addDoctor(QStringLiteral("Dr A"), QStringLiteral("A"), {}, 15);
    appointments::registerWindows();
    // createOnly builds the window without showing it, so openWindow returns 0.
    EXPECT_EQ(core::openWindow(QStringLiteral("Tf_doctor"), nullptr, {{QStringLiteral("createOnly"), true}}), 0);
    TF_doctor* created = TF_doctor::instance();
    QList<QDialog*> shown;
    // onOther answers the registry when it is shown. The dataset must already be open then.
    onOther = [&](QDialog& d) {
        shown << &d;
        auto* w = qobject_cast<TF_doctor*>(&d);
        EXPECT_TRUE(m->T_doctor->isActive());
        w->model()->setData(w->model()->index(0, w->model()->column(QStringLiteral("MYMIN"))), QStringLiteral("125"));
        w->OKClick();
        return w->result();
    };
    EXPECT_EQ(core::openWindow(QStringLiteral("Tf_doctor"), nullptr), int(QDialog::Accepted));
    // Opening by name shows the instance created earlier, not a second window.
    EXPECT_EQ(shown, QList<QDialog*>{created});
    // The dataset is closed again once the window has closed.
    EXPECT_FALSE(m->T_doctor->isActive());
    // The edit made inside the shown window reached the table: MYMIN is now 125.
    EXPECT_EQ(scalar(QStringLiteral("select MYMIN from DOCTORS")).toInt(), 125);
    fakes << QStringLiteral("Tf_doctor") << QStringLiteral("TF_RENDEZV") << QStringLiteral("Tf_docch");
}

}  // namespace

