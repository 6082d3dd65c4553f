// A station as the program runs it: the registration starts the components with the
// data module, messages sent through the core's seam reach the receiving steps over
// loopback, "NA" sends nothing, the server ends with the data module; the message window;
// the station's settings.
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "core/foundation/window_registry.h"
#include "data/field.h"
#include "messaging/handover_queue.h"
#include "messaging/mesclient.h"
#include "messaging/message_auth.h"
#include "messaging/messerver.h"
#include "messaging/p_mess.h"
#include "messaging/receiving.h"
#include "messaging/station.h"
#include "messaging_support.h"
#include "support/test_database.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTcpServer>
#include <gtest/gtest.h>

using msgtest::waitUntil;

namespace {

// Writes the text to a new file under a path from testsupport::newPath with a ".conf" suffix and
// returns that path. The QFile closes when it leaves scope, so the bytes are on disk before the
// caller hands the path on to the station or to StationSettings::loadFrom.
QString writeConfig(const QByteArray& text)
{
    const QString path = testsupport::newPath(QStringLiteral("station")) + QStringLiteral(".conf");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// Listens on port 0 so the system picks an unused loopback port, and returns its number. The probe
// closes at the end of the function, which releases the port for the station or client that binds
// it next.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Each test gets its own station: a config on loopback with a fresh port, a started data module
// with one saved patient, and the server and client that the module itself created.
class Station : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = freePort();
        // The config must be in place before startModul, because the module starts the station
        // from these settings. The file holds only the messaging section, with listen_address and
        // port.
        qputenv("VANDOR_CONFIG",
                writeConfig("[messaging]\nlisten_address=127.0.0.1\nport=" + QByteArray::number(port) + "\n").toLocal8Bit());
        // The messaging windows are registered before the module starts, because starting it can
        // already show one (the port notice in StationStart).
        messaging::registerWindows();
        m = testsupport::startModul(testsupport::freshPracticeDatabase());
        // One patient is saved through qpatients, and its PID is kept because the hand-over
        // messages carry it as their text.
        m->qpatients->open();
        m->qpatients->append();
        m->qpatients->field(QStringLiteral("FIRSTN")).setString(QStringLiteral("Amal"));
        m->qpatients->field(QStringLiteral("LASTN")).setString(QStringLiteral("Nasr"));
        m->qpatients->post();
        pid = m->qpatients->field(QStringLiteral("PID")).asInteger();
        // The server and client come from the module, not from the test. Both must exist or every
        // test would dereference null, so the assertion is fatal.
        server = messaging::stationServer(*m);
        client = messaging::stationClient(*m);
        ASSERT_TRUE(server && client);
        // From here on, received records every message the server delivers and every exchange that
        // ends. The "NA" test counts both.
        received.attach(*server);
    }

    std::unique_ptr<core::Tmodul> m;
    messaging::MessageServer* server = nullptr;
    messaging::MessageClient* client = nullptr;
    // Read only by the "NA" test, which waits for exactly one ended exchange and one message.
    msgtest::Received received;
    // The port written into the config. Tests compare the server's port with it, point raw peers
    // at it, and rebind it after the module ends.
    quint16 port = 0;
    // PID of the fixture's patient, sent as the text of a hand-over.
    int pid = 0;
};

TEST_F(Station, ListensFromTheDataModuleOnAndReceivesThroughTheCoresSeam)
{
    // The server listens on the address and port from the config, and its QObject parent is the
    // data module. That ownership is what lets TheServerEndsWithTheDataModule free the port just
    // by resetting m.
    EXPECT_TRUE(server->isListening());
    EXPECT_EQ(server->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(server->serverPort(), port);
    EXPECT_EQ(server->parent(), m.get());

    // The station is its own reception here: the hand-over waits on its list and the
    // acknowledgement comes back to it over the wire.
    m->master->execute(QStringLiteral("update MYOPTIONS set CLIENTIP = '127.0.0.1'"));
    // MYOPTIONS was changed with plain SQL, so the open dataset is closed and reopened to make the
    // module read the new CLIENTIP.
    m->myoptions->close();
    m->myoptions->open();
    // The host has blanks around it, so the send must trim it. A message from "Computer" whose
    // text is a PID is a hand-over; it is not a plain message.
    core::sendStationMessage(QStringLiteral(" 127.0.0.1 "), QStringLiteral("Computer"), QString::number(pid));
    // The exchange runs over loopback asynchronously, so the test polls until the receiving side
    // lists a pending receipt.
    ASSERT_TRUE(waitUntil([&] { return !messaging::pendingReceipts(*m).isEmpty(); }));
    const QList<messaging::WaitingHandOver> waiting =
        messaging::HandOverQueue(*m->master, messaging::thisStation()).waiting();
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting[0].pid, pid);
    // The one pending receipt carries the waiting patient's name, which is the ALLN stored for
    // that PID.
    EXPECT_EQ(messaging::pendingReceipts(*m), QStringList{waiting[0].name});
    EXPECT_EQ(waiting[0].name, m->qpatients->field(QStringLiteral("ALLN")).asString());
    // A hand-over queues the patient but does not raise the incoming-message flag. Only the "Fee"
    // message below does.
    EXPECT_FALSE(m->session.IncomingMessageFlag);

    // Non-ASCII text checks that the text survives the wire encoding and decoding unchanged.
    const QString fee = QString::fromUtf8("المبلغ 25 دينار");
    core::sendStationMessage(QStringLiteral("127.0.0.1"), QStringLiteral("Fee"), fee);
    ASSERT_TRUE(waitUntil([&] { return m->session.IncomingMessageFlag; }));
    EXPECT_EQ(m->session.IncomingMessageText, fee);
}

// Only a message signed with the practice's key, sent once, is acted on; a forged, an
// unsigned and a replayed one get no reply, queue no hand-over and are counted.
TEST_F(Station, ActsOnlyOnSignedMessagesAndCountsTheRefusedOnes)
{
    // The forged case signs with a different 32-byte key, so only the key differs from the genuine
    // frame.
    ASSERT_EQ(m->practiceKey.size(), 32);
    // A short timeout lets the server end connections it does not answer soon, so untilClosed
    // returns quickly for the refused cases.
    server->setTimeout(300);
    const QString handOver = QString::number(pid);
    const QByteArray genuine = messaging::signedFrame(m->practiceKey, QStringLiteral("Computer"), handOver);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool acted;
    };
    // The order matters: "replayed" resends the exact bytes that "signed" already had accepted.
    // The last case is an unsigned frame with text "1" followed by genuine minus the length of the
    // unsigned frame of the real text. That is the signature made for the PID, so it now travels
    // with another text.
    const Case cases[] = {
        {"signed", genuine, true},
        {"replayed", genuine, false},
        {"forged with another key", messaging::signedFrame(QByteArray(32, 'k'), QStringLiteral("Computer"), handOver), false},
        {"unsigned", messaging::frame(QStringLiteral("Computer"), handOver), false},
        {"signed text, another text sent",
         messaging::frame(QStringLiteral("Computer"), QStringLiteral("1"))
             + genuine.mid(messaging::frame(QStringLiteral("Computer"), handOver).size()),
         false},
    };
    // Running total of expected refusals, compared after each case with the server's own running
    // count.
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The hand-over table is emptied each round, so the queue size checked below comes from
        // this case alone.
        m->master->execute(QStringLiteral("delete from HANDOVERS"));
        // RawPeer sends the bytes exactly as given, without going through the client, so malformed
        // and replayed frames reach the server unchanged.
        msgtest::RawPeer peer;
        ASSERT_TRUE(peer.connectTo(port));
        peer.send(c.bytes);
        // Reads until the server closes the connection. An accepted message gets the reply; a
        // refused one gets nothing at all.
        const QByteArray answer = peer.untilClosed();
        if (c.acted) {
            EXPECT_EQ(answer, messaging::reply());
        } else {
            EXPECT_TRUE(answer.isEmpty());
            ++refused;
        }
        // Waits until the server has dropped every connection. processEvents then lets any queued
        // handling finish before the queue and the counter are read.
        ASSERT_TRUE(waitUntil([&] { return !server->activeConnections(); }));
        QCoreApplication::processEvents();
        // Exactly one queued hand-over when the case was acted on, none otherwise.
        EXPECT_EQ(messaging::HandOverQueue(*m->master, messaging::thisStation()).waiting().size(), c.acted ? 1 : 0);
        EXPECT_EQ(server->refusedMessages(), refused);
    }
}

TEST_F(Station, NaNamesNoStationAndTheServerStillListens)
{
    // "NA", a blank-padded "NA" and an empty host all name no station, so no exchange is started.
    for (const QString& host : {QStringLiteral("NA"), QStringLiteral(" NA "), QString()}) {
        core::sendStationMessage(host, QStringLiteral("Fee"), QStringLiteral("10"));
        EXPECT_EQ(client->pendingExchanges(), 0);
    }
    // A real send afterwards. Waiting for exactly one ended exchange and one message shows that
    // the three earlier calls sent nothing.
    core::sendStationMessage(QStringLiteral("127.0.0.1"), QStringLiteral("Fee"), QStringLiteral("20"));
    ASSERT_TRUE(waitUntil([&] { return received.ended == 1 && client->pendingExchanges() == 0; }));
    ASSERT_EQ(received.messages.size(), 1u);
    EXPECT_EQ(received.messages.front().second, QStringLiteral("20"));
    // The station receives its own message, so the text also lands in the session's incoming text.
    EXPECT_EQ(m->session.IncomingMessageText, QStringLiteral("20"));
}

TEST_F(Station, TheHousekeepingOpensTheClosedPatientListAfterASend)
{
    // The patient list is closed first, so finding it active afterwards can only be the work of
    // the send's housekeeping.
    m->qpatients->close();
    client->setHost(QStringLiteral("127.0.0.1"));
    client->setPort(freePort());  // nobody listens: the send fails, the housekeeping still runs
    client->setSenderName(QStringLiteral("Fee"));
    // sendText returns true because the send has been started, even though the connect will fail
    // later.
    ASSERT_TRUE(client->sendText(QStringLiteral("10")));
    // The housekeeping runs when the exchange finishes, so the test waits for no pending exchange
    // before checking qpatients.
    ASSERT_TRUE(waitUntil([&] { return client->pendingExchanges() == 0; }));
    EXPECT_TRUE(m->qpatients->isActive());
}

// With the setting for the days of mixed versions, a station of an earlier version
// (no signature) is heard; a wrong signature is still refused.
TEST(StationSigning, UnsignedMessagesAreActedOnOnlyWhenTheSettingSaysSo)
{
    // Runs once refusing unsigned frames and once accepting them, each with a fresh port, config
    // and data module.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        const quint16 port = freePort();
        qputenv("VANDOR_CONFIG", writeConfig("[messaging]\nlisten_address=127.0.0.1\nport=" + QByteArray::number(port)
                                             + "\naccept_unsigned=" + (accept ? "true" : "false") + "\n")
                                     .toLocal8Bit());
        messaging::registerWindows();
        auto m = testsupport::startModul(testsupport::freshPracticeDatabase());
        auto* server = messaging::stationServer(*m);
        server->setTimeout(300);
        // Sends an unsigned frame with text "30" and a frame signed with a wrong key carrying
        // "40".
        for (const QByteArray& bytes : {messaging::frame(QStringLiteral("Fee"), QStringLiteral("30")),
                                        messaging::signedFrame(QByteArray(32, 'k'), QStringLiteral("Fee"), QStringLiteral("40"))}) {
            msgtest::RawPeer peer;
            ASSERT_TRUE(peer.connectTo(port));
            peer.send(bytes);
            peer.untilClosed();
        }
        ASSERT_TRUE(waitUntil([&] { return !server->activeConnections(); }));
        QCoreApplication::processEvents();
        // Only the unsigned "30" can be acted on, and only when accept_unsigned is true. The wrong
        // signature never is, so the refused count is 1 with the setting on and 2 with it off.
        EXPECT_EQ(m->session.IncomingMessageFlag, accept);
        EXPECT_EQ(m->session.IncomingMessageText, accept ? QStringLiteral("30") : QString());
        EXPECT_EQ(server->refusedMessages(), accept ? 1 : 2);
    }
}

TEST_F(Station, TheServerEndsWithTheDataModule)
{
    // Destroying the module destroys the server it parents. Rebinding the same port succeeds only
    // if the listening socket was closed.
    m.reset();
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port));
}

// A port another program holds: the station says so at once, naming the port, and
// goes on without receiving.
TEST(StationStart, APortAlreadyInUseIsToldNamingIt)
{
    // The holder takes a port first, and the config then points the station at that same port, so
    // its listen must fail.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const QByteArray port = QByteArray::number(holder.serverPort());
    qputenv("VANDOR_CONFIG", writeConfig("[messaging]\nlisten_address=127.0.0.1\nport=" + port + "\n").toLocal8Bit());
    messaging::registerWindows();
    auto m = testsupport::startModul(testsupport::freshPracticeDatabase());
    EXPECT_FALSE(messaging::stationServer(*m)->isListening());
    // The notice is found among the visible top-level widgets by its object name.
    QMessageBox* notice = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("messagePortNotice") && w->isVisible())
            notice = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(notice, nullptr);
    // The notice's text must contain the port number; the text is printed on failure.
    EXPECT_TRUE(notice->text().contains(QString::fromLatin1(port))) << notice->text().toStdString();

    // The login dialog comes up next and is modal: the warning is kept in front of it, as
    // its own window, answerable, and it outlives the dialog.
    QPointer<QMessageBox> kept(notice);
    // Stands in for the modal loop of the login dialog. While the dialog shows, the notice must be
    // visible, parented to the dialog and still a window of its own; then the login is rejected.
    core::setModalRunner([&](QDialog& d) {
        d.show();
        EXPECT_TRUE(kept && kept->isVisible());
        EXPECT_EQ(kept ? kept->parentWidget() : nullptr, &d);
        EXPECT_TRUE(kept && kept->isWindow());
        d.hide();
        return int(QDialog::Rejected);
    });
    // A rejected login gives no result.
    EXPECT_EQ(m->loginDialog()({}), std::nullopt);
    // An empty runner restores normal modal handling, so later tests are not served by this
    // lambda.
    core::setModalRunner({});
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isVisible());
    // Once the dialog is gone, the notice is visible again with no parent, so it does not go down
    // with the dialog.
    EXPECT_EQ(kept->parentWidget(), nullptr);
    // The notice is closed so it does not stay among the top-level widgets that later tests look
    // through.
    kept->close();
}

TEST(MessageWindow, ShowsTheTextAsPlainTextAboveEveryWindowUntilOk)
{
    messaging::registerWindows();
    bool shown = false;
    core::setModalRunner([&](QDialog& d) {
        // The runner gets whatever dialog openWindow built. The cast confirms that the name
        // "Tf_mess" produced the message window, and rejects otherwise.
        auto* w = qobject_cast<messaging::Tf_mess*>(&d);
        EXPECT_NE(w, nullptr);
        if (!w)
            return int(QDialog::Rejected);
        shown = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Message"));
        EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
        // The markup arrives as literal text: with Qt::PlainText neither the bold tag nor the
        // image tag is interpreted.
        EXPECT_EQ(w->Label1->text(), QStringLiteral("<b>25</b><img src=x>"));
        EXPECT_EQ(w->Label1->textFormat(), Qt::PlainText);
        EXPECT_EQ(w->Label2->text(), QStringLiteral("Thank You"));
        EXPECT_EQ(w->BitBtn1->text(), QStringLiteral("OK"));
        // Pressing OK sets the dialog's result, which the runner returns as openWindow's result.
        w->BitBtn1Click();
        return w->result();
    });
    // The window is opened by its registered name, with the text passed in the "text" argument.
    const int result = core::openWindow(QStringLiteral("Tf_mess"), nullptr,
                                        {{QStringLiteral("text"), QStringLiteral("<b>25</b><img src=x>")}});
    core::setModalRunner({});
    EXPECT_TRUE(shown);
    EXPECT_EQ(result, int(QDialog::Accepted));
}

TEST(StationSettings, ReadsTheListenAddressAndPorts)
{
    struct Case {
        QByteArray file;
        QHostAddress address;
        quint16 port, peerPort;
    };
    // Any address is the default when no usable listen_address is given.
    const QHostAddress any(QHostAddress::Any);
    // An empty file, and a file with only another section, give Any and 6711 for both ports.
    // Blanks around an address are trimmed. peer_port follows port unless it is set. An empty
    // address, a non-numeric port and a peer_port of 70000 (above the 65535 a quint16 holds) each
    // fall back to their defaults.
    const Case cases[] = {
        {"", any, 6711, 6711},
        {"[vandor]\nlocation=x\n", any, 6711, 6711},
        {"[messaging]\nlisten_address=127.0.0.2\n", QHostAddress(QStringLiteral("127.0.0.2")), 6711, 6711},
        {"[messaging]\nlisten_address= 192.168.1.4 \nport=7000\n", QHostAddress(QStringLiteral("192.168.1.4")), 7000,
         7000},
        {"[messaging]\nlisten_address=::1\nport=7000\npeer_port=7001\n", QHostAddress(QStringLiteral("::1")), 7000, 7001},
        {"[messaging]\nlisten_address=\nport=abc\npeer_port=70000\n", any, 6711, 6711},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const auto s = messaging::StationSettings::loadFrom(writeConfig(c.file));
        EXPECT_EQ(s.listenAddress, c.address);
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.peerPort, c.peerPort);
    }
    // A path to a file that does not exist gives the default port 6711.
    const auto missing = messaging::StationSettings::loadFrom(testsupport::newPath(QStringLiteral("none")));
    EXPECT_EQ(missing.port, 6711);
}

}  // namespace
