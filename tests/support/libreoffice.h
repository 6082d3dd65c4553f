// LibreOffice as an independent reader and writer of spreadsheets for the tests: files
// converted headless (soffice --convert-to), each conversion with a profile of its own so
// that conversions and test programs running side by side do not meet.
#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

namespace testsupport {

struct Conversion {
    QString target;      // what --convert-to takes: "xlsx", "csv:Text - txt - csv (StarCalc):44,34,76"
    QStringList inputs;  // files converted in the one start of soffice
    QString outDir;      // where the converted files go (created)
};

// Runs the conversions side by side and waits for them (at most a few minutes); an empty
// text when every one ended well, else what went wrong.
QString convertWithLibreOffice(const QVector<Conversion>& conversions);

// A flat OpenDocument spreadsheet (.fods) of one sheet: rows of cells written as given
// (each a <table:table-cell .../> element), with the date styles "mdy" (MM/DD/YY),
// "dmy" (DD/MM/YYYY) and "dot" (D.M.YYYY).
QString writeFlatSpreadsheet(const QString& path, const QString& sheetName, const QVector<QStringList>& rows);
// Cells of such a sheet: a text, a date (yyyy-MM-dd) in one of the styles, a formula with
// the result it is saved with.
QString textCell(const QString& text);
QString dateCell(const QString& isoDate, const QString& style);
QString formulaCell(const QString& formula, double savedNumber);

// A cell as LibreOffice holds it: its value's kind ("string", "float", "date", "time",
// "percentage", ...; empty for an empty cell) and the text it shows.
struct SheetCell {
    QString type;
    QString text;
    bool operator==(const SheetCell&) const = default;
};
// The first sheet of a flat OpenDocument spreadsheet LibreOffice wrote (--convert-to
// fods): its rows of cells, repeated cells and rows spelled out, empty cells at a row's end
// and empty rows at the sheet's end left off.
QVector<QVector<SheetCell>> readFlatSpreadsheetCells(const QString& path);

// The rows of CSV text: fields separated by commas, quoted when they hold commas, quotes
// or line breaks; and those of a UTF-8 CSV file.
QVector<QStringList> csvRows(const QString& text);
QVector<QStringList> readCsvRows(const QString& path);

}  // namespace testsupport
