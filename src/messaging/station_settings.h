// Where this station's message server listens and which port it sends to, read from the
// [messaging] group of the station's settings file ($VANDOR_CONFIG, else
// ~/.config/vandor/vandor.conf):
//   listen_address  one local address to listen on (empty: every local address)
//   port            the port the server listens on (6711)
//   peer_port       the port messages are sent to (the same as port)
//   accept_unsigned true: messages without the practice's signature are acted on too, for
//                   the days while stations of an earlier version still run (false)
#pragma once
#include <QHostAddress>
#include <QString>

namespace messaging {

struct StationSettings {
    QHostAddress listenAddress = QHostAddress(QHostAddress::Any);
    quint16 port = 6711;
    quint16 peerPort = 6711;
    bool acceptUnsigned = false;

    static StationSettings load();
    // Reads one settings file over the defaults; a missing file or key keeps the default,
    // an address or port that does not parse keeps it too.
    static StationSettings loadFrom(const QString& file);
    static QString stationFile();
};

}  // namespace messaging
