// The workbook reader proper, run in its own process (vandor_workbook): the active sheet's
// used range as the text each cell shows, and the date each date cell holds. ".xls"
// (BIFF8) is read record by record out of its compound file, older BIFF through freexl;
// ".xlsx" and ".ods" out of their zip with Qt's XML reader; ".csv" as text. Every failure
// is a ReadError with a status the program turns into its message.
#pragma once
#include <QDate>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>
#include <exception>

namespace patients::workbook {

// What a read ends in; the reader process exits with it.
enum class ReadStatus : int {
    Ok = 0,
    Incorrect = 2,       // not a workbook, damaged, or larger than any patient list
    TooManyRows = 3,     // the used range is longer than kMaxGridRows
    TooManyColumns = 4,  // the used range is wider than kMaxGridColumns
};

class ReadError : public std::exception {
public:
    explicit ReadError(ReadStatus status) : m_status(status) {}
    ReadStatus status() const { return m_status; }
    const char* what() const noexcept override { return "workbook read error"; }

private:
    ReadStatus m_status;
};

[[noreturn]] inline void incorrect() { throw ReadError(ReadStatus::Incorrect); }

// What a patient list can hold: the grid's bounds.
constexpr int kMaxGridRows = 100000;
constexpr int kMaxGridColumns = 24;
// The most a workbook may expand to, over all its parts (a patient list of the grid's
// bounds stays well below it).
constexpr qint64 kMaxUncompressedBytes = 192LL * 1024 * 1024;
// The largest sheet either format can hold.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// A cell (x: column, y: row) that holds a date, whatever its text shows.
using CellDate = QPair<QPoint, QDate>;

// The active sheet, its used range from row 0 and column 0.
struct Sheet {
    int columns = 0;
    QVector<QStringList> rows;
    // Cells (x: column, y: row) with a formula whose stored result cannot be trusted: none
    // stored, or one that contradicts the formula (a number from a formula making text).
    QVector<QPoint> missingResults;
    QVector<CellDate> dates;
};

// The text form of a number as a spreadsheet shows it in its general format.
QString numberText(double value);
// The text form of a date serial (days since 1899-12-30, or since 1904-01-01).
QString serialDateText(double serial, bool base1904);
// A date, or a date and a time, in the system's date format.
QString dateText(const QDate& date, const QTime& time = {});
// A number shown through a number format code ("0000", "dd/mm/yyyy hh:mm", "General").
QString formattedNumber(double value, const QString& formatCode, bool base1904);
// Whether a number format shows a date or a time.
bool isDateFormat(const QString& formatCode);
// The day a number shown through a format holds: valid when the format shows a date
// (a day, a month or a year, not only a time) and the serial is one.
QDate serialDay(double serial, const QString& formatCode, bool base1904);
// Whether a formula's text (as a workbook keeps it, with or without its "=" or "of:=")
// makes text: its outermost operation is "&" or a function giving text.
bool isTextFormula(const QString& formula);
// The code of a built-in number format; empty when the id is none.
QString builtInFormat(int id);

// Keeps cells while tracking the used range (the bounding box of non-empty cells), and
// refuses a range larger than the grid's bounds.
class RangeBuilder {
public:
    void set(int row, int column, const QString& text);
    // A formula cell without a stored result: empty, but inside the range and reported.
    void setMissingResult(int row, int column);
    // The date a cell holds (its text is set apart).
    void setDate(int row, int column, const QDate& date);
    Sheet take();

private:
    void extend(int row, int column);
    struct Cell { int row, column; QString text; };
    QVector<Cell> m_cells;
    QVector<QPoint> m_missing;
    QVector<CellDate> m_dates;
    int m_top = -1, m_left = -1, m_bottom = -1, m_right = -1;
};

Sheet readXls(const QString& path);
Sheet readXlsx(const QString& path);
Sheet readOds(const QString& path);
// Whether a zip is an OpenDocument spreadsheet (by its "mimetype" part).
bool isOds(const QString& path);
Sheet readCsv(const QString& path);
// The format is told by the content, not by the name.
Sheet readSheet(const QString& path);

}  // namespace patients::workbook
