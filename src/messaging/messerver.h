// MessageServer (the data module's `messerver`): listens for station messages. Every
// connection is served by events on the user-interface thread: its bytes are read as
// they arrive and the reply is written once the message is complete, so a silent or
// slow peer holds nothing but its own socket and never delays another's message. The
// sender name and text then reach messageReceived(). Each peer address may hold a
// bounded number of connections at once; further ones are closed unread.
#pragma once
#include "messaging/wire_format.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

namespace messaging {

class MessageServer : public QTcpServer {
    Q_OBJECT
public:
    // Connections open at once: beyond it the rest wait in the system's queue.
    static constexpr int kMaxConnections = 1024;
    // Connections one peer address may hold at once (a station sends one at a time; a
    // burst of a few hundred still passes).
    static constexpr int kMaxPerPeer = 256;

    explicit MessageServer(QObject* parent = nullptr);
    ~MessageServer() override;

    // How long a peer may take to send its message (and to close after the reply).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    // Starts listening; false (and errorString()) when the address or port is taken.
    bool start(const QHostAddress& address, quint16 port);

    // Connections being served.
    int activeConnections() const { return m_active; }

signals:
    // After the reply was written.
    void messageReceived(const QString& sender, const QString& text);
    // When a connection has ended (whether a message came of it or not).
    void connectionEnded();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void ended(const QHostAddress& peer);

    int m_timeoutMs = kTimeoutMs;
    int m_active = 0;
    QHash<QHostAddress, int> m_perPeer;
};

}  // namespace messaging
