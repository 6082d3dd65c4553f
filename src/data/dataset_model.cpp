/*
 * Presents a dataset's rows as a flat Qt table model and turns stored values into display text.
 * The model holds only a row count and a list of columns that map model columns to dataset field
 * indexes; cell values are read from the dataset on each data() call. Row signals from the
 * attached dataset drive single-row inserts, removals and changes. Any notice that does not fit
 * the counted rows falls back to a full reset through resync(). Rows are read lazily: fetchMore
 * asks the dataset for more, and the new rows arrive through rowsAppended.
 */
#include "data/dataset_model.h"

#include "data/data_error.h"
#include "data/data_source.h"
#include "data/dataset.h"
#include "data/field.h"

#include <QDateTime>

namespace data {

namespace {

// Drops a minus sign that only rounding left ("-0", "-0.00").
QString withoutNegativeZero(QString s)
{
    // The sign goes only when everything after it is '0' or '.', so "-0.00" becomes "0.00", while
    // in "-0.01" the '1' ends the scan and the sign stays.
    if (s.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        for (int i = 1; i < s.size() && allZero; ++i)
            allZero = s[i] == QLatin1Char('0') || s[i] == QLatin1Char('.');
        if (allZero)
            s.remove(0, 1);
    }
    return s;
}

// Formats with a numeric picture: '0' after the point is a decimal always shown, '#' one
// shown when not zero; a ',' before the point groups the thousands. Without a picture:
// up to four decimals.
QString formatNumber(double v, const QString& picture)
{
    // fixed counts decimals always shown and optional counts those trimmed when zero; with no
    // picture, 2.5 is printed as "2.5000" and trimmed to "2.5".
    int fixed = 0, optional = 4;
    bool group = false;
    if (!picture.isEmpty()) {
        optional = 0;
        const int dot = picture.indexOf(QLatin1Char('.'));
        group = picture.left(dot < 0 ? picture.size() : dot).contains(QLatin1Char(','));
        if (dot >= 0) {
            for (int i = dot + 1; i < picture.size(); ++i) {
                const QChar c = picture[i];
                // A '0' counts as fixed only before any '#'; a '0' after a '#', or any other
                // character, ends the scan, so "0.0#0" gives one fixed and one optional decimal.
                if (c == QLatin1Char('0') && optional == 0)
                    ++fixed;
                else if (c == QLatin1Char('#'))
                    ++optional;
                else
                    break;
            }
        }
    }
    QString s = QString::number(v, 'f', fixed + optional);
    if (optional > 0) {
        int drop = 0;
        // At most optional zeros are chopped, so fixed decimals survive: picture "0.0#" on 3.0
        // prints "3.00" and trims it to "3.0".
        while (drop < optional && s.endsWith(QLatin1Char('0'))) {
            s.chop(1);
            ++drop;
        }
        // When every decimal was optional and zero, the bare point left behind goes too: "12."
        // becomes "12".
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (group) {
        const int sign = s.startsWith(QLatin1Char('-')) ? 1 : 0;
        int point = s.indexOf(QLatin1Char('.'));
        if (point < 0)
            point = s.size();
        // Commas go in from the point leftwards, every three digits, and stop before a leading
        // '-': "-1234567.5" has its point at 8, takes commas at 5 and then 2, and becomes
        // "-1,234,567.5".
        for (int i = point - 3; i > sign; i -= 3)
            s.insert(i, QLatin1Char(','));
    }
    // Rounding can leave a negative zero: picture "0" has no point, so -0.4 prints as "-0" and is
    // shown as "0".
    return withoutNegativeZero(s);
}

// Turns the "AM/PM" and "am/pm" markers of a display format into Qt's "AP" and "ap"; the rest of
// the format passes to QDateTime::toString unchanged.
QString dateFormat(const QString& displayFormat)
{
    QString f = displayFormat;
    f.replace(QLatin1String("AM/PM"), QLatin1String("AP"));
    f.replace(QLatin1String("am/pm"), QLatin1String("ap"));
    return f;
}

QString formatDateTime(const QVariant& value, const QString& displayFormat)
{
    QDateTime dt;
    // A date alone or a time alone is first widened to a QDateTime, through wallClock or
    // timeOfDay, so all three types take one formatting path.
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        dt = wallClock(value.toDate());
        break;
    case QMetaType::QTime:
        dt = timeOfDay(value.toTime());
        break;
    default:
        dt = value.toDateTime();
    }
    if (!dt.isValid())
        return {};
    if (!displayFormat.isEmpty())
        return dt.toString(dateFormat(displayFormat));
    // With no display format, a value whose time is exactly 00:00 shows only its date; any other
    // time adds hours and minutes.
    return dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd/MM/yyyy hh:mm"));
}

}  // namespace

// The branches are tried in order: date and time, then floating point, whole numbers, memo, binary
// and bool. Either the field's declared type or the variant's own type can choose a branch, and an
// earlier branch wins.
QString displayText(const QVariant& value, const FieldDef& def)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int id = value.metaType().id();
    if (def.type == FieldType::DateTime || id == QMetaType::QDateTime || id == QMetaType::QDate ||
        id == QMetaType::QTime)
        return formatDateTime(value, def.displayFormat);
    if (def.type == FieldType::Float || id == QMetaType::Double || id == QMetaType::Float)
        return formatNumber(value.toDouble(), def.displayFormat);
    if (def.type == FieldType::Integer || def.type == FieldType::BigInt) {
        if (!def.displayFormat.isEmpty())
            return formatNumber(value.toDouble(), def.displayFormat);
        // A whole number with no picture is printed exactly, with no grouping.
        return QString::number(value.toLongLong());
    }
    // A memo shows only its first line; a trailing '\r' is removed, so CRLF text looks the same as
    // LF text.
    if (def.type == FieldType::Memo) {
        QString text = value.toString();
        const int end = text.indexOf(QLatin1Char('\n'));
        if (end >= 0)
            text.truncate(end);
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        return text;
    }
    // Binary values show as empty text.
    if (def.type == FieldType::Blob || id == QMetaType::QByteArray)
        return {};
    if (id == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent) { attach(dataset); }

DatasetModel::DatasetModel(DataSource* source, QObject* parent) : QAbstractTableModel(parent)
{
    attach(source ? source->dataset() : nullptr);
}

void DatasetModel::setDataset(Dataset* dataset)
{
    if (dataset == m_ds)
        return;
    beginResetModel();
    attach(dataset);
    endResetModel();
}

Dataset* DatasetModel::dataset() const { return m_ds; }

void DatasetModel::setDataSource(DataSource* source) { setDataset(source ? source->dataset() : nullptr); }

// Before the new dataset is connected, every signal from the old one to this model is cut, so its
// rows stop reaching the model. Callers outside the constructors wrap this in
// beginResetModel/endResetModel, as setDataset does.
void DatasetModel::attach(Dataset* dataset)
{
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = dataset;
    if (m_ds) {
        connect(m_ds, &Dataset::reset, this, &DatasetModel::onReset);
        connect(m_ds, &Dataset::rowsAppended, this, &DatasetModel::onRowsAppended);
        connect(m_ds, &Dataset::rowInserted, this, &DatasetModel::onRowInserted);
        connect(m_ds, &Dataset::rowRemoved, this, &DatasetModel::onRowRemoved);
        connect(m_ds, &Dataset::rowChanged, this, &DatasetModel::onRowChanged);
        connect(m_ds, &Dataset::currentChanged, this, &DatasetModel::currentRowChanged);
        // A dataset deleted under the model leaves it empty.
        connect(m_ds, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_columns.clear();
            m_rowCount = 0;
            endResetModel();
        });
    }
    resolveColumns();
    // The count starts at the rows already fetched, or zero while the dataset is inactive or its
    // controls are disabled.
    m_rowCount = m_ds && m_ds->isActive() && !m_ds->controlsDisabled() ? m_ds->fetchedRowCount() : 0;
}

// Named columns take precedence and are looked up by name; a name the dataset lacks gets index -1
// and its cells show empty. Without names, each visible field becomes a column, in dataset order.
void DatasetModel::resolveColumns()
{
    m_columns.clear();
    if (!m_names.isEmpty()) {
        for (int i = 0; i < m_names.size(); ++i) {
            Column c;
            c.name = m_names[i];
            c.header = m_headers.value(i);
            c.index = m_ds ? m_ds->fieldIndex(c.name) : -1;
            m_columns.append(c);
        }
        return;
    }
    if (!m_ds)
        return;
    const QVector<FieldDef>& defs = m_ds->fieldDefs();
    for (int i = 0; i < defs.size(); ++i) {
        if (!defs[i].visible)
            continue;
        Column c;
        c.name = defs[i].name;
        c.index = i;
        m_columns.append(c);
    }
}

void DatasetModel::setColumns(const QStringList& names, const QStringList& headers)
{
    beginResetModel();
    m_names = names;
    m_headers = headers;
    resolveColumns();
    endResetModel();
}

// A full reset. When a first batch is set, rows are fetched up to it first (firstBatch 50 with 20
// fetched asks for 30). m_resetting makes onRowsAppended ignore the appends this fetch emits, and
// the count is taken once the fetch is done.
void DatasetModel::resync()
{
    beginResetModel();
    resolveColumns();
    m_rowCount = 0;
    if (m_ds && m_ds->isActive()) {
        if (m_firstBatch > 0 && !m_ds->controlsDisabled()) {
            m_resetting = true;
            try {
                const int have = m_ds->fetchedRowCount();
                if (have < m_firstBatch)
                    m_ds->fetchMore(m_firstBatch - have);
            } catch (const DataError&) {
                // The rows read so far are shown; the view asks again as it scrolls.
            }
            m_resetting = false;
        }
        m_rowCount = m_ds->fetchedRowCount();
    }
    endResetModel();
}

void DatasetModel::onReset() { resync(); }

void DatasetModel::onRowsAppended(int first, int last)
{
    if (m_resetting)
        return;  // taken in by the reset under way
    // Appended rows must start right after the counted ones (100 counted, rows 100..149 arrive,
    // count becomes 150); any gap means the counts drifted, so the model is rebuilt.
    if (first != m_rowCount || last < first) {
        resync();
        return;
    }
    beginInsertRows({}, first, last);
    m_rowCount = last + 1;
    endInsertRows();
}

void DatasetModel::onRowInserted(int row)
{
    // row equal to m_rowCount is accepted, as an insert after the last row.
    if (row < 0 || row > m_rowCount) {
        resync();
        return;
    }
    beginInsertRows({}, row, row);
    ++m_rowCount;
    endInsertRows();
}

void DatasetModel::onRowRemoved(int row)
{
    if (row < 0 || row >= m_rowCount) {
        resync();
        return;
    }
    beginRemoveRows({}, row, row);
    --m_rowCount;
    endRemoveRows();
}

void DatasetModel::onRowChanged(int row)
{
    // Changes outside the counted rows, or with no columns, are dropped with no signal.
    if (row < 0 || row >= m_rowCount || m_columns.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

int DatasetModel::datasetColumn(int modelColumn) const
{
    return modelColumn >= 0 && modelColumn < m_columns.size() ? m_columns[modelColumn].index : -1;
}

int DatasetModel::columnOf(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rowCount; }

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= m_columns.size())
        return {};
    // Qt::UserRole gives the row number itself, read without touching the dataset.
    if (role == Qt::UserRole)
        return index.row();
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    const int col = m_columns[index.column()].index;
    if (!m_ds || col < 0 || col >= m_ds->fieldCount())
        return {};
    // Painting must not throw; a row that cannot be read shows empty.
    try {
        const QVariant v = m_ds->value(index.row(), col);
        if (role == Qt::EditRole)
            return v;
        const FieldDef& def = m_ds->fieldDefs()[col];
        // A cell's whole text, for a cell too narrow to show it all.
        if (role == Qt::ToolTipRole)
            return def.type == FieldType::Memo ? v.toString().remove(QLatin1Char('\r')) : displayText(v, def);
        // With m_memoLines above one, a memo shows up to that many lines: for 2, "a\r\nb\r\nc"
        // shows "a\nb". Otherwise displayText keeps only the first line.
        if (def.type == FieldType::Memo && m_memoLines > 1 && !v.isNull()) {
            QString text = v.toString();
            text.remove(QLatin1Char('\r'));
            return text.section(QLatin1Char('\n'), 0, m_memoLines - 1);
        }
        return displayText(v, def);
    } catch (const DataError&) {
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers are handled here; other requests go to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= m_columns.size())
        return {};
    // The header is the explicit one, else the field's label, else the column name.
    const Column& c = m_columns[section];
    if (!c.header.isEmpty())
        return c.header;
    if (m_ds && c.index >= 0 && c.index < m_ds->fieldCount()) {
        const FieldDef& def = m_ds->fieldDefs()[c.index];
        if (!def.label.isEmpty())
            return def.label;
    }
    return c.name;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    // Cells are selectable but never editable, since ItemIsEditable is not among the flags.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_ds || m_ds->controlsDisabled())
        return false;
    try {
        return m_ds->canFetchMore();
    } catch (const DataError&) {
        return false;
    }
}

void DatasetModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_ds || m_ds->controlsDisabled())
        return;
    // Until the first batch is reached, only the shortfall is asked for (20 counted of 50 asks for
    // 30); after that, FetchBatch rows at a time.
    const int rows = m_rowCount < firstBatch() ? firstBatch() - m_rowCount : FetchBatch;
    m_ds->fetchMore(rows);  // the rows arrive through rowsAppended
}

}  // namespace data
