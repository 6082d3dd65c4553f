// The decision cube on its own: months in time order across years, a row without a
// date, names in order, subtotals after each group, and the figures of each cell.

#include "reports/pivot_cube.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

// One consultation as the tests feed it to the cube. A null QDate stands for a row without a date,
// and count and paid are summed into the cells.
struct Row { QDate date; const char* name; const char* disease; qint64 count; double paid; };

// Adds the rows in the order given and then calls finish() once, so every test reads axes that
// were built from all of its rows.
PivotCube cubeOf(std::initializer_list<Row> rows)
{
    PivotCube cube;
    for (const Row& r : rows)
        cube.addRow(r.date, QString::fromUtf8(r.name), QString::fromUtf8(r.disease), r.count, r.paid);
    cube.finish();
    return cube;
}

// Flattens each axis entry to its labels joined by '|', so an entry for diagnosis Flu and name
// Adam reads "Flu|Adam". The undated column's empty label gives "", or a leading '|' when the date
// is the first of several levels.
QStringList labelsOf(const QVector<PivotCube::Entry>& axis)
{
    QStringList out;
    for (const PivotCube::Entry& e : axis)
        out << e.labels.join(QLatin1Char('|'));
    return out;
}

// Returns a pointer into the vector it is given, so that vector must outlive the pointer. Gives
// nullptr when no joined label matches, and callers assert against that before they dereference.
const PivotCube::Entry* find(const QVector<PivotCube::Entry>& axis, const QString& label)
{
    for (const PivotCube::Entry& e : axis)
        if (e.labels.join(QLatin1Char('|')) == label)
            return &e;
    return nullptr;
}

// Rows added out of order, across a year's end, one of them without a date.
PivotCube sample()
{
    // Totals that the cell cases rely on: counts 1+2+1+1+1+3 = 9 and payments 20+35.5+0+10+5+60.25
    // = 130.75. Flu alone counts 7 and pays 95.25.
    return cubeOf({{QDate(2024, 1, 5), "Sami", "Flu", 1, 20},
                   {QDate(2023, 12, 30), "Adam", "Otitis", 2, 35.5},
                   {QDate(2024, 1, 17), "Adam", "Flu", 1, 0},
                   {QDate(2023, 2, 1), "Sami", "Flu", 1, 10},
                   {QDate(), "Nour", "Flu", 1, 5},
                   {QDate(2024, 1, 5), "Adam", "Flu", 3, 60.25}});
}

}  // namespace

TEST(PivotCube, MonthsRunInTimeOrderAcrossYearsWithTheUndatedFirst)
{
    const PivotCube cube = sample();
    // By default the date is on the columns, ordered by year and then by month, so 12/2023 comes
    // after 02/2023 and before 01/2024, and the grand total comes last.
    EXPECT_EQ(labelsOf(cube.columnAxis()),
              (QStringList{QString(), QStringLiteral("02/2023"), QStringLiteral("12/2023"), QStringLiteral("01/2024"),
                           QStringLiteral("Total")}));
}

TEST(PivotCube, OpenDimensionsListEveryGroupFollowedByItsSubtotal)
{
    PivotCube cube = sample();
    cube.open[PivotCube::Name] = true;  // diagnosis, then name
    // The axes are rebuilt after open is changed and before they are read again.
    cube.rebuild();
    EXPECT_EQ(labelsOf(cube.rowAxis()),
              (QStringList{QStringLiteral("Flu|Adam"), QStringLiteral("Flu|Nour"), QStringLiteral("Flu|Sami"),
                           QStringLiteral("Flu|Total"), QStringLiteral("Otitis|Adam"), QStringLiteral("Otitis|Total"),
                           QStringLiteral("Total")}));

    // All three on the rows, the date first: three levels of subtotals.
    cube.moveDimension(PivotCube::Date, true, 0);
    // With the date moved to the rows, no dimension stays on the columns and only the grand total
    // is left there.
    EXPECT_EQ(labelsOf(cube.columnAxis()), QStringList{QStringLiteral("Total")});
    // The undated group's empty date label leads its entries, so they read "|Flu|Nour", and a
    // subtotal follows each date and each diagnosis within it.
    EXPECT_EQ(labelsOf(cube.rowAxis()),
              (QStringList{QStringLiteral("|Flu|Nour"), QStringLiteral("|Flu|Total"), QStringLiteral("|Total"),
                           QStringLiteral("02/2023|Flu|Sami"), QStringLiteral("02/2023|Flu|Total"),
                           QStringLiteral("02/2023|Total"), QStringLiteral("12/2023|Otitis|Adam"),
                           QStringLiteral("12/2023|Otitis|Total"), QStringLiteral("12/2023|Total"),
                           QStringLiteral("01/2024|Flu|Adam"), QStringLiteral("01/2024|Flu|Sami"),
                           QStringLiteral("01/2024|Flu|Total"), QStringLiteral("01/2024|Total"),
                           QStringLiteral("Total")}));
}

TEST(PivotCube, CellsCountConsultationsAndAddPaymentsPerMonth)
{
    PivotCube cube = sample();
    // The axes are copied once here, and the pointers that find() returns point into these copies.
    const QVector<PivotCube::Entry> rows = cube.rowAxis(), cols = cube.columnAxis();
    struct Case { const char* row; const char* column; double count; double paid; };
    // Flu in 12/2023 is zero because that month's only row is Otitis; the cell still exists
    // because both axes have the entry. Flu in 01/2024 sums counts 1+1+3 = 5 and payments
    // 20+0+60.25 = 80.25.
    const Case cases[] = {
        {"Flu", "01/2024", 5, 80.25},   // two rows of one month and diagnosis, one of them of 3
        {"Flu", "12/2023", 0, 0},
        {"Otitis", "12/2023", 2, 35.5},
        {"Flu", "", 1, 5},              // the undated row has its own column
        {"Flu", "Total", 7, 95.25},
        {"Total", "01/2024", 5, 80.25},
        {"Total", "Total", 9, 130.75},
    };
    for (const Case& c : cases) {
        const PivotCube::Entry* row = find(rows, QString::fromUtf8(c.row));
        const PivotCube::Entry* col = find(cols, QString::fromUtf8(c.column));
        // ASSERT ends the test before a null entry could be dereferenced, and names the pair that
        // was missing.
        ASSERT_TRUE(row && col) << c.row << " / " << c.column;
        EXPECT_EQ(cube.cell(*row, *col, PivotCube::Count), c.count) << c.row << " / " << c.column;
        // Amounts are sums of fractions, so they are compared with a floating-point tolerance.
        EXPECT_DOUBLE_EQ(cube.cell(*row, *col, PivotCube::Amount), c.paid) << c.row << " / " << c.column;
    }

    // Closing the date leaves one column, the total, with the same figures.
    cube.open[PivotCube::Date] = false;
    // After the date is closed and the cube rebuilt, only the total column remains, and Otitis
    // keeps its count of 2 from the single December row.
    cube.rebuild();
    const QVector<PivotCube::Entry> closed = cube.columnAxis();
    ASSERT_EQ(labelsOf(closed), QStringList{QStringLiteral("Total")});
    EXPECT_EQ(cube.cell(*find(cube.rowAxis(), QStringLiteral("Otitis")), closed.last(), PivotCube::Count), 2);
}

TEST(PivotCube, RowsAddedAfterTheNamesWereShownTakeTheirPlaceInOrder)
{
    PivotCube cube = sample();
    cube.open[PivotCube::Name] = true;
    cube.rebuild();
    // Names are ordered by their text, so Adam is value 0 once the name dimension is open.
    ASSERT_EQ(cube.valueLabel(PivotCube::Name, 0), QStringLiteral("Adam"));

    // Basma sorts between Adam and Nour even though she was added after the names were shown. Adam
    // gains a second diagnosis.
    cube.addRow(QDate(2024, 1, 9), QStringLiteral("Basma"), QStringLiteral("Flu"), 4, 0);
    cube.addRow(QDate(2024, 1, 9), QStringLiteral("Adam"), QStringLiteral("Otitis"), 1, 0);
    // finish() is called again after the later rows so that the axes include them.
    cube.finish();
    EXPECT_EQ(labelsOf(cube.rowAxis()),
              (QStringList{QStringLiteral("Flu|Adam"), QStringLiteral("Flu|Basma"), QStringLiteral("Flu|Nour"),
                           QStringLiteral("Flu|Sami"), QStringLiteral("Flu|Total"), QStringLiteral("Otitis|Adam"),
                           QStringLiteral("Otitis|Total"), QStringLiteral("Total")}));
    const QVector<PivotCube::Entry> rows = cube.rowAxis(), cols = cube.columnAxis();
    EXPECT_EQ(cube.cell(*find(rows, QStringLiteral("Flu|Basma")), *find(cols, QStringLiteral("01/2024")),
                        PivotCube::Count), 4);
    // Otitis|Adam in the total column is 2 from the sample plus 1 from the added row, which makes
    // 3.
    EXPECT_EQ(cube.cell(*find(rows, QStringLiteral("Otitis|Adam")), cols.last(), PivotCube::Count), 3);
}
