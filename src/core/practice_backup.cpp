// Backup with its check, restore into a new database, and the backup kept at closing.
#include "core/practice_backup.h"

#include "core/language.h"
#include "core/p_modul.h"
#include "core/text_direction.h"
#include "data/connection.h"
#include "data/data_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

namespace core {

namespace {

// English when modul is null; otherwise the logged-in user's language decides.
bool english() { return !modul || isEnglishUser(); }

// The user's language in the program; English on the command line, where nobody is
// logged in.
QString say(const char* englishText, const char* arabic)
{
    return english() ? QString::fromUtf8(englishText) : QString::fromUtf8(arabic);
}

// A file or database location keeps its own order inside an Arabic sentence.
QString place(const QString& location) { return english() ? location : isolated(location); }

// Every line is kept so that tableRowsOf can read the counts afterwards, and each one is also
// passed to progress when a progress callback is set.
void collecting(QStringList& lines, const data::ProgressLine& progress, const QString& line)
{
    lines << line;
    if (progress)
        progress(line);
}

data::ServiceLogin loginFor(const DatabaseSettings& s, const QString& location)
{
    return {location, s.user, s.password};
}

// A scratch database beside the practice's own for checking a backup: in a temporary
// folder on this machine, or next to the database on its server.
QString scratchLocation(const QString& location, const QTemporaryDir& localDir)
{
    // A UUID in the name keeps two checks from using the same scratch database.
    const QString name = QStringLiteral("vandor-check-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128));
    if (DatabaseSettings::isLocalFile(location))
        return localDir.filePath(name);
    // Keeps everything up to the last slash, backslash or colon. For example, "srv:/db/p.fdb"
    // becomes "srv:/db/" followed by the name. With none of these characters present, 0 characters
    // are kept and only the name is used.
    const qsizetype slash = std::max(location.lastIndexOf(QLatin1Char('/')), location.lastIndexOf(QLatin1Char('\\')));
    const qsizetype colon = location.indexOf(QLatin1Char(':'));
    return location.left(std::max(slash, colon) + 1) + name;
}

TableRows countRows(data::Connection& db)
{
    TableRows rows;
    QStringList tables;
    // list() gathers the names of all user tables that are not views into one comma-separated
    // value. It is null when there are no such tables, which leaves the map empty.
    const auto names = db.execute(
        QStringLiteral("select list(trim(rdb$relation_name), ',') from rdb$relations "
                       "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"),
        {});
    if (names && !names->at(0).isNull())
        tables = names->at(0).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Dialect 1 has no quoted names: a name that is not a plain identifier cannot be
    // counted, and the check says so rather than pass it over.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    for (const QString& table : std::as_const(tables)) {
        // A name that is not a plain identifier gets -1 without a query being run.
        rows[table] = plain.match(table).hasMatch()
            ? db.execute(QStringLiteral("select count(*) from ") + table, {})->at(0).toLongLong()
            : -1;
    }
    return rows;
}

void dropScratch(data::Connection& db, const QString& location)
{
    try {
        // If the engine cannot drop the database, a local scratch file is deleted directly; a
        // scratch database on a server stays where it is.
        db.dropDatabase();
    } catch (const data::DataError&) {
        if (DatabaseSettings::isLocalFile(location))
            QFile::remove(location);
    }
}

// Restores the backup into a scratch database and compares its tables with what the
// backup wrote; throws when a table differs.
void verifyBackup(const DatabaseSettings& settings, const QString& file, const TableRows& written,
                  const data::ProgressLine& progress)
{
    // localDir lives until the function returns, so the local scratch path stays valid for the
    // whole check.
    QTemporaryDir localDir;
    const QString scratch = scratchLocation(settings.location, localDir);
    QStringList lines;
    data::restoreDatabase(loginFor(settings, scratch), file,
                          [&](const QString& line) { collecting(lines, progress, line); });
    data::Connection db;
    db.setLocation(scratch);
    db.setParam(QStringLiteral("USER NAME"), settings.user);
    db.setParam(QStringLiteral("PASSWORD"), settings.password);
    TableRows restored;
    // On any failure while counting, the scratch database is dropped before the error is passed
    // on.
    try {
        restored = countRows(db);
    } catch (...) {
        dropScratch(db, scratch);
        throw;
    }
    dropScratch(db, scratch);
    // Each table the backup wrote must show the same count after restoring, and a table missing
    // from the restore counts as -1. For example, PATIENTS with 1200 rows written and 1199
    // restored makes this throw.
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        const qint64 have = restored.value(it.key(), -1);
        if (have != it.value())
            throw data::DataError(say("The backup could not be verified: table %1 has %2 rows in the backup and %3 "
                                      "after restoring it.",
                                      "تعذر التحقق من النسخة الاحتياطية: الجدول %1 فيه %2 سجلا في النسخة و %3 بعد استرجاعها.")
                                      .arg(it.key())
                                      .arg(it.value())
                                      .arg(have));
    }
    // If the backup's output yielded no tables at all, the comparison above proved nothing, so the
    // check fails.
    if (written.isEmpty())
        throw data::DataError(say("The backup could not be verified: it lists no tables.",
                                  "تعذر التحقق من النسخة الاحتياطية: لا تذكر اي جدول."));
}

}  // namespace

// A "writing/restoring data for table X" line opens table X at 0. The next "N records
// written/restored" line sets its count and closes it, and a count line with no table open is
// ignored. A table that never gets a count line stays at 0.
TableRows tableRowsOf(const QStringList& serviceLines)
{
    static const QRegularExpression table(QStringLiteral("(?:writing|restoring) data for table (\\S+)"));
    static const QRegularExpression count(QStringLiteral("(\\d+) records (?:written|restored)"));
    TableRows rows;
    QString current;
    for (const QString& line : serviceLines) {
        if (const auto m = table.match(line); m.hasMatch()) {
            current = m.captured(1).trimmed();
            rows[current] = 0;
        } else if (const auto c = count.match(line); c.hasMatch() && !current.isEmpty()) {
            rows[current] = c.captured(1).toLongLong();
            current.clear();
        }
    }
    return rows;
}

// Any failure, in the backup or in its check, removes the file, so no partial or unverified backup
// is left behind.
TableRows backupPractice(const DatabaseSettings& settings, const QString& file, const data::ProgressLine& progress)
{
    if (DatabaseSettings::isLocalFile(settings.location) && !QFileInfo::exists(settings.location))
        throw data::DataError(say("The database %1 does not exist.", "قاعدة البيانات %1 غير موجودة.").arg(place(settings.location)));
    QStringList lines;
    try {
        data::backupDatabase(loginFor(settings, settings.location), file,
                             [&](const QString& line) { collecting(lines, progress, line); });
        const TableRows written = tableRowsOf(lines);
        verifyBackup(settings, file, written, progress);
        return written;
    } catch (...) {
        QFile::remove(file);
        throw;
    }
}

TableRows restorePractice(const DatabaseSettings& settings, const QString& file, const data::ProgressLine& progress)
{
    // The target must not exist already, and this is checked only for a local database.
    if (DatabaseSettings::isLocalFile(settings.location) && QFileInfo::exists(settings.location))
        throw data::DataError(say("The database %1 already exists: a backup is restored only into a new database.",
                                  "قاعدة البيانات %1 موجودة: تسترجع النسخة الاحتياطية الى قاعدة جديدة فقط.")
                                  .arg(place(settings.location)));
    if (!QFileInfo::exists(file) && DatabaseSettings::isLocalFile(settings.location))
        throw data::DataError(say("The backup file %1 does not exist.", "ملف النسخة الاحتياطية %1 غير موجود.").arg(place(file)));
    QStringList lines;
    try {
        // If the restore fails, a local target file is removed so that a later attempt finds no
        // database in its place.
        data::restoreDatabase(loginFor(settings, settings.location), file,
                              [&](const QString& line) { collecting(lines, progress, line); });
    } catch (...) {
        if (DatabaseSettings::isLocalFile(settings.location))
            QFile::remove(settings.location);
        throw;
    }
    return tableRowsOf(lines);
}

QString backupOnClose(const DatabaseSettings& settings, const data::ProgressLine& progress)
{
    // A blank folder setting means no backup is made, and an empty path is returned.
    if (settings.backupFolder.trimmed().isEmpty())
        return {};
    QDir folder(settings.backupFolder);
    if (!folder.mkpath(QStringLiteral(".")))
        throw data::DataError(say("The backup folder %1 cannot be made.", "تعذر انشاء مجلد النسخ الاحتياطية %1.")
                                  .arg(place(settings.backupFolder)));
    // The yyyyMMdd-HHmmss stamp makes the order of names the order of time.
    const QString file = folder.filePath(
        QStringLiteral("vandor-%1.fbk").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    backupPractice(settings, file, progress);
    // Names sort by time: keep the newest.
    QStringList kept = folder.entryList({QStringLiteral("vandor-*.fbk")}, QDir::Files, QDir::Name | QDir::Reversed);
    // The newest backupKeep files are kept, the new one among them. For example, a keep of 3 with
    // 5 files removes the two oldest.
    for (int i = settings.backupKeep; i < kept.size(); ++i)
        folder.remove(kept[i]);
    return file;
}

}  // namespace core
