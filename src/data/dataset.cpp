// Dataset: opening a statement, reading its rows lazily or by key, and the values of
// its fields.
#include "data/dataset.h"
#include "data/dataset_private.h"

#include "data/connection.h"
#include "data/connection_private.h"
#include "data/data_source.h"
#include "data/filter_expression.h"
#include "data/stored_text.h"
#include "data/win1256.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace data {

using fb::ColType;

namespace {

// Scaled and Double columns both read as Float. Date, Time and Timestamp all read as DateTime. Any
// kind not listed becomes Unknown.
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

}  // namespace

// Registers with the connection and with the process-wide list of live datasets. The connection
// must not be null here.
Dataset::Dataset(Connection* connection, QObject* parent)
    : QObject(parent), m_connection(connection), m_engine(std::make_unique<DatasetEngine>())
{
    m_connection->attachDataset(this);
    detail::liveDatasets().append(this);
}

// Unlinks master and detail pointers in both directions so neither side is left dangling. If
// connectionGone already nulled the connection, there is nothing left to close or detach.
Dataset::~Dataset()
{
    detail::liveDatasets().removeAll(this);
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

// Runs from the connection's destructor. release() gives up ownership of each statement without
// destroying it, so nothing tries to free a handle on the vanished attachment.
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

// Clearing sql makes the next openCursor see a different text and prepare again. Marking
// everything fetched stops reading at the rows already held.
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
    // Destroys the statements while the attachment is still alive. close() on the connection calls
    // this before detaching.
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
    // The keys are moved into the lambda, which hands out a copy on every open.
    setKeyRows(keyColumn, KeySource([keys = std::move(keys)] { return keys; }));
}

void Dataset::setKeyRows(const QString& keyColumn, KeySource source)
{
    // The change takes effect on the next open. The column is upper-cased to match field names.
    closeForChange();
    m_keyRows = std::make_unique<KeyRows>();
    m_keyRows->column = keyColumn.toUpper();
    m_keyRows->source = std::move(source);
}

// True only after an open got a key list from the source. A source that returns nullopt leaves the
// dataset reading its own select.
bool Dataset::hasKeyRows() const { return m_keyRows && m_keyRows->listing; }

bool Dataset::listsKeysAtOnce() const { return hasKeyRows() && m_keyRows->atOnce; }

// In a list by key read all at once, slots start empty and fill only when a row is looked at.
bool Dataset::isRowRead(int row) const { return row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)]; }

void Dataset::clearKeyRows()
{
    if (!m_keyRows)
        return;
    closeForChange();
    m_keyRows.reset();
}

int Dataset::keyRowCount() const { return hasKeyRows() ? int(m_keyRows->keys.size()) : 0; }

// Example with count 3: "select * from T where ID in (?,?,?)". Callers always pass kKeyBatch, so
// one prepared statement serves every batch.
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
    // The source is asked on every open, so the key list can change between opens.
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
    // The statement is prepared again only when its text changes, and only then are the columns
    // and field definitions rebuilt.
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
            // A column is read-only when there is no update table or when it comes from another
            // relation. Required applies only to non-nullable editable columns.
            d.readOnly = table.isEmpty() || c.relation.toUpper() != table;
            d.required = !c.nullable && !d.readOnly;
            // Labels, formats and masks come from declarations. If a name is declared twice, the
            // last declaration wins.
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
        // A declared field missing from the statement throws. The statement and text are dropped
        // first, so the next open prepares again and checks again.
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
        // Looked up after m_defs is set, because fieldIndex searches m_defs.
        k.keyIndex = fieldIndex(k.column);
        if (k.keyIndex < 0)
            throw DataError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), k.column));
        k.next = 0;
        k.ready.clear();
        m_engine->cursorOpen = false;
        // A filter needs each row read before it is listed; otherwise the list is whole at once.
        k.atOnce = !(m_filtered && m_filterExpr);
        // At once: one empty slot per key, the whole list is marked read (next = keys.size()), and
        // rowAt reads rows lazily. Otherwise fetchOne reads rows in batches and filters them.
        if (k.atOnce) {
            m_rows.clear();
            m_rows.resize(k.keys.size());
            k.next = k.keys.size();
        }
        // An empty key list is finished right away.
        m_allFetched = k.next >= k.keys.size();
        return;
    }
    // The cursor runs on the connection's long read transaction.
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
    // The filter text is parsed only when no expression exists yet, then kept across opens.
    if (m_filtered && !m_filterText.trimmed().isEmpty() && !m_filterExpr)
        m_filterExpr = std::make_unique<FilterExpression>(m_filterText);
    openCursor();
    m_stale = false;
    m_state = State::Browse;
    // The first row is fetched so the current row and eof are known. In at-once mode the slots
    // already exist and fetchOne returns false.
    fetchRows(1);
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    // Signals are emitted only while controls are enabled. Details are told either way.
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
    // Errors from closing the cursor are swallowed because close also runs from the destructor.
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
    // The position is restored with moveTo only when it was past the first row, because open
    // already lands on row 0. Controls are enabled again on both the normal and the error path.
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

// Reads the rows again from a new cursor while keeping the state and emitting no reset. The
// current row goes back to the first one.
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

// Only the columns the expression asks for are unpacked. Naming an unknown column throws.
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
    // Pads the list with its last key up to kKeyBatch because the statement has exactly that many
    // markers, and repeats change nothing in an IN list. keys must not be empty: readKeyBatch and
    // readKeyBatchAround call only with at least one key.
    while (keys.size() < kKeyBatch)
        keys << keys.constLast();
    fb::Statement& s = *m_engine->stmt;
    s.openCursor(m_connection->engine()->readTx().get(), keys);
    QHash<qint64, QByteArray> found;
    try {
        // The result is keyed by the key column's integer. Keys with no row are simply absent from
        // it.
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

// Rows are queued in key-list order, not statement order. Keys whose rows were not found are
// skipped.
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
    // Aligns down to the batch boundary. If kKeyBatch were 50 and row 123 were asked for, start
    // would be 100 and end would be min(150, row count), reading only the empty slots in that
    // range.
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

// row must be in range. An empty slot is filled by reading its batch.
Dataset::Row& Dataset::rowAt(int row)
{
    std::unique_ptr<Row>& slot = m_rows[size_t(row)];
    if (!slot)
        readKeyBatchAround(row);
    return *slot;
}

void Dataset::keySlotInserted(int row)
{
    // Keeps the key list in line with the slots when a row is inserted or removed in at-once mode.
    // An inserted slot gets key 0.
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
    // Drains the queue of rows already read, then reads the next batch. A batch whose rows all
    // fail the filter loops on to the next batch.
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
    // The cursor is exhausted, so it is marked closed and close() does not try to close it again.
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
    // eof is cleared when new rows arrive after the current one.
    if (m_eof && after > before && m_cur < after - 1)
        m_eof = false;
}

void Dataset::forEachRow(const std::function<bool(const RowView&)>& visit)
{
    if (m_keyRows)
        throw DataError(QStringLiteral("%1: a forward read goes over the statement, not rows by key").arg(objectName()));
    // close() drops the rows held and leaves the state Inactive afterwards. Each row is read from
    // the statement through RowView and nothing is stored.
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
            // The row is packed only when filtering, to test it.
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
    // Packed rows are read by their column descriptions, so any difference in these attributes
    // would misread them.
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
    // At-once key lists are streamed. Any other list is read to the end, then visited by index
    // until visit returns false.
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
    // Runs the dataset's ordinary select alongside the list and matches its rows to unread
    // positions by key, so most rows arrive in bulk rather than batch by batch. Visits still go in
    // list order.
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
            // Bounded by both sizes because visit may change m_rows. Runs on normal return and on
            // a throw alike.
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
        // A row that is already read, or that the statement has given, is visited. An empty row at
        // or past force stops the loop to wait for the statement.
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
            // A row that was unread at the start is dropped again after its visit, even if the
            // visit read it by key.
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
    // The stream is used only when some rows are unread and its rows pack the same way. Otherwise
    // the last advance visits everything and reads rows by key as they are looked at.
    if (!positionOf.isEmpty() && sameLayout(stream.columns(), m_engine->columns)) {
        stream.openCursor(e->readTx().get(), params);
        try {
            while (!stopped && next < count && stream.fetch()) {
                const auto found = positionOf.constFind(stream.integer(k.keyIndex));
                // Skips keys not in the list, positions already passed, and rows already read.
                if (found == positionOf.cend() || *found < next || m_rows[size_t(*found)])
                    continue;
                ahead.insert(*found, stream.packRow());
                // Once more than kRowsHeldAhead (4096) rows are held, force becomes next + 1, so
                // the row whose turn it is gets visited without waiting and is read by key if
                // looked at.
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
    // Visits whatever remains, none of it waiting for the statement.
    advance(count);
}

QVariant RowView::value(int column) const
{
    if (column < 0 || column >= m_ds.fieldCount())
        return {};
    // Reads the statement's current row. Blobs are loaded through the connection's read
    // transaction.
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
    // Reads until fetchOne returns false, then announces all the new rows in a single signal.
    while (fetchOne()) {
    }
    const int after = int(m_rows.size());
    if (after > before && notifying())
        emit rowsAppended(before, after - 1);
}

// ---- values ----------------------------------------------------------------------

int Dataset::fieldIndex(const QString& name) const
{
    // The lookup ignores case and scans the fields in order. It returns -1 when the name is
    // absent.
    const QString up = name.toUpper();
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].name == up)
            return i;
    return -1;
}

FieldDef* Dataset::fieldDef(const QString& name)
{
    const int i = fieldIndex(name);
    // The pointer goes into m_defs and stops being valid when the definitions are rebuilt after
    // preparing again.
    return i < 0 ? nullptr : &m_defs[i];
}

QVariant Dataset::loadBlob(const QVariant& ref)
{
    // Anything that is not a blob reference is returned unchanged.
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
    // A filled cur means the row was edited or already unpacked, and it takes precedence over raw.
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
    // Values as read come first. A row without raw, such as a placeholder, falls back to orig and
    // then to cur.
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
    // The row under edit reads from the edit buffer. A blob there is loaded once and kept in
    // place.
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
    // A null or invalid value always becomes null, whatever the column type.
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
            // Text is trimmed, and blank text becomes null. "3000000000" is refused for an Integer
            // column but accepted for a BigInt column.
            const std::optional<qint64> n = readWhole(t);
            if (!n || (small && (*n < INT_MIN || *n > INT_MAX)))
                throw notANumber(t, field, true);
            return small ? QVariant(int(*n)) : QVariant(*n);
        }
        if (v.metaType().id() == QMetaType::Double) {
            const double x = v.toDouble();
            // The ±9.2e18 bound stays inside qint64. A NaN fails both comparisons, so it is
            // refused too.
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
            // Decimal text goes through readDecimal. Blank text becomes null, and unreadable text
            // throws with the field's label or name.
            const std::optional<double> x = readDecimal(t);
            if (!x)
                throw notANumber(t, d.label.isEmpty() ? d.name : d.label, false);
            return *x;
        }
        return v.toDouble();
    }
    case FieldType::Text:
    case FieldType::Memo:
        // Dates become day/month/year text. A datetime adds the time only when it is not midnight.
        // All text is folded with win1256::fold.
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
            // Formats are tried in order, and the first valid one wins. Text that matches none
            // throws with the untrimmed, unfolded input.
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
        // Text given to a blob column is stored as its UTF-8 bytes.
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
    // A read-only column is refused only when there is an update table.
    if (m_defs[column].readOnly && !updateTable().isEmpty())
        throw DataError(QStringLiteral("Field '%1' cannot be modified").arg(m_defs[column].name));
    // Starts an edit implicitly. The value is coerced before it is stored, so a bad value throws
    // and the buffer stays unchanged.
    if (!isEditing())
        edit();
    m_editBuffer[column] = coerce(column, value);
    m_editDirty.setBit(column);
    if (notifying())
        emit rowChanged(m_cur);
    // The column's hook runs after the new value is in the buffer and rowChanged has been emitted.
    auto hook = m_fieldHooks.constFind(m_defs[column].name);
    if (hook != m_fieldHooks.constEnd() && *hook)
        (*hook)(Field(this, column));
}

void Dataset::declareField(const QString& name, const QString& label, const QString& displayFormat,
                           const QString& editMask)
{
    // Stored for later opens and applied now when the field already exists.
    m_declared.append({name.toUpper(), label, displayFormat, editMask});
    if (FieldDef* d = fieldDef(name)) {
        d->label = label;
        d->displayFormat = displayFormat;
        d->editMask = editMask;
    }
}

void Dataset::setFieldHook(const QString& column, FieldHook hook) { m_fieldHooks.insert(column.toUpper(), std::move(hook)); }

namespace detail {

bool sameValue(const QVariant& a, const QVariant& b)
{
    // Two nulls count as equal. A null and a non-null value count as different.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

QList<Dataset*>& liveDatasets()
{
    // A function-local static list of every constructed dataset. Datasets add themselves on
    // construction and remove themselves on destruction.
    static QList<Dataset*> all;
    return all;
}

}  // namespace detail

}  // namespace data
