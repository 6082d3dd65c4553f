// DataError: the one exception type of the access layer. It carries the engine's
// message and, where there was one, the statement that failed.
#pragma once
#include <QString>
#include <stdexcept>

namespace data {

class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message, const QString& statement = {}, int engineCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement),
          m_engineCode(engineCode) {}
    QString message() const { return m_message; }
    QString statement() const { return m_statement; }
    // The engine's primary error code (isc_*), 0 when the error is the layer's own.
    int engineCode() const { return m_engineCode; }

private:
    QString m_message;
    QString m_statement;
    int m_engineCode;
};

}  // namespace data
