// The message client: one asynchronous exchange per message, bounded by a time-out.
#include "messaging/mesclient.h"

#include "messaging/message_auth.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace messaging {

MessageClient::MessageClient(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("mesclient")); }

bool MessageClient::sendText(const QString& text)
{
    const QString host = m_host.trimmed();
    if (host.isEmpty())
        return false;

    // Each call gets its own socket, timer and buffers, owned by this client, so several exchanges
    // can run side by side and m_pending counts them.
    auto* socket = new QTcpSocket(this);
    auto* deadline = new QTimer(socket);
    auto received = std::make_shared<QByteArray>();
    // This flag is shared by every handler. Whichever comes first (full reply, error, close or
    // time-out) ends the exchange, and any later one returns at once.
    auto ended = std::make_shared<bool>(false);
    ++m_pending;

    const auto end = [this, socket, ended](bool delivered) {
        if (*ended)
            return;
        *ended = true;
        // The handlers are disconnected before abort(), so the signals abort() raises reach none
        // of them.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        --m_pending;
        emit exchangeEnded(delivered);
    };

    // Without a key the frame goes out unsigned.
    const QByteArray bytes = m_key.isEmpty() ? frame(m_senderName, text) : signedFrame(m_key, m_senderName, text);
    connect(socket, &QTcpSocket::connected, this, [socket, bytes] { socket->write(bytes); });
    connect(socket, &QTcpSocket::readyRead, this, [socket, received, end] {
        // Reads only the bytes still missing from kReplyBytes, and anything beyond the reply is
        // left unread.
        received->append(socket->read(kReplyBytes - received->size()));
        if (received->size() >= kReplyBytes)
            end(true);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [end] { end(false); });
    connect(socket, &QTcpSocket::disconnected, this, [end] { end(false); });
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [end] { end(false); });
    // The timer starts before the connection is attempted, so one time-out covers connecting,
    // writing and waiting for the reply together.
    deadline->start(m_timeoutMs);
    socket->connectToHost(host, m_port);
    return true;
}

}  // namespace messaging
