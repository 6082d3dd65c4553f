// Export of a grid as the user reads it: the columns shown, in their order, with their
// captions, every row, to a workbook (.xlsx: dates and numbers as typed cells, the sheet
// right to left for an Arabic user) or a list of values (.csv: UTF-8 with its byte-order
// mark, the texts shown). Every window's "Export..." goes through exportGrid.
#pragma once
#include <QString>

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace core {

// Asks where to write (the file's kind told by the filter chosen or the name's ending)
// and writes; a failure is told in a message. False when nothing was written.
bool exportGrid(QWidget* parent, QTableView* view, const QString& suggestedName);

// The writing itself, of the view's shown columns; throws std::runtime_error.
void writeGridXlsx(const QTableView& view, const QString& path, bool rightToLeft);
void writeGridCsv(const QTableView& view, const QString& path);

}  // namespace core
