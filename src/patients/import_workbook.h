// Reading a workbook for the spreadsheet import: the active sheet's used range as text
// cells, in place (the range's first row is row 0). ".xls" (BIFF) through freexl,
// ".xlsx" (Office Open XML) through libzip and Qt's XML reader.
#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>
#include <stdexcept>

namespace patients {

// The loader's own failures, with the texts the import window shows.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// "Incorrect XLS file": the file cannot be opened or read as a workbook.
QString incorrectWorkbookText();

// The used range of a sheet. Rows hold only up to their last non-empty cell.
struct SheetCells {
    int columns = 0;
    QVector<QStringList> rows;

    int rowCount() const { return int(rows.size()); }
    QString cell(int row, int column) const { return rows.value(row).value(column); }
};

// Reads the active sheet of the workbook at path (the format is told by the content,
// not by the name). Throws WorkbookError.
SheetCells readWorkbook(const QString& path);

namespace workbook {

// The text form of a number as a spreadsheet shows it in its general format.
QString numberText(double value);
// The text form of a date serial (days since 1899-12-30, or since 1904-01-01).
QString serialDateText(double serial, bool base1904);
// A date, or a date and a time, in the system's date format.
QString dateText(const QDate& date, const QTime& time = {});

// Keeps a cell while tracking the used range (the bounding box of non-empty cells).
class RangeBuilder {
public:
    void set(int row, int column, const QString& text);
    SheetCells take();

private:
    struct Cell { int row, column; QString text; };
    QVector<Cell> m_cells;
    int m_top = -1, m_left = -1, m_bottom = -1, m_right = -1;
};

// The largest sheet either format can hold.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

SheetCells readXls(const QString& path);
SheetCells readXlsx(const QString& path);

}  // namespace workbook

}  // namespace patients
