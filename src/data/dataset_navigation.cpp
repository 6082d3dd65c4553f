// Dataset: moving the cursor, locating rows, the filter, following a master and
// suspending display updates.
#include "data/dataset.h"
#include "data/dataset_private.h"

#include "data/connection.h"
#include "data/data_source.h"
#include "data/filter_expression.h"

#include <algorithm>

namespace data {

using detail::sameValue;

// ---- cursor ----------------------------------------------------------------------

void Dataset::checkActive() const
{
    // Throws instead of returning, so a navigation call on a closed dataset fails loudly; isEmpty
    // and recordCount test isActive themselves and answer empty or zero instead.
    if (!isActive())
        throw DataError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Pending edits are posted before any move, so the cursor never leaves a half-edited row behind;
// if post() throws, the move does not happen.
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
    // While display updates are suspended the state still changes but nothing is emitted;
    // enableControls emits stateChanged once the suspension count returns to zero.
    if (notifying())
        emit stateChanged();
}

void Dataset::setCurrent(int row, bool notifyMove)
{
    // Computed before m_cur is overwritten; setting the same row again still reads it but emits
    // nothing and leaves the details alone.
    const bool moved = row != m_cur;
    if (row >= 0 && row < int(m_rows.size()))
        rowAt(row);  // the current row is read: its fields and its details are looked at next
    m_cur = row;
    if (moved && notifyMove) {
        if (notifying())
            emit currentChanged(m_cur);
        // Called even when notifying() is false: notifyDetails then only records the move, so
        // enableControls can pass it on to the details later.
        notifyDetails();
    }
}

void Dataset::first()
{
    checkActive();
    ensureFresh();
    checkBrowseMode();
    m_bof = true;
    // Fetches at most one row, not the whole result; eof is true only when no row is buffered and
    // none can be read.
    m_eof = m_rows.empty() && !fetchOne();
    setCurrent(m_rows.empty() ? -1 : 0);
}

void Dataset::last()
{
    checkActive();
    ensureFresh();
    checkBrowseMode();
    // The last row is known only once the whole result is buffered, so last() reads every
    // remaining row.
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
    // A row past the buffered ones is fetched and announced through rowsAppended so models grow;
    // at the end of the result m_cur stays where it was and only the flags change.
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
    // On row 0, or with no row (m_cur -1), only bof is raised; the cursor does not move.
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
    // before is the index the fetched row takes, so rowsAppended(before, before) names one row:
    // with 10 rows buffered it announces row 10.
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
    // Fetches until the wanted row exists or the result ends, then clamps: moveTo(500) on a
    // 120-row result lands on 119, a negative row on 0.
    while (row >= int(m_rows.size()) && fetchOneNotified()) {
    }
    // With no rows nothing changes, not even bof or eof.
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
    // One fetched row is enough to answer, and it is announced like any other fetch.
    return m_rows.empty() && !fetchOneNotified();
}

int Dataset::recordCount()
{
    if (!isActive())
        return 0;
    // Every row of the result is read to count them.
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
    // The wanted value is converted for the column once, before any row is compared.
    const QVariant wanted = coerce(col, value);
    // In a list read by key at once, keys holds one key per position of m_rows; a position whose
    // row is not read yet (null) matches on its key alone, a read row must also match by value.
    if (listsKeysAtOnce() && col == m_keyRows->keyIndex) {
        // By key: the position the key holds, else a row added since the open.
        const std::vector<qint64>& keys = m_keyRows->keys;
        bool whole = false;
        const qint64 key = wanted.toLongLong(&whole);
        int at = -1;
        // Runs only when the value converts whole to a 64-bit integer; duplicate keys are tried in
        // turn until one fits.
        for (auto it = keys.begin(); whole && at < 0 && (it = std::find(it, keys.end(), key)) != keys.end(); ++it) {
            const size_t i = size_t(it - keys.begin());
            if (!m_rows[i] || sameValue(rowValue(*m_rows[i], col), wanted))
                at = int(i);
        }
        // Falls back to the rows already read, for a row whose key is not in keys; nothing is
        // fetched here.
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
    // A linear scan that fetches and announces one row at a time until a match or the end; on a
    // miss the fetched rows stay buffered and the cursor stays where it was.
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
        // values.value(k) yields an invalid QVariant when fewer values than columns are given.
        wanted << coerce(col, values.value(k));
    }
    for (int r = 0;; ++r) {
        if (r >= int(m_rows.size()) && !fetchOneNotified())
            return false;
        bool same = true;
        // Stops at the first column that differs.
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
    // The primary key of the update table wins; m_identity is used when there is no update table
    // or the connection reports no key for it.
    return key.isEmpty() ? m_identity : key;
}

QVector<QVariant> Dataset::storedValues(const QStringList& columns)
{
    checkActive();
    QVector<QVariant> out;
    // With no current row the result is empty and the column names are not checked.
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

// ---- filter ----------------------------------------------------------------------

void Dataset::setFilter(const QString& expression)
{
    // Parsed before any member changes, so if parsing throws the old text and expression stay; a
    // blank expression clears the expression.
    std::unique_ptr<FilterExpression> parsed;
    if (!expression.trimmed().isEmpty())
        parsed = std::make_unique<FilterExpression>(expression);
    m_filterText = expression;
    m_filterExpr = std::move(parsed);
    // Rows are read again only when filtering is on; otherwise the new expression waits for
    // setFiltered(true).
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
    // Leaves the old master's detail list first, so that master no longer calls masterMoved on
    // this dataset.
    if (m_master && m_master->dataset())
        m_master->dataset()->m_details.removeAll(this);
    m_master = master;
    m_linkColumns.clear();
    for (const QString& c : linkColumns)
        m_linkColumns << c.trimmed().toUpper();
    if (master && master->dataset())
        master->dataset()->m_details.append(this);
    // The statement depends on the link, so it is dropped; rows are read again only if the dataset
    // is open.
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
    // A null QVariant when there is no master, it is closed, or it lacks the column.
    return i < 0 ? QVariant() : m->currentValue(i);
}

void Dataset::notifyDetails()
{
    // While updates are suspended the move is only remembered; enableControls replays it once.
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
    // Rows are not read again here: the dataset is marked stale and its views are told to reset
    // with no current row.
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
    // An enable without a matching disable is ignored; nested disables need as many enables, so
    // two disables and one enable keep updates off.
    if (m_disabled == 0)
        return;
    if (--m_disabled > 0)
        return;
    // On the last enable, reset, state and current row are emitted unconditionally, since any of
    // them may have changed silently meanwhile.
    emit reset();
    emit stateChanged();
    emit currentChanged(m_cur);
    if (m_movedWhileDisabled) {
        m_movedWhileDisabled = false;
        notifyDetails();
    }
}

}  // namespace data
