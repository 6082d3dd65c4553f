// Engine glue: statements, parameters, row packing and blobs over the engine's object API.
#include "data/fb_engine.h"

#include "data/stored_text.h"
#include "data/win1256.h"

#include <QDateTime>
#include <atomic>
#include <cstring>

using namespace Firebird;

namespace data::fb {
namespace {

// Character set ids as the engine reports them; octets columns come back as QByteArray instead of
// decoded text.
constexpr unsigned CsNone = 0;
constexpr unsigned CsOctets = 1;
constexpr qint64 MjdToJulian = 2400001;  // QDate Julian day of 17 Nov 1858, day 0 of the engine

// Integer types with a negative scale are fixed-point numbers: a NUMERIC(10,2) column arrives as
// SQL_LONG or SQL_INT64 with scale -2 and is classed Scaled. Blob subtype 1 is text.
ColType classify(unsigned t, unsigned sub, int scale)
{
    switch (t) {
    case SQL_SHORT:
    case SQL_LONG: return scale < 0 ? ColType::Scaled : ColType::Integer;
    case SQL_INT64: return scale < 0 ? ColType::Scaled : ColType::BigInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return ColType::Double;
    case SQL_VARYING: return ColType::Text;
    case SQL_TEXT: return ColType::Char;
    case SQL_TIMESTAMP: return ColType::Timestamp;
    case SQL_TYPE_DATE: return ColType::Date;
    case SQL_TYPE_TIME: return ColType::Time;
    case SQL_BLOB: return sub == 1 ? ColType::TextBlob : ColType::Blob;
    case SQL_BOOLEAN: return ColType::Boolean;
    default: return ColType::Other;
    }
}

// Bytes a value takes in the message buffer when it has no length prefix; text and unknown types
// use the described length. value() and packRow use it for every column that is not VARYING.
unsigned fixedSize(const Column& c)
{
    switch (c.fbType) {
    case SQL_SHORT: return 2;
    case SQL_LONG: return 4;
    case SQL_INT64: return 8;
    case SQL_FLOAT: return 4;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return 8;
    case SQL_TIMESTAMP: return 8;
    case SQL_TYPE_DATE: return 4;
    case SQL_TYPE_TIME: return 4;
    case SQL_BLOB: return 8;
    case SQL_BOOLEAN: return 1;
    case SQL_TEXT: return c.length;
    default: return c.length;
    }
}

// Powers of ten by repeated multiplication for scale division; n of 0 or less gives 1.
double pow10(int n)
{
    double r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// CHAR values arrive padded with spaces to their declared length; only trailing spaces are
// removed, leading ones stay.
QString trimRight(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

// Decodes one value whose bytes start at p (payload only, no null flag).
QVariant decodeValue(const Column& c, const char* p, unsigned len)
{
    // Scaled integers become double: an SQL_LONG of 12345 with scale -2 gives 12345 / 100 =
    // 123.45; unscaled ones stay integers.
    switch (c.fbType) {
    case SQL_SHORT: {
        qint16 v; std::memcpy(&v, p, 2);
        return c.scale < 0 ? QVariant(v / pow10(-c.scale)) : QVariant(int(v));
    }
    case SQL_LONG: {
        qint32 v; std::memcpy(&v, p, 4);
        return c.scale < 0 ? QVariant(v / pow10(-c.scale)) : QVariant(int(v));
    }
    case SQL_INT64: {
        qint64 v; std::memcpy(&v, p, 8);
        return c.scale < 0 ? QVariant(double(v) / pow10(-c.scale)) : QVariant(v);
    }
    case SQL_FLOAT: { float v; std::memcpy(&v, p, 4); return double(v); }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: { double v; std::memcpy(&v, p, 8); return v; }
    case SQL_VARYING:
        if (c.charSet == CsOctets)
            return QByteArray(p, len);
        // Any text column not in octets is decoded through win1256, whatever character set it
        // declares.
        return win1256::decode(p, len);
    case SQL_TEXT:
        if (c.charSet == CsOctets)
            return QByteArray(p, len);
        return trimRight(win1256::decode(p, len));
    case SQL_TIMESTAMP: { ISC_TIMESTAMP ts; std::memcpy(&ts, p, 8); return fromTimestamp(ts); }
    case SQL_TYPE_DATE: {
        ISC_DATE d; std::memcpy(&d, p, 4);
        // A DATE becomes midnight UTC: engine day 0 plus 2400001 is Julian day 2400001, 17 Nov
        // 1858.
        return QDateTime(QDate::fromJulianDay(d + MjdToJulian), QTime(0, 0), Qt::UTC);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t; std::memcpy(&t, p, 4);
        // Engine times count ten-thousandths of a second, so dividing by 10 gives milliseconds:
        // 360000000 becomes 36000000 ms, 10:00. The date part is fixed at 30 Dec 1899.
        return QDateTime(QDate(1899, 12, 30), QTime::fromMSecsSinceStartOfDay(int(t / 10)), Qt::UTC);
    }
    case SQL_BLOB: {
        // The blob content is not read here; only its 8-byte id and whether its subtype is text go
        // into the BlobRef, and readBlob fetches the bytes.
        BlobRef ref; std::memcpy(&ref.id, p, 8); ref.text = c.subType == 1;
        return QVariant::fromValue(ref);
    }
    case SQL_BOOLEAN: return bool(*p);
    default: return {};
    }
}

}  // namespace

IMaster* master()
{
    // Fetched once; a function-local static is initialised only once even with several threads.
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util() { return master()->getUtilInterface(); }

// Each Status takes a fresh status object from the master and disposes of it with itself, so each
// call site uses its own.
Status::Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}
Status::~Status() { m_status->dispose(); }

namespace {

// Counts lost connections for the whole run; atomic, so connectionLosses() can read it without a
// lock.
std::atomic<quint64> g_losses{0};

// Engine codes that mean the connection is gone or the server is shutting down.
bool lostConnectionCode(intptr_t code)
{
    switch (code) {
    case isc_network_error:
    case isc_net_connect_err:
    case isc_net_connect_listen_err:
    case isc_net_lookup_err:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_att_shutdown:
    case isc_shutdown:
    case isc_shutinprog:
    case isc_unavailable:
        return true;
    default:
        return false;
    }
}

}  // namespace

QString engineText(const FbException& e)
{
    // formatStatus writes at most sizeof buf bytes; the text is read with the local 8-bit codec
    // and trimmed.
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, e.getStatus());
    return QString::fromLocal8Bit(buf).trimmed();
}

bool lostConnection(const FbException& e)
{
    // Any code of the vector may say so: a failed request names the network error first
    // and the failed read or write after it.
    for (const intptr_t* p = e.getStatus()->getErrors(); p && *p != isc_arg_end;) {
        if (*p == isc_arg_gds && lostConnectionCode(p[1]))
            return true;
        // Status vector entries are a tag and a value, except isc_arg_cstring, which is tag,
        // length and pointer, hence a step of 3 for it and 2 otherwise.
        p += *p == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

namespace {

// What kind of failure the engine's codes tell; any code of the vector may say so.
Failure failureOf(const FbException& e)
{
    // StorageFailed and ChangedElsewhere return at once; Busy overrides an earlier DuplicateKey,
    // while DuplicateKey is kept only if nothing else was found: a vector naming a unique key
    // violation, then a deadlock, gives Busy.
    Failure found = Failure::Other;
    for (const intptr_t* p = e.getStatus()->getErrors(); p && *p != isc_arg_end;) {
        if (*p == isc_arg_gds) {
            switch (p[1]) {
            case isc_io_error:
            case isc_sys_request:
                return Failure::StorageFailed;
            case isc_update_conflict:
                return Failure::ChangedElsewhere;
            case isc_deadlock:
            case isc_lock_conflict:
            case isc_lock_timeout:
                found = Failure::Busy;
                break;
            case isc_unique_key_violation:
            case isc_no_dup:
                if (found == Failure::Other)
                    found = Failure::DuplicateKey;
                break;
            default:
                break;
            }
        }
        p += *p == isc_arg_cstring ? 3 : 2;
    }
    return found;
}

}  // namespace

DataError toDataError(const FbException& e, const QString& statement)
{
    // The numeric code is the first gds code only, 0 when the vector does not start with one.
    int code = 0;
    const intptr_t* v = e.getStatus()->getErrors();
    if (v && v[0] == isc_arg_gds)
        code = int(v[1]);
    // A lost connection takes precedence over the other failure kinds: it is counted, flagged by
    // the final true argument, and no Failure is set.
    if (lostConnection(e)) {
        ++g_losses;
        return DataError(connectionLostText(engineText(e)), statement, code, true);
    }
    return DataError(engineText(e), statement, code).setFailure(failureOf(e));
}

quint64 connectionLosses() { return g_losses.load(); }

void requireWireCrypt(IXpbBuilder* xpb, Status& st, unsigned char configTag)
{
    // The setting goes into the configuration tag the caller passes, so the engine refuses a
    // connection without wire encryption.
    xpb->insertString(&st, configTag, "WireCrypt = Required");
}

// Tells a refusal over wire encryption apart from other connect errors, walking the vector as
// lostConnection does.
bool wireCryptRefused(const FbException& e)
{
    for (const intptr_t* p = e.getStatus()->getErrors(); p && *p != isc_arg_end;) {
        if (*p == isc_arg_gds && (p[1] == isc_wirecrypt_incompatible || p[1] == isc_miss_wirecrypt))
            return true;
        p += *p == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

bool alive(IAttachment* att)
{
    Status st;
    try {
        // ping throws on a dead attachment; any engine error counts as not alive.
        att->ping(&st);
        return true;
    } catch (const FbException&) {
        return false;
    }
}

QDateTime fromTimestamp(const ISC_TIMESTAMP& ts)
{
    // The time is in ten-thousandths of a second; dividing by 10 drops the last digit to give
    // milliseconds.
    return QDateTime(QDate::fromJulianDay(ts.timestamp_date + MjdToJulian),
                     QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)), Qt::UTC);
}

ISC_TIMESTAMP toTimestamp(const QDateTime& dt)
{
    ISC_TIMESTAMP ts;
    // Date and time are taken as dt holds them, with no conversion between time zones;
    // milliseconds times 10 give the engine's units.
    ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - MjdToJulian);
    ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10;
    return ts;
}

std::vector<Column> describe(IMessageMetadata* meta)
{
    Status st;
    std::vector<Column> cols;
    const unsigned n = meta->getCount(&st);
    cols.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        c.name = QString::fromUtf8(meta->getAlias(&st, i));
        c.field = QString::fromUtf8(meta->getField(&st, i));
        c.relation = QString::fromUtf8(meta->getRelation(&st, i));
        if (c.name.isEmpty())
            c.name = c.field;
        // Clearing bit 0 removes the nullable flag from the type; nullability is kept in its own
        // field.
        c.fbType = meta->getType(&st, i) & ~1u;
        c.subType = unsigned(meta->getSubType(&st, i));
        c.length = meta->getLength(&st, i);
        c.scale = meta->getScale(&st, i);
        c.charSet = meta->getCharSet(&st, i);
        c.offset = meta->getOffset(&st, i);
        c.nullOffset = meta->getNullOffset(&st, i);
        c.nullable = meta->isNullable(&st, i);
        c.type = classify(c.fbType, c.subType, c.scale);
        cols.push_back(c);
    }
    return cols;
}

Transaction::Transaction(IAttachment* att, TxKind kind)
{
    if (!att)
        throw DataError(QStringLiteral("The connection is not open"));
    Status st;
    try {
        // Read committed with record versions; writers wait on a lock conflict up to the lock
        // timeout set below, readers fail at once (nowait).
        Owned<IXpbBuilder> tpb(util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
        tpb->insertTag(&st, kind == TxKind::ReadOnly ? isc_tpb_read : isc_tpb_write);
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        if (kind == TxKind::Write) {
            tpb->insertTag(&st, isc_tpb_wait);
            tpb->insertInt(&st, isc_tpb_lock_timeout, 10);
        } else {
            tpb->insertTag(&st, isc_tpb_nowait);
        }
        m_tra = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    } catch (const FbException& e) {
        throw toDataError(e);
    }
}

Transaction::~Transaction() noexcept
{
    // A transaction never committed is rolled back here; errors are swallowed since the destructor
    // is noexcept.
    if (m_tra) {
        try {
            rollback();
        } catch (...) {
            // Nothing can be told from here: the engine ends the transaction with the attachment.
        }
    }
}

void Transaction::commit()
{
    Status st;
    try {
        m_tra->commit(&st);
    } catch (const FbException& e) {
        // Still open: the destructor rolls it back. A connection that died here leaves
        // the engine's answer unknown.
        if (lostConnection(e)) {
            ++g_losses;
            throw DataError(inDoubtText(engineText(e)), {}, 0, true).setFailure(Failure::InDoubt);
        }
        throw toDataError(e);
    }
    // Cleared only after success, so after a failed commit the destructor still rolls back.
    m_tra = nullptr;
}

void Transaction::rollback()
{
    if (!m_tra)
        return;
    ITransaction* t = m_tra;
    // Cleared before the call, so a failed rollback is not tried again by the destructor; the
    // handle is released instead.
    m_tra = nullptr;
    Status st;
    try {
        t->rollback(&st);
    } catch (const FbException& e) {
        t->release();
        throw toDataError(e);
    }
}

Statement::Statement(IAttachment* att, ITransaction* tra, const QString& sql) : m_att(att), m_sql(sql)
{
    Status st;
    // The SQL goes through storedText and win1256 first; a length of 0 makes the engine read the
    // text up to its terminating zero, prepared in SQL dialect 1.
    const QByteArray text = win1256::encode(storedText(sql, {}));
    try {
        m_stmt = att->prepare(&st, tra, 0, text.constData(), 1, IStatement::PREPARE_PREFETCH_METADATA);
        m_in.reset(m_stmt->getInputMetadata(&st));
        m_out.reset(m_stmt->getOutputMetadata(&st));
        m_paramCount = m_in->getCount(&st);
        m_columns = describe(m_out.get());
        // One output buffer per statement: each fetch overwrites it, so values read from it hold
        // only until the next fetch or execute.
        m_buffer.resize(int(m_out->getMessageLength(&st)));
    } catch (const FbException& e) {
        // A constructor that throws never runs the destructor, so the statement is freed here.
        freeStatement();
        throw toDataError(e, sql);
    } catch (...) {
        freeStatement();
        throw;
    }
}

Statement::~Statement()
{
    try {
        // The cursor is closed before the statement is freed.
        closeCursor();
    } catch (...) {
        // closeCursor lets go of the cursor on every path; nothing more to do.
    }
    freeStatement();
}

void Statement::freeStatement() noexcept
{
    m_in.reset();
    m_out.reset();
    // exchange makes sure the handle is freed once; if free fails it is released instead.
    if (IStatement* s = std::exchange(m_stmt, nullptr)) {
        Status st;
        try {
            s->free(&st);
        } catch (...) {
            s->release();
        }
    }
}

bool Statement::isSelect() const
{
    Status st;
    try {
        const unsigned type = m_stmt->getType(&st);
        // Both a plain select and a select for update count as a select.
        return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
    } catch (const FbException& e) {
        throw toDataError(e, m_sql);
    }
}

QByteArray Statement::buildInput(ITransaction* tra, const QVector<QVariant>& params, Owned<IMessageMetadata>& meta)
{
    Status st;
    // The count of values must equal the statement's parameter count exactly.
    if (unsigned(params.size()) != m_paramCount)
        throw DataError(QStringLiteral("The statement expects %1 parameters, %2 given").arg(m_paramCount).arg(params.size()), m_sql);
    // The input message is rebuilt on every call from the types of the given values, not the
    // declared ones, leaving the engine to convert each to its declared type.
    Owned<IMetadataBuilder> b(m_in->getBuilder(&st));
    std::vector<QByteArray> payload(m_paramCount);
    std::vector<bool> nulls(m_paramCount, false);
    for (unsigned i = 0; i < m_paramCount; ++i) {
        const QVariant& v = params[int(i)];
        const unsigned declared = m_in->getType(&st, i) & ~1u;
        const unsigned declaredCs = m_in->getCharSet(&st, i);
        const bool declaredText = declared == SQL_VARYING || declared == SQL_TEXT;
        const bool declaredMoment = declared == SQL_TIMESTAMP || declared == SQL_TYPE_DATE || declared == SQL_TYPE_TIME;
        // Empty text is no date: it stores null, as an edited row's empty date does.
        if (v.isNull() || !v.isValid() ||
            (declaredMoment && v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty())) {
            // A null, an invalid QVariant, or blank text for a date or time parameter is sent as
            // null of the declared type.
            b->setType(&st, i, declared | 1);
            nulls[i] = true;
            continue;
        }
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::Long: {
            // Every integer type, and below it bool as 1 or 0, is sent as a 64-bit integer with
            // scale 0.
            b->setType(&st, i, SQL_INT64 | 1);
            b->setScale(&st, i, 0);
            b->setLength(&st, i, 8);
            const qint64 x = v.toLongLong();
            payload[i] = QByteArray(reinterpret_cast<const char*>(&x), 8);
            break;
        }
        case QMetaType::Bool: {
            b->setType(&st, i, SQL_INT64 | 1);
            b->setScale(&st, i, 0);
            b->setLength(&st, i, 8);
            const qint64 x = v.toBool() ? 1 : 0;
            payload[i] = QByteArray(reinterpret_cast<const char*>(&x), 8);
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            b->setType(&st, i, SQL_DOUBLE | 1);
            b->setScale(&st, i, 0);
            b->setLength(&st, i, 8);
            const double x = v.toDouble();
            payload[i] = QByteArray(reinterpret_cast<const char*>(&x), 8);
            break;
        }
        case QMetaType::QDateTime:
        case QMetaType::QDate:
        case QMetaType::QTime: {
            QDateTime dt;
            // A QDate is sent as midnight UTC, a QTime on 30 Dec 1899 as TIME values are decoded;
            // all three go as TIMESTAMP.
            if (v.metaType().id() == QMetaType::QDate)
                dt = QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
            else if (v.metaType().id() == QMetaType::QTime)
                dt = QDateTime(QDate(1899, 12, 30), v.toTime(), Qt::UTC);
            else
                dt = v.toDateTime();
            b->setType(&st, i, SQL_TIMESTAMP | 1);
            b->setLength(&st, i, 8);
            const ISC_TIMESTAMP ts = toTimestamp(dt);
            payload[i] = QByteArray(reinterpret_cast<const char*>(&ts), 8);
            break;
        }
        default: {
            const bool bytes = v.metaType().id() == QMetaType::QByteArray;
            // Byte arrays go as they are; any other value goes through toString, storedText and
            // win1256.
            const QByteArray data = bytes ? v.toByteArray() : win1256::encode(storedText(v.toString(), {}));
            if (declared == SQL_BLOB) {
                b->setType(&st, i, SQL_BLOB | 1);
                b->setSubType(&st, i, int(m_in->getSubType(&st, i)));
                // For a blob parameter the bytes are first written into a new blob in this
                // transaction, and only its id is sent.
                const ISC_QUAD id = writeBlob(m_att, tra, data);
                payload[i] = QByteArray(reinterpret_cast<const char*>(&id), 8);
            } else {
                b->setType(&st, i, SQL_VARYING | 1);
                // An empty value still declares length 1; the actual length written in the prefix
                // is 0.
                b->setLength(&st, i, unsigned(qMax<qsizetype>(data.size(), 1)));
                // Octets for byte arrays, the declared character set for declared text, none
                // otherwise.
                b->setCharSet(&st, i, bytes ? CsOctets : (declaredText ? declaredCs : CsNone));
                payload[i] = data;
            }
        }
        }
    }
    meta.reset(b->getMetadata(&st));
    IMessageMetadata* m = meta.get();
    // The buffer follows the offsets of the metadata just built, not those of m_in, and starts
    // zeroed.
    QByteArray buf(int(m->getMessageLength(&st)), '\0');
    for (unsigned i = 0; i < m_paramCount; ++i) {
        char* base = buf.data();
        auto* nullFlag = reinterpret_cast<short*>(base + m->getNullOffset(&st, i));
        // A null flag of -1 marks null and the value's bytes are left zero.
        if (nulls[i]) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        char* p = base + m->getOffset(&st, i);
        const unsigned t = m->getType(&st, i) & ~1u;
        // A VARYING value is a 2-byte length followed by its bytes.
        if (t == SQL_VARYING) {
            const auto len = ISC_USHORT(payload[i].size());
            std::memcpy(p, &len, 2);
            std::memcpy(p + 2, payload[i].constData(), len);
        } else {
            std::memcpy(p, payload[i].constData(), size_t(payload[i].size()));
        }
    }
    return buf;
}

std::optional<QVector<QVariant>> Statement::execute(ITransaction* tra, const QVector<QVariant>& params)
{
    Status st;
    try {
        Owned<IMessageMetadata> inMeta;
        const QByteArray in = buildInput(tra, params, inMeta);
        // A statement without output columns returns nullopt; otherwise its one output row is
        // decoded from the buffer.
        const bool hasOut = !m_columns.empty();
        m_stmt->execute(&st, tra, inMeta.get(), in.isEmpty() ? nullptr : const_cast<char*>(in.constData()),
                        hasOut ? m_out.get() : nullptr, hasOut ? m_buffer.data() : nullptr);
        if (!hasOut)
            return std::nullopt;
        QVector<QVariant> row;
        for (int c = 0; c < int(m_columns.size()); ++c)
            row.append(value(c));
        return row;
    } catch (const FbException& e) {
        throw toDataError(e, m_sql);
    }
}

void Statement::openCursor(ITransaction* tra, const QVector<QVariant>& params)
{
    // Any cursor this statement had open is closed first.
    closeCursor();
    Status st;
    try {
        Owned<IMessageMetadata> inMeta;
        const QByteArray in = buildInput(tra, params, inMeta);
        m_cursor = m_stmt->openCursor(&st, tra, inMeta.get(), in.isEmpty() ? nullptr : const_cast<char*>(in.constData()),
                                      m_out.get(), 0);
    } catch (const FbException& e) {
        throw toDataError(e, m_sql);
    }
}

bool Statement::fetch()
{
    if (!m_cursor)
        return false;
    // The fetch status is created once and kept for later fetches instead of one per row.
    if (!m_fetchStatus)
        m_fetchStatus = std::make_unique<Status>();
    Status& st = *m_fetchStatus;
    try {
        // Any result other than RESULT_OK ends the data: the cursor is closed so further fetch
        // calls return false at once.
        if (m_cursor->fetchNext(&st, m_buffer.data()) == IStatus::RESULT_OK)
            return true;
    } catch (const FbException& e) {
        throw toDataError(e, m_sql);
    }
    closeCursor();
    return false;
}

void Statement::closeCursor()
{
    if (!m_cursor)
        return;
    IResultSet* c = m_cursor;
    // Cleared before closing so the cursor is let go once; if close fails it is released.
    m_cursor = nullptr;
    Status st;
    try {
        c->close(&st);
    } catch (...) {
        c->release();
    }
}

unsigned Statement::affectedRecords()
{
    Status st;
    try {
        return unsigned(m_stmt->getAffectedRecords(&st));
    } catch (const FbException& e) {
        throw toDataError(e, m_sql);
    }
}

QVariant Statement::value(int col) const
{
    const Column& c = m_columns[size_t(col)];
    const char* base = m_buffer.constData();
    // A non-zero null flag gives an invalid QVariant.
    if (*reinterpret_cast<const short*>(base + c.nullOffset))
        return {};
    const char* p = base + c.offset;
    if (c.fbType == SQL_VARYING) {
        ISC_USHORT len; std::memcpy(&len, p, 2);
        // The 2-byte length prefix is skipped and its value passed as the length.
        return decodeValue(c, p + 2, len);
    }
    return decodeValue(c, p, fixedSize(c));
}

const char* Statement::payload(int col) const
{
    const Column& c = m_columns[size_t(col)];
    const char* base = m_buffer.constData();
    return *reinterpret_cast<const short*>(base + c.nullOffset) ? nullptr : base + c.offset;
}

QDate Statement::date(int col) const
{
    const Column& c = m_columns[size_t(col)];
    const char* p = payload(col);
    if (!p)
        return {};
    // Reads the day straight from the buffer for DATE and TIMESTAMP; other types go through
    // value().
    if (c.fbType == SQL_TYPE_DATE || c.fbType == SQL_TIMESTAMP) {
        ISC_DATE d;  // a timestamp starts with its day
        std::memcpy(&d, p, 4);
        return QDate::fromJulianDay(d + MjdToJulian);
    }
    return value(col).toDateTime().date();
}

QString Statement::text(int col) const
{
    const Column& c = m_columns[size_t(col)];
    const char* p = payload(col);
    if (!p)
        return {};
    // Decodes non-octets VARYING directly; CHAR goes through value() and so comes back
    // right-trimmed.
    if (c.fbType == SQL_VARYING && c.charSet != CsOctets) {
        ISC_USHORT len;
        std::memcpy(&len, p, 2);
        return win1256::decode(p + 2, len);
    }
    return value(col).toString();
}

qint64 Statement::integer(int col) const
{
    const Column& c = m_columns[size_t(col)];
    const char* p = payload(col);
    if (!p)
        return 0;
    // Unscaled SQL_INT64 and SQL_LONG are read straight from the buffer; all other types, scaled
    // ones included, go through value(). Null gives 0.
    if (c.scale == 0 && (c.fbType == SQL_INT64 || c.fbType == SQL_LONG)) {
        qint64 v64;
        qint32 v32;
        return c.fbType == SQL_INT64 ? (std::memcpy(&v64, p, 8), v64) : (std::memcpy(&v32, p, 4), qint64(v32));
    }
    return value(col).toLongLong();
}

double Statement::number(int col) const
{
    const Column& c = m_columns[size_t(col)];
    const char* p = payload(col);
    if (!p)
        return 0;
    // Doubles are read directly, others through value(); null gives 0.
    if (c.fbType == SQL_DOUBLE || c.fbType == SQL_D_FLOAT) {
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    return value(col).toDouble();
}

// Compact row: (n + 1) 32-bit offsets, then per column a flag byte (0 null) and its bytes.
QByteArray Statement::packRow() const
{
    // Two passes, one sizing and one writing. An INTEGER 7 and a null VARCHAR: header (2 + 1) * 4
    // = 12 bytes; the integer sits at 12 with flag and 4 bytes up to 17, the null takes one flag
    // byte up to 18; offsets 12, 17, 18.
    const int n = int(m_columns.size());
    const char* base = m_buffer.constData();
    qsizetype size = (n + 1) * 4;
    for (const Column& c : m_columns) {
        size += 1;
        if (*reinterpret_cast<const short*>(base + c.nullOffset))
            continue;
        if (c.fbType == SQL_VARYING) {
            ISC_USHORT len; std::memcpy(&len, base + c.offset, 2);
            size += len;
        } else {
            size += fixedSize(c);
        }
    }
    QByteArray row(size, Qt::Uninitialized);
    char* out = row.data();
    auto* offsets = reinterpret_cast<quint32*>(out);
    quint32 pos = quint32((n + 1) * 4);
    for (int i = 0; i < n; ++i) {
        const Column& c = m_columns[size_t(i)];
        offsets[i] = pos;
        if (*reinterpret_cast<const short*>(base + c.nullOffset)) {
            out[pos++] = 0;
            continue;
        }
        out[pos++] = 1;
        const char* p = base + c.offset;
        unsigned len;
        if (c.fbType == SQL_VARYING) {
            ISC_USHORT l; std::memcpy(&l, p, 2);
            len = l;
            p += 2;
        } else {
            len = fixedSize(c);
        }
        std::memcpy(out + pos, p, len);
        pos += len;
    }
    // The last offset is the end of the row, so each column's length is the next offset minus its
    // own.
    offsets[n] = pos;
    return row;
}

QVariant unpack(const QByteArray& row, const Column& col, int index)
{
    const char* base = row.constData();
    quint32 from, to;
    std::memcpy(&from, base + index * 4, 4);
    std::memcpy(&to, base + (index + 1) * 4, 4);
    // index must be below the row's column count, since offset index + 1 is read; a zero flag byte
    // means null.
    if (base[from] == 0)
        return {};
    // The length excludes the flag byte; for VARYING it is the text length, as packRow dropped the
    // prefix.
    return decodeValue(col, base + from + 1, to - from - 1);
}

QByteArray readBlob(IAttachment* att, ITransaction* tra, const ISC_QUAD& id)
{
    Status st;
    IBlob* blob = nullptr;
    QByteArray out;
    try {
        ISC_QUAD q = id;
        blob = att->openBlob(&st, tra, &q, 0, nullptr);
        char chunk[32768];
        for (;;) {
            unsigned got = 0;
            // Reads in chunks of 32768 bytes; RESULT_SEGMENT means only part of a segment fit and
            // is still appended, and any other result ends the read.
            const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                out.append(chunk, qsizetype(got));
            else
                break;
        }
        blob->close(&st);
    } catch (const FbException& e) {
        // On error the blob handle is released before the DataError is thrown.
        if (blob) blob->release();
        throw toDataError(e);
    }
    return out;
}

ISC_QUAD writeBlob(IAttachment* att, ITransaction* tra, const QByteArray& bytes)
{
    Status st;
    ISC_QUAD id{};
    IBlob* blob = nullptr;
    try {
        // createBlob fills id; empty bytes create an empty blob.
        blob = att->createBlob(&st, tra, &id, 0, nullptr);
        qsizetype pos = 0;
        while (pos < bytes.size()) {
            // Bytes are written in segments of at most 32768, so a 70000-byte value goes as 32768,
            // 32768 and 4464.
            const auto n = unsigned(qMin<qsizetype>(bytes.size() - pos, 32768));
            blob->putSegment(&st, n, bytes.constData() + pos);
            pos += n;
        }
        blob->close(&st);
    } catch (const FbException& e) {
        if (blob) blob->release();
        throw toDataError(e);
    }
    return id;
}

}  // namespace data::fb
