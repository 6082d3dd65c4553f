// Dataset: editing a row, writing it, sharing stored rows with the other datasets over its
// table, and cached updates.
#include "data/dataset.h"
#include "data/dataset_private.h"

#include "data/connection.h"
#include "data/connection_private.h"
#include "data/stored_text.h"

#include <optional>

namespace data {

using detail::liveDatasets;
using detail::sameValue;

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

}  // namespace data
