// The manifest beside each backup file (FILE.manifest, a small JSON document): the program
// version and the database it came from, when it was written, every table's row count,
// and the BLAKE2b checksum of the backup file, so that a restore can refuse a changed file
// before it writes anything and check every table afterwards.
#pragma once
#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

namespace core {

// Row counts by table.
using TableRows = QMap<QString, qint64>;

struct BackupManifest {
    QString program;    // "vandor 0.14.0"
    QString database;   // the location that was backed up
    QDateTime written;  // UTC
    qint64 bytes = 0;   // the backup file's size
    QString blake2b;    // hex BLAKE2b-256 of the backup file
    TableRows tables;
};

// FILE.manifest for the backup FILE.
QString manifestFileOf(const QString& backupFile);

// The hex BLAKE2b-256 checksum of a file's bytes; throws data::DataError naming the file
// when it cannot be read.
QString fileChecksum(const QString& path);

// Writes the manifest of backupFile beside it; throws data::DataError when it cannot.
void writeManifest(const QString& backupFile, const BackupManifest& manifest);

// The manifest of backupFile, or nothing when it has none; throws data::DataError when the
// manifest is there but cannot be read or is not one.
std::optional<BackupManifest> readManifest(const QString& backupFile);

}  // namespace core
