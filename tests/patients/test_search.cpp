// Search as you type: the condition lines and what they list, quotes and injection.
#include "data/dataset_model.h"
#include "patients/search.h"
#include "patients/p_brow.h"
#include "patients/p_patlist.h"
#include "patients_fixture.h"

#include <QCoreApplication>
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

TEST_F(SearchTest, ASearchStaysInForceBetweenBrowserAndPicker)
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
        EXPECT_EQ(listed(), QList<int>{103});  // the browser's search is still in force
        picker.searchBox()->setText(QStringLiteral("Adam"));
        QCoreApplication::processEvents();
        EXPECT_EQ(listed(), QList<int>{101});
    }
    Tf_brow again;
    EXPECT_TRUE(again.searchBox()->text().isEmpty());
    EXPECT_EQ(listed(), QList<int>{101});
    EXPECT_EQ(again.listedCount(), 1);
}

TEST_F(SearchTest, PickerKeysFeedTheSearchBox)
{
    Tf_patlist picker;
    int searches = 0;
    QObject::connect(&qp(), &data::Dataset::reset, [&searches] { ++searches; });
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

}  // namespace
}  // namespace patients
