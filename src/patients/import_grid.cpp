// ImportGrid: the import window's text cells.
#include "patients/import_grid.h"

#include "core/language.h"

#include <QFont>
#include <QMimeData>
#include <QPalette>
#include <algorithm>
#include <set>

namespace patients {

ImportGrid::ImportGrid(int rows, int columns, QObject* parent)
    : QAbstractTableModel(parent), m_rows(std::max(rows, 1)), m_missing(m_rows.size()), m_columns(std::max(columns, 1))
{
}

void ImportGrid::setSheet(const SheetCells& sheet)
{
    beginResetModel();
    m_rows = sheet.rows;
    if (m_rows.isEmpty())
        m_rows.resize(1);
    m_missing = QVector<QList<int>>(m_rows.size());
    for (const QPoint& p : sheet.missingResults)
        if (p.y() >= 0 && p.y() < m_missing.size())
            m_missing[p.y()].append(p.x());
    m_columns = std::max(sheet.columns, 1);
    endResetModel();
}

void ImportGrid::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return;
    QStringList& r = m_rows[row];
    while (r.size() <= column)
        r.append(QString());
    r[column] = text;
    if (row < m_missing.size())
        m_missing[row].removeAll(column);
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
    if (role == Qt::ToolTipRole && m_missing.value(index.row()).contains(index.column()))
        return core::isEnglishUser() ? QStringLiteral("A formula saved without its value")
                                     : QStringLiteral("صيغة حُفظت بلا قيمتها");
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
    for (int n = section + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar('A' + (n - 1) % 26));
    return name;
}

bool ImportGrid::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row > m_rows.size() || count <= 0)
        return false;
    beginInsertRows(parent, row, row + count - 1);
    m_rows.insert(row, count, QStringList());
    m_missing.insert(row, count, QList<int>());
    endInsertRows();
    return true;
}

bool ImportGrid::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_rows.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_rows.remove(row, count);
    m_missing.remove(row, count);
    endRemoveRows();
    return true;
}

QString ImportGrid::rowsToText(const QVector<QStringList>& rows)
{
    QStringList lines;
    for (const QStringList& r : rows)
        lines.append(r.join(QLatin1Char('\t')));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QVector<QStringList> ImportGrid::rowsFromText(const QString& text)
{
    QVector<QStringList> out;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    if (t.isEmpty())
        return out;
    for (const QString& line : t.split(QLatin1Char('\n')))
        out.append(line.split(QLatin1Char('\t')));
    return out;
}

namespace {

// Alongside the text of dragged rows: for each row, the columns whose formula has no
// stored result, so that a row moved inside the grid keeps being reported.
const QString kMissingMime = QStringLiteral("application/x-vandor-missing-results");

}  // namespace

QStringList ImportGrid::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData* ImportGrid::mimeData(const QModelIndexList& indexes) const
{
    std::set<int> rows;
    for (const QModelIndex& i : indexes)
        if (i.isValid())
            rows.insert(i.row());
    QVector<QStringList> picked;
    QStringList missing;
    for (int r : rows) {
        picked.append(m_rows.value(r));
        QStringList columns;
        for (int c : m_missing.value(r))
            columns.append(QString::number(c));
        missing.append(columns.join(QLatin1Char(',')));
    }
    auto* mime = new QMimeData;
    mime->setText(rowsToText(picked));
    mime->setData(kMissingMime, missing.join(QLatin1Char('\n')).toUtf8());
    return mime;
}

bool ImportGrid::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return data && data->hasText();
}

bool ImportGrid::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parent)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (!data || !data->hasText())
        return false;
    const QVector<QStringList> rows = rowsFromText(data->text());
    if (rows.isEmpty())
        return false;
    // Dropped rows go in before the row they are dropped on, or at the end.
    int at = row >= 0 ? row : parent.isValid() ? parent.row() : int(m_rows.size());
    at = std::clamp(at, 0, int(m_rows.size()));
    int widest = m_columns;
    for (const QStringList& r : rows)
        widest = std::max(widest, int(r.size()));
    if (widest > m_columns) {
        beginInsertColumns({}, m_columns, widest - 1);
        m_columns = widest;
        endInsertColumns();
    }
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    const QStringList missing = QString::fromUtf8(data->data(kMissingMime)).split(QLatin1Char('\n'));
    for (int k = 0; k < rows.size(); ++k) {
        m_rows.insert(at + k, rows[k]);
        QList<int> columns;
        if (missing.size() == rows.size())
            for (const QString& c : missing[k].split(QLatin1Char(','), Qt::SkipEmptyParts))
                columns.append(c.toInt());
        m_missing.insert(at + k, columns);
    }
    endInsertRows();
    return true;
}

Qt::DropActions ImportGrid::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }

Qt::DropActions ImportGrid::supportedDragActions() const { return Qt::CopyAction | Qt::MoveAction; }

}  // namespace patients
