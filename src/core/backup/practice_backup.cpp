// Backup with its check and manifest, restore checked against the manifest, and the
// backups kept in a folder.
#include "core/backup/practice_backup.h"

#include "core/access/engine_users.h"
#include "core/foundation/language.h"
#include "core/data_module/p_modul.h"
#include "core/widgets/text_direction.h"
#include "data/connection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

namespace core {

namespace {

bool english() { return !modul || isEnglishUser(); }

// The user's language in the program; English on the command line, where nobody is
// logged in.
QString say(const char* englishText, const char* arabic)
{
    return english() ? QString::fromUtf8(englishText) : QString::fromUtf8(arabic);
}

// A file or database location reads left to right inside an Arabic sentence.
QString place(const QString& location) { return english() ? location : pathText(location); }

data::ServiceLogin loginFor(const DatabaseSettings& s, const QString& location)
{
    return {location, s.user, s.password};
}

// One stage of an action, mapped onto its share [from, to] of the whole.
class Stage {
public:
    Stage(const BackupWatch& watch, BackupProgress::Stage stage, int from, int to, const TableRows& expected = {})
        : m_watch(watch), m_output(expected), m_from(from), m_to(to)
    {
        m_progress.stage = stage;
        report();
    }

    // The service's line handler: the engine's log and the progress.
    data::ProgressLine lines()
    {
        return [this](const QString& line) {
            if (m_watch.engineLine)
                m_watch.engineLine(line);
            if (m_output.take(line))
                report();
        };
    }

    void set(int tablesDone, int tables, qint64 rows, double done)
    {
        m_progress.tablesDone = tablesDone;
        m_progress.tables = tables;
        m_progress.rows = rows;
        m_progress.percent = m_from + int((m_to - m_from) * done);
        if (m_watch.progress)
            m_watch.progress(m_progress);
    }

    // The service has finished: the stage is whole, whatever its lines told.
    void finish() { set(std::max(m_output.tablesDone(), m_output.tables()), m_output.tables(), m_output.rows(), 1.0); }

    const EngineOutput& output() const { return m_output; }

private:
    void report() { set(m_output.tablesDone(), m_output.tables(), m_output.rows(), m_output.done()); }

    const BackupWatch& m_watch;
    EngineOutput m_output;
    BackupProgress m_progress;
    int m_from;
    int m_to;
};

// A scratch database beside the practice's own for checking a backup: in a temporary
// folder on this machine, or next to the database on its server.
QString scratchLocation(const QString& location, const QTemporaryDir& localDir)
{
    const QString name = QStringLiteral("vandor-check-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128));
    if (DatabaseSettings::isLocalFile(location))
        return localDir.filePath(name);
    const qsizetype slash = std::max(location.lastIndexOf(QLatin1Char('/')), location.lastIndexOf(QLatin1Char('\\')));
    const qsizetype colon = location.indexOf(QLatin1Char(':'));
    return location.left(std::max(slash, colon) + 1) + name;
}

std::unique_ptr<data::Connection> attach(const DatabaseSettings& settings, const QString& location)
{
    auto db = std::make_unique<data::Connection>();
    db->setLocation(location);
    db->setParam(QStringLiteral("USER NAME"), settings.user);
    db->setParam(QStringLiteral("PASSWORD"), settings.password);
    return db;
}

// Every user table's rows, counted in the database itself, table by table.
TableRows countRows(data::Connection& db, const BackupWatch& watch, int from, qint64 expectedRows)
{
    TableRows rows;
    QStringList tables;
    const auto names = db.execute(
        QStringLiteral("select list(trim(rdb$relation_name), ',') from rdb$relations "
                       "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"),
        {});
    if (names && !names->at(0).isNull())
        tables = names->at(0).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    Stage stage(watch, BackupProgress::Counting, from, 100);
    // Dialect 1 has no quoted names: a name that is not a plain identifier cannot be
    // counted, and the check says so rather than pass it over.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    qint64 counted = 0;
    for (const QString& table : std::as_const(tables)) {
        rows[table] = plain.match(table).hasMatch()
            ? db.execute(QStringLiteral("select count(*) from ") + table, {})->at(0).toLongLong()
            : -1;
        counted += std::max<qint64>(rows[table], 0);
        stage.set(int(rows.size()), int(tables.size()), counted,
                  expectedRows > 0 ? std::min(1.0, double(counted) / double(expectedRows)) : double(rows.size()) / double(tables.size()));
    }
    return rows;
}

qint64 totalOf(const TableRows& rows)
{
    qint64 total = 0;
    for (const qint64 n : rows)
        total += std::max<qint64>(n, 0);
    return total;
}

void dropDatabase(data::Connection& db, const QString& location)
{
    try {
        db.dropDatabase();
    } catch (const data::DataError&) {
        if (DatabaseSettings::isLocalFile(location))
            QFile::remove(location);
    }
}

// Counts the tables of the database just restored at location and compares them with
// expected; the database is dropped when they differ, or always when scratch is set.
TableRows countAndCompare(const DatabaseSettings& settings, const QString& location, const TableRows& expected, bool scratch,
                          const BackupWatch& watch, const QString& what)
{
    auto db = attach(settings, location);
    try {
        const TableRows found = countRows(*db, watch, 95, totalOf(expected));
        compareTables(expected, found, what);
        if (scratch)
            dropDatabase(*db, location);
        return found;
    } catch (...) {
        dropDatabase(*db, location);
        throw;
    }
}

// Restores the backup into a scratch database and compares its tables with the engine's
// final figures for the backup; throws when a table differs.
void verifyBackup(const DatabaseSettings& settings, const QString& file, const TableRows& written, const BackupWatch& watch)
{
    if (written.isEmpty())
        throw data::DataError(say("The backup could not be verified: it lists no tables.",
                                  "تعذر التحقق من النسخة الاحتياطية: لا تذكر اي جدول."));
    QTemporaryDir localDir;
    const QString scratch = scratchLocation(settings.location, localDir);
    {
        Stage stage(watch, BackupProgress::Checking, 45, 95, written);
        data::restoreDatabase(loginFor(settings, scratch), file, stage.lines());
        stage.finish();
    }
    countAndCompare(settings, scratch, written, true, watch,
                    say("The backup could not be verified", "تعذر التحقق من النسخة الاحتياطية"));
}

void removeBackup(const QString& file)
{
    QFile::remove(file);
    QFile::remove(manifestFileOf(file));
}

}  // namespace

void compareTables(const TableRows& expected, const TableRows& found, const QString& what)
{
    TableRows all = expected;
    all.insert(found);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const qint64 want = expected.value(it.key(), -1);
        const qint64 have = found.value(it.key(), -1);
        if (have != want)
            throw data::DataError(what + say(": table %1 has %2 rows in the backup and %3 after restoring it.",
                                             ": الجدول %1 فيه %2 سجلا في النسخة و %3 بعد استرجاعها.")
                                             .arg(it.key())
                                             .arg(want)
                                             .arg(have));
    }
}

TableRows backupPractice(const DatabaseSettings& settings, const QString& file, const BackupWatch& watch)
{
    if (DatabaseSettings::isLocalFile(settings.location) && !QFileInfo::exists(settings.location))
        throw data::DataError(say("The database %1 does not exist.", "قاعدة البيانات %1 غير موجودة.").arg(place(settings.location)));
    try {
        TableRows written;
        {
            Stage stage(watch, BackupProgress::Writing, 0, 45);
            data::backupDatabase(loginFor(settings, settings.location), file, stage.lines());
            stage.finish();
            written = stage.output().finalRows();
        }
        BackupManifest manifest;
        manifest.program = QStringLiteral("vandor " VANDOR_VERSION);
        manifest.database = DatabaseSettings::isLocalFile(settings.location) ? QFileInfo(settings.location).absoluteFilePath()
                                                                             : settings.location;
        manifest.written = QDateTime::currentDateTimeUtc();
        manifest.bytes = QFileInfo(file).size();
        if (!DatabaseSettings::isLocalFile(settings.location) && !QFileInfo(file).isReadable())
            throw data::DataError(say("The backup file %1 was written by the server and cannot be read on this machine for "
                                      "its checksum: back up on the server itself, or into a folder this machine shares "
                                      "with it.",
                                      "ملف النسخة الاحتياطية %1 كتبه الخادم ولا يمكن قراءته على هذا الجهاز لحساب بصمته: "
                                      "انسخ على الخادم نفسه او في مجلد يشاركه هذا الجهاز.")
                                      .arg(place(file)));
        manifest.blake2b = fileChecksum(file);
        manifest.tables = written;
        verifyBackup(settings, file, written, watch);
        // The file read for the checksum is the one just verified.
        if (QFileInfo(file).size() != manifest.bytes)
            throw data::DataError(say("The backup file %1 changed while it was being verified.",
                                      "تغير ملف النسخة الاحتياطية %1 اثناء التحقق منه.")
                                      .arg(place(file)));
        writeManifest(file, manifest);
        return written;
    } catch (...) {
        removeBackup(file);
        throw;
    }
}

TableRows restorePractice(const DatabaseSettings& settings, const QString& file, bool withoutManifest, const BackupWatch& watch)
{
    if (DatabaseSettings::isLocalFile(settings.location) && QFileInfo::exists(settings.location))
        throw data::DataError(say("The database %1 already exists: a backup is restored only into a new database.",
                                  "قاعدة البيانات %1 موجودة: تسترجع النسخة الاحتياطية الى قاعدة جديدة فقط.")
                                  .arg(place(settings.location)));
    if (!QFileInfo::exists(file) && DatabaseSettings::isLocalFile(settings.location))
        throw data::DataError(say("The backup file %1 does not exist.", "ملف النسخة الاحتياطية %1 غير موجود.").arg(place(file)));
    const std::optional<BackupManifest> manifest = readManifest(file);
    if (!manifest && !withoutManifest)
        throw MissingManifest(say("The backup file %1 has no manifest (%2): its content cannot be checked.",
                                  "ملف النسخة الاحتياطية %1 بلا بيان (%2): لا يمكن التحقق من محتواه.")
                                  .arg(place(file), place(QFileInfo(manifestFileOf(file)).fileName())));
    if (manifest) {
        Stage stage(watch, BackupProgress::Checksum, 0, 5);
        if (QFileInfo(file).size() != manifest->bytes || fileChecksum(file) != manifest->blake2b)
            throw data::DataError(say("The backup file %1 has changed since it was written (its checksum does not match its "
                                      "manifest); nothing was restored.",
                                      "ملف النسخة الاحتياطية %1 تغير بعد كتابته (لا يطابق بصمته في البيان)؛ لم يسترجع شيء.")
                                      .arg(place(file)));
    }
    Stage stage(watch, BackupProgress::Restoring, manifest ? 5 : 0, 95, manifest ? manifest->tables : TableRows{});
    try {
        data::restoreDatabase(loginFor(settings, settings.location), file, stage.lines());
        stage.finish();
    } catch (...) {
        if (DatabaseSettings::isLocalFile(settings.location))
            QFile::remove(settings.location);
        throw;
    }
    if (!manifest)
        return countRows(*attach(settings, settings.location), watch, 95, 0);
    return countAndCompare(settings, settings.location, manifest->tables, false, watch,
                           say("The restored database does not match the backup's manifest and was removed",
                               "قاعدة البيانات المسترجعة لا تطابق بيان النسخة وحذفت"));
}

QString backupIntoFolder(const DatabaseSettings& settings, const QString& folderPath, int keep, const BackupWatch& watch)
{
    QDir folder(folderPath);
    if (!folder.mkpath(QStringLiteral(".")))
        throw data::DataError(say("The backup folder %1 cannot be made.", "تعذر انشاء مجلد النسخ الاحتياطية %1.").arg(place(folderPath)));
    const QString file = folder.filePath(
        QStringLiteral("vandor-%1.fbk").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    backupPractice(settings, file, watch);
    // Names sort by time: keep the newest.
    const QStringList kept = folder.entryList({QStringLiteral("vandor-*.fbk")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (qsizetype i = std::max(keep, 1); i < kept.size(); ++i)
        removeBackup(folder.filePath(kept[i]));
    return file;
}

QString backupOnClose(const DatabaseSettings& settings, const BackupWatch& watch)
{
    if (settings.backupFolder.trimmed().isEmpty())
        return {};
    // A station attached to a server as its user holds no password a backup of the whole
    // database may be made with: the server's own timer takes the backups there.
    if (usesEngineLogins(settings.location) && settings.password.isEmpty())
        return {};
    return backupIntoFolder(settings, settings.backupFolder, settings.backupKeep, watch);
}

}  // namespace core
