// The station's message components and the message window, registered with the core.
#include "messaging/station.h"

#include "core/foundation/error_text.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "core/foundation/window_registry.h"
#include "messaging/mesclient.h"
#include "messaging/messerver.h"
#include "messaging/p_mess.h"
#include "messaging/receiving.h"

#include <QLabel>

namespace messaging {

namespace {

// The station cannot receive: say so at once, naming the port, without holding up the
// start (the user's language is not known before the login, so both are given).
void tellNotListening(const StationSettings& settings, const QString& why)
{
    // The Arabic sentence comes first and the English one second; both carry the same port,
    // address and reason.
    const QString text =
        QStringLiteral("لا يمكن استقبال الرسائل من المحطات الأخرى: المنفذ %1 على العنوان %2 غير متاح (%3).\n"
                       "Messages from other stations cannot be received: port %1 on %2 is not available (%3).")
            .arg(settings.port)
            .arg(settings.listenAddress.toString(), why);
    // The box has no parent, is not modal and deletes itself on close, so show() returns at once.
    auto* box = new QMessageBox(QMessageBox::Warning, core::messageTitle(), text, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("messagePortNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

}  // namespace

void startStation(core::Tmodul& m, const StationSettings& settings)
{
    // The server is owned by the module, and stationServer finds it later by the object name its
    // constructor sets.
    auto* server = new MessageServer(&m);
    auto verifier = std::make_unique<MessageVerifier>();
    // The key is read from m.practiceKey for each message, so a key set after the station starts
    // is used without a restart.
    verifier->setKeySource([&m] { return m.practiceKey; });
    verifier->setAcceptUnsigned(settings.acceptUnsigned);
    server->setVerifier(std::move(verifier));
    QObject::connect(server, &MessageServer::messageReceived, &m,
                     [&m](const QString& sender, const QString& text) { receiveStationMessage(m, sender, text); });
    // Each ended incoming connection, like each ended client exchange below, reopens the patient
    // list whether or not a message was delivered.
    QObject::connect(server, &MessageServer::connectionEnded, &m, [&m] { reopenPatientList(m); });
    // A failed listen only shows the notice. The client is still created, so the station can send
    // even though it cannot receive.
    if (!server->start(settings.listenAddress, settings.port))
        tellNotListening(settings, server->errorString());

    auto* client = new MessageClient(&m);
    // The client sends to peerPort, which is set apart from the port this station listens on.
    client->setPort(settings.peerPort);
    QObject::connect(client, &MessageClient::exchangeEnded, &m, [&m] { reopenPatientList(m); });
}

MessageServer* stationServer(const core::Tmodul& m)
{
    return m.findChild<MessageServer*>(QStringLiteral("messerver"), Qt::FindDirectChildrenOnly);
}

MessageClient* stationClient(const core::Tmodul& m)
{
    // Searches only direct children by object name, so it returns nullptr until startStation has
    // run for m.
    return m.findChild<MessageClient*>(QStringLiteral("mesclient"), Qt::FindDirectChildrenOnly);
}

void sendFromStation(const QString& host, const QString& sender, const QString& text)
{
    if (!core::modul)
        return;
    MessageClient* client = stationClient(*core::modul);
    const QString to = host.trimmed();
    // A blank host or "NA" is dropped without a word.
    if (!client || to.isEmpty() || to == QLatin1String("NA"))
        return;
    client->setHost(to);
    client->setSenderName(sender);
    // The key is copied on each send; an empty key makes the message go out unsigned.
    client->setKey(core::modul->practiceKey);
    client->sendText(text);
}

void registerWindows()
{
    // The static flag makes every call after the first return at once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;

    core::registerWindow(QStringLiteral("Tf_mess"), [](QWidget* parent, const QVariantMap& args) {
        // The window lives on the stack for the duration of the modal call. Its label shows the
        // "text" entry of args, and the result of showModal is returned.
        Tf_mess window(parent);
        window.Label1->setText(args.value(QStringLiteral("text")).toString());
        return core::showModal(window);
    });
    core::setMessageSender(sendFromStation);
    // The station starts only when the data module loads, using settings read at that moment.
    core::onModulLoaded([](core::Tmodul& m) { startStation(m, StationSettings::load()); });
}

}  // namespace messaging
