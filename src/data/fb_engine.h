// Engine glue private to the access layer: status handling, transactions, prepared
// statements with typed parameters, and the compact row format datasets keep.
// Nothing outside src/data includes this header.
#pragma once
#include "data/data_error.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QMetaType>
#include <QStringList>
#include <QDate>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace data::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();

// Holds one engine interface and lets go of it on every path out: released when it is
// reference counted, disposed otherwise (a parameter-block builder).
template <class T> class Owned {
public:
    Owned() = default;
    explicit Owned(T* p) : m_p(p) {}
    ~Owned() { reset(); }
    Owned(Owned&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    Owned& operator=(Owned&& o) noexcept
    {
        if (this != &o)
            reset(std::exchange(o.m_p, nullptr));
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Gives the interface up without letting go of it.
    T* take() { return std::exchange(m_p, nullptr); }
    void reset(T* p = nullptr) noexcept
    {
        if (T* old = std::exchange(m_p, p)) {
            if constexpr (requires { old->release(); })
                old->release();
            else
                old->dispose();
        }
    }

private:
    T* m_p = nullptr;
};

// A status object with a wrapper that throws FbException on errors (warnings pass).
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &m_wrapper; }

private:
    Firebird::IStatus* m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
};

// The engine's error as the layer's own; a lost connection is worded by
// connectionLostText() and counted.
DataError toDataError(const Firebird::FbException& e, const QString& statement = {});
QString engineText(const Firebird::FbException& e);  // the engine's own words
bool lostConnection(const Firebird::FbException& e);
// How many lost connections this process has met so far: a connection that saw the count
// move checks its attachment before its next action.
quint64 connectionLosses();
// Asks the client to attach only over an encrypted wire (tag: isc_dpb_config or
// isc_spb_config); a server that does not offer encryption then refuses the attachment.
void requireWireCrypt(Firebird::IXpbBuilder* xpb, Status& st, unsigned char configTag);
// The attachment failed because the client required an encrypted wire the server lacks.
bool wireCryptRefused(const Firebird::FbException& e);
// False when the attachment no longer answers.
bool alive(Firebird::IAttachment* att);

// Reference to a blob not read yet.
struct BlobRef {
    ISC_QUAD id{};
    bool text = false;
};

enum class ColType { Integer, BigInt, Scaled, Double, Text, Char, Timestamp, Date, Time, TextBlob, Blob, Boolean, Other };

struct Column {
    QString name;      // alias as the statement returns it
    QString field;     // column of the underlying table
    QString relation;  // table it comes from, if any
    ColType type = ColType::Other;
    unsigned fbType = 0, subType = 0, length = 0, offset = 0, nullOffset = 0, charSet = 0;
    int scale = 0;
    bool nullable = true;
};

std::vector<Column> describe(Firebird::IMessageMetadata* meta);

enum class TxKind { ReadOnly, Write };

// Rolls back unless committed.
class Transaction {
public:
    Transaction(Firebird::IAttachment* att, TxKind kind);
    ~Transaction() noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Firebird::ITransaction* get() const { return m_tra; }
    void commit();
    void rollback();

private:
    Firebird::ITransaction* m_tra = nullptr;
};

class Statement {
public:
    Statement(Firebird::IAttachment* att, Firebird::ITransaction* tra, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const std::vector<Column>& columns() const { return m_columns; }
    unsigned paramCount() const { return m_paramCount; }
    bool isSelect() const;
    QString sql() const { return m_sql; }

    // Runs a statement without a cursor; returns the RETURNING values, if any.
    std::optional<QVector<QVariant>> execute(Firebird::ITransaction* tra, const QVector<QVariant>& params);
    void openCursor(Firebird::ITransaction* tra, const QVector<QVariant>& params);
    bool fetch();  // next row into the buffer; false at the end
    void closeCursor();
    unsigned affectedRecords();

    QVariant value(int col) const;  // from the buffer; blobs as BlobRef
    // Typed reads of the buffer for readers of many rows, without a QVariant; a null
    // gives the empty value, a column of another type its value converted.
    QDate date(int col) const;      // the day of a date or timestamp
    QString text(int col) const;
    qint64 integer(int col) const;  // a whole number as stored
    double number(int col) const;   // a number with its scale applied
    QByteArray packRow() const;     // the buffer as a compact row

private:
    void freeStatement() noexcept;
    const char* payload(int col) const;  // the column's bytes in the buffer; nullptr for a null
    QByteArray buildInput(Firebird::ITransaction* tra, const QVector<QVariant>& params,
                          Owned<Firebird::IMessageMetadata>& meta);
    Firebird::IAttachment* m_att;
    Firebird::IStatement* m_stmt = nullptr;
    Owned<Firebird::IMessageMetadata> m_in;
    Owned<Firebird::IMessageMetadata> m_out;
    Firebird::IResultSet* m_cursor = nullptr;
    std::vector<Column> m_columns;
    unsigned m_paramCount = 0;
    QByteArray m_buffer;
    QString m_sql;
    std::unique_ptr<Status> m_fetchStatus;  // reused by every fetch of a cursor
};

// Values from compact rows made by Statement::packRow.
QVariant unpack(const QByteArray& row, const Column& col, int index);

QByteArray readBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra, const ISC_QUAD& id);
ISC_QUAD writeBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra, const QByteArray& bytes);

// Wall-clock date-times: the layer hands out QDateTime marked Qt::UTC as a plain container
// for the stored date and time, so no time-zone rule can shift a stored value.
QDateTime fromTimestamp(const ISC_TIMESTAMP& ts);
ISC_TIMESTAMP toTimestamp(const QDateTime& dt);

}  // namespace data::fb

Q_DECLARE_METATYPE(data::fb::BlobRef)
