// Helpers of the station-message tests: waiting on the event loop for something that
// the network delivers, a recorder of what a server received, and a raw peer.
#pragma once
#include "messaging/messerver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <functional>
#include <utility>
#include <vector>

namespace msgtest {

// Runs the event loop until the condition holds. The cap only keeps a broken build
// from hanging; no test depends on how long anything takes.
inline bool waitUntil(const std::function<bool()>& done, int capMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > capMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

struct Received {
    std::vector<std::pair<QString, QString>> messages;
    QThread* thread = nullptr;  // where the last message was handed over
    int ended = 0;

    void attach(messaging::MessageServer& server)
    {
        QObject::connect(&server, &messaging::MessageServer::messageReceived, &server,
                         [this](const QString& s, const QString& t) {
                             messages.emplace_back(s, t);
                             thread = QThread::currentThread();
                         });
        QObject::connect(&server, &messaging::MessageServer::connectionEnded, &server, [this] { ++ended; });
    }
};

// A peer that writes what it is told and collects what comes back.
struct RawPeer {
    QTcpSocket socket;
    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(10000);
    }
    void send(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.waitForBytesWritten(10000);
    }
    // Waits until the server closes the connection; returns everything it wrote.
    QByteArray untilClosed()
    {
        QByteArray all;
        waitUntil([&] {
            all += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
        all += socket.readAll();
        return all;
    }
};

}  // namespace msgtest
