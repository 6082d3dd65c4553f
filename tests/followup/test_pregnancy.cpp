// The pregnancy follow-up: the expected-date rule, the HAMAL hooks and the grid window.
#include "followup/hamal_model.h"
#include "followup/p_hamal.h"
#include "followup/pregnancy_rules.h"
#include "followup_fixture.h"
#include "support/typing.h"

#include "data/table.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QLineEdit>
#include <QTableView>

namespace followup_test {
namespace {

// Parses "dd/MM/yyyy hh:mm" when the text is longer than ten characters and plain "dd/MM/yyyy"
// otherwise, so a date-only string gets midnight; the parsed date and time are then passed to
// data::wallClock, so expected values are built the same way as the code under test builds them.
QDateTime at(const QString& text)
{
    const QDateTime dt = QDateTime::fromString(text, text.size() > 10 ? QStringLiteral("dd/MM/yyyy hh:mm")
                                                                      : QStringLiteral("dd/MM/yyyy"));
    return data::wallClock(dt.date(), dt.time());
}

TEST(ExpectedDate, NineMonthsAndSevenDays)
{
    // Each case adds nine months and then seven days. A missing day clamps to the month's last day
    // first: 31/05/2023 plus nine months gives 29/02/2024, and seven more days give 07/03/2024.
    // This is why the 29th, 30th and 31st of May 2023 all land on the same date, while the 28th
    // gives 06/03/2024.
    const struct { const char* hdate; const char* edate; } cases[] = {
        {"15/01/2024", "22/10/2024"},
        {"31/05/2023", "07/03/2024"},  // 29/02/2024: a leap year
        {"31/05/2022", "07/03/2023"},  // 28/02/2023
        {"25/12/2024", "02/10/2025"},  // into the next year
        {"30/05/2023", "07/03/2024"},
        {"29/05/2023", "07/03/2024"},
        {"28/05/2023", "06/03/2024"},  // 28/02/2024 exists: no clamp
        {"31/05/1999", "07/03/2000"},  // 2000 is a leap year (divisible by 400)
        {"31/05/2099", "07/03/2100"},  // 2100 is not
        {"31/03/2024", "07/01/2025"},  // 31/12/2024 plus seven days
        {"15/01/2024 13:45", "22/10/2024 13:45"},  // the time of day stays
    };
    for (const auto& c : cases) {
        const QDateTime e = followup::expectedDate(at(QLatin1String(c.hdate)));
        EXPECT_EQ(e, at(QLatin1String(c.edate))) << c.hdate << " gave " << e.toString().toStdString();
        // Beyond the date itself, the result must carry UTC, whatever the input was built with.
        EXPECT_EQ(e.timeSpec(), Qt::UTC) << c.hdate;
    }
}

TEST(ExpectedDate, NoResultWithoutADateOrPastTheLastDate)
{
    // A null input gives an invalid result rather than a date derived from nothing.
    EXPECT_FALSE(followup::expectedDate(QDateTime()).isValid());
    // A start date late in year 9999 would need an expected date in year 10000; the rule then
    // returns an invalid value instead.
    EXPECT_FALSE(followup::expectedDate(at(QStringLiteral("01/06/9999"))).isValid());
}

class PregnancyTest : public FollowupTest {
protected:
    // Every test reads and edits the entries through this table, which the fixture's modul owns.
    data::Table& hamal() { return *modul->HAMAL; }

    // Opens the follow-up as the browser does: HAMAL under cached updates, the window,
    // apply on OK, cancel otherwise, close HAMAL.
    int openFollowUp(std::function<int(followup::Tf_hamal&)> act)
    {
        // With cached updates, grid edits stay in the table until applyUpdates, so the database
        // changes only on the accepted branch below.
        hamal().setCachedUpdates(true);
        hamal().open();
        // The act callback receives the opened dialog cast to the follow-up window, so each test
        // can drive the grid and report the dialog's result.
        script.push_back([act](QDialog& d) { return act(static_cast<followup::Tf_hamal&>(d)); });
        const int result = core::openWindow(QStringLiteral("Tf_hamal"), nullptr);
        // OK writes the held changes and any other result throws them away; the database
        // assertions after each call depend on this split.
        if (result == QDialog::Accepted)
            hamal().applyUpdates();
        else
            hamal().cancelUpdates();
        // Closing here lets the next openFollowUp in the same test start from a freshly opened
        // table.
        hamal().close();
        return result;
    }
    void addEntry(int id, const QString& hdate, const QString& text)
    {
        // Seeds an entry for patient 9001 with EXECUTED 0, and with EDATE computed by the same
        // rule the window uses.
        db()->execute(QStringLiteral("INSERT INTO HAMAL (ID, PID, HDATE, EDATE, EXPENNAME, EXECUTED) "
                                     "VALUES (?, 9001, ?, ?, ?, 0)"),
                      {id, at(hdate), followup::expectedDate(at(hdate)), text});
    }
    static bool setCell(followup::Tf_hamal& w, int column, const QString& text)
    {
        auto* model = w.model();
        // Writes through the window's model at the grid's current row, so the window's own edit
        // handling runs; the return value is setData's success flag.
        return model->setData(model->index(currentRow(w), column), text, Qt::EditRole);
    }
    static int currentRow(followup::Tf_hamal& w) { return w.DBGrid1->currentIndex().row(); }
    static QString cell(followup::Tf_hamal& w, int column)
    {
        return w.model()->data(w.model()->index(currentRow(w), column)).toString();
    }
    static void press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        // sendEvent delivers the key synchronously, so its effect can be checked on the very next
        // line.
        QCoreApplication::sendEvent(target, &e);
    }
};

TEST_F(PregnancyTest, ANewEntryIsNumberedDatedAndKeptOnSave)
{
    // The Insert key and the Add button both add an entry; the button leaves the typing in
    // the new row's first cell.
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "Add button" : "Insert key");
        // The NEXTDET counter supplies the new entry's ID and must advance by exactly one per
        // saved entry.
        const int next = counter(QStringLiteral("NEXTDET"));
        const QDateTime today = data::wallClock(QDate::currentDate());
        const int result = openFollowUp([&](followup::Tf_hamal& w) {
            if (byButton) {
                w.AddButton->click();
                // After a click on the Add button, the grid's current cell is column 0 of the row
                // the table is positioned on.
                EXPECT_EQ(w.DBGrid1->currentIndex().column(), 0);
                EXPECT_EQ(w.DBGrid1->currentIndex().row(), hamal().recNo());
            } else {
                press(w.DBGrid1, Qt::Key_Insert);
            }
            EXPECT_EQ(hamal().state(), data::Dataset::State::Insert);
            EXPECT_EQ(hamal().field(QStringLiteral("ID")).asInteger(), next);
            EXPECT_EQ(hamal().field(QStringLiteral("PID")).asInteger(), 9001);
            // A new entry starts dated today, with the expected date already computed from that
            // date, and column 0 shows the date as dd/MM/yyyy.
            EXPECT_EQ(hamal().field(QStringLiteral("HDATE")).asDateTime(), today);
            EXPECT_EQ(hamal().field(QStringLiteral("EDATE")).asDateTime(), followup::expectedDate(today));
            EXPECT_EQ(cell(w, 0), today.date().toString(QStringLiteral("dd/MM/yyyy")));
            EXPECT_TRUE(setCell(w, 2, QStringLiteral("first visit")));
            // Column 3 is the executed flag; the query below finds the row only if the "1" was
            // stored as EXECUTED = 1.
            EXPECT_TRUE(setCell(w, 3, QStringLiteral("1")));
            // BitBtn1Click is the OK path, so the dialog result is Accepted and openFollowUp
            // applies the updates.
            w.BitBtn1Click();
            return w.result();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(counter(QStringLiteral("NEXTDET")), next + 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT EXPENNAME FROM HAMAL WHERE ID = ? AND PID = 9001 AND EXECUTED = 1"), {next})
                      .toString(),
                  QStringLiteral("first visit"));
    }
}

TEST_F(PregnancyTest, ATypedExpectedDateStaysUntilTheDateChanges)
{
    addEntry(500, QStringLiteral("15/01/2024"), QStringLiteral("check"));
    openFollowUp([&](followup::Tf_hamal& w) {
        // A hand-typed expected date must survive an edit of another column and a rewrite of the
        // date with the same value.
        EXPECT_TRUE(setCell(w, 1, QStringLiteral("01/11/2024")));
        EXPECT_TRUE(setCell(w, 2, QStringLiteral("check-up")));
        EXPECT_TRUE(setCell(w, 0, QStringLiteral("15/01/2024")));  // the same date again
        EXPECT_EQ(cell(w, 1), QStringLiteral("01/11/2024"));
        // A real change of date recomputes the expected date and replaces the typed one:
        // 31/05/2023 gives 07/03/2024.
        EXPECT_TRUE(setCell(w, 0, QStringLiteral("31/05/2023")));
        EXPECT_EQ(cell(w, 1), QStringLiteral("07/03/2024"));
        EXPECT_TRUE(setCell(w, 1, QStringLiteral("01/03/2024")));
        EXPECT_TRUE(setCell(w, 0, QString()));  // an emptied date empties the expected date
        EXPECT_TRUE(hamal().field(QStringLiteral("EDATE")).isNull());
        EXPECT_TRUE(setCell(w, 0, QStringLiteral("25/12/2024")));
        w.BitBtn1Click();
        return w.result();
    });
    // Setting 25/12/2024 last must yield 02/10/2025 in the saved row, after the expected date had
    // been emptied just before.
    EXPECT_EQ(scalar(QStringLiteral("SELECT EDATE FROM HAMAL WHERE ID = 500")).toDateTime().date(), QDate(2025, 10, 2));
}

TEST_F(PregnancyTest, CancellingAllChangesStillUsesTheNumberUp)
{
    addEntry(500, QStringLiteral("15/01/2024"), QStringLiteral("kept"));
    const int next = counter(QStringLiteral("NEXTDET"));
    const int result = openFollowUp([&](followup::Tf_hamal& w) {
        // Inserting takes a number from NEXTDET at once, so cancelling below still leaves the
        // counter advanced.
        w.DBGrid1Insert();
        EXPECT_TRUE(setCell(w, 2, QStringLiteral("not kept")));
        EXPECT_TRUE(w.DBGrid1->model()->rowCount() == 2);
        // BitBtn2Click is the cancel path; the unsaved row is dropped, so only the seeded entry
        // stays in HAMAL.
        w.BitBtn2Click();
        return w.result();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(counter(QStringLiteral("NEXTDET")), next + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HAMAL")), 1);
}

TEST_F(PregnancyTest, ClosingWithTypedChangesAsksAndCancelKeepsThem)
{
    addEntry(51, QStringLiteral("10/01/2024"), QStringLiteral("first"));
    bool keptOpen = false, closed = false;
    QString kept;
    const int result = openFollowUp([&](followup::Tf_hamal& w) {
        const QModelIndex text = w.model()->index(currentRow(w), 2);
        w.DBGrid1->setCurrentIndex(text);
        // Editing through the real line editor, not setData, makes the change count as typed,
        // which is what makes closing ask a question.
        w.DBGrid1->edit(text);
        auto* editor = w.DBGrid1->findChild<QLineEdit*>();
        EXPECT_TRUE(editor);
        if (!editor)
            return int(QDialog::Rejected);
        editor->selectAll();
        testsupport::typeKeys(editor, QStringLiteral("second"));
        testsupport::pressKey(editor, Qt::Key_Return);
        // Processing events lets the committed cell reach the model before the cancel button is
        // pressed.
        QCoreApplication::processEvents();  // the cell commits once the key is handled
        // Answering Cancel to the close question must keep the window open with the typed text
        // still in the cell.
        script.push_back(answer(QMessageBox::Cancel));
        w.BitBtn2Click();
        keptOpen = w.isVisible();
        kept = cell(w, 2);
        // Answering Discard to the second question closes the window; both questions are counted
        // in messages, and the database keeps "first".
        script.push_back(answer(QMessageBox::Discard));
        w.close();
        closed = !w.isVisible();
        return w.result();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(kept, QStringLiteral("second"));
    EXPECT_TRUE(closed);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT EXPENNAME FROM HAMAL WHERE ID = 51")).toString(), QStringLiteral("first"));

    // Nothing typed: no question.
    messages.clear();
    openFollowUp([&](followup::Tf_hamal& w) {
        // With nothing typed, cancelling closes straight away and no message is shown.
        w.BitBtn2Click();
        closed = !w.isVisible();
        return w.result();
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PregnancyTest, TheWindowOpensOnTheLastEntry)
{
    addEntry(501, QStringLiteral("01/01/2024"), QStringLiteral("a"));
    addEntry(502, QStringLiteral("01/02/2024"), QStringLiteral("b"));
    addEntry(503, QStringLiteral("01/03/2024"), QStringLiteral("c"));
    openFollowUp([&](followup::Tf_hamal& w) {
        // The window positions on the last of the three entries, which is row 2 counted from zero,
        // in both the table and the grid.
        EXPECT_EQ(hamal().recNo(), 2);
        EXPECT_EQ(w.DBGrid1->currentIndex().row(), 2);
        // The headers of columns 0 and 3 are checked against the exact text of the window's
        // labels.
        EXPECT_EQ(w.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("تاريخ"));
        EXPECT_EQ(w.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("منفذ0/1"));
        return int(QDialog::Rejected);
    });
}

TEST_F(PregnancyTest, AnUntouchedNewRowIsDroppedATypedOneKept)
{
    addEntry(501, QStringLiteral("01/01/2024"), QStringLiteral("a"));
    const int next = counter(QStringLiteral("NEXTDET"));
    openFollowUp([&](followup::Tf_hamal& w) {
        // Moving down from the last row appends a new entry and moves the current cell onto it.
        press(w.DBGrid1, Qt::Key_Down);  // below the last row: a new entry
        EXPECT_EQ(w.model()->rowCount(), 2);
        EXPECT_EQ(w.DBGrid1->currentIndex().row(), 1);
        press(w.DBGrid1, Qt::Key_Down);  // not another one while this one is untouched
        EXPECT_EQ(w.model()->rowCount(), 2);
        // Moving away from an untouched new row removes it and puts the table back into Browse.
        w.DBGrid1->setCurrentIndex(w.model()->index(0, 0));  // leaving it drops it
        EXPECT_EQ(w.model()->rowCount(), 1);
        EXPECT_EQ(hamal().state(), data::Dataset::State::Browse);

        w.DBGrid1->setCurrentIndex(w.model()->index(0, 2));
        w.DBGrid1Append();
        EXPECT_TRUE(setCell(w, 2, QStringLiteral("typed")));
        w.DBGrid1->setCurrentIndex(w.model()->index(0, 2));
        EXPECT_EQ(w.model()->rowCount(), 2);

        // A blank row inserted just before saving is not written either. Each of the three new
        // rows (Down, Append, Insert) used up a number, hence next + 3 below.
        w.DBGrid1Insert();  // untouched when saved: not written either
        w.BitBtn1Click();
        return w.result();
    });
    EXPECT_EQ(counter(QStringLiteral("NEXTDET")), next + 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HAMAL")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HAMAL WHERE EXPENNAME = 'typed' AND PID = 9001")), 1);
}

TEST_F(PregnancyTest, DeletingAsksFirst)
{
    addEntry(501, QStringLiteral("01/01/2024"), QStringLiteral("a"));
    addEntry(502, QStringLiteral("01/02/2024"), QStringLiteral("b"));
    openFollowUp([&](followup::Tf_hamal& w) {
        script.push_back(answer(QMessageBox::Cancel));
        // Ctrl+Delete asks before deleting; a Cancel answer leaves both rows in place.
        press(w.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(w.model()->rowCount(), 2);
        script.push_back(answer(QMessageBox::Ok));
        // Calling DBGrid1Delete directly asks the same question, and an Ok answer removes the row.
        w.DBGrid1Delete();
        EXPECT_EQ(w.model()->rowCount(), 1);
        w.BitBtn1Click();
        return w.result();
    });
    // Both delete paths show the same question text, once each.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Delete record?"), QStringLiteral("Delete record?")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HAMAL")), 1);
}

}  // namespace
}  // namespace followup_test
