// The message server: accepting on the user-interface thread, reading and answering on
// the workers, handing over on the user-interface thread.
#include "messaging/messerver.h"

#include "messaging/address_check.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace messaging {

namespace {

// Waits in short slices so a stopping server never waits on a worker for long.
constexpr int kSliceMs = 100;

}  // namespace

MessageServer::MessageServer(QObject* parent) : QTcpServer(parent)
{
    setObjectName(QStringLiteral("messerver"));
    m_workers.setMaxThreadCount(kMaxConnections);
    setListenBacklogSize(256);
}

MessageServer::~MessageServer()
{
    m_stopping = true;
    close();
    m_workers.waitForDone();
}

bool MessageServer::start(const QHostAddress& address, quint16 port)
{
    m_stopping = false;
    return listen(address, port);
}

void MessageServer::incomingConnection(qintptr descriptor)
{
    ++m_active;
    if (m_active >= kMaxConnections)
        pauseAccepting();  // the rest wait in the listen queue
    // The time-out runs from the moment of acceptance: a connection that waited for a
    // worker behind silent peers has used up part of it already.
    const QDeadlineTimer readDeadline(m_timeoutMs);
    const int timeoutMs = m_timeoutMs;
    m_workers.start([this, descriptor, readDeadline, timeoutMs] {
        serve(descriptor, readDeadline, timeoutMs);
        QMetaObject::invokeMethod(this, [this] { finished(); }, Qt::QueuedConnection);
    });
}

void MessageServer::finished()
{
    --m_active;
    if (m_active < kMaxConnections && isListening())
        resumeAccepting();
    emit connectionEnded();
}

// On a worker thread: the exchange of one connection.
void MessageServer::serve(qintptr descriptor, QDeadlineTimer readDeadline, int timeoutMs)
{
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(descriptor)) {
#ifdef Q_OS_UNIX
        ::close(int(descriptor));  // the socket never took it over
#endif
        return;
    }
    if (!isPracticeAddress(socket.peerAddress())) {
        socket.abort();  // not the practice's network: closed without reading
        return;
    }

    // Waits for the socket until the deadline; false when the peer went away, the time
    // ran out or the server stops. Bytes that arrived in time are taken even when the
    // worker comes late.
    const auto waitFor = [&](const QDeadlineTimer& deadline, auto&& ready) {
        while (!ready()) {
            if (m_stopping || socket.state() != QAbstractSocket::ConnectedState)
                return false;
            const bool expired = deadline.hasExpired();
            socket.waitForReadyRead(expired ? 0 : int(qMin<qint64>(kSliceMs, deadline.remainingTime())));
            if (expired)
                return ready();
        }
        return true;
    };

    FrameReader reader;
    while (reader.status() == FrameReader::Status::NeedMore) {
        if (!waitFor(readDeadline, [&] { return socket.bytesAvailable() > 0; })) {
            socket.abort();
            return;
        }
        reader.feed(socket.read(reader.wanted()));
    }
    if (reader.status() == FrameReader::Status::Malformed) {
        socket.abort();  // dropped without a reply
        return;
    }

    socket.write(reply());
    const QDeadlineTimer writeDeadline(timeoutMs);
    while (socket.bytesToWrite() > 0 && !m_stopping && !writeDeadline.hasExpired() &&
           socket.state() == QAbstractSocket::ConnectedState)
        socket.waitForBytesWritten(int(qMin<qint64>(kSliceMs, writeDeadline.remainingTime())));
    if (socket.bytesToWrite() > 0) {
        socket.abort();  // the reply never left: the sender does not count it as delivered
        return;
    }

    const QString sender = reader.sender(), text = reader.text();
    QMetaObject::invokeMethod(
        this, [this, sender, text] { emit messageReceived(sender, text); }, Qt::QueuedConnection);

    // The sender closes after reading the reply; anything more it sends is discarded.
    const QDeadlineTimer closeDeadline(timeoutMs);
    waitFor(closeDeadline, [&] {
        socket.readAll();
        return false;
    });
    socket.abort();
}

}  // namespace messaging
