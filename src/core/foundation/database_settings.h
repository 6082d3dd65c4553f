// DatabaseSettings: where the alias "vandor" points (location, user, password), read
// from the station's settings file with the shipped defaults beneath it.
#pragma once
#include <QString>
#include <QStringList>

namespace core {

struct DatabaseSettings {
    QString location;
    QString user;
    QString password;
    QString fallbackPassword;
    // The file the password in effect was read from (empty: none set one).
    QString passwordFile;
    // [login] user=: the name typed at the last login on this station, offered again.
    QString lastUserName;
    // [login] language=: that user's language, so the next login dialog opens in it.
    QString lastUserLanguage;
    // The file the station's own values are written to (empty: none is written).
    QString ownFile;
    // [backup] folder= and keep=: the backup written when the program closes.
    QString backupFolder;
    int backupKeep = 7;

    // Reads $VANDOR_CONFIG, else ~/.config/vandor/vandor.conf, over the shipped defaults
    // (vandor.conf next to the program, /etc/vandor/vandor.conf when installed).
    static DatabaseSettings load();
    static QString defaultLocation();
    // A location on this machine (not host:path on a server).
    static bool isLocalFile(const QString& location);
    // The station's own settings file, which the program writes to.
    static QString stationFile();
    // The settings files in the order they are read, later ones over earlier ones: the
    // shipped defaults, then the station's own file (those that exist).
    static QStringList files();
    // A warning when the password in effect is read from a file that other users of this
    // machine can read, and the engine asks for it (a server location); empty otherwise.
    QString exposedPasswordWarning(bool english) const;
    // Keeps the name and language of the user who logged in, for this station's next login.
    void rememberUser(const QString& name, const QString& language);
};

}  // namespace core
