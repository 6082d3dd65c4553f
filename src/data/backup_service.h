// Backup and restore through the engine's services interface, in the engine's own backup
// format (the one gbak reads and writes). Each service call reports its progress one line
// at a time.
#pragma once
#include <QString>
#include <functional>

namespace data {

struct ServiceLogin {
    QString location;  // a file path for the embedded engine, or host[/port]:path on a server
    QString user;
    QString password;
};

using ProgressLine = std::function<void(const QString& line)>;

// Writes a backup of the database at login.location to backupFile (on the machine that
// serves the database). Throws DataError with the engine's reason on failure.
void backupDatabase(const ServiceLogin& login, const QString& backupFile, const ProgressLine& progress = {});

// Restores backupFile into a new database at login.location; refuses to overwrite an
// existing file. Throws DataError on failure.
void restoreDatabase(const ServiceLogin& login, const QString& backupFile, const ProgressLine& progress = {});

}  // namespace data
