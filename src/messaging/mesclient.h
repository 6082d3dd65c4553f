// MessageClient (the data module's `mesclient`): sends one station message per
// connection. Host and sender name are set before each send; the exchange then runs on
// its own while the user interface goes on, and gives up after the time-out. Errors are
// not reported to anyone: the message is simply lost.
#pragma once
#include "messaging/wire_format.h"

#include <QObject>
#include <QString>

namespace messaging {

class MessageClient : public QObject {
    Q_OBJECT
public:
    explicit MessageClient(QObject* parent = nullptr);

    void setHost(const QString& host) { m_host = host; }
    QString host() const { return m_host; }
    void setSenderName(const QString& name) { m_senderName = name; }
    QString senderName() const { return m_senderName; }
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // The practice key messages are signed with; empty: they go unsigned.
    void setKey(const QByteArray& key) { m_key = key; }

    // Starts the exchange of one message to the host and sender name set now; returns
    // at once. False when there is no host to send to.
    bool sendText(const QString& text);

    // Exchanges started and not yet ended.
    int pendingExchanges() const { return m_pending; }

signals:
    // After every exchange: delivered when the whole 16-byte reply arrived.
    void exchangeEnded(bool delivered);

private:
    QString m_host;
    QString m_senderName;
    QByteArray m_key;
    quint16 m_port = kDefaultPort;
    int m_timeoutMs = kTimeoutMs;
    int m_pending = 0;
};

}  // namespace messaging
