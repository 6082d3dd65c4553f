// The server and the client over loopback: the exchange byte for byte in both directions,
// a client that gives up, and a server that survives malformed, half-sent and silent
// peers and a crowd of connections, each time still taking the next good message.
#include "messaging/mesclient.h"
#include "messaging/messerver.h"
#include "messaging_support.h"

#include <QTcpServer>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using messaging::MessageClient;
using messaging::MessageServer;
using msgtest::RawPeer;
using msgtest::waitUntil;

namespace {

const QString kArabicFee = QString::fromUtf8("المبلغ 25 دينار");
// The 15 bytes the client writes for kArabicFee and the server reads back as it, as the first
// client case and the server test show; the explicit length keeps all 15 bytes.
const QByteArray kArabicFeeBytes("\xC7\xE1\xE3\xC8\xE1\xDB\x20\x32\x35\x20\xCF\xED\xE4\xC7\xD1", 15);

// A listener standing in for the receiving station: records the bytes of each
// connection and answers (or not) once the expected number has arrived.
struct CapturingPeer {
    QTcpServer server;
    QByteArray bytes;
    // When false the peer accepts and records but never replies, which the client must treat as a
    // failed delivery.
    bool answer = true;
    // The reply goes out only after the whole expected frame has arrived, so the client cannot
    // count a reply as delivery before all its bytes were written.
    int expected = 0;
    QTcpSocket* connection = nullptr;

    explicit CapturingPeer(int expectedBytes) : expected(expectedBytes)
    {
        // Port 0 lets the system pick a free port; port() reads the one chosen.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // Keeps only the latest connection; each test makes just one.
            connection = server.nextPendingConnection();
            QObject::connect(connection, &QTcpSocket::readyRead, connection, [this] {
                bytes += connection->readAll();
                if (answer && bytes.size() >= expected)
                    connection->write(messaging::reply());
            });
        });
    }
    quint16 port() const { return server.serverPort(); }
};

struct ClientResult {
    // One entry per exchangeEnded signal, true when the exchange counted as delivered.
    std::vector<bool> ends;
    void attach(MessageClient& c)
    {
        QObject::connect(&c, &MessageClient::exchangeEnded, &c, [this](bool delivered) { ends.push_back(delivered); });
    }
};

TEST(Client, WritesTheFrameByteForByteAndCountsTheReplyAsDelivery)
{
    struct Case {
        QString text;
        QByteArray wire;
    };
    // The frame is a four-digit decimal byte count of the sender, the sender, a four-digit count
    // of the text, then the text: "Fee" gives 0003 and the 15 text bytes give 0015; an empty text
    // ends in 0000.
    const Case cases[] = {
        {kArabicFee, QByteArray("0003Fee0015") + kArabicFeeBytes},
        {QString(), QByteArray("0003Fee0000")},
    };
    for (const Case& c : cases) {
        CapturingPeer peer(c.wire.size());
        MessageClient client;
        ClientResult result;
        result.attach(client);
        client.setPort(peer.port());
        client.setHost(QStringLiteral("127.0.0.1"));
        client.setSenderName(QStringLiteral("Fee"));
        ASSERT_TRUE(client.sendText(c.text));
        ASSERT_TRUE(waitUntil([&] { return !result.ends.empty(); }));
        EXPECT_EQ(peer.bytes, c.wire);
        EXPECT_EQ(result.ends, std::vector<bool>{true});
        // The exchange is finished on the client's side once it has reported its end.
        EXPECT_EQ(client.pendingExchanges(), 0);
        // The client closes after the reply.
        ASSERT_TRUE(waitUntil([&] { return peer.connection->state() == QAbstractSocket::UnconnectedState; }));
    }
}

TEST(Client, GivesUpWithoutAListenerOrAReply)
{
    // No listener: a port that was free a moment ago.
    quint16 freePort = 0;
    {
        // The probe closes at the end of the block, leaving a port that most likely has no
        // listener.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        freePort = probe.serverPort();
    }
    // Accepts connections but never answers; the expected count of 1 does not matter while answer
    // is false.
    CapturingPeer silent(1);
    silent.answer = false;

    for (quint16 port : {freePort, silent.port()}) {
        SCOPED_TRACE(port);
        MessageClient client;
        ClientResult result;
        result.attach(client);
        // 300 ms keeps the wait for a reply that never comes short; both ports must end with one
        // false.
        client.setTimeout(300);
        client.setPort(port);
        client.setHost(QStringLiteral("127.0.0.1"));
        client.setSenderName(QStringLiteral("Fee"));
        ASSERT_TRUE(client.sendText(QStringLiteral("10")));
        ASSERT_TRUE(waitUntil([&] { return !result.ends.empty(); }));
        EXPECT_EQ(result.ends, std::vector<bool>{false});
        EXPECT_EQ(client.pendingExchanges(), 0);
    }
}

TEST(Client, SendsNothingWithoutAHost)
{
    MessageClient client;
    // An empty host and one made only of blanks are both refused at once, with no exchange left
    // pending.
    for (const QString& host : {QString(), QStringLiteral("   ")}) {
        client.setHost(host);
        EXPECT_FALSE(client.sendText(QStringLiteral("10")));
        EXPECT_EQ(client.pendingExchanges(), 0);
    }
}

class Server : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<MessageServer>();
        received.attach(*server);
        // Port 0 again; the port the server got is read back below for the peers to use.
        ASSERT_TRUE(server->start(QHostAddress::LocalHost, 0)) << server->errorString().toStdString();
        port = server->serverPort();
    }

    // A good message through the real client still arrives.
    void expectGoodMessageArrives(const QString& text)
    {
        MessageClient client;
        ClientResult result;
        result.attach(client);
        client.setPort(port);
        client.setHost(QStringLiteral("127.0.0.1"));
        client.setSenderName(QStringLiteral("Fee"));
        // Counting from the messages already recorded keeps an earlier message from being taken
        // for this one; the wait needs both the server's record and the client's end.
        const size_t before = received.messages.size();
        ASSERT_TRUE(client.sendText(text));
        ASSERT_TRUE(waitUntil([&] { return received.messages.size() > before && !result.ends.empty(); }));
        EXPECT_EQ(received.messages.back(), std::make_pair(QStringLiteral("Fee"), text));
        EXPECT_EQ(result.ends, std::vector<bool>{true});
    }

    std::unique_ptr<MessageServer> server;
    msgtest::Received received;
    quint16 port = 0;
};

TEST_F(Server, ReadsTheFrameRepliesWithSixteenBytesAndHandsOverOnTheInterfaceThread)
{
    RawPeer peer;
    ASSERT_TRUE(peer.connectTo(port));
    peer.send(QByteArray("0003Fee0015") + kArabicFeeBytes);
    QByteArray answer;
    ASSERT_TRUE(waitUntil([&] {
        answer += peer.socket.readAll();
        return answer.size() >= 16 && !received.messages.empty();
    }));
    // The reply is "OK" padded with blanks to 16 bytes.
    EXPECT_EQ(answer, QByteArray("OK              "));
    EXPECT_EQ(received.messages.front(), std::make_pair(QStringLiteral("Fee"), kArabicFee));
    // The message signal reaches the receiver on the thread running this event loop, which is the
    // test's own thread.
    EXPECT_EQ(received.thread, QThread::currentThread());
    // The server keeps its side open until the sender closes.
    EXPECT_EQ(peer.socket.state(), QAbstractSocket::ConnectedState);
    peer.socket.disconnectFromHost();
    // connectionEnded fires once the peer closes.
    ASSERT_TRUE(waitUntil([&] { return received.ended == 1; }));
}

TEST_F(Server, ReceivesAnEmptyTextAndAnEmptySender)
{
    // "00000000" is a zero-length sender followed by a zero-length text.
    for (const QByteArray& wire : {QByteArray("0003Fee0000"), QByteArray("00000000")}) {
        RawPeer peer;
        ASSERT_TRUE(peer.connectTo(port));
        peer.send(wire);
        ASSERT_TRUE(waitUntil([&] { return !received.messages.empty(); }));
        EXPECT_TRUE(received.messages.back().second.isEmpty());
        // Cleared so the next frame's check sees only its own message.
        received.messages.clear();
    }
}

TEST_F(Server, DropsMalformedHalfSentAndSilentPeersAndStaysReady)
{
    // 300 ms lets silent and half-sent peers be dropped quickly.
    server->setTimeout(300);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool closeAfterSending;
    };
    // The length fields must be plain decimal digits; a count larger than the bytes sent leaves
    // the server waiting until the deadline drops the peer.
    const Case cases[] = {
        {"letters in the length", "00a3Fee0002ab", false},
        {"sign in the length", "-003Fee0002ab", false},
        {"blank in the length", " 003Fee0002ab", false},
        {"malformed text length", "0003Fee+002ab", false},
        {"half a length, then silence", "00", false},
        {"half a name, then silence", "0003Fe", false},
        {"a text shorter than announced, then silence", "0003Fee9999abc", false},
        {"half a frame, then gone", "0003Fee0010abc", true},
        {"nothing at all", "", false},
        {"nothing, then gone", "", true},
    };
    int ended = 0, good = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawPeer peer;
        ASSERT_TRUE(peer.connectTo(port));
        // Writing nothing when the case has no bytes keeps the empty cases to a bare connect.
        if (!c.bytes.isEmpty())
            peer.send(c.bytes);
        if (c.closeAfterSending)
            peer.socket.disconnectFromHost();
        else
            EXPECT_TRUE(peer.untilClosed().isEmpty());  // dropped without a reply
        // Both the bad peer and the good exchange that follows each end one connection, so the
        // expected count grows by one for each.
        ++ended;
        ASSERT_TRUE(waitUntil([&] { return received.ended >= ended; }));
        EXPECT_TRUE(received.messages.empty());
        expectGoodMessageArrives(QStringLiteral("after %1").arg(++good));
        ++ended;
        received.messages.clear();
    }
}

TEST_F(Server, ServesTwoHundredConnectionsAtOnce)
{
    std::vector<std::unique_ptr<MessageClient>> clients;
    ClientResult result;
    std::set<QString> sent;
    for (int i = 0; i < 200; ++i) {
        auto c = std::make_unique<MessageClient>();
        result.attach(*c);
        c->setPort(port);
        c->setHost(QStringLiteral("127.0.0.1"));
        c->setSenderName(QStringLiteral("Fee"));
        // Distinct texts make each message identifiable; sets are compared because the arrival
        // order of 200 parallel exchanges is not fixed.
        const QString text = QString::number(1000 + i);
        c->sendText(text);
        sent.insert(text);
        clients.push_back(std::move(c));
    }
    ASSERT_TRUE(waitUntil([&] { return result.ends.size() == 200; }));
    ASSERT_TRUE(waitUntil([&] { return received.messages.size() == 200; }));
    std::set<QString> got;
    for (const auto& [sender, text] : received.messages)
        got.insert(text);
    EXPECT_EQ(got, sent);
    // Every one of the 200 clients must have counted its exchange as delivered.
    EXPECT_EQ(std::count(result.ends.begin(), result.ends.end(), true), 200);
    expectGoodMessageArrives(QStringLiteral("after the crowd"));
}

TEST_F(Server, OutlastsMoreSilentPeersThanOneAddressMayHold)
{
    server->setTimeout(300);
    std::vector<std::unique_ptr<RawPeer>> peers;
    // All peers connect from the same loopback address, eight more than one address may hold; the
    // ones above the cap are closed at once and the rest time out after 300 ms.
    for (int i = 0; i < MessageServer::kMaxPerPeer + 8; ++i) {
        peers.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(peers.back()->connectTo(port));
        if (i % 64 == 63)  // let the server take them off the listen queue
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return received.ended == int(peers.size()); }));
    // No connection is left held once all have ended.
    EXPECT_EQ(server->activeConnections(), 0);
    for (auto& p : peers)
        EXPECT_TRUE(p->untilClosed().isEmpty());
    expectGoodMessageArrives(QStringLiteral("after the silent ones"));
}

// Silent peers hold only their own sockets: with 200 of them connected and a long
// deadline, a good message is answered while every one of them is still waiting.
TEST_F(Server, AGoodMessageIsAnsweredWhileTwoHundredSilentPeersHoldConnections)
{
    // A two-minute deadline keeps any silent peer from being dropped during the test, so the good
    // message is served while all 200 still hold their connections.
    server->setTimeout(120000);
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < 200; ++i) {
        silent.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(silent.back()->connectTo(port));
    }
    // All 200 must be accepted and counted before the good message is sent.
    ASSERT_TRUE(waitUntil([&] { return server->activeConnections() == 200; }));
    expectGoodMessageArrives(QStringLiteral("beside the silent ones"));
    EXPECT_EQ(received.ended, 1);  // only the good one has ended
    for (const auto& p : silent)
        EXPECT_EQ(p->socket.state(), QAbstractSocket::ConnectedState);
}

// One address may hold only so many connections: the next is closed unread, and
// another address is served as usual.
TEST_F(Server, CapsTheConnectionsOfOnePeerAddress)
{
    server->setTimeout(120000);
    const QHostAddress crowd(QStringLiteral("127.0.0.2"));
    std::vector<std::unique_ptr<RawPeer>> held;
    for (int i = 0; i < MessageServer::kMaxPerPeer; ++i) {
        held.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(held.back()->socket.bind(crowd));
        ASSERT_TRUE(held.back()->connectTo(port));
        if (i % 64 == 63)  // let the server take them off the listen queue
            ASSERT_TRUE(waitUntil([&] { return server->activeConnections() == i + 1; }));
    }
    ASSERT_TRUE(waitUntil([&] { return server->activeConnections() == MessageServer::kMaxPerPeer; }));
    RawPeer oneTooMany;
    ASSERT_TRUE(oneTooMany.socket.bind(crowd));
    // The connection itself is accepted; the server closes it without reading the frame sent on
    // it.
    ASSERT_TRUE(oneTooMany.connectTo(port));
    oneTooMany.send(messaging::frame(QStringLiteral("Fee"), QStringLiteral("1")));
    EXPECT_TRUE(oneTooMany.untilClosed().isEmpty());
    // Only the refused connection has ended; the held ones remain open.
    ASSERT_TRUE(waitUntil([&] { return received.ended == 1; }));
    // The count stays at the cap, so the refused connection was never counted as active.
    EXPECT_EQ(server->activeConnections(), MessageServer::kMaxPerPeer);
    for (const auto& p : held)
        EXPECT_EQ(p->socket.state(), QAbstractSocket::ConnectedState);

    expectGoodMessageArrives(QStringLiteral("from another address"));
}

}  // namespace
