// A station's message components: the server and the client the data module owns for
// the whole run, the sender the other work areas reach through core::sendStationMessage,
// and the registration of the message window.
#pragma once
#include "messaging/station_settings.h"

#include <QString>

namespace core {
class Tmodul;
}

namespace messaging {

class MessageServer;
class MessageClient;

// Creates `messerver` (listening as the settings say) and `mesclient` as children of
// the data module and wires them to the receiving steps and the housekeeping. The server
// listens from then on until the data module ends; when the address or port is taken a
// notice naming it is shown (without waiting for an answer) and the station only sends.
void startStation(core::Tmodul& m, const StationSettings& settings);
MessageServer* stationServer(const core::Tmodul& m);
MessageClient* stationClient(const core::Tmodul& m);

// Sends one message from the running data module's client. An empty host or "NA" names
// no station: nothing is sent. Returns at once.
void sendFromStation(const QString& host, const QString& sender, const QString& text);

// Registers "Tf_mess" (args {"text": the message}), installs the sender and starts the
// components with every data module. Runs once however often it is called.
void registerWindows();

}  // namespace messaging
