// Reading workbooks for the import: the ".xls" fixture and ".xlsx" files written here,
// cells in place as text, numbers and dates in their text form, damaged files refused.
#include "patients/import_grid.h"
#include "patients/import_patients.h"
#include "patients/import_workbook.h"
#include "test_import_files.h"

#include <QMimeData>
#include <memory>

namespace patients {
namespace {

using namespace patients::testing;

struct Expected { int row, column; const char* text; };

void expectCells(const SheetCells& sheet, std::initializer_list<Expected> cells)
{
    for (const Expected& e : cells)
        EXPECT_EQ(sheet.cell(e.row, e.column), QString::fromUtf8(e.text)) << "row " << e.row << ", column " << e.column;
}

TEST(ImportWorkbook, XlsFirstSheetInPlaceAsText)
{
    const SheetCells sheet = readWorkbook(fixture("patients.xls"));
    EXPECT_EQ(sheet.rowCount(), 5);
    EXPECT_EQ(sheet.columns, 10);
    expectCells(sheet, {
        {0, 0, "File No"}, {0, 8, "Link"},
        {1, 0, "1001"}, {1, 1, "أحمد"}, {1, 3, "الخطيب"}, {1, 6, "05/03/1980"}, {1, 7, "0791234567"},
        {1, 8, "C:\\files\\1001"},
        {2, 0, " A-2 "}, {2, 2, ""}, {2, 6, "12/11/1975"},
        {3, 0, ""}, {3, 1, "Ghost"},
        {4, 0, "3.5"}, {4, 5, ""}, {4, 6, "31/02/1990"}, {4, 9, "ignored"},
    });
}

TEST(ImportWorkbook, XlsxActiveSheetUsedRangeAndCellKinds)
{
    XlsxOptions o;
    o.firstRow = 3;      // the used range starts at C3: it arrives at row 0, column 0
    o.firstColumn = 2;
    o.otherSheet = {{T(QStringLiteral("first sheet, not active"))}};
    const QString path = writeXlsx({{T(QStringLiteral("File No")), T(QStringLiteral("first name"))},
                                    {N(QStringLiteral("1001")), I(QStringLiteral("سارة & <Co>")), {},
                                     D(QStringLiteral("29285")), D(QStringLiteral("29285.75")), N(QStringLiteral("0.1")),
                                     {XCell::Bool, QStringLiteral("1")}, N(QStringLiteral("12345678901"))}},
                                   o);
    const SheetCells sheet = readWorkbook(path);
    EXPECT_EQ(sheet.rowCount(), 2);
    EXPECT_EQ(sheet.columns, 8);
    expectCells(sheet, {
        {0, 0, "File No"}, {0, 1, "first name"},
        {1, 0, "1001"}, {1, 1, "سارة & <Co>"}, {1, 2, ""}, {1, 3, "05/03/1980"}, {1, 4, "05/03/1980 18:00:00"},
        {1, 5, "0.1"}, {1, 6, "TRUE"}, {1, 7, "12345678901"},
    });
}

TEST(ImportWorkbook, DateSerials)
{
    struct Case { double serial; bool base1904; const char* text; };
    const Case cases[] = {
        {1, false, "01/01/1900"},   {59, false, "28/02/1900"}, {61, false, "01/03/1900"},
        {29285, false, "05/03/1980"}, {0.5, false, "12:00:00"},  {0, true, "01/01/1904"},
        {43860, true, "31/01/2024"},  {-3, false, "-3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workbook::serialDateText(c.serial, c.base1904), QString::fromLatin1(c.text)) << c.serial;
}

TEST(ImportWorkbook, WhatIsNoWorkbookIsAnIncorrectFile)
{
    QFile xls(fixture("patients.xls"));
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    const QByteArray real = xls.readAll();
    XlsxOptions broken;
    broken.brokenSharedIndex = true;
    const QString cases[] = {
        writeFile(QStringLiteral(".xls"), "File No;first name\n1;Amal\n"),
        writeFile(QStringLiteral(".xls"), QByteArray()),
        writeFile(QStringLiteral(".xls"), real.left(700)),             // cut off
        writeFile(QStringLiteral(".xlsx"), QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x')),
        writeXlsx({{T(QStringLiteral("File No"))}}, broken),          // a string that is not there
        testsupport::newPath(QStringLiteral("missing")) + QStringLiteral(".xls"),
    };
    for (const QString& path : cases) {
        try {
            readWorkbook(path);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const WorkbookError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Incorrect XLS file")) << path.toStdString();
        }
    }
}

TEST(ImportWorkbook, BirthDatesInTheSystemFormat)
{
    struct Case { const char* text; QDate date; };
    const Case cases[] = {
        {"05/03/1980", QDate(1980, 3, 5)}, {"5/3/1980", QDate(1980, 3, 5)},
        {"05/03/1980 18:00:00", QDate(1980, 3, 5)}, {"31/02/1990", QDate()}, {"1980-03-05", QDate()},
        {"soon", QDate()}, {"", QDate()}, {"05/03/1980 later", QDate()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(importDate(QString::fromLatin1(c.text)), c.date) << c.text;
}

TEST(ImportGrid, RowsTravelAsTabSeparatedLines)
{
    ImportGrid grid(2, 3);
    grid.setCell(0, 0, QStringLiteral("File No"));
    grid.setCell(1, 0, QStringLiteral("7"));
    grid.setCell(1, 1, QStringLiteral("Amal"));
    std::unique_ptr<QMimeData> dragged(grid.mimeData({grid.index(1, 0), grid.index(1, 2)}));
    EXPECT_EQ(dragged->text(), QStringLiteral("7\tAmal\n"));

    // Rows dropped from another program go in before the row they land on, widening the grid.
    QMimeData dropped;
    dropped.setText(QStringLiteral("8\tBasel\t\t\tMona\r\n9\tCarla\r\n"));
    ASSERT_TRUE(grid.dropMimeData(&dropped, Qt::CopyAction, 1, 0, {}));
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.columnCount(), 5);
    EXPECT_EQ(grid.cell(1, 0), QStringLiteral("8"));
    EXPECT_EQ(grid.cell(1, 4), QStringLiteral("Mona"));
    EXPECT_EQ(grid.cell(2, 1), QStringLiteral("Carla"));
    EXPECT_EQ(grid.cell(3, 1), QStringLiteral("Amal"));
}

}  // namespace
}  // namespace patients
