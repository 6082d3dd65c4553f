// MessageServer (the data module's `messerver`): listens for station messages. Every
// connection is served by events on the user-interface thread: its bytes are read as
// they arrive and the reply is written once the message is complete, so a silent or
// slow peer holds nothing but its own socket and never delays another's message. The
// sender name and text then reach messageReceived(). Each peer address may hold a
// bounded number of connections at once; further ones are closed unread. With a verifier
// the server reads the signature field after the text as well and answers only messages
// the verifier accepts; the rest are closed without a reply, counted and told to nobody.
#pragma once
#include "messaging/message_auth.h"
#include "messaging/wire_format.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <memory>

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

    // How long a message without the signature field is waited on for it, when unsigned
    // messages are accepted (an earlier version's station sends none and waits for the reply).
    static constexpr int kUnsignedGraceMs = 300;

    // Messages are checked by the verifier from now on (the server owns it).
    void setVerifier(std::unique_ptr<MessageVerifier> verifier) { m_verifier = std::move(verifier); }
    MessageVerifier* verifier() const { return m_verifier.get(); }
    // Messages the verifier refused.
    int refusedMessages() const { return m_verifier ? m_verifier->refused() : 0; }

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

    std::unique_ptr<MessageVerifier> m_verifier;
    int m_timeoutMs = kTimeoutMs;
    int m_active = 0;
    QHash<QHostAddress, int> m_perPeer;
};

}  // namespace messaging
