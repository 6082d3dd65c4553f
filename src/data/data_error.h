// DataError: the one exception type of the access layer. It carries the engine's
// message and, where there was one, the statement that failed; it says whether the
// connection to the database was lost (the next action attaches again).
#pragma once
#include <QString>
#include <functional>
#include <stdexcept>

namespace data {

class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message, const QString& statement = {}, int engineCode = 0,
                       bool connectionLost = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement),
          m_engineCode(engineCode), m_connectionLost(connectionLost) {}
    QString message() const { return m_message; }
    QString statement() const { return m_statement; }
    // The engine's primary error code (isc_*), 0 when the error is the layer's own.
    int engineCode() const { return m_engineCode; }
    // The database could not be reached: the server stopped, the network failed, or the
    // database was shut down.
    bool connectionLost() const { return m_connectionLost; }
    // The database could not write or read its files (a full disk, a failing device):
    // whatever comes next fails the same way until someone sees to it.
    bool storageFailed() const { return m_storageFailed; }
    DataError& setStorageFailed()
    {
        m_storageFailed = true;
        return *this;
    }
    // The column the refusal is about (a value it cannot hold, a value it must have);
    // empty when it is about no one column.
    QString column() const { return m_column; }
    DataError& setColumn(const QString& column)
    {
        m_column = column;
        return *this;
    }

private:
    QString m_message;
    QString m_statement;
    int m_engineCode;
    bool m_connectionLost;
    bool m_storageFailed = false;
    QString m_column;
};

// Whether the messages the user reads from the access layer are in English (else
// Arabic); the program hands in the logged-in user's choice once. Without it, English.
void setEnglishMessages(std::function<bool()> isEnglish);
bool englishMessages();

// The text a lost connection is told with, given the engine's reason, in the language
// of the messages: the database cannot be reached, why, and that the typing is kept.
QString connectionLostText(const QString& why);

}  // namespace data
