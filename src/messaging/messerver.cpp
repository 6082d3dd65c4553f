// The message server: every exchange driven by its socket's signals on the thread that
// accepted it, with one deadline per step.
#include "messaging/messerver.h"

#include "messaging/address_check.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace messaging {

namespace {

// One connection's exchange: read the frame, write the reply, wait for the peer to close.
struct Exchange {
    explicit Exchange(bool signedFrames) : reader(signedFrames) {}
    enum class Step { Reading, Replying, Closing, Done };
    Step step = Step::Reading;
    FrameReader reader;
};

}  // namespace

MessageServer::MessageServer(QObject* parent) : QTcpServer(parent)
{
    setObjectName(QStringLiteral("messerver"));
    setListenBacklogSize(256);
}

MessageServer::~MessageServer()
{
    close();
    // The open exchanges end without telling anyone.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
    }
}

bool MessageServer::start(const QHostAddress& address, quint16 port) { return listen(address, port); }

void MessageServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
#ifdef Q_OS_UNIX
        ::close(int(descriptor));  // the socket never took it over
#endif
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    ++m_active;
    ++m_perPeer[peer];
    if (m_active >= kMaxConnections)
        pauseAccepting();  // the rest wait in the listen queue

    auto exchange = std::make_shared<Exchange>(m_verifier != nullptr);
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    auto* grace = new QTimer(socket);  // for the signature field of a message that may have none
    grace->setSingleShot(true);

    // Every way out ends here once: the socket goes, the counts drop, the end is told.
    const auto finish = [this, socket, exchange, peer] {
        if (exchange->step == Exchange::Step::Done)
            return;
        exchange->step = Exchange::Step::Done;
        socket->abort();
        socket->deleteLater();
        QMetaObject::invokeMethod(this, [this, peer] { ended(peer); }, Qt::QueuedConnection);
    };

    // Not the practice's network, or a peer holding too many connections: closed unread.
    if (!isPracticeAddress(peer) || m_perPeer.value(peer) > kMaxPerPeer) {
        finish();
        return;
    }

    // The message is whole: answer it when it may be acted on, else close without a word.
    const auto complete = [this, socket, exchange, deadline, grace, finish](bool withAuth) {
        grace->stop();
        const FrameReader& reader = exchange->reader;
        if (m_verifier) {
            const QByteArray auth = reader.authField();
            const auto verdict = m_verifier->check(reader.senderBytes(), reader.textBytes(), withAuth ? &auth : nullptr,
                                                   QDateTime::currentMSecsSinceEpoch());
            if (!MessageVerifier::acted(verdict)) {
                finish();
                return;
            }
        }
        exchange->step = Exchange::Step::Replying;
        deadline->start(m_timeoutMs);
        socket->write(reply());
    };
    // A message that ended with its text: unsigned (refused unless accepted, and counted).
    const auto endedWithText = [exchange, complete, finish] {
        if (exchange->step == Exchange::Step::Reading && exchange->reader.waitingAfterText())
            complete(false);
        else
            finish();
    };
    connect(grace, &QTimer::timeout, this, endedWithText);

    const auto readSome = [this, socket, exchange, grace, finish, complete] {
        if (exchange->step == Exchange::Step::Closing) {
            socket->readAll();  // anything after the message is discarded
            return;
        }
        if (exchange->step != Exchange::Step::Reading)
            return;
        FrameReader& reader = exchange->reader;
        while (reader.status() == FrameReader::Status::NeedMore && socket->bytesAvailable() > 0)
            reader.feed(socket->read(reader.wanted()));
        if (reader.status() == FrameReader::Status::Malformed) {
            finish();  // dropped without a reply
            return;
        }
        if (reader.status() == FrameReader::Status::Complete) {
            complete(m_verifier != nullptr);
            return;
        }
        // The text is whole and nothing follows yet: an earlier version's station sends no
        // signature and waits for the reply.
        if (m_verifier && m_verifier->acceptsUnsigned() && reader.waitingAfterText() && !grace->isActive())
            grace->start(kUnsignedGraceMs);
    };
    connect(socket, &QTcpSocket::readyRead, this, readSome);
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket, exchange, deadline] {
        if (exchange->step != Exchange::Step::Replying || socket->bytesToWrite() > 0)
            return;
        // The reply left: the message counts as delivered. The sender closes next.
        exchange->step = Exchange::Step::Closing;
        deadline->start(m_timeoutMs);
        const QString sender = exchange->reader.sender(), text = exchange->reader.text();
        QMetaObject::invokeMethod(
            this, [this, sender, text] { emit messageReceived(sender, text); }, Qt::QueuedConnection);
        socket->readAll();
    });
    // A reply that never left in time is not delivered: the sender does not count it.
    connect(socket, &QTcpSocket::disconnected, this, finish);
    connect(socket, &QTcpSocket::errorOccurred, this, finish);
    connect(deadline, &QTimer::timeout, this, endedWithText);

    // The time-out runs from the moment of acceptance; bytes that came with it are read.
    deadline->start(m_timeoutMs);
    readSome();
}

void MessageServer::ended(const QHostAddress& peer)
{
    --m_active;
    auto it = m_perPeer.find(peer);
    if (it != m_perPeer.end() && --*it <= 0)
        m_perPeer.erase(it);
    if (m_active < kMaxConnections && isListening())
        resumeAccepting();
    emit connectionEnded();
}

}  // namespace messaging
