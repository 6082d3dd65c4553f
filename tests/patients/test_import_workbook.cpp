// Reading workbooks for the import: the ".xls" fixture and ".xlsx" files written here,
// cells in place as text, numbers and dates in their text form, damaged files refused.
#include "patients/import_grid.h"
#include "patients/import_patients.h"
#include "patients/import_workbook.h"
#include "patients/workbook/workbook_read.h"
#include "support/libreoffice.h"
#include "test_import_files.h"

#include <QElapsedTimer>
#include <QFileInfo>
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

TEST(ImportWorkbook, XlsActiveSheetInPlaceAsText)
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
        {1, 0, "1001"}, {1, 1, "سارة & <Co>"}, {1, 2, ""}, {1, 3, "05/03/1980 00:00"}, {1, 4, "05/03/1980 18:00"},
        {1, 5, "0.1"}, {1, 6, "TRUE"}, {1, 7, "12345678901"},
    });
}

TEST(ImportWorkbook, NumbersThroughTheirFormats)
{
    struct Case { double value; const char* format; const char* text; };
    const Case cases[] = {
        {1007, "00000", "01007"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {-1234.5, "#,##0;(#,##0)", "(1,235)"},
        {0.256, "0.0%", "25.6%"},
        {0.5, "#.##", ".5"},
        {12, "0\" kg\"", "12 kg"},
        {3.5, "General", "3.5"},
        {123456789012345678.0, "General", "1.23456789012346E+017"},
        {0.0000001, "", "1E-007"},
        {33069.60416666666, "dd/mm/yyyy hh:mm", "15/07/1990 14:29"},
        {33069.5625, "d mmm yy h:mm AM/PM", "15 Jul 90 1:30 PM"},
        {9284, "d mmmm yyyy", "1 June 1925"},
        {36219, "mm/dd/yyyy", "02/28/1999"},
        {0.75, "hh:mm:ss", "18:00:00"},
        {1.5, "[h]:mm", "36:00"},
        {1234.5, "0.00E+00", "1.23E+03"},
        {37256, "yyyy-mm-dd", "2001-12-31"},
        {-5, "dd/mm/yyyy", "-5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workbook::formattedNumber(c.value, QString::fromUtf8(c.format), false).toStdString(), c.text)
            << c.value << " as " << c.format;
}


// Workbooks written by other programs read as those programs show them (their "as
// shown" exports); a formula saved without a result to trust is the one difference, and
// is reported cell by cell: none saved (openpyxl), or a number saved for a formula that
// makes text (xlsxwriter's "0791"&"112233", saved as 0).
TEST(ImportWorkbook, OtherProgramsWorkbooksReadAsTheyShow)
{
    struct Case { const char* file; const char* shown; QVector<QPoint> missing; };
    const Case cases[] = {
        {"lo_first.xls", "lo_first_xls", {}},
        {"xlwt_patients.xls", "xlwt_patients_xls", {}},
        {"openpyxl_patients.xlsx", "openpyxl_patients_xlsx", {QPoint(0, 4), QPoint(7, 4)}},
        {"xlsxwriter_shared.xlsx", "xlsxwriter_shared_xlsx", {QPoint(7, 15)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const SheetCells sheet = readWorkbook(fixture("interop/") + QLatin1String(c.file));
        const QVector<QStringList> shown = testsupport::csvRows(QString::fromUtf8(
            fileBytes(fixture("interop/") + QLatin1String(c.shown) + QStringLiteral(".shown-Patients.csv"))));
        ASSERT_EQ(sheet.rowCount(), shown.size());
        EXPECT_EQ(sheet.columns, 9);
        EXPECT_EQ(sheet.missingResults, c.missing);
        for (int r = 0; r < shown.size(); ++r)
            for (int col = 0; col < 9; ++col) {
                const QString expected = c.missing.contains(QPoint(col, r)) ? QString() : shown[r].value(col);
                EXPECT_EQ(sheet.cell(r, col).toStdString(), expected.toStdString()) << "row " << r << ", column " << col;
            }
    }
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

// Damaged and hostile files end the reader process, never this one: each is either read
// or refused as an incorrect file, and a sheet past the grid's bounds is refused naming them.
TEST(ImportWorkbook, HostileFilesAreRefusedAndTheProgramGoesOn)
{
    auto refused = [](const QString& path, const char* what) {
        try {
            readWorkbook(path);
            ADD_FAILURE() << what << " was read";
            return QString();
        } catch (const WorkbookError& e) {
            return e.message();
        }
    };
    // A bomb: four parts of 64 MB each (a few hundred kilobytes on disk), more than a
    // workbook may expand to altogether though each part alone would pass.
    const QString bomb = writeRunsZip({QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/worksheets/sheet1.xml"),
                                       QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("xl/styles.xml")},
                                      64LL * 1024 * 1024);
    EXPECT_LT(QFileInfo(bomb).size(), 2 * 1024 * 1024);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(refused(bomb, "the bomb"), incorrectWorkbookText());
    // The same bomb declaring its parts a kilobyte each.
    QByteArray liar = fileBytes(bomb);
    for (const auto& [signature, at] : {std::pair{QByteArray("PK\x03\x04", 4), 22}, std::pair{QByteArray("PK\x01\x02", 4), 24}})
        for (qsizetype i = liar.indexOf(signature); i >= 0; i = liar.indexOf(signature, i + 4))
            liar.replace(i + at, 4, QByteArray("\xE8\x03\0\0", 4));
    EXPECT_EQ(refused(writeFile(QStringLiteral(".xlsx"), liar), "the lying bomb"), incorrectWorkbookText());
    EXPECT_LT(clock.elapsed(), 10000);

    // Malformed XML in the shared strings.
    XlsxOptions o;
    o.sharedStringsTail = "<si><t>unclosed</si>";
    EXPECT_EQ(refused(writeXlsx({{T(QStringLiteral("File No"))}}, o), "broken XML"), incorrectWorkbookText());

    // Huge ranges: a cell in A1 and one in XFD1048576; rows past the grid's bounds.
    for (const auto& [row, column] : {std::pair{1048576, 16383}, std::pair{100001, 0}, std::pair{1, 24}}) {
        XlsxOptions far;
        far.farCell = {row, column};
        const QString message = refused(writeXlsx({{T(QStringLiteral("File No"))}}, far), "a huge range");
        EXPECT_TRUE(message.contains(QLatin1String("100,000")) && message.contains(QLatin1String("24")))
            << row << ", " << column << ": " << message.toStdString();
    }
    // The largest range the grid holds is read.
    XlsxOptions edge;
    edge.farCell = {100000, 23};
    const SheetCells widest = readWorkbook(writeXlsx({{T(QStringLiteral("File No"))}}, edge));
    EXPECT_EQ(widest.rowCount(), 100000);
    EXPECT_EQ(widest.columns, 24);

    // Truncated and bit-flipped copies of every sample: read or refused, never more.
    int read = 0, refusedCopies = 0;
    for (const char* name : {"patients.xls", "interop/lo_first.xls", "interop/xlwt_patients.xls",
                             "interop/openpyxl_patients.xlsx", "interop/xlsxwriter_shared.xlsx"}) {
        const QByteArray real = fileBytes(fixture(name));
        const QString suffix = QString::fromLatin1(name).section(QLatin1Char('.'), -1).prepend(QLatin1Char('.'));
        QVector<QByteArray> copies = {real.left(real.size() / 2), real.left(real.size() - 1)};
        for (quint32 seed = 1; seed <= 24; ++seed)
            copies.append(bitFlipped(real, seed, 1 + int(seed % 4)));
        for (const QByteArray& copy : copies) {
            try {
                readWorkbook(writeFile(suffix, copy));
                ++read;
            } catch (const WorkbookError& e) {
                // A flipped bit in a row number can make the range too large.
                EXPECT_TRUE(e.message() == incorrectWorkbookText() || e.message().contains(QLatin1String("100,000")))
                    << name << ": " << e.message().toStdString();
                ++refusedCopies;
            }
        }
    }
    EXPECT_GT(refusedCopies, 10);
    EXPECT_EQ(read + refusedCopies, 5 * 26);
}

TEST(ImportWorkbook, BirthDatesInTheSystemFormat)
{
    struct Case { const char* text; QDate date; };
    const Case cases[] = {
        {"05/03/1980", QDate(1980, 3, 5)}, {"5/3/1980", QDate(1980, 3, 5)},
        {"05/03/1980 18:00:00", QDate(1980, 3, 5)}, {"31/02/1990", QDate()}, {"1980-03-05", QDate(1980, 3, 5)},
        {"1980-02-30", QDate()}, {"1980-3-5", QDate()}, {"1980-03-05 14:30", QDate(1980, 3, 5)},
        {"soon", QDate()}, {"", QDate()}, {"05/03/1980 later", QDate()},
        // Day first with a dot or a dash and a four-digit year; a two-digit year fits no form.
        {"4.11.1975", QDate(1975, 11, 4)}, {"04.11.1975", QDate(1975, 11, 4)}, {"12-03-1980", QDate(1980, 3, 12)},
        {"31.04.1980", QDate()}, {"4.11.75", QDate()}, {"03/12/80", QDate()}, {"12-03-80", QDate()},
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

// A cell whose formula has no stored result marks its row until typed into, and the mark
// travels with the row when it is moved inside the grid.
// A formula without a result to trust marks its cell (shown, and named in the summary)
// until the cell is typed into; a date cell keeps the date it holds until then. Both
// travel with their row when it is dragged within the grid.
TEST(ImportGrid, FormulaWithoutResultAndDateCellsMarkTheirCells)
{
    SheetCells sheet;
    sheet.columns = 3;
    sheet.rows = {{QStringLiteral("File No")}, {QString(), QStringLiteral("Amal"), QString(), QStringLiteral("03/12/80")}, {QStringLiteral("8")}};
    sheet.missingResults = {QPoint(0, 1), QPoint(2, 1)};
    sheet.dates = {{QPoint(3, 1), QDate(1980, 3, 12)}};
    ImportGrid grid(1, 1);
    grid.setSheet(sheet);
    EXPECT_EQ(std::vector<bool>({grid.missingResult(0), grid.missingResult(1), grid.missingResult(2)}),
              std::vector<bool>({false, true, false}));
    EXPECT_TRUE(grid.data(grid.index(1, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(grid.data(grid.index(1, 1), Qt::BackgroundRole).isValid());

    std::unique_ptr<QMimeData> dragged(grid.mimeData({grid.index(1, 1)}));
    ASSERT_TRUE(grid.dropMimeData(dragged.get(), Qt::MoveAction, 3, 0, {}));
    ASSERT_TRUE(grid.removeRows(1, 1));  // what the view does after a move
    EXPECT_EQ(grid.cell(2, 1), QStringLiteral("Amal"));
    EXPECT_FALSE(grid.missingResult(1));
    EXPECT_TRUE(grid.missingResult(2));
    EXPECT_EQ(grid.cellDate(2, 3), QDate(1980, 3, 12));
    EXPECT_EQ(grid.cellDate(1, 3), QDate());

    grid.setCell(2, 0, QStringLiteral("9"));
    EXPECT_TRUE(grid.missingResult(2));  // the other cell still has no result
    grid.setCell(2, 2, QStringLiteral("0791"));
    EXPECT_FALSE(grid.missingResult(2));
    grid.setCell(2, 3, QStringLiteral("01/02/1981"));  // typed: the text is read
    EXPECT_EQ(grid.cellDate(2, 3), QDate());
}

}  // namespace
}  // namespace patients
