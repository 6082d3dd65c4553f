// ImportGrid: the import window's text cells.
#include "patients/import_grid.h"

#include "core/foundation/language.h"

#include <QColor>
#include <QFont>
#include <QMimeData>
#include <QPalette>
#include <algorithm>
#include <set>

namespace patients {

// The grid always has at least one row and one column, with one RowMarks per row.
ImportGrid::ImportGrid(int rows, int columns, QObject* parent)
    : QAbstractTableModel(parent), m_rows(std::max(rows, 1)), m_marks(m_rows.size()), m_columns(std::max(columns, 1))
{
}

void ImportGrid::setSheet(const SheetCells& sheet)
{
    beginResetModel();
    m_rows = sheet.rows;
    // An empty sheet still leaves one empty row, so the grid never has zero rows.
    if (m_rows.isEmpty())
        m_rows.resize(1);
    m_marks = QVector<RowMarks>(m_rows.size());
    // Marks use x as the column and y as the row. Points outside the sheet's rows are dropped.
    for (const QPoint& p : sheet.missingResults)
        if (p.y() >= 0 && p.y() < m_marks.size())
            m_marks[p.y()].missing.append(p.x());
    for (const auto& [p, date] : sheet.dates)
        if (p.y() >= 0 && p.y() < m_marks.size())
            m_marks[p.y()].dates.insert(p.x(), date);
    m_columns = std::max(sheet.columns, 1);
    endResetModel();
}

void ImportGrid::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return;
    QStringList& r = m_rows[row];
    // Short rows are padded with empty strings up to the column being written.
    while (r.size() <= column)
        r.append(QString());
    r[column] = text;
    if (row < m_marks.size()) {
        // Typing into a cell lifts its untrusted and date marks, so its colour and tooltip go.
        m_marks[row].missing.removeAll(column);
        m_marks[row].dates.remove(column);
    }
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
}

int ImportGrid::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int ImportGrid::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant ImportGrid::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cell(index.row(), index.column());
    // The untrusted mark is checked first, so it wins over the date tooltip and over the header
    // row's background.
    const bool untrusted = m_marks.value(index.row()).missing.contains(index.column());
    if (role == Qt::ToolTipRole && untrusted)
        return core::Tr::tr("A formula saved without a value that can be trusted: type the value");
    if (role == Qt::BackgroundRole && untrusted)
        return QColor(255, 200, 120);  // marked until the cell is typed into
    const QDate date = cellDate(index.row(), index.column());
    if (role == Qt::ToolTipRole && date.isValid())
        return core::Tr::tr("The date held: %1")
            .arg(date.toString(QStringLiteral("dd/MM/yyyy")));
    // Row 0 is shown as the header row, in bold with the button colour.
    if (index.row() == 0 && role == Qt::FontRole) {  // the header row
        QFont f;
        f.setBold(true);
        return f;
    }
    if (index.row() == 0 && role == Qt::BackgroundRole)
        return QPalette().button();
    return {};
}

bool ImportGrid::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    setCell(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags ImportGrid::flags(const QModelIndex& index) const
{
    // Drops are allowed on an invalid index too, so rows can be dropped between rows or after the
    // last one.
    const Qt::ItemFlags base = QAbstractTableModel::flags(index) | Qt::ItemIsDropEnabled;
    return index.isValid() ? base | Qt::ItemIsEditable | Qt::ItemIsDragEnabled : base;
}

QVariant ImportGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1, as the sheet numbers them when its range starts at A1.
    if (orientation == Qt::Vertical)
        return section + 1;
    QString name;
    // Columns are named in bijective base 26. Section 0 gives A and 25 gives Z. Section 26 gives n
    // 27, so (27-1)%26 = 0 gives A, then n becomes 1 for another A, giving AA.
    for (int n = section + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar('A' + (n - 1) % 26));
    return name;
}

bool ImportGrid::insertRows(int row, int count, const QModelIndex& parent)
{
    // row may equal the row count, which appends the new rows.
    if (parent.isValid() || row < 0 || row > m_rows.size() || count <= 0)
        return false;
    beginInsertRows(parent, row, row + count - 1);
    m_rows.insert(row, count, QStringList());
    // Marks are inserted and removed together with rows so that m_marks stays index-aligned with
    // m_rows.
    m_marks.insert(row, count, RowMarks());
    endInsertRows();
    return true;
}

bool ImportGrid::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_rows.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_rows.remove(row, count);
    m_marks.remove(row, count);
    endRemoveRows();
    return true;
}

QString ImportGrid::rowsToText(const QVector<QStringList>& rows)
{
    QStringList lines;
    for (const QStringList& r : rows)
        lines.append(r.join(QLatin1Char('\t')));
    // The text always ends with a newline; rowsFromText drops one, so each row comes back as
    // exactly one line.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QVector<QStringList> ImportGrid::rowsFromText(const QString& text)
{
    QVector<QStringList> out;
    QString t = text;
    // CRLF from other programs becomes LF; a lone CR stays in the cell text.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    // Empty text gives no rows rather than one empty row.
    if (t.isEmpty())
        return out;
    for (const QString& line : t.split(QLatin1Char('\n')))
        out.append(line.split(QLatin1Char('\t')));
    return out;
}

namespace {

// Alongside the text of dragged rows: for each row, the columns whose formula has no
// result to trust and the dates its cells hold, so that a row moved inside the grid keeps
// them.
const QString kMarksMime = QStringLiteral("application/x-vandor-import-marks");

}  // namespace

// "1,3|6=1980-03-12,7=..." : the untrusted columns, then the dated ones.
QString ImportGrid::marksText(const RowMarks& marks)
{
    QStringList missing, dates;
    for (int c : marks.missing)
        missing.append(QString::number(c));
    for (auto it = marks.dates.cbegin(); it != marks.dates.cend(); ++it)
        dates.append(QString::number(it.key()) + QLatin1Char('=') + it.value().toString(Qt::ISODate));
    return missing.join(QLatin1Char(',')) + QLatin1Char('|') + dates.join(QLatin1Char(','));
}

ImportGrid::RowMarks ImportGrid::marksFromText(const QString& text)
{
    RowMarks marks;
    // Empty parts are skipped, so "|" gives no marks. A date that fails to parse is dropped along
    // with its column.
    for (const QString& c : text.section(QLatin1Char('|'), 0, 0).split(QLatin1Char(','), Qt::SkipEmptyParts))
        marks.missing.append(c.toInt());
    for (const QString& d : text.section(QLatin1Char('|'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QDate date = QDate::fromString(d.section(QLatin1Char('='), 1), Qt::ISODate);
        if (date.isValid())
            marks.dates.insert(d.section(QLatin1Char('='), 0, 0).toInt(), date);
    }
    return marks;
}

QStringList ImportGrid::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData* ImportGrid::mimeData(const QModelIndexList& indexes) const
{
    // A set gives each row once, in ascending order, however many of its cells are selected.
    std::set<int> rows;
    for (const QModelIndex& i : indexes)
        if (i.isValid())
            rows.insert(i.row());
    QVector<QStringList> picked;
    QStringList marks;
    for (int r : rows) {
        picked.append(m_rows.value(r));
        marks.append(marksText(m_marks.value(r)));
    }
    auto* mime = new QMimeData;
    mime->setText(rowsToText(picked));
    // There is one marks line per row, in the same order as the text lines, so dropMimeData can
    // pair them by position.
    mime->setData(kMarksMime, marks.join(QLatin1Char('\n')).toUtf8());
    return mime;
}

bool ImportGrid::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    // Any text is accepted, including text from other programs, which then brings no marks.
    return data && data->hasText();
}

bool ImportGrid::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parent)
{
    // IgnoreAction does nothing but still counts as handled.
    if (action == Qt::IgnoreAction)
        return true;
    if (!data || !data->hasText())
        return false;
    const QVector<QStringList> rows = rowsFromText(data->text());
    if (rows.isEmpty())
        return false;
    // Dropped rows go in before the row they are dropped on, or at the end.
    int at = row >= 0 ? row : parent.isValid() ? parent.row() : int(m_rows.size());
    // The position is clamped so that a row past the end becomes an append.
    at = std::clamp(at, 0, int(m_rows.size()));
    int widest = m_columns;
    for (const QStringList& r : rows)
        widest = std::max(widest, int(r.size()));
    // Dropped rows wider than the grid add columns first, so every dropped cell has a column.
    if (widest > m_columns) {
        beginInsertColumns({}, m_columns, widest - 1);
        m_columns = widest;
        endInsertColumns();
    }
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    // Marks are used only when there is one line per dropped row. Text without marks splits into
    // one empty line, which gives empty marks for a single dropped row and none for several.
    const QStringList marks = QString::fromUtf8(data->data(kMarksMime)).split(QLatin1Char('\n'));
    for (int k = 0; k < rows.size(); ++k) {
        m_rows.insert(at + k, rows[k]);
        m_marks.insert(at + k, marks.size() == rows.size() ? marksFromText(marks[k]) : RowMarks());
    }
    endInsertRows();
    return true;
}

// For MoveAction, Qt's item view removes the dragged rows through removeRows after the drop, so a
// move inside the grid is an insert followed by a removal.
Qt::DropActions ImportGrid::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }

Qt::DropActions ImportGrid::supportedDragActions() const { return Qt::CopyAction | Qt::MoveAction; }

}  // namespace patients
