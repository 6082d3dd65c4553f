// Station messages received end to end on loopback: the program's own client and server
// exchange N messages (a window of them in flight at once), timed from the first send to
// the last message handed to the user-interface thread. A second run does the same while
// a crowd of silent connections holds the server's workers, and reports the longest gap
// between the ticks of a 10 ms timer on the user-interface thread. A last line times one
// good message, from the send to the reply, while 200 silent peers hold connections.
#include "messaging/mesclient.h"
#include "tool_options.h"
#include "messaging/messerver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <memory>
#include <vector>

namespace {

// Result of one run: milliseconds from the first send to the end of the wait, how many messages
// the server reported, and the longest gap seen between two ticks of the 10 ms timer.
struct Run {
    qint64 ms = 0;
    int received = 0;
    qint64 longestGapMs = 0;
};

// Builds a fresh server, connects silentPeers sockets that never send, then keeps up to window
// exchanges pending on one client until the server has reported all messages or 120 s have passed.
Run exchange(int messages, int window, int silentPeers)
{
    messaging::MessageServer server;
    server.setTimeout(messaging::kTimeoutMs);
    // Port 0 is passed, so the client and the silent peers both use the port the server reports
    // after start.
    server.start(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();

    // The silent sockets live in this vector until the function returns, so their connections stay
    // open for the whole run.
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < silentPeers; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, port);
    }

    Run run;
    // The server is the context object, so the counter stops with the server; the lambda writes
    // into run by reference.
    QObject::connect(&server, &messaging::MessageServer::messageReceived, &server,
                     [&run](const QString&, const QString&) { ++run.received; });

    messaging::MessageClient client;
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(port);
    client.setSenderName(QStringLiteral("Fee"));
    // sent is also the text of each message, so the messages carry the numbers 1 to N in order.
    int sent = 0;
    // Tops the client up to window pending exchanges: with window 16 and 13 pending, three more go
    // out, unless sent has already reached messages.
    const auto sendMore = [&] {
        while (sent < messages && client.pendingExchanges() < window)
            client.sendText(QString::number(++sent));
    };
    // Every ended exchange calls for a refill, so the client's pending exchanges only drain once
    // all N have been sent.
    QObject::connect(&client, &messaging::MessageClient::exchangeEnded, &client, sendMore);

    QElapsedTimer clock, sinceTick;
    QTimer tick;
    tick.setInterval(10);
    // restart() returns the milliseconds since the previous tick, or since the start for the first
    // tick; a busy event loop shows as a gap well above 10.
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        run.longestGapMs = qMax(run.longestGapMs, sinceTick.restart());
    });
    // Both clocks start just before the first send, so the first batch counts toward the total and
    // toward the gaps.
    clock.start();
    sinceTick.start();
    tick.start();
    sendMore();
    // Each pass waits at most 50 ms, so the count and the 120 s limit are checked even when no
    // events come; at the limit, received can be below messages.
    while (run.received < messages && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // This is the time of the last message, or about 120000 ms when the limit was hit.
    run.ms = clock.elapsed();
    return run;
}

// Microseconds from sending one message to its reply while silent peers hold connections.
qint64 goodBesideSilent(int silentPeers, bool& replied, int& held)
{
    // The server gets the same timeout as in exchange, so silent peers are held under the same
    // rule.
    messaging::MessageServer server;
    server.setTimeout(messaging::kTimeoutMs);
    server.start(QHostAddress::LocalHost, 0);
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < silentPeers; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
    }
    // Waits up to 30 s for the server to count every silent peer as a connection, so the good
    // message arrives while they are held.
    QElapsedTimer wait;
    wait.start();
    while (server.activeConnections() < silentPeers && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    // held reports how many silent peers were actually counted, which may be fewer than asked once
    // the 30 s run out.
    held = server.activeConnections();
    messaging::MessageClient client;
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(server.serverPort());
    client.setSenderName(QStringLiteral("Fee"));
    bool ended = false;
    replied = false;
    // exchangeEnded carries whether a reply came; ended stops the wait either way.
    QObject::connect(&client, &messaging::MessageClient::exchangeEnded, &client, [&](bool ok) {
        ended = true;
        replied = ok;
    });
    QElapsedTimer clock;
    clock.start();
    client.sendText(QStringLiteral("12"));
    // Without an end, the wait stops after 60 s and the result is about 60 s with replied false.
    while (!ended && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // Nanoseconds divided by 1000 give microseconds: 3456000 ns gives 3456, which main prints as
    // 3.46 ms.
    return clock.nsecsElapsed() / 1000;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString tool = QStringLiteral("bench_station_messages");
    QCommandLineParser parser;
    const QCommandLineOption messagesOption(QStringLiteral("messages"), QStringLiteral("Messages of each run (default 5000)."), QStringLiteral("N"));
    // A set exit code means help, version or a wrong use was already handled.
    if (const auto end = bench::parseToolOptions(parser, tool, QStringLiteral("Times station messages through the message server."),
                                                 {messagesOption}, app.arguments()))
        return *end;
    // 5000 stays unless --messages gives another whole number.
    int messages = 5000;
    if (const auto end = bench::wholeNumberOption(parser, messagesOption, tool, messages))
        return *end;

    // Three runs: one message at a time, 16 in flight, and 16 in flight beside 200 silent
    // connections.
    for (const auto& [name, window, silent] : {std::tuple{"station_messages_one_at_a_time", 1, 0},
                                               std::tuple{"station_messages_16_in_flight", 16, 0},
                                               std::tuple{"station_messages_beside_200_silent_peers", 16, 200}}) {
        const Run r = exchange(messages, window, silent);
        out << QStringLiteral("%1: program %2 ms  (%3 of %4 messages received, %5 per second, longest gap of "
                              "the 10 ms interface timer %6 ms)")
                   .arg(QLatin1String(name))
                   .arg(r.ms)
                   .arg(r.received)
                   .arg(messages)
                   .arg(r.ms > 0 ? qint64(r.received) * 1000 / r.ms : 0)
                   .arg(r.longestGapMs)
            << Qt::endl;
    }
    bool replied = false;
    int held = 0;
    const qint64 us = goodBesideSilent(200, replied, held);
    out << QStringLiteral("station_message_beside_200_silent_peers: program %1 ms from send to reply (%2; %3 silent "
                          "connections held by the server; goal under 100 ms)")
               .arg(double(us) / 1000.0, 0, 'f', 2)
               .arg(replied ? QStringLiteral("replied") : QStringLiteral("NOT replied"))
               .arg(held)
        << Qt::endl;
    return 0;
}
