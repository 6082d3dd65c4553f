// MessageServer (the data module's `messerver`): listens for station messages. Each
// connection is served on a worker thread of its own, which only reads the message and
// writes the reply; the sender name and text then reach the user-interface thread
// through messageReceived(). A bounded number of connections is served at once; the
// rest wait in the system's queue until a worker is free.
#pragma once
#include "messaging/wire_format.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QThreadPool>
#include <atomic>

namespace messaging {

class MessageServer : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 32;

    explicit MessageServer(QObject* parent = nullptr);
    ~MessageServer() override;  // stops the workers and waits for them

    // How long a peer may take to send its message (and to close after the reply).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    // Starts listening; false (and errorString()) when the address or port is taken.
    bool start(const QHostAddress& address, quint16 port);

    // Connections being served or waiting for a worker.
    int activeConnections() const { return m_active; }

signals:
    // On the user-interface thread, after the reply was written.
    void messageReceived(const QString& sender, const QString& text);
    // On the user-interface thread, when a worker has finished with a connection
    // (whether a message came of it or not).
    void connectionEnded();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(qintptr descriptor, QDeadlineTimer readDeadline, int timeoutMs);
    void finished();

    QThreadPool m_workers;
    std::atomic<bool> m_stopping{false};
    int m_timeoutMs = kTimeoutMs;
    int m_active = 0;
};

}  // namespace messaging
