// Backups of a practice's database: written through the engine's services, verified by
// restoring them into a scratch database and comparing every table's row count with the
// engine's final figures for the backup, and described by a manifest with a checksum
// (core/backup_manifest.h); restores that check the checksum before they write anything,
// always go to a new database and compare every table with the manifest; the backups
// kept in a folder (when the program closes, or each night on a server).
#pragma once
#include "core/backup/backup_manifest.h"
#include "core/backup/backup_progress.h"
#include "core/foundation/database_settings.h"
#include "data/backup_service.h"
#include "data/data_error.h"

#include <QString>

namespace core {

// Who watches a backup or restore: its progress, and the engine's own log lines.
struct BackupWatch {
    BackupProgressFn progress;
    data::ProgressLine engineLine;
};

// A backup whose manifest is missing: restored only when asked for explicitly.
class MissingManifest : public data::DataError {
public:
    using data::DataError::DataError;
};

// Throws data::DataError when a table's rows differ between what was expected and what
// was found (a table missing on either side differs too).
void compareTables(const TableRows& expected, const TableRows& found, const QString& what);

// Writes a backup of settings.location to file, verifies it and writes its manifest.
// Throws data::DataError (in the user's language where it is ours) when the backup or its
// check fails; a backup that failed its check is removed with its manifest.
TableRows backupPractice(const DatabaseSettings& settings, const QString& file, const BackupWatch& watch = {});

// Restores file into the new database settings.location, which must not exist yet. The
// backup's checksum is checked against its manifest before anything is written, and the
// restored tables against the manifest's counts afterwards; a failure leaves no new
// database behind. A backup without a manifest throws MissingManifest unless
// withoutManifest is set.
TableRows restorePractice(const DatabaseSettings& settings, const QString& file, bool withoutManifest = false,
                          const BackupWatch& watch = {});

// A verified backup into folder, named by the time, keeping the newest keep backups
// (with their manifests). Returns the file written.
QString backupIntoFolder(const DatabaseSettings& settings, const QString& folder, int keep, const BackupWatch& watch = {});

// The automatic backup when the program closes: [backup] folder= names the folder and
// keep= how many files to keep. Returns the file written, or an empty string when the
// setting is off or the station is attached to a server as its user (no engine password
// in its settings): the server's timer backs that database up.
QString backupOnClose(const DatabaseSettings& settings, const BackupWatch& watch = {});

}  // namespace core
