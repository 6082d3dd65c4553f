// Export of a list as the user reads it: the columns shown, in their order, with their
// captions, every row (in a tree, each row followed by the rows below it), to a workbook
// (.xlsx: dates and numbers as typed cells, the sheet right to left for an Arabic user) or
// a list of values (.csv: UTF-8 with its byte-order mark, the texts shown). Every window's "Export..." goes through exportGrid.
#pragma once
#include <QString>
#include <Qt>

class QAbstractItemView;
class QPushButton;
class QWidget;

namespace core {

// A cell that shows a number or a date formatted as text (an item of a table or tree
// widget) gives the value itself under this role, and the workbook holds it typed. Other
// cells are written from their edit value.
constexpr int CellValueRole = Qt::UserRole + 0x4558;

// Asks where to write (the file's kind told by the filter chosen or the name's ending)
// and writes; a failure is told in a message. False when nothing was written.
bool exportGrid(QWidget* parent, QAbstractItemView* view, const QString& suggestedName);

// The "Export..." button of a window that shows the view: same caption in every window,
// pressing it runs exportGrid with the window as the dialog's parent. The caller places it.
QPushButton* exportButton(QWidget* window, QAbstractItemView* view, const QString& suggestedName);

// The writing itself, of the view's shown columns; throws std::runtime_error.
void writeGridXlsx(const QAbstractItemView& view, const QString& path, bool rightToLeft);
void writeGridCsv(const QAbstractItemView& view, const QString& path);

}  // namespace core
