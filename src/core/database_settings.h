// DatabaseSettings: where the alias "vandor" points (location, user, password), read
// from the station's settings file with the shipped defaults beneath it.
#pragma once
#include <QString>

namespace core {

struct DatabaseSettings {
    QString location;
    QString user;
    QString password;
    QString fallbackPassword;

    // Reads $VANDOR_CONFIG, else ~/.config/vandor/vandor.conf, over the shipped defaults
    // (vandor.conf next to the program or in its share folder).
    static DatabaseSettings load();
    static QString defaultLocation();
    // A location on this machine (not host:path on a server).
    static bool isLocalFile(const QString& location);
};

}  // namespace core
