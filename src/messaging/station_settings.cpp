// Reading the station's message settings.
#include "messaging/station_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace messaging {

namespace {

// Writes into `into` only for a number from 1 to 65535 after trimming: " 8080 " gives 8080, while
// "0", "70000", "abc" or a missing key return false and leave the value as it was.
bool readPort(const QSettings& ini, const char* key, quint16& into)
{
    if (!ini.contains(QLatin1String(key)))
        return false;
    bool ok = false;
    const uint n = ini.value(QLatin1String(key)).toString().trimmed().toUInt(&ok);
    if (!ok || n == 0 || n > 65535)
        return false;
    into = quint16(n);
    return true;
}

}  // namespace

QString StationSettings::stationFile()
{
    // The environment variable takes precedence; when it is set but empty, it counts as unset.
    const QString own = qEnvironmentVariable("VANDOR_CONFIG");
    if (!own.isEmpty())
        return own;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vandor/vandor.conf");
}

StationSettings StationSettings::load() { return loadFrom(stationFile()); }

StationSettings StationSettings::loadFrom(const QString& file)
{
    StationSettings s;
    // Without a file, every field keeps its default.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return s;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("messaging"));
    const QString address = ini.value(QStringLiteral("listen_address")).toString().trimmed();
    if (!address.isEmpty()) {
        const QHostAddress parsed(address);
        // An address that does not parse leaves the default, which is every local address.
        if (!parsed.isNull())
            s.listenAddress = parsed;
    }
    readPort(ini, "port", s.port);
    // The send port follows the listen port unless peer_port overrides it, so this copy must come
    // between the two reads: port=7000 alone gives 7000 for both.
    s.peerPort = s.port;
    readPort(ini, "peer_port", s.peerPort);
    const QString unsignedToo = ini.value(QStringLiteral("accept_unsigned")).toString().trimmed().toLower();
    // Only "true", "yes" or "1", in any letter case, turn this on; any other value, or no key at
    // all, leaves it off.
    s.acceptUnsigned = unsignedToo == QLatin1String("true") || unsignedToo == QLatin1String("yes") || unsignedToo == QLatin1String("1");
    return s;
}

}  // namespace messaging
