// DataError: the one exception type of the access layer. It carries the engine's
// message and, where there was one, the statement that failed, and what kind of failure
// it is, decided here once so that windows never read the engine's numbers.
#pragma once
#include <QString>
#include <functional>
#include <stdexcept>

namespace data {

// What kind of failure a DataError is.
enum class Failure {
    Other,
    ChangedElsewhere,  // another station changed or deleted the row since it was read
    Busy,              // another station is writing the same row right now (its lock held)
    ConnectionLost,    // the database could not be reached: server stopped, network failed, shut down
    InDoubt,           // the connection died during a commit: the change may or may not be stored
    RefusedColumn,     // one column cannot take its value (see column())
    DuplicateKey,      // a unique key already holds the value
    StorageFailed,     // the database could not write or read its files (a full disk, a failing
                       // device): whatever comes next fails the same way until someone sees to it
};

class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message, const QString& statement = {}, int engineCode = 0,
                       bool connectionLost = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement),
          m_engineCode(engineCode), m_failure(connectionLost ? Failure::ConnectionLost : Failure::Other) {}
    QString message() const { return m_message; }
    QString statement() const { return m_statement; }
    // The engine's primary error code (isc_*), 0 when the error is the layer's own; for
    // the log only: what it means is failure().
    int engineCode() const { return m_engineCode; }
    Failure failure() const { return m_failure; }
    DataError& setFailure(Failure failure)
    {
        m_failure = failure;
        return *this;
    }
    // The database could not be reached (the next action attaches again); a commit in
    // doubt lost its connection too.
    bool connectionLost() const { return m_failure == Failure::ConnectionLost || m_failure == Failure::InDoubt; }
    bool storageFailed() const { return m_failure == Failure::StorageFailed; }
    DataError& setStorageFailed() { return setFailure(Failure::StorageFailed); }
    // The column the refusal is about (a value it cannot hold, a value it must have);
    // empty when it is about no one column.
    QString column() const { return m_column; }
    DataError& setColumn(const QString& column)
    {
        m_column = column;
        if (m_failure == Failure::Other && !column.isEmpty())
            m_failure = Failure::RefusedColumn;
        return *this;
    }

private:
    QString m_message;
    QString m_statement;
    int m_engineCode;
    Failure m_failure;
    QString m_column;
};

// Whether the messages the user reads from the access layer are in English (else
// Arabic); the program hands in the logged-in user's choice once. Without it, English.
void setEnglishMessages(std::function<bool()> isEnglish);
bool englishMessages();

// The text a lost connection is told with, given the engine's reason, in the language
// of the messages: the database cannot be reached, why, and that the typing is kept.
QString connectionLostText(const QString& why);
// The text of a commit whose connection died before the engine answered.
QString inDoubtText(const QString& why);

// The text a server that does not encrypt the connection is refused with, naming it.
QString unencryptedServerText(const QString& location);

}  // namespace data
