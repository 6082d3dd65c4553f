// Dataset: lazy fetching, cursor, edit buffer, writes, cached updates, filter and
// master-detail following.
#include "data/dataset.h"

#include "data/connection.h"
#include "data/connection_private.h"
#include "data/data_source.h"
#include "data/filter_expression.h"
#include "data/stored_text.h"
#include "data/win1256.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <climits>
#include <optional>

namespace data {

namespace {

// Text going to the database follows the one rule of stored text: folded, and refused
// (naming the field) when it holds a character the column cannot, or is too long for it.
void checkEditedText(const QVector<FieldDef>& defs, QVector<QVariant>& buffer, const QBitArray& dirty, bool inserting)
{
    for (int i = 0; i < defs.size(); ++i) {
        const FieldDef& d = defs[i];
        if (d.readOnly || (d.type != FieldType::Text && d.type != FieldType::Memo))
            continue;
        if (!inserting && (i >= dirty.size() || !dirty.testBit(i)))
            continue;
        QVariant& v = buffer[i];
        if (v.metaType().id() != QMetaType::QString)
            continue;
        const QString field = d.label.isEmpty() ? d.name : d.label;
        try {
            const QString stored = storedText(v.toString(), field);
            checkLength(stored, d.type == FieldType::Text ? d.size : 0, field);
            v = stored;
        } catch (DataError& e) {
            throw e.setColumn(d.name);
        }
    }
}

// The refusal of a write whose row another station changed (or deleted) since it was read.
QString changedElsewhereText()
{
    return englishMessages()
               ? QStringLiteral("Another station changed or deleted this record after you opened it. "
                                "Nothing was saved; reload the record to see the other change.")
               : QStringLiteral("قامت محطة أخرى بتعديل هذا السجل أو حذفه بعد أن فتحته. "
                                "لم يتم الحفظ؛ أعد تحميل السجل لترى التعديل الآخر.");
}

}  // namespace

using fb::ColType;

struct Dataset::KeyRows {
    QString column;
    KeySource source;
    bool listing = false;          // this open lists by key
    bool atOnce = false;           // every key a row from the open on, in step with m_rows
    std::vector<qint64> keys;
    size_t next = 0;               // first key not read yet (in key order, with a filter)
    std::deque<QByteArray> ready;  // rows read, in key order, not yet listed
    int keyIndex = -1;
};

struct DatasetEngine {
    std::unique_ptr<fb::Statement> stmt;
    QString sql;
    std::vector<fb::Column> columns;
    bool cursorOpen = false;
    // The last write statement, kept prepared for rows written alike (an import).
    std::unique_ptr<fb::Statement> write;
    // The read of one row by its key, for a row another dataset stored.
    std::unique_ptr<fb::Statement> byKey;
};

namespace {

FieldType fieldTypeOf(const fb::Column& c)
{
    switch (c.type) {
    case ColType::Integer: return FieldType::Integer;
    case ColType::BigInt: return FieldType::BigInt;
    case ColType::Scaled:
    case ColType::Double: return FieldType::Float;
    case ColType::Text:
    case ColType::Char: return FieldType::Text;
    case ColType::Timestamp:
    case ColType::Date:
    case ColType::Time: return FieldType::DateTime;
    case ColType::TextBlob: return FieldType::Memo;
    case ColType::Blob: return FieldType::Blob;
    case ColType::Boolean: return FieldType::Boolean;
    default: return FieldType::Unknown;
    }
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

}  // namespace

namespace {
// Every dataset of the run, to find the others of a station over one table.
QList<Dataset*>& liveDatasets()
{
    static QList<Dataset*> all;
    return all;
}
}  // namespace

Dataset::Dataset(Connection* connection, QObject* parent)
    : QObject(parent), m_connection(connection), m_engine(std::make_unique<DatasetEngine>())
{
    m_connection->attachDataset(this);
    liveDatasets().append(this);
}

Dataset::~Dataset()
{
    liveDatasets().removeAll(this);
    if (m_master && m_master->dataset())
        m_master->dataset()->m_details.removeAll(this);
    for (Dataset* d : std::as_const(m_details))
        d->m_master = nullptr;
    if (!m_connection)
        return;
    try {
        close();
    } catch (...) {
    }
    m_connection->detachDataset(this);
}

void Dataset::connectionGone()
{
    m_rows.clear();
    forgetKeyIndex();
    m_deleted.clear();
    m_engine->cursorOpen = false;
    m_engine->stmt.release();  // its attachment is gone; nothing left to free
    m_engine->write.release();
    m_engine->byKey.release();
    m_state = State::Inactive;
    m_connection = nullptr;
}

void Dataset::attachmentLost()
{
    // The statement object stays (a walk over the rows may still hold it) and is
    // replaced when the dataset opens again. The kept write statement is let go.
    m_engine->sql.clear();
    m_engine->write.release();
    m_engine->byKey.release();
    if (m_engine->cursorOpen) {
        m_engine->cursorOpen = false;
        m_allFetched = true;
    }
}

// ---- opening ---------------------------------------------------------------------

void Dataset::invalidateStatement()
{
    m_engine->write.reset();
    m_engine->byKey.reset();
    m_engine->stmt.reset();
    m_engine->sql.clear();
}

void Dataset::closeForChange()
{
    if (isActive())
        close();
}

void Dataset::setKeyRows(const QString& keyColumn, std::vector<qint64> keys)
{
    setKeyRows(keyColumn, KeySource([keys = std::move(keys)] { return keys; }));
}

void Dataset::setKeyRows(const QString& keyColumn, KeySource source)
{
    closeForChange();
    m_keyRows = std::make_unique<KeyRows>();
    m_keyRows->column = keyColumn.toUpper();
    m_keyRows->source = std::move(source);
}

bool Dataset::hasKeyRows() const { return m_keyRows && m_keyRows->listing; }

bool Dataset::listsKeysAtOnce() const { return hasKeyRows() && m_keyRows->atOnce; }

bool Dataset::isRowRead(int row) const { return row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)]; }

void Dataset::clearKeyRows()
{
    if (!m_keyRows)
        return;
    closeForChange();
    m_keyRows.reset();
}

int Dataset::keyRowCount() const { return hasKeyRows() ? int(m_keyRows->keys.size()) : 0; }

QString Dataset::keyRowsSelect(const QString& keyColumn, int count) const
{
    const QString table = updateTable();
    if (table.isEmpty())
        throw DataError(QStringLiteral("%1: rows by key need a table").arg(objectName()));
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("select * from %1 where %2 in (%3)").arg(table, keyColumn, marks.join(QLatin1Char(',')));
}

void Dataset::openCursor()
{
    QString sql;
    QVector<QVariant> params;
    if (m_keyRows) {
        std::optional<std::vector<qint64>> keys = m_keyRows->source ? m_keyRows->source() : std::nullopt;
        m_keyRows->listing = keys.has_value();
        m_keyRows->keys = keys ? std::move(*keys) : std::vector<qint64>();
    }
    const bool byKey = hasKeyRows();
    if (byKey)
        sql = keyRowsSelect(m_keyRows->column, kKeyBatch);
    else
        buildSelect(sql, params);
    ConnectionPrivate* e = m_connection->engine();
    if (!m_engine->stmt || m_engine->sql != sql) {
        m_engine->stmt.reset();
        m_engine->stmt = std::make_unique<fb::Statement>(e->att, e->readTx().get(), sql);
        m_engine->sql = sql;
        m_engine->columns = m_engine->stmt->columns();
        const QString table = updateTable().toUpper();
        QVector<FieldDef> defs;
        for (const fb::Column& c : m_engine->columns) {
            FieldDef d;
            d.name = c.name.toUpper();
            d.origin = c.field.toUpper();
            d.type = fieldTypeOf(c);
            d.size = (c.type == ColType::Text || c.type == ColType::Char) ? int(c.length) : 0;
            d.readOnly = table.isEmpty() || c.relation.toUpper() != table;
            d.required = !c.nullable && !d.readOnly;
            for (const Declared& decl : std::as_const(m_declared)) {
                if (decl.name == d.name) {
                    d.label = decl.label;
                    d.displayFormat = decl.format;
                    d.editMask = decl.mask;
                }
            }
            // Keep the visibility windows gave a column across re-opens.
            for (const FieldDef& old : std::as_const(m_defs))
                if (old.name == d.name)
                    d.visible = old.visible;
            defs.append(d);
        }
        for (const Declared& decl : std::as_const(m_declared)) {
            const bool found = std::any_of(defs.cbegin(), defs.cend(), [&](const FieldDef& f) { return f.name == decl.name; });
            if (!found) {
                m_engine->stmt.reset();
                m_engine->sql.clear();
                throw DataError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), decl.name));
            }
        }
        m_defs = defs;
    }
    if (byKey) {
        KeyRows& k = *m_keyRows;
        k.keyIndex = fieldIndex(k.column);
        if (k.keyIndex < 0)
            throw DataError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), k.column));
        k.next = 0;
        k.ready.clear();
        m_engine->cursorOpen = false;
        // A filter needs each row read before it is listed; otherwise the list is whole at once.
        k.atOnce = !(m_filtered && m_filterExpr);
        if (k.atOnce) {
            m_rows.clear();
            m_rows.resize(k.keys.size());
            k.next = k.keys.size();
        }
        m_allFetched = k.next >= k.keys.size();
        return;
    }
    m_engine->stmt->openCursor(e->readTx().get(), params);
    m_engine->cursorOpen = true;
    m_allFetched = false;
}

void Dataset::open()
{
    if (isActive())
        return;
    m_rows.clear();
    m_deleted.clear();
    if (m_filtered && !m_filterText.trimmed().isEmpty() && !m_filterExpr)
        m_filterExpr = std::make_unique<FilterExpression>(m_filterText);
    openCursor();
    m_stale = false;
    m_state = State::Browse;
    fetchRows(1);
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    if (notifying()) {
        emit reset();
        emit stateChanged();
        emit currentChanged(m_cur);
    }
    notifyDetails();
    if (afterOpen)
        afterOpen(*this);
}

void Dataset::close()
{
    if (!isActive())
        return;
    if (m_engine->stmt && m_engine->cursorOpen) {
        try {
            m_engine->stmt->closeCursor();
        } catch (...) {
        }
    }
    m_engine->cursorOpen = false;
    m_rows.clear();
    forgetKeyIndex();
    m_deleted.clear();
    m_editBuffer.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    m_allFetched = true;
    m_stale = false;
    m_state = State::Inactive;
    if (notifying()) {
        emit reset();
        emit stateChanged();
        emit currentChanged(-1);
    }
    notifyDetails();
}

void Dataset::refresh()
{
    checkActive();
    checkBrowseMode();
    const int pos = m_cur;
    const bool wasDisabled = !notifying();
    disableControls();
    try {
        close();
        open();
        if (pos > 0)
            moveTo(pos);
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
    Q_UNUSED(wasDisabled);
}

void Dataset::ensureFresh()
{
    if (!m_stale || !isActive())
        return;
    m_stale = false;
    if (m_engine->cursorOpen) {
        try {
            m_engine->stmt->closeCursor();
        } catch (...) {
        }
    }
    m_rows.clear();
    forgetKeyIndex();
    m_deleted.clear();
    openCursor();
    fetchRows(1);
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notifyDetails();
}

bool Dataset::passesFilter(const QByteArray& raw) const
{
    if (!m_filtered || !m_filterExpr)
        return true;
    return m_filterExpr->matches([&](const QString& column) -> QVariant {
        const int i = fieldIndex(column);
        if (i < 0)
            throw DataError(QStringLiteral("Field '%1' not found").arg(column));
        return fb::unpack(raw, m_engine->columns[size_t(i)], i);
    });
}

QHash<qint64, QByteArray> Dataset::rowsOfKeys(QVector<QVariant> keys)
{
    while (keys.size() < kKeyBatch)
        keys << keys.constLast();
    fb::Statement& s = *m_engine->stmt;
    s.openCursor(m_connection->engine()->readTx().get(), keys);
    QHash<qint64, QByteArray> found;
    try {
        while (s.fetch())
            found.insert(s.integer(m_keyRows->keyIndex), s.packRow());
    } catch (...) {
        try {
            s.closeCursor();
        } catch (...) {
        }
        throw;
    }
    s.closeCursor();
    return found;
}

void Dataset::readKeyBatch()
{
    KeyRows& k = *m_keyRows;
    const size_t end = std::min(k.next + size_t(kKeyBatch), k.keys.size());
    QVector<QVariant> params;
    params.reserve(kKeyBatch);
    for (size_t i = k.next; i < end; ++i)
        params << QVariant(k.keys[i]);
    const QHash<qint64, QByteArray> found = rowsOfKeys(params);
    for (size_t i = k.next; i < end; ++i) {
        const auto it = found.constFind(k.keys[i]);
        if (it != found.constEnd())
            k.ready.push_back(*it);
    }
    k.next = end;
}

void Dataset::readKeyBatchAround(int row)
{
    // The batch the row belongs to, so that the rows of a screen come in a few reads.
    KeyRows& k = *m_keyRows;
    const int start = row - row % kKeyBatch;
    const int end = std::min(start + kKeyBatch, int(m_rows.size()));
    QVector<QVariant> params;
    QVector<int> unread;
    for (int i = start; i < end; ++i) {
        if (!m_rows[size_t(i)]) {
            unread << i;
            params << QVariant(k.keys[size_t(i)]);
        }
    }
    if (unread.isEmpty())
        return;
    const QHash<qint64, QByteArray> found = rowsOfKeys(params);
    for (const int i : std::as_const(unread)) {
        auto r = std::make_unique<Row>();
        const auto it = found.constFind(k.keys[size_t(i)]);
        if (it != found.constEnd()) {
            r->raw = *it;
        } else {
            r->cur.resize(fieldCount());
            r->cur[k.keyIndex] = coerce(k.keyIndex, QVariant(k.keys[size_t(i)]));
        }
        m_rows[size_t(i)] = std::move(r);
    }
    forgetKeyIndex();  // rows it passed over unread are read now
}

Dataset::Row& Dataset::rowAt(int row)
{
    std::unique_ptr<Row>& slot = m_rows[size_t(row)];
    if (!slot)
        readKeyBatchAround(row);
    return *slot;
}

void Dataset::keySlotInserted(int row)
{
    if (listsKeysAtOnce())
        m_keyRows->keys.insert(m_keyRows->keys.begin() + row, 0);
}

void Dataset::keySlotRemoved(int row)
{
    if (listsKeysAtOnce())
        m_keyRows->keys.erase(m_keyRows->keys.begin() + row);
}

bool Dataset::fetchOne()
{
    // A fetched row is kept when it passes the filter, from the key batches or the cursor.
    const auto keep = [this](QByteArray raw) {
        if (!passesFilter(raw))
            return false;
        auto r = std::make_unique<Row>();
        r->raw = std::move(raw);
        m_rows.push_back(std::move(r));
        return true;
    };
    if (m_allFetched)
        return false;
    if (hasKeyRows()) {
        for (;;) {
            while (!m_keyRows->ready.empty()) {
                QByteArray raw = std::move(m_keyRows->ready.front());
                m_keyRows->ready.pop_front();
                if (keep(std::move(raw)))
                    return true;
            }
            if (m_keyRows->next >= m_keyRows->keys.size())
                break;
            readKeyBatch();
        }
        m_allFetched = true;
        return false;
    }
    fb::Statement& s = *m_engine->stmt;
    while (s.fetch()) {
        if (keep(s.packRow()))
            return true;
    }
    m_allFetched = true;
    m_engine->cursorOpen = false;
    return false;
}

void Dataset::fetchRows(int n)
{
    for (int i = 0; i < n; ++i)
        if (!fetchOne())
            break;
}

int Dataset::fetchedRowCount()
{
    ensureFresh();
    return int(m_rows.size());
}

bool Dataset::canFetchMore()
{
    ensureFresh();
    return isActive() && !m_allFetched;
}

void Dataset::fetchMore(int rows)
{
    ensureFresh();
    if (!isActive() || m_allFetched)
        return;
    const int before = int(m_rows.size());
    fetchRows(rows);
    const int after = int(m_rows.size());
    if (after > before && notifying())
        emit rowsAppended(before, after - 1);
    if (m_eof && after > before && m_cur < after - 1)
        m_eof = false;
}

void Dataset::forEachRow(const std::function<bool(const RowView&)>& visit)
{
    if (m_keyRows)
        throw DataError(QStringLiteral("%1: a forward read goes over the statement, not rows by key").arg(objectName()));
    close();
    if (m_filtered && !m_filterText.trimmed().isEmpty() && !m_filterExpr)
        m_filterExpr = std::make_unique<FilterExpression>(m_filterText);
    openCursor();
    fb::Statement& s = *m_engine->stmt;
    const auto closeCursor = [this, &s] {
        m_engine->cursorOpen = false;
        try {
            s.closeCursor();
        } catch (...) {
        }
    };
    const bool filtering = m_filtered && m_filterExpr;
    const RowView row(*this);
    try {
        while (s.fetch()) {
            if (filtering && !passesFilter(s.packRow()))
                continue;
            if (!visit(row))
                break;
        }
    } catch (...) {
        closeCursor();
        throw;
    }
    closeCursor();
}

namespace {

// Rows a list by key holds read ahead of their turn; past this many, the row whose turn
// it is gets read by key, so a list whose order its statement does not follow costs no
// more memory than this.
constexpr int kRowsHeldAhead = 4096;

// Whether rows packed by one statement read as rows of the other.
bool sameLayout(const std::vector<fb::Column>& a, const std::vector<fb::Column>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].fbType != b[i].fbType || a[i].subType != b[i].subType ||
            a[i].length != b[i].length || a[i].scale != b[i].scale || a[i].charSet != b[i].charSet)
            return false;
    return true;
}

}  // namespace

void Dataset::forEachListedRow(const std::function<bool(int row)>& visit)
{
    ensureFresh();
    if (!isActive())
        return;
    if (listsKeysAtOnce()) {
        visitKeyRowsStreamed(visit);
        return;
    }
    fetchAll();
    for (int r = 0; r < int(m_rows.size()); ++r)
        if (!visit(r))
            return;
}

void Dataset::visitKeyRowsStreamed(const std::function<bool(int row)>& visit)
{
    const KeyRows& k = *m_keyRows;
    const int count = int(m_rows.size());
    // The rows not read yet are read for their visit and dropped again, whatever happens.
    std::vector<bool> unread(size_t(count), false);
    QHash<qint64, int> positionOf;  // of each unread key (a key listed twice: its first place)
    positionOf.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (!m_rows[size_t(i)]) {
            unread[size_t(i)] = true;
            positionOf.insert(k.keys[size_t(i)], i);
        }
    }
    struct DropRead {
        Dataset& ds;
        const std::vector<bool>& unread;
        ~DropRead()
        {
            for (size_t i = 0; i < unread.size() && i < ds.m_rows.size(); ++i)
                if (unread[i])
                    ds.m_rows[i].reset();
            ds.forgetKeyIndex();
        }
    } dropRead{*this, unread};

    int next = 0;  // the row whose turn it is
    bool stopped = false;
    QHash<int, QByteArray> ahead;  // rows the statement gave before their turn, by position
    // Visits the rows whose turn has come: each read already or given by the statement; a
    // row before `force` is visited without, and read by key when looked at.
    const auto advance = [&](int force) {
        while (next < count && !stopped) {
            const size_t at = size_t(next);
            const auto given = ahead.find(next);
            if (given != ahead.end()) {
                if (!m_rows[at]) {
                    m_rows[at] = std::make_unique<Row>();
                    m_rows[at]->raw = std::move(*given);
                }
                ahead.erase(given);
            } else if (!m_rows[at] && next >= force) {
                return;
            }
            stopped = !visit(next);
            if (unread[at])
                m_rows[at].reset();
            ++next;
        }
    };

    QString sql;
    QVector<QVariant> params;
    buildSelect(sql, params);
    ConnectionPrivate* e = m_connection->engine();
    fb::Statement stream(e->att, e->readTx().get(), sql);
    if (!positionOf.isEmpty() && sameLayout(stream.columns(), m_engine->columns)) {
        stream.openCursor(e->readTx().get(), params);
        try {
            while (!stopped && next < count && stream.fetch()) {
                const auto found = positionOf.constFind(stream.integer(k.keyIndex));
                if (found == positionOf.cend() || *found < next || m_rows[size_t(*found)])
                    continue;
                ahead.insert(*found, stream.packRow());
                advance(ahead.size() > kRowsHeldAhead ? next + 1 : next);
            }
        } catch (...) {
            try {
                stream.closeCursor();
            } catch (...) {
            }
            throw;
        }
        stream.closeCursor();
    }
    advance(count);
}

QVariant RowView::value(int column) const
{
    if (column < 0 || column >= m_ds.fieldCount())
        return {};
    const QVariant v = m_ds.m_engine->stmt->value(column);
    if (v.metaType() == QMetaType::fromType<fb::BlobRef>())
        return m_ds.loadBlob(v);
    return v;
}

QDate RowView::date(int column) const
{
    return column >= 0 && column < m_ds.fieldCount() ? m_ds.m_engine->stmt->date(column) : QDate();
}

QString RowView::text(int column) const
{
    return column >= 0 && column < m_ds.fieldCount() ? m_ds.m_engine->stmt->text(column) : QString();
}

qint64 RowView::integer(int column) const
{
    return column >= 0 && column < m_ds.fieldCount() ? m_ds.m_engine->stmt->integer(column) : 0;
}

double RowView::number(int column) const
{
    return column >= 0 && column < m_ds.fieldCount() ? m_ds.m_engine->stmt->number(column) : 0;
}

int RowView::fieldCount() const { return m_ds.fieldCount(); }

void Dataset::fetchAll()
{
    ensureFresh();
    if (!isActive())
        return;
    const int before = int(m_rows.size());
    while (fetchOne()) {
    }
    const int after = int(m_rows.size());
    if (after > before && notifying())
        emit rowsAppended(before, after - 1);
}

// ---- values ----------------------------------------------------------------------

int Dataset::fieldIndex(const QString& name) const
{
    const QString up = name.toUpper();
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].name == up)
            return i;
    return -1;
}

FieldDef* Dataset::fieldDef(const QString& name)
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &m_defs[i];
}

QVariant Dataset::loadBlob(const QVariant& ref)
{
    if (!ref.canConvert<fb::BlobRef>() || ref.metaType() != QMetaType::fromType<fb::BlobRef>())
        return ref;
    const auto b = ref.value<fb::BlobRef>();
    ConnectionPrivate* e = m_connection->engine();
    QByteArray bytes = fb::readBlob(e->att, e->readTx().get(), b.id);
    if (b.text)
        return win1256::decode(bytes);
    return bytes;
}

QVariant Dataset::rowValue(Row& row, int column)
{
    if (!row.cur.isEmpty()) {
        QVariant& v = row.cur[column];
        if (v.metaType() == QMetaType::fromType<fb::BlobRef>())
            v = loadBlob(v);
        return v;
    }
    QVariant v = fb::unpack(row.raw, m_engine->columns[size_t(column)], column);
    if (v.metaType() == QMetaType::fromType<fb::BlobRef>()) {
        // Keep what was read: fill the full row once so the blob is read only once.
        row.cur.resize(fieldCount());
        for (int i = 0; i < fieldCount(); ++i)
            row.cur[i] = fb::unpack(row.raw, m_engine->columns[size_t(i)], i);
        row.cur[column] = loadBlob(v);
        return row.cur[column];
    }
    return v;
}

QVariant Dataset::originalValue(const Row& row, int column) const
{
    if (!row.raw.isEmpty())
        return fb::unpack(row.raw, m_engine->columns[size_t(column)], column);
    if (!row.orig.isEmpty())
        return row.orig.value(column);
    return row.cur.value(column);
}

QVariant Dataset::value(int row, int column)
{
    ensureFresh();
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= fieldCount())
        return {};
    if (row == m_cur && isEditing()) {
        QVariant& v = m_editBuffer[column];
        if (v.metaType() == QMetaType::fromType<fb::BlobRef>())
            v = loadBlob(v);
        return v;
    }
    return rowValue(rowAt(row), column);
}

QVariant Dataset::currentValue(int column)
{
    if (!isActive())
        return {};
    ensureFresh();
    return value(m_cur, column);
}

QVariant Dataset::coerce(int column, const QVariant& v) const
{
    if (v.isNull() || !v.isValid())
        return {};
    const FieldDef& d = m_defs[column];
    switch (d.type) {
    case FieldType::Integer:
    case FieldType::BigInt: {
        const bool small = d.type == FieldType::Integer;
        const QString field = d.label.isEmpty() ? d.name : d.label;
        if (v.metaType().id() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            const std::optional<qint64> n = readWhole(t);
            if (!n || (small && (*n < INT_MIN || *n > INT_MAX)))
                throw notANumber(t, field, true);
            return small ? QVariant(int(*n)) : QVariant(*n);
        }
        if (v.metaType().id() == QMetaType::Double) {
            const double x = v.toDouble();
            if (!(x >= (small ? double(INT_MIN) : -9.2e18) && x <= (small ? double(INT_MAX) : 9.2e18)))
                throw notANumber(QString::number(x, 'g', 17), field, true);
        } else if (small && v.canConvert<qint64>()) {
            const qint64 n = v.toLongLong();
            if (n < INT_MIN || n > INT_MAX)
                throw notANumber(QString::number(n), field, true);
        }
        return small ? QVariant(v.toInt()) : QVariant(v.toLongLong());
    }
    case FieldType::Float: {
        if (v.metaType().id() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            const std::optional<double> x = readDecimal(t);
            if (!x)
                throw notANumber(t, d.label.isEmpty() ? d.name : d.label, false);
            return *x;
        }
        return v.toDouble();
    }
    case FieldType::Text:
    case FieldType::Memo:
        if (v.metaType().id() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        if (v.metaType().id() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd/MM/yyyy"))
                                            : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        }
        return win1256::fold(v.toString());
    case FieldType::DateTime:
        if (v.metaType().id() == QMetaType::QDate)
            return wallClock(v.toDate());
        if (v.metaType().id() == QMetaType::QTime)
            return timeOfDay(v.toTime());
        if (v.metaType().id() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            return wallClock(dt.date(), dt.time());
        }
        if (v.metaType().id() == QMetaType::QString) {
            // Arabic-Indic digits read as 0-9, as they do in numbers.
            const QString t = win1256::fold(v.toString().trimmed());
            if (t.isEmpty())
                return {};
            for (const char* f : {"dd/MM/yyyy hh:mm:ss", "dd/MM/yyyy hh:mm", "dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd",
                                  "ddMMyyyy"}) {
                const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
                if (dt.isValid())
                    return wallClock(dt.date(), dt.time());
            }
            throw notADate(v.toString().trimmed(), d.label.isEmpty() ? d.name : d.label);
        }
        return v;
    case FieldType::Blob:
        return v.metaType().id() == QMetaType::QString ? QVariant(v.toString().toUtf8()) : QVariant(v.toByteArray());
    default:
        return v;
    }
}

void Dataset::setValue(int column, const QVariant& value)
{
    checkActive();
    if (column < 0 || column >= fieldCount())
        throw DataError(QStringLiteral("Field not found"));
    if (m_defs[column].readOnly && !updateTable().isEmpty())
        throw DataError(QStringLiteral("Field '%1' cannot be modified").arg(m_defs[column].name));
    if (!isEditing())
        edit();
    m_editBuffer[column] = coerce(column, value);
    m_editDirty.setBit(column);
    if (notifying())
        emit rowChanged(m_cur);
    auto hook = m_fieldHooks.constFind(m_defs[column].name);
    if (hook != m_fieldHooks.constEnd() && *hook)
        (*hook)(Field(this, column));
}

void Dataset::declareField(const QString& name, const QString& label, const QString& displayFormat,
                           const QString& editMask)
{
    m_declared.append({name.toUpper(), label, displayFormat, editMask});
    if (FieldDef* d = fieldDef(name)) {
        d->label = label;
        d->displayFormat = displayFormat;
        d->editMask = editMask;
    }
}

void Dataset::setFieldHook(const QString& column, FieldHook hook) { m_fieldHooks.insert(column.toUpper(), std::move(hook)); }

// ---- cursor ----------------------------------------------------------------------

void Dataset::checkActive() const
{
    if (!isActive())
        throw DataError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Dataset::checkBrowseMode()
{
    if (isEditing())
        post();
}

void Dataset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    if (notifying())
        emit stateChanged();
}

void Dataset::setCurrent(int row, bool notifyMove)
{
    const bool moved = row != m_cur;
    if (row >= 0 && row < int(m_rows.size()))
        rowAt(row);  // the current row is read: its fields and its details are looked at next
    m_cur = row;
    if (moved && notifyMove) {
        if (notifying())
            emit currentChanged(m_cur);
        notifyDetails();
    }
}

void Dataset::first()
{
    checkActive();
    ensureFresh();
    checkBrowseMode();
    m_bof = true;
    m_eof = m_rows.empty() && !fetchOne();
    setCurrent(m_rows.empty() ? -1 : 0);
}

void Dataset::last()
{
    checkActive();
    ensureFresh();
    checkBrowseMode();
    fetchAll();
    m_eof = true;
    m_bof = m_rows.empty();
    setCurrent(int(m_rows.size()) - 1);
}

void Dataset::next()
{
    checkActive();
    ensureFresh();
    checkBrowseMode();
    if (m_cur + 1 < int(m_rows.size()) || fetchOneNotified()) {
        m_bof = false;
        m_eof = false;
        setCurrent(m_cur + 1);
    } else {
        m_eof = true;
        m_bof = m_rows.empty();
    }
}

void Dataset::prior()
{
    checkActive();
    ensureFresh();
    checkBrowseMode();
    if (m_cur > 0) {
        m_eof = false;
        m_bof = false;
        setCurrent(m_cur - 1);
    } else {
        m_bof = true;
    }
}

bool Dataset::fetchOneNotified()
{
    const int before = int(m_rows.size());
    if (!fetchOne())
        return false;
    if (notifying())
        emit rowsAppended(before, before);
    return true;
}

void Dataset::moveTo(int row)
{
    checkActive();
    ensureFresh();
    checkBrowseMode();
    while (row >= int(m_rows.size()) && fetchOneNotified()) {
    }
    if (m_rows.empty())
        return;
    row = qBound(0, row, int(m_rows.size()) - 1);
    m_bof = row == 0;
    m_eof = false;
    setCurrent(row);
}

bool Dataset::isEmpty()
{
    if (!isActive())
        return true;
    ensureFresh();
    return m_rows.empty() && !fetchOneNotified();
}

int Dataset::recordCount()
{
    if (!isActive())
        return 0;
    fetchAll();
    return int(m_rows.size());
}

bool Dataset::locate(const QString& column, const QVariant& value)
{
    checkActive();
    ensureFresh();
    checkBrowseMode();
    const int col = fieldIndex(column);
    if (col < 0)
        throw DataError(QStringLiteral("Field '%1' not found").arg(column));
    const QVariant wanted = coerce(col, value);
    if (listsKeysAtOnce() && col == m_keyRows->keyIndex) {
        // By key: the position the key holds, else a row added since the open.
        const std::vector<qint64>& keys = m_keyRows->keys;
        bool whole = false;
        const qint64 key = wanted.toLongLong(&whole);
        int at = -1;
        for (auto it = keys.begin(); whole && at < 0 && (it = std::find(it, keys.end(), key)) != keys.end(); ++it) {
            const size_t i = size_t(it - keys.begin());
            if (!m_rows[i] || sameValue(rowValue(*m_rows[i], col), wanted))
                at = int(i);
        }
        for (int r = 0; at < 0 && r < int(m_rows.size()); ++r)
            if (m_rows[size_t(r)] && sameValue(rowValue(*m_rows[size_t(r)], col), wanted))
                at = r;
        if (at < 0)
            return false;
        m_bof = at == 0;
        m_eof = false;
        setCurrent(at);
        return true;
    }
    for (int r = 0;; ++r) {
        if (r >= int(m_rows.size()) && !fetchOneNotified())
            return false;
        if (sameValue(rowValue(rowAt(r), col), wanted)) {
            m_bof = r == 0;
            m_eof = false;
            setCurrent(r);
            return true;
        }
    }
}

bool Dataset::locate(const QStringList& columns, const QVector<QVariant>& values)
{
    if (columns.size() == 1)  // one column: a list by key finds it without reading its rows
        return locate(columns.first(), values.value(0));
    checkActive();
    ensureFresh();
    checkBrowseMode();
    QVector<int> cols;
    QVector<QVariant> wanted;
    for (int k = 0; k < columns.size(); ++k) {
        const int col = fieldIndex(columns[k]);
        if (col < 0)
            throw DataError(QStringLiteral("Field '%1' not found").arg(columns[k]));
        cols << col;
        wanted << coerce(col, values.value(k));
    }
    for (int r = 0;; ++r) {
        if (r >= int(m_rows.size()) && !fetchOneNotified())
            return false;
        bool same = true;
        for (int k = 0; k < cols.size() && same; ++k)
            same = sameValue(rowValue(rowAt(r), cols[k]), wanted[k]);
        if (same) {
            m_bof = r == 0;
            m_eof = false;
            setCurrent(r);
            return true;
        }
    }
}

QStringList Dataset::identity()
{
    const QString table = updateTable();
    const QStringList key = table.isEmpty() ? QStringList() : m_connection->primaryKey(table);
    return key.isEmpty() ? m_identity : key;
}

QVector<QVariant> Dataset::storedValues(const QStringList& columns)
{
    checkActive();
    QVector<QVariant> out;
    if (m_cur < 0 || m_cur >= int(m_rows.size()))
        return out;
    for (const QString& column : columns) {
        const int col = fieldIndex(column);
        if (col < 0)
            throw DataError(QStringLiteral("Field '%1' not found").arg(column));
        out << originalValue(rowAt(m_cur), col);
    }
    return out;
}

// ---- editing ---------------------------------------------------------------------

void Dataset::edit()
{
    checkActive();
    ensureFresh();
    if (isEditing())
        return;
    if (isEmpty()) {
        insert();
        return;
    }
    if (m_readOnly || updateTable().isEmpty())
        throw DataError(QStringLiteral("Cannot modify a read-only dataset"));
    Row& row = rowAt(m_cur);
    m_editBuffer.resize(fieldCount());
    for (int i = 0; i < fieldCount(); ++i)
        m_editBuffer[i] = row.cur.isEmpty() ? fb::unpack(row.raw, m_engine->columns[size_t(i)], i) : row.cur[i];
    m_editDirty = QBitArray(fieldCount());
    setState(State::Edit);
}

void Dataset::beginInsert(int position)
{
    checkActive();
    ensureFresh();
    checkBrowseMode();
    if (m_readOnly || updateTable().isEmpty())
        throw DataError(QStringLiteral("Cannot modify a read-only dataset"));
    if (beforeInsert)
        beforeInsert(*this);
    Row r;
    r.status = Inserted;
    r.cur.resize(fieldCount());
    m_rows.insert(m_rows.begin() + position, std::make_unique<Row>(std::move(r)));
    keySlotInserted(position);
    forgetKeyIndex();
    m_insertedAt = position;
    m_editBuffer = QVector<QVariant>(fieldCount());
    m_editDirty = QBitArray(fieldCount());
    m_cur = position;
    m_bof = m_eof = false;
    m_state = State::Insert;
    if (notifying()) {
        emit rowInserted(position);
        emit stateChanged();
        emit currentChanged(m_cur);
    }
    notifyDetails();
    initNewRow();
    if (onNewRecord)
        onNewRecord(*this);
    if (afterInsert)
        afterInsert(*this);
}

void Dataset::insert()
{
    checkActive();
    ensureFresh();
    checkBrowseMode();
    if (m_rows.empty())
        fetchOneNotified();
    beginInsert(m_cur < 0 ? 0 : m_cur);
}

void Dataset::append()
{
    checkActive();
    checkBrowseMode();
    fetchAll();
    beginInsert(int(m_rows.size()));
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    if (m_state == State::Insert) {
        const int at = m_insertedAt;
        m_rows.erase(m_rows.begin() + at);
        keySlotRemoved(at);
        forgetKeyIndex();
        m_state = State::Browse;
        m_editBuffer.clear();
        if (notifying())
            emit rowRemoved(at);
        int cur = at;
        if (cur >= int(m_rows.size()))
            cur = int(m_rows.size()) - 1;
        m_cur = -2;  // force the move notification
        m_eof = m_rows.empty();
        setCurrent(cur);
        if (notifying())
            emit stateChanged();
        return;
    }
    m_editBuffer.clear();
    setState(State::Browse);
    if (notifying())
        emit rowChanged(m_cur);
}

void Dataset::post()
{
    checkActive();
    if (!isEditing())
        return;
    if (beforePost)
        beforePost(*this);
    for (int i = 0; i < fieldCount(); ++i)
        if (m_defs[i].required && m_editBuffer[i].isNull())
            throw DataError(QStringLiteral("Field '%1' must have a value").arg(m_defs[i].name)).setColumn(m_defs[i].name);
    const bool inserting = m_state == State::Insert;
    checkEditedText(m_defs, m_editBuffer, m_editDirty, inserting);
    QList<QVector<QVariant>> sharedKeys;
    Row& row = rowAt(m_cur);
    if (m_cached) {
        if (!inserting && row.raw.isEmpty() && row.orig.isEmpty())
            row.orig = row.cur;  // what the database holds, for locating the row on apply
        row.cur = m_editBuffer;
        if (row.dirty.size() != fieldCount())
            row.dirty = QBitArray(fieldCount());
        row.dirty |= m_editDirty;
        if (!inserting && row.status == Unchanged && m_editDirty.count(true) > 0)
            row.status = Modified;
    } else {
        Row pending = row;
        if (pending.raw.isEmpty() && pending.orig.isEmpty())
            pending.orig = row.cur;  // what the database holds
        pending.cur = m_editBuffer;
        pending.dirty = m_editDirty;
        if (inserting || m_editDirty.count(true) > 0) {
            ConnectionPrivate* e = m_connection->engine();
            if (e->batch) {
                // Committed with the rest of the batch.
                writeRow(e->batch.get(), pending, false);
            } else {
                fb::Transaction tx(e->att, fb::TxKind::Write);
                writeRow(&tx, pending, false);
                try {
                    tx.commit();
                } catch (const Firebird::FbException& ex) {
                    throw fb::toDataError(ex);
                }
            }
            if (!inserting)
                sharedKeys << storedKey(pending);
        }
        row.cur = pending.cur;
        row.raw.clear();
        row.orig.clear();
        row.dirty = QBitArray();
        row.status = Unchanged;
    }
    m_editBuffer.clear();
    setState(State::Browse);
    if (notifying())
        emit rowChanged(m_cur);
    shareStoredRows(sharedKeys);
    if (afterPost)
        afterPost(*this);
}

void Dataset::remove()
{
    checkActive();
    ensureFresh();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (isEmpty())
        throw DataError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (m_readOnly || updateTable().isEmpty())
        throw DataError(QStringLiteral("Cannot modify a read-only dataset"));
    if (beforeDelete)
        beforeDelete(*this);
    const int at = m_cur;
    Row& row = rowAt(at);
    QList<QVector<QVariant>> removedKeys;
    if (m_cached) {
        if (row.status != Inserted)
            m_deleted.push_back(row);
    } else {
        ConnectionPrivate* e = m_connection->engine();
        fb::Transaction tx(e->att, fb::TxKind::Write);
        writeRow(&tx, row, true);
        try {
            tx.commit();
        } catch (const Firebird::FbException& ex) {
            throw fb::toDataError(ex);
        }
        removedKeys << storedKey(row);
    }
    m_rows.erase(m_rows.begin() + at);
    keySlotRemoved(at);
    forgetKeyIndex();
    if (notifying())
        emit rowRemoved(at);
    if (at >= int(m_rows.size()))
        fetchOneNotified();
    int cur = qMin(at, int(m_rows.size()) - 1);
    m_cur = -2;
    m_eof = m_rows.empty();
    setCurrent(cur);
    shareStoredRows(removedKeys);
    if (afterDelete)
        afterDelete(*this);
}

// Writes one row: insert, update of its changed columns, or delete, located by the
// table's primary key, or by every original plain value when the table has none.
void Dataset::writeRow(void* txp, Row& row, bool deleting)
{
    // A key changed here: the index holds the old one. (A new row is indexed afresh: its
    // insert started the index over, and no other save looks here while it is edited.)
    const int indexed = m_keyIndex.column;
    if (indexed >= 0 && indexed < row.dirty.size() && row.dirty.testBit(indexed))
        forgetKeyIndex();
    auto* tx = static_cast<fb::Transaction*>(txp);
    const QString table = updateTable();
    ConnectionPrivate* e = m_connection->engine();
    QString sql;
    QVector<QVariant> params;

    // An update or delete finds the row only while it still holds what this station read:
    // the key and every column, text blobs (compared by their text) and floating-point
    // numbers (by the value as read, which the engine gives back bit for bit) included.
    // Binary blobs stay out.
    const QStringList key = m_connection->primaryKey(table);
    auto compared = [&](const FieldDef& d) {
        if (d.readOnly)
            return false;
        if (key.contains(d.origin))
            return true;
        return d.type != FieldType::Blob && d.type != FieldType::Unknown;
    };
    // Text blobs are written, not read back: what was written is what the row holds.
    auto returnedToo = [&](const FieldDef& d) { return compared(d) && d.type != FieldType::Memo; };
    auto whereClause = [&]() {
        QStringList conds;
        for (int i = 0; i < fieldCount(); ++i) {
            const FieldDef& d = m_defs[i];
            if (!compared(d))
                continue;
            const QVariant orig = loadBlob(originalValue(row, i));
            if (orig.isNull()) {
                conds << d.origin + QStringLiteral(" IS NULL");
            } else {
                conds << d.origin + QStringLiteral(" = ?");
                params << orig;
            }
        }
        return QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND ")) +
               (key.isEmpty() ? QStringLiteral(" ROWS 1") : QString());
    };
    // What the database holds after the write (a trigger may fill columns) becomes the
    // row's values, so that the next update compares with the row as stored.
    QList<int> returned;
    auto returning = [&]() {
        QStringList cols;
        for (int i = 0; i < fieldCount(); ++i)
            if (returnedToo(m_defs[i])) {
                cols << m_defs[i].origin;
                returned << i;
            }
        return cols.isEmpty() ? QString() : QStringLiteral(" RETURNING ") + cols.join(QLatin1Char(','));
    };

    if (deleting) {
        sql = QStringLiteral("DELETE FROM ") + table;
        sql += whereClause();
    } else if (row.status == Inserted) {
        QStringList cols, marks;
        for (int i = 0; i < fieldCount(); ++i) {
            if (m_defs[i].readOnly || row.cur[i].isNull())
                continue;
            if (row.cur[i].metaType() == QMetaType::fromType<fb::BlobRef>())
                row.cur[i] = loadBlob(row.cur[i]);
            cols << m_defs[i].origin;
            marks << QStringLiteral("?");
            params << row.cur[i];
        }
        if (cols.isEmpty())
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        else
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        sql += returning();
    } else {
        QStringList sets;
        for (int i = 0; i < fieldCount(); ++i) {
            if (m_defs[i].readOnly || i >= row.dirty.size() || !row.dirty.testBit(i))
                continue;
            sets << m_defs[i].origin + QStringLiteral(" = ?");
            params << row.cur[i];
        }
        if (sets.isEmpty())
            return;
        sql = QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(QStringLiteral(", ")));
        sql += whereClause();
        sql += returning();
    }
    if (!m_engine->write || m_engine->write->sql() != sql) {
        m_engine->write.reset();
        m_engine->write = std::make_unique<fb::Statement>(e->att, tx->get(), sql);
    }
    fb::Statement& stmt = *m_engine->write;
    const std::optional<QVector<QVariant>> stored = stmt.execute(tx->get(), params);
    if ((deleting || row.status != Inserted) && stmt.affectedRecords() == 0)
        throw DataError(changedElsewhereText(), sql).setFailure(Failure::ChangedElsewhere);
    if (stored && stored->size() == returned.size()) {
        if (row.cur.size() != fieldCount())
            row.cur.resize(fieldCount());
        for (int k = 0; k < returned.size(); ++k)
            row.cur[returned[k]] = stored->at(k);
    }
}

QVector<QVariant> Dataset::storedKey(const Row& row) const
{
    QVector<QVariant> out;
    const QStringList key = m_connection->primaryKey(updateTable());
    for (const QString& column : key) {
        int at = -1;
        for (int i = 0; i < fieldCount() && at < 0; ++i)
            if (!m_defs[i].readOnly && m_defs[i].origin == column)
                at = i;
        if (at < 0)
            return {};
        out << originalValue(row, at);
    }
    return out;
}

int Dataset::rowOfStoredKey(int column, qint64 key)
{
    KeyIndex& x = m_keyIndex;
    if (x.column != column) {
        forgetKeyIndex();
        x.column = column;
    }
    const auto keyOf = [&](int r) {
        const Row* row = m_rows[size_t(r)].get();  // a row not read yet is read afresh anyway
        const QVariant v = row ? originalValue(*row, column) : QVariant();
        return v.isNull() ? std::optional<qint64>() : std::optional<qint64>(v.toLongLong());
    };
    // Rows fetched since the last question join the index.
    for (; x.indexed < int(m_rows.size()); ++x.indexed)
        if (const std::optional<qint64> k = keyOf(x.indexed))
            x.rowOf.insert(*k, x.indexed);
    const auto it = x.rowOf.constFind(key);
    if (it == x.rowOf.constEnd())
        return -1;
    if (keyOf(*it) == key)
        return *it;
    // Rows moved in a way the index was not told of: it is built again, once.
    forgetKeyIndex();
    return rowOfStoredKey(column, key);
}

void Dataset::shareStoredRows(const QList<QVector<QVariant>>& keys)
{
    const QString table = updateTable();
    if (keys.isEmpty() || table.isEmpty())
        return;
    const QStringList key = m_connection->primaryKey(table);
    // The rows stored are read again in the other dataset, in their places: as many reads
    // as rows stored, however long its list. False when that cannot be done (a key of
    // several columns, a statement whose columns are not the table's, a row gone or now
    // filtered out): the dataset then reads its rows again.
    const auto readAgain = [&](Dataset& other, const QList<int>& rows) {
        if (key.size() != 1)
            return false;
        DatasetEngine& en = *other.m_engine;
        ConnectionPrivate* e = m_connection->engine();
        fb::Statement* stmt = nullptr;
        int marks = 1;
        if (other.hasKeyRows()) {
            stmt = en.stmt.get();  // the read by key the rows came from
            marks = kKeyBatch;
        } else {
            const QString sql = QStringLiteral("select * from %1 where %2 = ?").arg(table, key.first());
            if (!en.byKey || en.byKey->sql() != sql) {
                en.byKey.reset();
                en.byKey = std::make_unique<fb::Statement>(e->att, e->readTx().get(), sql);
            }
            const std::vector<fb::Column>& got = en.byKey->columns();
            if (got.size() != en.columns.size())
                return false;
            for (size_t i = 0; i < got.size(); ++i)
                if (got[i].name != en.columns[i].name || got[i].fbType != en.columns[i].fbType ||
                    got[i].subType != en.columns[i].subType || got[i].length != en.columns[i].length ||
                    got[i].scale != en.columns[i].scale || got[i].charSet != en.columns[i].charSet)
                    return false;
            stmt = en.byKey.get();
        }
        if (!stmt)
            return false;
        for (const int r : rows) {
            Row& row = *other.m_rows[size_t(r)];
            const QVector<QVariant> k = other.storedKey(row);
            stmt->openCursor(e->readTx().get(), QVector<QVariant>(marks, k.value(0)));
            const bool found = stmt->fetch();
            QByteArray raw = found ? stmt->packRow() : QByteArray();
            stmt->closeCursor();
            if (!found || !other.passesFilter(raw))
                return false;
            row = Row();
            row.raw = std::move(raw);
            emit other.rowChanged(r);
        }
        return true;
    };
    for (Dataset* other : liveDatasets()) {
        if (other == this || other->m_connection != m_connection || !other->isActive() || other->isEditing() ||
            other->updatesPending() || other->updateTable().compare(table, Qt::CaseInsensitive) != 0)
            continue;
        QList<int> holding;
        int keyAt = -1;  // a key of one whole number: compared as numbers, without a copy per row
        for (int i = 0; key.size() == 1 && i < other->fieldCount() && keyAt < 0; ++i)
            if (!other->m_defs[i].readOnly && other->m_defs[i].origin == key.first() &&
                (other->m_defs[i].type == FieldType::Integer || other->m_defs[i].type == FieldType::BigInt))
                keyAt = i;
        if (keyAt >= 0) {
            for (const QVector<QVariant>& k : keys) {
                const int r = k.value(0).isNull() ? -1 : other->rowOfStoredKey(keyAt, k.value(0).toLongLong());
                if (r >= 0 && !holding.contains(r))
                    holding << r;
            }
        } else {
            for (int r = 0; r < int(other->m_rows.size()); ++r) {
                const Row* row = other->m_rows[size_t(r)].get();
                if (!row)
                    continue;
                const QVector<QVariant> k = other->storedKey(*row);
                if (!k.isEmpty() && keys.contains(k))
                    holding << r;
            }
        }
        if (holding.isEmpty())
            continue;
        try {
            if (!readAgain(*other, holding))
                other->refresh();
        } catch (const DataError&) {
            // It reads the row again when it next opens; its own edit is checked then.
        }
    }
}

// ---- cached updates --------------------------------------------------------------

void Dataset::setCachedUpdates(bool on)
{
    if (on == m_cached)
        return;
    if (!on && isActive()) {
        if (isEditing())
            cancel();
        const bool pending = updatesPending();
        m_cached = false;
        if (pending)
            refresh();
        return;
    }
    m_cached = on;
}

bool Dataset::updatesPending() const
{
    if (!m_deleted.empty())
        return true;
    for (const auto& r : m_rows)
        if (r && r->status != Unchanged)
            return true;
    return false;
}

void Dataset::applyUpdates()
{
    checkActive();
    if (isEditing())
        post();
    if (!updatesPending())
        return;
    ConnectionPrivate* e = m_connection->engine();
    fb::Transaction tx(e->att, fb::TxKind::Write);
    for (Row& r : m_deleted)
        writeRow(&tx, r, true);
    for (const auto& r : m_rows)
        if (r && r->status != Unchanged)
            writeRow(&tx, *r, false);
    try {
        tx.commit();
    } catch (const Firebird::FbException& ex) {
        throw fb::toDataError(ex);
    }
    QList<QVector<QVariant>> keys;
    for (const Row& r : m_deleted)
        keys << storedKey(r);
    for (const auto& r : m_rows)
        if (r && r->status == Modified)
            keys << storedKey(*r);
    m_deleted.clear();
    for (const auto& r : m_rows) {
        if (r && r->status != Unchanged) {
            r->status = Unchanged;
            r->raw.clear();
            r->orig.clear();
            r->dirty = QBitArray();
        }
    }
    shareStoredRows(keys);
}

void Dataset::cancelUpdates()
{
    if (!isActive())
        return;
    if (isEditing())
        cancel();
    m_deleted.clear();
    for (const auto& r : m_rows)
        if (r)
            r->status = Unchanged;
    refresh();
}

// ---- filter ----------------------------------------------------------------------

void Dataset::setFilter(const QString& expression)
{
    std::unique_ptr<FilterExpression> parsed;
    if (!expression.trimmed().isEmpty())
        parsed = std::make_unique<FilterExpression>(expression);
    m_filterText = expression;
    m_filterExpr = std::move(parsed);
    if (m_filtered && isActive())
        refresh();
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (isActive())
        refresh();
}

// ---- master-detail ---------------------------------------------------------------

void Dataset::setMasterSource(DataSource* master, const QStringList& linkColumns)
{
    if (m_master && m_master->dataset())
        m_master->dataset()->m_details.removeAll(this);
    m_master = master;
    m_linkColumns.clear();
    for (const QString& c : linkColumns)
        m_linkColumns << c.trimmed().toUpper();
    if (master && master->dataset())
        master->dataset()->m_details.append(this);
    invalidateStatement();
    if (isActive())
        refresh();
}

QVariant Dataset::masterValue(const QString& column) const
{
    if (!m_master || !m_master->dataset())
        return {};
    Dataset* m = m_master->dataset();
    if (!m->isActive())
        return {};
    const int i = m->fieldIndex(column);
    return i < 0 ? QVariant() : m->currentValue(i);
}

void Dataset::notifyDetails()
{
    if (!notifying()) {
        m_movedWhileDisabled = true;
        return;
    }
    for (Dataset* d : std::as_const(m_details))
        d->masterMoved();
}

void Dataset::masterMoved()
{
    if (!isActive())
        return;
    if (isEditing())
        post();
    m_stale = true;
    if (notifying()) {
        emit reset();
        emit currentChanged(-1);
    }
    // Grand-details follow once this dataset has read its rows again.
    for (Dataset* d : std::as_const(m_details))
        d->masterMoved();
}

// ---- display updates -------------------------------------------------------------

void Dataset::disableControls() { ++m_disabled; }

void Dataset::enableControls()
{
    if (m_disabled == 0)
        return;
    if (--m_disabled > 0)
        return;
    emit reset();
    emit stateChanged();
    emit currentChanged(m_cur);
    if (m_movedWhileDisabled) {
        m_movedWhileDisabled = false;
        notifyDetails();
    }
}

}  // namespace data
