// The bare engine cursor of the benchmarks; engine errors become std::runtime_error.
#include "bare_cursor.h"

#include "data/win1256.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <cstring>
#include <vector>
#include <stdexcept>

using namespace Firebird;

namespace bench {

namespace {

// Builds the exception from the engine's own text for the status it carries: formatStatus writes
// the message into buf, cut to fit 1024 bytes.
std::runtime_error engineError(const FbException& e)
{
    char buf[1024];
    fb_get_master_interface()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    return std::runtime_error(buf);
}

}  // namespace

// The status comes from the master before anything else so the wrapper has one to fill; if a step
// throws, it is disposed here, because a constructor that throws never reaches the destructor.
// m_att then stays nullptr.
BareAttachment::BareAttachment(const QString& location, bool forceWrites)
{
    IMaster* master = fb_get_master_interface();
    m_status = master->getStatus();
    ThrowStatusWrapper st(m_status);
    try {
        // The parameter block names the user and WIN1256 as the connection's character set, so
        // texts sent and received are WIN1256 bytes; the forced-write item is added only on
        // request.
        IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "sysdba");
        dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1256");
        if (forceWrites)
            dpb->insertInt(&st, isc_dpb_force_write, 1);
        IProvider* prov = master->getDispatcher();
        m_att = prov->attachDatabase(&st, location.toUtf8().constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        // Only the attachment is kept; the dispatcher and the parameter block are given back once
        // attachDatabase has used them.
        prov->release();
        dpb->dispose();
    } catch (const FbException& e) {
        m_status->dispose();
        throw engineError(e);
    }
}

BareAttachment::~BareAttachment()
{
    // Errors from detach are swallowed, because an exception leaving a destructor would end the
    // program; the status is disposed last because detach still writes into it.
    ThrowStatusWrapper st(m_status);
    try {
        if (m_att)
            m_att->detach(&st);
    } catch (...) {
    }
    m_status->dispose();
}

namespace {

// Prepares a select in a read transaction of its own, opens its cursor and lets fetch
// read the rows into the message buffer; returns what fetch returns.
template <class Fetch>
int withCursor(const BareAttachment& db, const QString& sql, Fetch&& fetch)
{
    ThrowStatusWrapper st(db.status());
    try {
        // A read-only, read-committed transaction with record versions and no waiting on
        // conflicts, started anew for every statement and committed after it.
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                     isc_tpb_nowait};
        ITransaction* tra = db.get()->startTransaction(&st, sizeof tpb, tpb);
        // The statement is sent as WIN1256 bytes to match the character set named at attach time.
        const QByteArray text = data::win1256::encode(sql);
        // Length 0 takes the text as zero-terminated, which the QByteArray's data is; the
        // statement is prepared in SQL dialect 1.
        IStatement* stmt = db.get()->prepare(&st, tra, 0, text.constData(), 1, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = stmt->getOutputMetadata(&st);
        // One zero-filled buffer as long as the output message; each fetchNext overwrites it with
        // the next row, so fetch must read a row's values before fetching again.
        QByteArray buffer(int(meta->getMessageLength(&st)), '\0');
        IResultSet* rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        const int rows = fetch(st, meta, rs, buffer);
        // The release runs in reverse order of creation: the cursor is closed before the statement
        // is freed, and the transaction commits last.
        rs->close(&st);
        meta->release();
        stmt->free(&st);
        tra->commit(&st);
        return rows;
    } catch (const FbException& e) {
        throw engineError(e);
    }
}

}  // namespace

int BareCursor::read(const QString& sql, int limit)
{
    return withCursor(m_att, sql, [limit](ThrowStatusWrapper& st, IMessageMetadata* meta, IResultSet* rs, QByteArray& buffer) {
        unsigned pid = 0, alln = 0, fileno = 0;
        // Finds each wanted column by its name. A name that is not found leaves its index at 0, so
        // the first column is read in its place.
        for (unsigned i = 0; i < meta->getCount(&st); ++i) {
            const char* name = meta->getField(&st, i);
            if (!std::strcmp(name, "PID")) pid = i;
            if (!std::strcmp(name, "ALLN")) alln = i;
            if (!std::strcmp(name, "FILENO")) fileno = i;
        }
        int rows = 0;
        qint64 sink = 0;
        // A VARYING value sits at its offset as a 2-byte length followed by that many bytes;
        // 'Karim' is read as length 5, then 5 bytes.
        const auto varying = [&](unsigned col) {
            const char* p = buffer.constData() + meta->getOffset(&st, col);
            ISC_USHORT len;
            std::memcpy(&len, p, 2);
            return QByteArray(p + 2, len);
        };
        // A limit of 0 reads to the end; with limit 20, the loop stops after 20 rows or at the end
        // of the result, whichever comes first.
        while ((limit == 0 || rows < limit) && rs->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK) {
            qint32 id;
            std::memcpy(&id, buffer.constData() + meta->getOffset(&st, pid), 4);
            // The sum ties every value read into a result, so each row is really taken out of the
            // buffer.
            sink += id + varying(alln).size() + varying(fileno).size();
            ++rows;
        }
        // sink & 0 is always zero, so the call returns exactly the row count.
        return rows + int(sink & 0);
    });
}

int BareCursor::readEveryColumn(const QString& sql, int sumColumn, qint64* sum)
{
    // sumColumn and sum are captured by value; *sum is added to without being reset, so the caller
    // sets it first.
    return withCursor(m_att, sql, [=](ThrowStatusWrapper& st, IMessageMetadata* meta, IResultSet* rs, QByteArray& buffer) {
        struct Column { unsigned type, offset, nullOffset, length; };
        std::vector<Column> columns;
        // Clearing the lowest bit drops the engine's nullable mark from the type code, so nullable
        // and non-null columns of one type compare equal.
        for (unsigned i = 0; i < meta->getCount(&st); ++i)
            columns.push_back({meta->getType(&st, i) & ~1u, meta->getOffset(&st, i), meta->getNullOffset(&st, i),
                               meta->getLength(&st, i)});
        int rows = 0;
        qint64 sink = 0;
        while (rs->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK) {
            const char* row = buffer.constData();
            for (int c = 0; c < int(columns.size()); ++c) {
                const Column& col = columns[size_t(c)];
                qint16 isNull;
                // The 2-byte null indicator is non-zero for NULL; such a column adds nothing, not
                // even to *sum.
                std::memcpy(&isNull, row + col.nullOffset, 2);
                if (isNull)
                    continue;
                if (col.type == SQL_VARYING) {
                    ISC_USHORT len;
                    std::memcpy(&len, row + col.offset, 2);
                    sink += QByteArray(row + col.offset + 2, len).size();
                } else if (col.type == SQL_LONG || col.type == SQL_INT64) {
                    qint64 v = 0;
                    if (col.type == SQL_LONG) {
                        qint32 v32;
                        std::memcpy(&v32, row + col.offset, 4);
                        v = v32;
                    } else {
                        std::memcpy(&v, row + col.offset, 8);
                    }
                    sink += v;
                    if (c == sumColumn && sum)
                        *sum += v;
                } else {
                    // Other types are touched only through their first byte plus their declared
                    // length.
                    sink += static_cast<unsigned char>(row[col.offset]) + col.length;
                }
            }
            ++rows;
        }
        return rows + int(sink & 0);
    });
}

}  // namespace bench
