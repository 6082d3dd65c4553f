// Search as you type: the condition lines and what they list, quotes and injection.
#include "core/duplicates/patient_merge.h"
#include "data/connection.h"
#include "data/dataset_model.h"
#include "data/query.h"
#include "patients/data_grid.h"
#include "patients/list_state.h"
#include "patients/search.h"
#include "patients/p_brow.h"
#include "patients/p_patlist.h"
#include "patients_fixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>

namespace patients {
namespace {

using testing::RegistryTest;

TEST(SearchCondition, LinesAsTheStatementHasThem)
{
    struct Case { QString typed, condition, nameOnly; };
    const Case cases[] = {
        {QStringLiteral(""), QStringLiteral(" where (Pid<>-1) and (merged_into is null) "), QStringLiteral(" where (Pid<>-1) and (merged_into is null) ")},
        {QStringLiteral("   "), QStringLiteral(" where (Pid<>-1) and (merged_into is null) "), QStringLiteral(" where (Pid<>-1) and (merged_into is null) ")},
        {QStringLiteral(" 12 "), QStringLiteral(" where (Pid<>-1) and (merged_into is null)  and ((alln like '%12%') or (fileno ='12'))"),
         QStringLiteral(" where (Pid<>-1) and (merged_into is null)  and ((alln like '%12%'))")},
        {QStringLiteral("O'Brien"), QStringLiteral(" where (Pid<>-1) and (merged_into is null)  and ((alln like '%O''Brien%') or (fileno ='O''Brien'))"),
         QStringLiteral(" where (Pid<>-1) and (merged_into is null)  and ((alln like '%O''Brien%'))")},
        {QStringLiteral("x' or '1'='1"),
         QStringLiteral(" where (Pid<>-1) and (merged_into is null)  and ((alln like '%x'' or ''1''=''1%') or (fileno ='x'' or ''1''=''1'))"),
         QStringLiteral(" where (Pid<>-1) and (merged_into is null)  and ((alln like '%x'' or ''1''=''1%'))")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchCondition(c.typed), c.condition) << c.typed.toStdString();
        EXPECT_EQ(nameOnlyCondition(c.typed), c.nameOnly) << c.typed.toStdString();
    }
}

TEST(SearchCondition, HandOverTakesOnlyAWholeNumber)
{
    EXPECT_EQ(handOverCondition(QStringLiteral("42")), QStringLiteral(" where (Pid=42) "));
    EXPECT_EQ(handOverCondition(QStringLiteral(" 7 ")), QStringLiteral(" where (Pid=7) "));
    EXPECT_TRUE(handOverCondition(QStringLiteral("1) or (1=1")).isEmpty());
    EXPECT_TRUE(handOverCondition(QString()).isEmpty());
}

class SearchTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        addPatient(0, QStringLiteral("Z0"), QStringLiteral("Zero Row"));
        addPatient(101, QStringLiteral("12"), QStringLiteral("Adam Smith"));
        addPatient(102, QStringLiteral("A7"), QStringLiteral("Room 112 Jones"));
        addPatient(103, QStringLiteral("120"), QStringLiteral("Brown"));
        addPatient(104, QStringLiteral("B1"), QStringLiteral("Sean O'Brien"));
        addPatient(105, QStringLiteral("B2"), QStringLiteral("Colon a:b"));
    }
};

TEST_F(SearchTest, WhatEachTextLists)
{
    struct Case { QString typed; QList<int> pids; };
    const Case cases[] = {
        {QStringLiteral(""), {101, 103, 105, 102, 104, 0}},  // by name; PID 0 too
        {QStringLiteral("12"), {101, 102}},                  // name contains 12, file number exactly 12
        {QStringLiteral("O'Brien"), {104}},
        {QStringLiteral("x' or '1'='1"), {}},
        {QStringLiteral("' or 1=1 --"), {}},
        {QStringLiteral("a:b"), {105}},
    };
    for (const Case& c : cases) {
        searchPatients(qp(), c.typed);
        QList<int> got = listed();
        EXPECT_EQ(got, c.pids) << c.typed.toStdString();
    }
}

TEST_F(SearchTest, AGridSeesEachSearchOnceWithItsRows)
{
    data::DatasetModel model(&qp());
    model.setFirstBatch(10);
    QList<int> rowsAtReset;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { rowsAtReset << model.rowCount(); });
    // A plain search, one that matches nothing, and one whose statement the engine
    // refuses and that falls back to the name only.
    for (const QString& typed : {QStringLiteral("12"), QStringLiteral("nobody"), QString(300, QLatin1Char('q'))}) {
        rowsAtReset.clear();
        searchPatients(qp(), typed);
        EXPECT_EQ(rowsAtReset, QList<int>{int(listed().size())}) << typed.left(10).toStdString();
    }
}

TEST_F(SearchTest, FailingStatementFallsBackToTheNameOnly)
{
    // A text longer than any file number that the engine refuses to compare leads to the
    // name-only statement; whichever statement ran, the list holds only name matches.
    const QString longText(300, QLatin1Char('q'));
    searchPatients(qp(), longText);
    EXPECT_TRUE(qp().isActive());
    EXPECT_TRUE(listed().isEmpty());
}

// The shared list is never narrowed by a search its window's box does not show: the picker
// opens on every patient, and the browser's box shows the search the list stands for.
TEST_F(SearchTest, AListIsNeverNarrowedBehindABoxThatSaysOtherwise)
{
    {
        Tf_brow browser;
        browser.searchBox()->setText(QStringLiteral("Brown"));
        browser.URLsChange();
        EXPECT_EQ(listed(), QList<int>{103});
    }
    {
        Tf_patlist picker;
        EXPECT_TRUE(picker.searchBox()->text().isEmpty());
        EXPECT_EQ(listed().size(), 6);  // every patient, number 0 included
        picker.searchBox()->setText(QStringLiteral("Adam"));
        QCoreApplication::processEvents();
        EXPECT_EQ(listed(), QList<int>{101});
    }
    Tf_brow again;
    EXPECT_EQ(again.searchBox()->text(), QStringLiteral("Adam"));
    EXPECT_EQ(listed(), QList<int>{101});
    EXPECT_EQ(again.listedCount(), 1);
    // The line under the list says what narrows it; one click lists everyone again.
    EXPECT_TRUE(again.listState()->isVisibleTo(&again));
    EXPECT_TRUE(again.listState()->note()->text().contains(QStringLiteral("Adam")));
    again.listState()->showAllButton()->click();
    EXPECT_TRUE(again.searchBox()->text().isEmpty());
    EXPECT_EQ(listed().size(), 6);
    EXPECT_FALSE(again.listState()->isVisibleTo(&again));

    // A filter-bar cell matches a part of the value whatever its case, and shows as active.
    again.grid()->setFilterText(QStringLiteral("ALLN"), QStringLiteral("o'BR"));
    EXPECT_EQ(listed(), QList<int>{104});
    EXPECT_TRUE(again.listState()->isVisibleTo(&again));
    again.listState()->showAllButton()->click();
    EXPECT_EQ(listed().size(), 6);
    EXPECT_TRUE(again.grid()->filterText(QStringLiteral("ALLN")).isEmpty());
}

TEST_F(SearchTest, PickerKeysFeedTheSearchBox)
{
    Tf_patlist picker;
    int searches = 0;
    QObject::connect(&qp(), &data::Dataset::reset, &picker, [&searches] { ++searches; });
    // Keys arriving together are searched once, for the text they leave in the box.
    picker.DBGrid1KeyPress(QLatin1Char('a'));
    picker.DBGrid1KeyPress(QLatin1Char('m'));
    EXPECT_EQ(picker.searchBox()->text(), QStringLiteral("am"));
    QCoreApplication::processEvents();
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(listed(), QList<int>{101});  // "Adam" contains "am"
    picker.DBGrid1KeyPress(QChar(8));      // Backspace empties the box
    EXPECT_TRUE(picker.searchBox()->text().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(listed().size(), 6);
}

TEST_F(SearchTest, FooterCountsTheListedPatients)
{
    Tf_brow browser;
    browser.searchBox()->setText(QStringLiteral("12"));
    browser.URLsChange();
    browser.updateFooter();
    EXPECT_EQ(browser.listedCount(), 2);
    qp().setFilter(QStringLiteral("FILENO = '12'"));
    qp().setFiltered(true);
    EXPECT_EQ(browser.listedCount(), 1);
}

// The index behind the shared list: every row the statement finds, in its order, and the
// rows that differ from the text only in letter case or Arabic letter forms.
class IndexedSearchTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        const struct { int pid; const char* file; const char* name; } rows[] = {
            {201, "F-17", "John Q Doe"},
            {202, "55", "أحمد علي"},
            {203, "56", "احمد سالم"},
            {204, "57", "إحسان"},
            {205, "58", "فاطمة"},
            {206, "59", "فاطمه حسن"},
            {207, "60", "مصطفى"},
            {208, "61", "مصطفي"},
            {209, "62", "مُحَمَّد"},
            {210, "63", "محـــمد"},
            {211, "64", "Sean O'Brien"},
            {212, "65", "Room 17 Doe"},
            {213, "doe", "Aaron"},
        };
        for (const auto& r : rows)
            addPatient(r.pid, QString::fromUtf8(r.file), QString::fromUtf8(r.name));
        ASSERT_TRUE(modul().patientIndex->waitUntilBuilt());
    }
    // The statement's own rows for the text, and the given patients in the statement's order.
    QList<int> statementRows(const QString& typed)
    {
        return pidsOf(QStringLiteral("select pid from patients") + searchCondition(typed) + QStringLiteral(" order by alln"));
    }
    QList<int> inListOrder(const QList<int>& pids)
    {
        if (pids.isEmpty())
            return {};
        QStringList numbers;
        for (int p : pids)
            numbers << QString::number(p);
        return pidsOf(QStringLiteral("select pid from patients where pid in (%1) order by alln").arg(numbers.join(',')));
    }
    QList<int> pidsOf(const QString& sql)
    {
        data::Query q(modul().master);
        q.setSql({sql});
        QList<int> out;
        q.forEachRow([&](const data::RowView& row) {
            out << int(row.integer(0));
            return true;
        });
        return out;
    }
};

TEST_F(IndexedSearchTest, TypedTextsAgainstStoredNames)
{
    struct Case { const char* typed; QList<int> found; };
    const Case cases[] = {
        {"Doe", {201, 212, 213}},        // names holding it, and file number "doe"
        {"doe", {201, 212, 213}},        // case: the statement alone misses "John Q Doe"
        {"DOE", {201, 212, 213}},
        {"احمد", {202, 203}},            // أ written as ا
        {"أحمد", {202, 203}},
        {"احسان", {204}},                // إ
        {"فاطمة", {205, 206}},           // ة against ه
        {"فاطمه", {205, 206}},
        {"مصطفى", {207, 208}},           // ى against ي
        {"محمد", {209, 210}},            // diacritics and tatweel
        {"مُحمّد", {209, 210}},
        {"مـحمد", {209, 210}},
        {"O'Brien", {211}},               // quotes
        {"o'brien", {211}},
        {"' or 1=1 --", {}},
        {"f-17", {201}},                  // file numbers, also in another case
        {"F-17", {201}},
        {"17", {212}},                    // a name holding 17; "F-17" is not the file number 17
        {"55", {202}},
        {"nobody", {}},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        searchPatients(qp(), typed);
        ASSERT_TRUE(qp().hasKeyRows()) << c.typed;
        const QList<int> got = listed();
        EXPECT_EQ(got, inListOrder(c.found)) << c.typed;
        // Every row the statement finds is there, in the statement's order.
        QList<int> statement = statementRows(typed);
        QList<int> kept = got;
        kept.removeIf([&](int p) { return !statement.contains(p); });
        EXPECT_EQ(kept, statement) << c.typed;
    }
}

TEST_F(IndexedSearchTest, MergedAndNoPatientRowsAreLeftOutAsByTheStatement)
{
    // Texts written as stored, so that the statement and the index give the same rows:
    // a merge before the index's read and one it catches up with, the row numbered -1
    // ("no patient") and the row numbered 0 that the searches admit.
    addPatient(-1, QStringLiteral("Y-1"), QStringLiteral("Yusuf Nobody"));
    addPatient(0, QStringLiteral("Y0"), QStringLiteral("Yusuf Zero"));
    addPatient(221, QStringLiteral("Y1"), QStringLiteral("Yusuf Kept"));
    addPatient(222, QStringLiteral("Y2"), QStringLiteral("Yusuf Gone"));
    core::mergePatients(*modul().master, 221, 222);
    // Saves enough since that the build's read alone answers for those rows (the index
    // reads again only the last stamps given before it).
    modul().master->execute(QStringLiteral("execute block as declare i int = 0; begin while (i < 250) do begin "
                                           "update PATIENTS set TEL = TEL where PID = 201; i = i + 1; end end"));
    modul().patientIndex->build(*modul().master);
    addPatient(223, QStringLiteral("Y3"), QStringLiteral("Yusuf Later"));
    addPatient(224, QStringLiteral("Y4"), QStringLiteral("Yusuf Twin"));
    searchPatients(qp(), QStringLiteral("Twin"));
    ASSERT_EQ(listed(), QList<int>{224});
    core::mergePatients(*modul().master, 223, 224);
    struct Case { const char* typed; QList<int> found; };
    const Case cases[] = {
        {"Yusuf", {221, 223, 0}},
        {"Gone", {}},
        {"Twin", {}},
        {"Y2", {}},
        {"Y4", {}},
        {"Nobody", {}},
        {"Y-1", {}},
        {"Zero", {0}},
        {"Y3", {223}},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        searchPatients(qp(), typed);
        ASSERT_TRUE(qp().hasKeyRows()) << c.typed;
        EXPECT_EQ(listed(), statementRows(typed)) << c.typed;
        EXPECT_EQ(listed(), inListOrder(c.found)) << c.typed;
    }
}

TEST_F(IndexedSearchTest, ListedRowsAreWholeRowsForEveryReader)
{
    // More rows than one read by number takes, in list order; the footer, the editor and
    // the reports read the same rows from the shared list.
    for (int i = 0; i < 2 * data::Dataset::kKeyBatch + 5; ++i)
        addPatient(300 + i, QStringLiteral("K%1").arg(i), QStringLiteral("Kamal %1").arg(i, 3, 10, QLatin1Char('0')));
    Tf_brow browser;
    browser.searchBox()->setText(QStringLiteral("kamal"));
    browser.URLsChange();
    const QList<int> got = listed();
    ASSERT_EQ(got.size(), 2 * data::Dataset::kKeyBatch + 5);
    EXPECT_EQ(got.first(), 300);
    EXPECT_EQ(got.last(), 300 + 2 * data::Dataset::kKeyBatch + 4);
    EXPECT_EQ(browser.listedCount(), got.size());
    qp().moveTo(40);
    EXPECT_EQ(qp().field(QStringLiteral("FILENO")).asString(), QStringLiteral("K40"));
    EXPECT_EQ(qp().field(QStringLiteral("ALLN")).asString(), QStringLiteral("Kamal 040"));
    // An edit through the list reaches the database and the next search.
    qp().edit();
    qp().field(QStringLiteral("FIRSTN")).setString(QStringLiteral("Kamil"));
    qp().post();
    EXPECT_EQ(text(QStringLiteral("SELECT ALLN FROM PATIENTS WHERE PID = 340")).trimmed(), QStringLiteral("Kamil"));
    searchPatients(qp(), QStringLiteral("KAMIL"));
    EXPECT_EQ(listed(), QList<int>{340});
}

TEST_F(IndexedSearchTest, AnotherStationsCommitIsFoundByTheNextSearch)
{
    data::Connection other;
    other.setLocation(modul().master->location());
    other.setParam(QStringLiteral("USER NAME"), modul().master->param(QStringLiteral("USER NAME")));
    other.setParam(QStringLiteral("PASSWORD"), modul().master->param(QStringLiteral("PASSWORD")));
    other.open();
    searchPatients(qp(), QStringLiteral("Nadia"));
    EXPECT_TRUE(listed().isEmpty());

    other.execute(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, ALLN) VALUES (401, 'N1', 'Nadia Karam')"));
    searchPatients(qp(), QStringLiteral("nadia"));
    EXPECT_EQ(listed(), QList<int>{401});

    // A rename elsewhere: found by the new name, no longer by the old one.
    other.execute(QStringLiteral("UPDATE PATIENTS SET ALLN = 'Nour Karam' WHERE PID = 401"));
    searchPatients(qp(), QStringLiteral("nadia"));
    EXPECT_TRUE(listed().isEmpty());
    searchPatients(qp(), QStringLiteral("nour"));
    EXPECT_EQ(listed(), QList<int>{401});
}

}  // namespace
}  // namespace patients
