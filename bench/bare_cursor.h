// The engine's direct path for benchmarks: an attachment of its own ("sysdba", WIN1256)
// and statements prepared, run and fetched through the engine's interfaces, nothing more.
// Engine errors become std::runtime_error.
#pragma once
#include <QString>
#include <QtGlobal>

namespace Firebird { class IAttachment; class IStatus; }

namespace bench {

class BareAttachment {
public:
    // forceWrites: the attachment turns the database's forced writes on (every commit
    // reaches the disk), for both paths of a benchmark that writes.
    explicit BareAttachment(const QString& location, bool forceWrites = false);
    ~BareAttachment();
    BareAttachment(const BareAttachment&) = delete;
    BareAttachment& operator=(const BareAttachment&) = delete;

    Firebird::IAttachment* get() const { return m_att; }
    Firebird::IStatus* status() const { return m_status; }

private:
    Firebird::IStatus* m_status;
    Firebird::IAttachment* m_att = nullptr;
};

class BareCursor {
public:
    explicit BareCursor(const QString& location) : m_att(location) {}

    // Runs a select and reads at most limit rows (0: all), taking PID, FILENO and ALLN
    // from each; returns the number read.
    int read(const QString& sql, int limit);
    // Runs a select and reads every row, touching every column (the length of a text,
    // the bytes of a number); sumColumn, when not negative, names an integer column whose
    // values are added into *sum. Returns the number of rows.
    int readEveryColumn(const QString& sql, int sumColumn = -1, qint64* sum = nullptr);

private:
    BareAttachment m_att;
};

}  // namespace bench
