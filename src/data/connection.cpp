// Connection over the engine's provider: attach, create, execute, close.
#include "data/connection.h"

#include "data/connection_private.h"
#include "data/dataset.h"
#include "data/win1256.h"

using namespace Firebird;

namespace data {

bool isServerLocation(const QString& location)
{
    const qsizetype colon = location.indexOf(QLatin1Char(':'));
    return colon > 1 || (colon == 1 && !location.at(0).isLetter());
}

// Creates the read-only transaction when there is none, or when the one held has no handle left
// because it was ended. It is tied to att, so an attachment must exist before this is called.
fb::Transaction& ConnectionPrivate::readTx()
{
    if (!read || !read->get())
        read = std::make_unique<fb::Transaction>(att, fb::TxKind::ReadOnly);
    return *read;
}

namespace {

// Builds the attach or create parameters. Every call reports through st, and the builder runs
// inside attachOrCreate's try block, so a failure here gets the same wording as a failed attach.
fb::Owned<IXpbBuilder> buildDpb(fb::Status& st, const QString& location, const QString& user, const QString& password,
                                bool create)
{
    fb::Owned<IXpbBuilder> dpb(fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
    // Only server locations get the encrypted-wire requirement. Embedded file paths go without it.
    if (isServerLocation(location))
        fb::requireWireCrypt(dpb.get(), st, isc_dpb_config);
    // An empty user or password is left out of the parameters, not sent as an empty string.
    if (!user.isEmpty())
        dpb->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
    if (!password.isEmpty())
        dpb->insertString(&st, isc_dpb_password, password.toUtf8().constData());
    // The WIN1256 client character set and dialect 1 go on every attach. Text blobs are decoded
    // with win1256 elsewhere, which relies on this setting.
    dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1256");
    dpb->insertInt(&st, isc_dpb_sql_dialect, 1);
    // Only on create: the database's default character set and an 8192-byte page size, both of
    // which are fixed when the file is made.
    if (create) {
        dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1256");
        dpb->insertInt(&st, isc_dpb_page_size, 8192);
    }
    return dpb;
}

// Attaches to, or creates, the database at location; errors name the location.
IAttachment* attachOrCreate(const QString& location, const QString& user, const QString& password, bool create)
{
    fb::Status st;
    const fb::Owned<IProvider> prov(fb::master()->getDispatcher());
    try {
        const fb::Owned<IXpbBuilder> dpb = buildDpb(st, location, user, password, create);
        // The UTF-8 bytes are kept in a named array so that constData stays valid for the whole
        // engine call.
        const QByteArray where = location.toUtf8();
        return create ? prov->createDatabase(&st, where.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st))
                      : prov->attachDatabase(&st, where.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    } catch (const FbException& e) {
        // Errors are sorted in this order. An unencrypted server gets its own text and code. A
        // lost connection is flagged, so the next action attaches again. Anything else becomes
        // "Cannot open/create the database" with the engine's message.
        if (fb::wireCryptRefused(e))
            throw DataError(unencryptedServerText(location), {}, int(isc_wirecrypt_incompatible));
        const DataError err = fb::toDataError(e);
        if (err.connectionLost())
            throw DataError(connectionLostText(QStringLiteral("%1: %2").arg(location, fb::engineText(e))), {},
                            err.engineCode(), true);
        throw DataError(QStringLiteral("Cannot %1 the database %2: %3")
                            .arg(create ? QStringLiteral("create") : QStringLiteral("open"), location, err.message()),
                        {}, err.engineCode());
    }
}

}  // namespace

// The engine state lives in d. Its att stays null until open or createDatabase succeeds.
Connection::Connection(QObject* parent) : QObject(parent), d(std::make_unique<ConnectionPrivate>()) {}

// Errors from close are swallowed because a destructor must not throw. Each dataset still
// registered is then told the connection is gone, so it drops its engine handles and its pointer
// back to this object.
Connection::~Connection()
{
    try {
        close();
    } catch (...) {
    }
    for (Dataset* ds : std::as_const(m_datasets))
        ds->connectionGone();
}

// Names are upper-cased both when set and when read, so "user name" and "USER NAME" reach the same
// entry.
void Connection::setParam(const QString& name, const QString& value) { m_params[name.toUpper()] = value; }
QString Connection::param(const QString& name) const { return m_params.value(name.toUpper()); }
bool Connection::isOpen() const { return d->att != nullptr; }

void Connection::open()
{
    if (d->att)
        return;
    // Records the process-wide loss counter as of this attach. engine() compares against it to
    // notice losses that happen later.
    d->losses = fb::connectionLosses();
    d->att = attachOrCreate(m_location, param(QStringLiteral("USER NAME")), param(QStringLiteral("PASSWORD")), false);
    // Sends every stored context variable to the new attachment. This is how they survive
    // attaching again after a lost connection. execute calls open again, but att is already set by
    // then, so it returns at once.
    for (auto it = m_context.cbegin(); it != m_context.cend(); ++it)
        applyContext(it.key());
}

void Connection::setContextVariable(const QString& name, const QString& value)
{
    // After a removal, applyContext finds no value and sends NULL, which unsets the variable in
    // the session.
    if (value.isEmpty())
        m_context.remove(name);
    else
        m_context.insert(name, value);
    if (d->att)
        applyContext(name);
}

void Connection::applyContext(const QString& name)
{
    const QString value = m_context.value(name);
    // RDB$SET_CONTEXT is a function, so it runs as a one-row select from RDB$DATABASE. The casts
    // type the two parameters. It goes through execute, so it has its own transaction and is
    // committed.
    execute(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', CAST(? AS VARCHAR(80)), CAST(? AS VARCHAR(255))) "
                           "FROM RDB$DATABASE"),
            {name, value.isEmpty() ? QVariant() : QVariant(value)});
}

void Connection::createDatabase()
{
    if (d->att)
        throw DataError(QStringLiteral("The connection is already open"));
    // Same loss bookkeeping as open. Context variables are not applied to a newly created
    // database.
    d->losses = fb::connectionLosses();
    d->att = attachOrCreate(m_location, param(QStringLiteral("USER NAME")), param(QStringLiteral("PASSWORD")), true);
}

void Connection::close()
{
    if (!d->att)
        return;
    // Emitted before anything is torn down, so listeners can still read the datasets.
    emit aboutToClose();
    // Iterates a copy because handlers reached from ds->close could change m_datasets during the
    // loop.
    const auto datasets = m_datasets;
    for (Dataset* ds : datasets) {
        ds->close();
        ds->invalidateStatement();  // prepared statements die with the attachment
    }
    // Primary keys are cached per attachment. The next open may point at another location, so the
    // cache is cleared.
    m_keys.clear();
    fb::Status st;
    // A pending write batch is rolled back, not committed. Both transactions belong to att and
    // must be ended before it detaches.
    rollbackWriteBatch();
    d->read.reset();
    IAttachment* att = d->att;
    // att is nulled before detaching, so isOpen() is false even if detach throws.
    d->att = nullptr;
    try {
        // When detach fails, release drops the interface reference without another engine call.
        att->detach(&st);
    } catch (...) {
        att->release();
    }
}

void Connection::beginWriteBatch()
{
    // engine() opens the connection if needed, so a batch can begin on a closed connection. A
    // second begin keeps the batch already running.
    ConnectionPrivate* e = engine();
    if (!e->batch)
        e->batch = std::make_unique<fb::Transaction>(e->att, fb::TxKind::Write);
}

void Connection::commitWriteBatch()
{
    if (!d || !d->batch)
        return;
    // The transaction is moved out first, so the connection leaves batch mode even if the commit
    // throws.
    std::unique_ptr<fb::Transaction> tx = std::move(d->batch);
    try {
        tx->commit();
    } catch (const Firebird::FbException& ex) {
        // An engine exception is turned into a DataError, so callers see the layer's one error
        // type.
        throw fb::toDataError(ex);
    }
}

void Connection::rollbackWriteBatch()
{
    if (!d || !d->batch)
        return;
    // Moved out the same way as in commit. Rollback errors are swallowed, which is what lets this
    // run inside close and destructors.
    std::unique_ptr<fb::Transaction> tx = std::move(d->batch);
    try {
        tx->rollback();
    } catch (...) {
    }
}

bool Connection::inWriteBatch() const { return d && d->batch != nullptr; }

// The attachment died under us: what hangs on it is let go without the engine's help,
// and the datasets keep what they hold.
void Connection::dropLostAttachment()
{
    // Each dataset keeps its rows and edits but drops its kept write and by-key statements. After
    // that, both transactions are destroyed without a commit or rollback.
    for (Dataset* ds : std::as_const(m_datasets))
        ds->attachmentLost();
    d->batch.reset();
    d->read.reset();
    IAttachment* att = d->att;
    d->att = nullptr;
    fb::Status st;
    try {
        // Detaching a dead attachment is expected to fail, and release then frees the handle.
        att->detach(&st);
    } catch (...) {
        att->release();
    }
}

void Connection::dropDatabase()
{
    // Called only for its side effect: it opens the connection, so there is an attachment to drop.
    engine();
    emit aboutToClose();
    // Same teardown as close, but it walks m_datasets directly rather than a copy.
    for (Dataset* ds : std::as_const(m_datasets)) {
        ds->close();
        ds->invalidateStatement();
    }
    m_keys.clear();
    rollbackWriteBatch();
    d->read.reset();
    fb::Status st;
    try {
        // att is cleared only after the drop succeeds. If the engine refuses, the connection stays
        // open on the database and a DataError is thrown.
        d->att->dropDatabase(&st);
        d->att = nullptr;
    } catch (const FbException& e) {
        throw fb::toDataError(e);
    }
}

void Connection::execute(const QString& sql) { execute(sql, {}); }

std::optional<QVector<QVariant>> Connection::execute(const QString& sql, const QVector<QVariant>& params)
{
    ConnectionPrivate* e = engine();
    // Each call gets its own write transaction, committed at the end. If anything throws first,
    // the commit never runs.
    fb::Transaction tx(e->att, fb::TxKind::Write);
    std::optional<QVector<QVariant>> result;
    {
        fb::Statement stmt(e->att, tx.get(), sql);
        // For a select, only the first row is fetched and the cursor is closed. Otherwise the
        // statement's own result is used, which is the RETURNING row when there is one.
        if (stmt.isSelect()) {
            stmt.openCursor(tx.get(), params);
            if (stmt.fetch()) {
                QVector<QVariant> row;
                for (int i = 0; i < int(stmt.columns().size()); ++i)
                    row.append(stmt.value(i));
                result = row;
            }
            stmt.closeCursor();
        } else {
            result = stmt.execute(tx.get(), params);
        }
        // Blobs in a result are read while their transaction is open.
        if (result) {
            // Blob references are resolved while tx is still open. Text blobs are decoded from
            // WIN1256 and other blobs are kept as bytes.
            for (QVariant& v : *result) {
                if (v.metaType() != QMetaType::fromType<fb::BlobRef>())
                    continue;
                const auto ref = v.value<fb::BlobRef>();
                const QByteArray bytes = fb::readBlob(e->att, tx.get(), ref.id);
                v = ref.text ? QVariant(win1256::decode(bytes)) : QVariant(bytes);
            }
        }
    }
    tx.commit();
    return result;
}

int Connection::executeBatch(const QString& sql, const std::function<bool(QVector<QVariant>& row)>& next,
                             int commitEvery)
{
    ConnectionPrivate* e = engine();
    // Held through a pointer so it can be replaced after each intermediate commit while stmt,
    // prepared once, is reused.
    auto tx = std::make_unique<fb::Transaction>(e->att, fb::TxKind::Write);
    fb::Statement stmt(e->att, tx->get(), sql);
    int done = 0;
    QVector<QVariant> row;
    // Throws the commit failure again with the statement text attached, keeping its code and
    // failure kind.
    const auto commit = [&] {
        try {
            tx->commit();
        } catch (const DataError& ex) {
            throw DataError(ex.message(), sql, ex.engineCode()).setFailure(ex.failure());
        }
    };
    while (true) {
        // The row is cleared each round, so next() always fills it from empty.
        row.clear();
        if (!next(row))
            break;
        stmt.execute(tx->get(), row);
        // Example: with commitEvery 5000 and 12001 rows, commits happen after rows 5000 and 10000.
        // The last 2001 rows go in the final commit, and 12001 is returned.
        if (++done % commitEvery == 0) {
            commit();
            tx = std::make_unique<fb::Transaction>(e->att, fb::TxKind::Write);
        }
    }
    // The final commit runs even when next() gave no rows at all.
    commit();
    return done;
}

void Connection::attachDataset(Dataset* ds)
{
    // A dataset that is already registered is not added twice.
    if (!m_datasets.contains(ds))
        m_datasets.append(ds);
}

void Connection::detachDataset(Dataset* ds) { m_datasets.removeAll(ds); }

ConnectionPrivate* Connection::engine()
{
    // A lost connection somewhere: check this attachment once before using it again.
    if (d->att && d->losses != fb::connectionLosses()) {
        d->losses = fb::connectionLosses();
        // Example: the counter was 3 at attach and another loss made it 4. This attachment is
        // probed once, the stored count becomes 4, and only a dead attachment is dropped, after
        // which open() attaches again.
        if (!fb::alive(d->att))
            dropLostAttachment();
    }
    open();
    return d.get();
}

QStringList Connection::primaryKey(const QString& table)
{
    // The cache is keyed by the upper-cased table name. An empty result is cached too, so a table
    // without a primary key is not asked about again until close.
    const QString key = table.toUpper();
    auto it = m_keys.constFind(key);
    if (it != m_keys.constEnd())
        return *it;
    QStringList cols;
    ConnectionPrivate* e = engine();
    // Reads the catalog on the long read transaction. Names are trimmed because the catalog pads
    // them with blanks.
    fb::Statement stmt(e->att, e->readTx().get(),
                       QStringLiteral("select s.rdb$field_name from rdb$relation_constraints c "
                                      "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                                      "where c.rdb$relation_name = ? and c.rdb$constraint_type = 'PRIMARY KEY' "
                                      "order by s.rdb$field_position"));
    stmt.openCursor(e->readTx().get(), {key});
    while (stmt.fetch())
        cols << stmt.value(0).toString().trimmed();
    m_keys.insert(key, cols);
    return cols;
}

}  // namespace data
