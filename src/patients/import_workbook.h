// Reading a workbook for the spreadsheet import: the active sheet's used range as the
// text each cell shows, in place (the range's first row is row 0), and the dates that
// date cells hold. Workbooks (.xls, .xlsx, .ods) and lists of values (.csv) are read. The file is read by
// the reader program beside this one (vandor_workbook), under memory and time limits, so
// that a damaged or hostile file ends only the reader.
#pragma once
#include <QDate>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>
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
    // Cells (x: column, y: row) holding a formula saved without a result to trust (none,
    // or a number for a formula making text): empty here.
    QVector<QPoint> missingResults;
    // Cells holding a date (x: column, y: row), whatever their text shows.
    QVector<QPair<QPoint, QDate>> dates;

    int rowCount() const { return int(rows.size()); }
    QString cell(int row, int column) const { return rows.value(row).value(column); }
};

// Reads the active sheet of the workbook at path (the format is told by the content,
// not by the name). Throws WorkbookError.
SheetCells readWorkbook(const QString& path);

}  // namespace patients
