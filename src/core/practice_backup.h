// Backups of a practice's database: written through the engine's services, verified by
// restoring them into a scratch database and comparing every table's row count with what
// the backup wrote; restores that always go to a new database; the backup kept when the
// program closes.
#pragma once
#include "core/database_settings.h"
#include "data/backup_service.h"

#include <QMap>
#include <QString>

namespace core {

// Row counts by table, as a backup or restore reported them.
using TableRows = QMap<QString, qint64>;

// Reads the table names and record counts out of the engine's verbose backup or restore
// output ("writing data for table X" ... "N records written").
TableRows tableRowsOf(const QStringList& serviceLines);

// Writes a backup of settings.location to file and verifies it. Throws data::DataError
// (in the user's language where it is ours) when the backup or its check fails; a backup
// that failed its check is removed.
TableRows backupPractice(const DatabaseSettings& settings, const QString& file, const data::ProgressLine& progress = {});

// Restores file into the new database settings.location, which must not exist yet.
// Throws data::DataError on failure and leaves no half-restored file behind.
TableRows restorePractice(const DatabaseSettings& settings, const QString& file, const data::ProgressLine& progress = {});

// The automatic backup when the program closes: [backup] folder= names the folder and
// keep= how many files to keep (the oldest beyond that are removed). Returns the file
// written, or an empty string when the setting is off.
QString backupOnClose(const DatabaseSettings& settings, const data::ProgressLine& progress = {});

}  // namespace core
