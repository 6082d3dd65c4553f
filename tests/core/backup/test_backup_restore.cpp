// Backup and restore of a practice: through the program's command line and through the
// administration hub's window, on real database files.
#include "build_paths.h"
#include "core/foundation/modal.h"
#include "core/backup/p_backup.h"
#include "core/backup/practice_backup.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGlyphRun>
#include <QTextLayout>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QLabel>
#include <QProgressBar>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Runs the built program as a child process and checks backups and restores of real practice
// databases through per-table row counts, the manifest beside each backup, refusals that leave
// their target folders empty, the progress output, and the hub window. One large practice is built
// lazily, with an audit table past the engine's 10,000-row report step, and each test gets its own
// copy of it, so a test may damage or restore over its files freely. Command-line checks go
// through vandor(), which returns the exit code and both output streams. Databases are checked by
// reopening them with open() and counting every user table. The hub test replaces the modal runner
// and sets the station's config path through an environment variable, then clears both at its end.
struct Outcome { int code; QString out; QString err; };

// Starts the program at VANDOR_BINARY with args and waits up to 120,000 ms. A run that ends
// abnormally reports -1 instead of its exit code, so a crash never passes for 0 or 1. Both streams
// are read only after the wait and decoded as UTF-8.
Outcome vandor(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VANDOR_BINARY), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Sets only the location and the sysdba user name and returns the connection; no open() is called
// here.
std::unique_ptr<data::Connection> open(const QString& location)
{
    auto c = std::make_unique<data::Connection>();
    c->setLocation(location);
    c->setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
    return c;
}

// Every user table with its row count.
QMap<QString, qint64> rowCounts(const QString& location)
{
    auto c = open(location);
    QMap<QString, qint64> tables;
    // The system relations are filtered by system flag 0 (or null) and no view BLR, which keeps
    // user tables only. Their trimmed names come back as one comma-joined string, and each name is
    // then counted with its own query.
    const auto names = c->execute(QStringLiteral("select list(trim(rdb$relation_name), ',') from rdb$relations "
                                                 "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"),
                                  {});
    for (const QString& t : names->at(0).toString().split(QLatin1Char(',')))
        tables[t] = c->execute(QStringLiteral("select count(*) from %1").arg(t), {})->at(0).toLongLong();
    return tables;
}

// The sum of every user table's rows. The quiet backup's last line is checked against this figure
// in English digit grouping.
qint64 rowsIn(const QString& location)
{
    qint64 total = 0;
    for (const qint64 n : rowCounts(location))
        total += n;
    return total;
}

// Adds two patients with PIDs 9001 and 9002, one name in Latin script and one not, so a restore
// can be checked for the exact text of both. Tests select them with PID > 9000.
void addPatients(const QString& location)
{
    auto c = open(location);
    c->execute(QStringLiteral("insert into PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN) values (9001, '9001', 'Karim', 'Haddad', 'Karim Haddad')"));
    c->execute(QStringLiteral("insert into PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN) values (9002, '9002', 'سمير', 'نصر', 'سمير نصر')"));
}

// The engine reports a table's rows every 10,000 records while it goes: a practice whose
// audit trail holds more than that, made once and copied for each test.
constexpr int kAuditRows = 10050;  // and the trail of the patients added

QString practiceWithALargeTable()
{
    // The static lambda runs once per process: a fresh practice, the two patients, then one
    // execute block that loops i from 0 to kAuditRows - 1 and inserts an audit row each time.
    // Later calls skip all of this and only copy the finished file.
    static const QString made = [] {
        const QString db = testsupport::freshPracticeDatabase();
        addPatients(db);
        open(db)->execute(QStringLiteral(
            "execute block as declare i integer = 0; begin "
            "while (i < %1) do begin "
            "insert into AUDIT_LOG (CHANGED_AT, APP_USER, TABLE_NAME, ROW_KEY, ACTION, CHANGES_TEXT) "
            "values ('now', 'bulk', 'PATIENTS', :i, 'U', 'FIRSTN: a -> b'); i = i + 1; end end").arg(kAuditRows));
        return db;
    }();
    // Every caller gets its own copy under a new path, so damaging or restoring over it never
    // touches the master file. EXPECT is used rather than ASSERT because gtest's fatal assertions
    // need a void function.
    const QString copy = testsupport::newPath(QStringLiteral("practice"));
    EXPECT_TRUE(QFile::copy(made, copy));
    return copy;
}

// A verified backup of a copy of the large practice, written through the command line.
struct Backup {
    // The copied practice the backup was taken from; restored row counts are compared with it.
    QString database;
    // The .fbk written by the program; its manifest lives at core::manifestFileOf(file).
    QString file;
};

// Backs up a fresh copy through --database and --backup. A non-zero exit is reported together with
// stderr, but the Backup is still returned.
Backup backedUp()
{
    Backup b{practiceWithALargeTable(), testsupport::newPath(QStringLiteral("backup")) + QStringLiteral(".fbk")};
    const Outcome made = vandor({QStringLiteral("--database"), b.database, QStringLiteral("--backup"), b.file});
    EXPECT_EQ(made.code, 0) << made.err.toStdString();
    return b;
}

// Returns the whole file, or an empty array when the file cannot be opened, for example a manifest
// that was already removed.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates and rewrites the file. On a failed open, ASSERT_TRUE ends only this void helper, not
// the calling test.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A folder of its own for a restore's target: nothing may appear in it on a refusal.
QString emptyFolder()
{
    const QString dir = testsupport::newPath(QStringLiteral("target"));
    // mkpath also creates any missing parent folders.
    QDir().mkpath(dir);
    return dir;
}

// Whether path, inside text laid out right to left, reads left to right: its first
// character (the slash) stands left of its second.
bool readsLeftToRight(const QString& text, const QString& path, const QFont& font)
{
    const qsizetype at = text.indexOf(path);
    if (at < 0)
        return false;
    // Lays the text out as one right-to-left line, 100000 wide so nothing wraps.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    // Returns the x position of the glyph run for the single character at i, or -1 when it has
    // none.
    const auto x = [&](qsizetype i) {
        const QList<QGlyphRun> runs = layout.glyphRuns(int(i), 1);
        return runs.isEmpty() ? -1.0 : runs.constFirst().boundingRect().x();
    };
    // Inside a left-to-right run the first character sits left of the second; if the bidi pass
    // reversed the path it would sit right. The x(at) >= 0 test rejects the -1 case.
    return x(at) >= 0 && x(at) < x(at + 1);
}

// Names of the files and folders in dir without . and ..; used to prove that a refused restore
// left nothing behind.
QStringList entriesOf(const QString& dir) { return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

TEST(BackupRestore, ATableOverTenThousandRowsBacksUpVerifiesAndRestoresWithEveryTablesRows)
{
    const Backup b = backedUp();
    const auto before = rowCounts(b.database);
    // Guards the premise: the audit table must pass the 10,000-row step the engine reports in, so
    // a progress figure cannot pass for a final count.
    ASSERT_GT(before.value(QStringLiteral("AUDIT_LOG")), 10000);

    // The manifest beside the backup: every table's rows and the file's checksum.
    const std::optional<core::BackupManifest> manifest = core::readManifest(b.file);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->tables, before);
    // The blake2b field must equal a fresh checksum of the same file, so any changed byte in the
    // backup would make them differ.
    EXPECT_EQ(manifest->blake2b, core::fileChecksum(b.file));
    EXPECT_EQ(manifest->bytes, QFileInfo(b.file).size());
    EXPECT_EQ(manifest->database, b.database);
    EXPECT_TRUE(manifest->program.startsWith(QLatin1String("vandor 0.")));

    const QString restored = testsupport::newPath(QStringLiteral("restored"));
    // Restores into a path that does not exist yet. Success means exit 0, an empty stderr and the
    // word verified on stdout.
    const Outcome back = vandor({QStringLiteral("--restore"), b.file, QStringLiteral("--database"), restored});
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    EXPECT_TRUE(back.err.isEmpty()) << back.err.toStdString();
    EXPECT_TRUE(back.out.contains(QLatin1String("verified"))) << back.out.toStdString();
    EXPECT_EQ(rowCounts(restored), before);
    // Joins the added patients' full names in PID order with '|', checking that both survive the
    // round trip unchanged.
    EXPECT_EQ(open(restored)->execute(QStringLiteral("select list(ALLN, '|') from (select ALLN from PATIENTS where PID > 9000 order by PID)"), {})->at(0).toString(),
              QStringLiteral("Karim Haddad|سمير نصر"));

    // A restore never overwrites a database.
    const Outcome again = vandor({QStringLiteral("--restore"), b.file, QStringLiteral("--database"), restored});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QLatin1String("already exists"))) << again.err.toStdString();
}

TEST(BackupRestore, TheCommandLineShowsAShortProgressAndTheEngineLogOnlyWhenAsked)
{
    const QString db = practiceWithALargeTable();
    // Without --verbose, with the engine's lines going to a log file.
    const QString log = testsupport::newPath(QStringLiteral("engine")) + QStringLiteral(".log");
    const QString quiet = testsupport::newPath(QStringLiteral("quiet")) + QStringLiteral(".fbk");
    // --log sends the engine's own lines to a file, so stdout keeps only the program's short
    // progress.
    const Outcome q = vandor({QStringLiteral("--database"), db, QStringLiteral("--backup"), quiet, QStringLiteral("--log"), log});
    ASSERT_EQ(q.code, 0) << q.err.toStdString();
    EXPECT_TRUE(q.err.isEmpty()) << q.err.toStdString();
    const QStringList lines = q.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // At most 30 lines: a short progress rather than one line per engine report.
    EXPECT_LE(lines.size(), 30) << q.out.toStdString();
    EXPECT_FALSE(q.out.contains(QLatin1String("records written"))) << "the engine's lines stay out";
    EXPECT_TRUE(q.out.contains(QLatin1String("(100%)"))) << q.out.toStdString();
    EXPECT_TRUE(lines.constLast().contains(QLatin1String("verified"))) << q.out.toStdString();
    // The total as QLocale English writes it, with comma grouping. With more than 10,050 rows, a
    // total of 10,123 would read "10,123 rows".
    EXPECT_TRUE(lines.constLast().contains(QStringLiteral("%1 rows").arg(QLocale(QLocale::English).toString(rowsIn(db)))))
        << lines.constLast().toStdString();
    const QString logged = QString::fromUtf8(readAll(log));
    EXPECT_TRUE(logged.contains(QLatin1String("writing data for table AUDIT_LOG")));
    EXPECT_TRUE(logged.contains(QLatin1String("10000 records written")));
    EXPECT_TRUE(logged.contains(QLatin1String("records restored"))) << "the check's restore is logged too";

    const QString loud = testsupport::newPath(QStringLiteral("loud")) + QStringLiteral(".fbk");
    // --verbose without --log puts the engine's lines on stdout.
    const Outcome v = vandor({QStringLiteral("--database"), db, QStringLiteral("--backup"), loud, QStringLiteral("--verbose")});
    ASSERT_EQ(v.code, 0) << v.err.toStdString();
    EXPECT_TRUE(v.out.contains(QLatin1String("10000 records written"))) << "--verbose shows the engine's lines";
}

TEST(BackupRestore, AChangedBackupIsRefusedBeforeAnythingIsWritten)
{
    const Backup b = backedUp();
    const QByteArray good = readAll(b.file);
    // Guards the premise that the backup is large; the cases below index into it at its middle and
    // end.
    ASSERT_GT(good.size(), 100000);
    struct Case { const char* name; QByteArray bytes; };
    // Copies the good bytes and flips bit 0 at one offset; for example, a byte 0x41 becomes 0x40.
    const auto changedAt = [&](qsizetype at) {
        QByteArray bytes = good;
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    // Four changes the check must catch: a flipped bit in the middle, a flipped bit in the final
    // byte, one extra zero byte, and one byte cut off.
    const Case cases[] = {{"one bit in the middle", changedAt(good.size() / 2)},
                          {"the last byte", changedAt(good.size() - 1)},
                          {"one byte more", good + QByteArray(1, '\0')},
                          {"one byte fewer", good.left(good.size() - 1)}};
    for (const Case& c : cases) {
        // Rewrites the same backup each round, while the manifest beside it still describes the
        // good bytes.
        writeAll(b.file, c.bytes);
        const QString dir = emptyFolder();
        const QString target = QDir(dir).filePath(QStringLiteral("never.fdb"));
        const Outcome r = vandor({QStringLiteral("--restore"), b.file, QStringLiteral("--database"), target});
        EXPECT_EQ(r.code, 1) << c.name;
        // Exactly one newline on stderr: a single-line refusal that names the file and says it
        // changed.
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(b.file) && r.err.contains(QLatin1String("changed"))) << c.name << ": " << r.err.toStdString();
        // No Restoring line on stdout shows the check ran before the engine was started.
        EXPECT_FALSE(r.out.contains(QLatin1String("Restoring"))) << c.name << ": the engine never started";
        EXPECT_TRUE(entriesOf(dir).isEmpty()) << c.name << ": " << entriesOf(dir).join(QLatin1Char(' ')).toStdString();
    }
}

TEST(BackupRestore, ABackupWithoutItsManifestRestoresOnlyWhenAskedWithAWarning)
{
    const Backup b = backedUp();
    const QString manifest = core::manifestFileOf(b.file);
    const QByteArray kept = readAll(manifest);
    struct Case { const char* name; QByteArray manifest; bool remove; const char* mention; };
    // Three manifests that must be refused. An absent one gets a message pointing to
    // --without-manifest. Valid JSON of the wrong shape, and the real manifest cut in half so it
    // no longer parses, are both reported as damaged.
    const Case refused[] = {{"missing", {}, true, "--without-manifest"},
                            {"not a manifest", QByteArray("{\"tables\": 3}"), false, "damaged"},
                            {"not JSON", kept.left(kept.size() / 2), false, "damaged"}};
    for (const Case& c : refused) {
        // Every case works on the one manifest path, so each round replaces whatever the previous
        // round left there.
        if (c.remove)
            QFile::remove(manifest);
        else
            writeAll(manifest, c.manifest);
        const QString dir = emptyFolder();
        const Outcome r = vandor({QStringLiteral("--restore"), b.file, QStringLiteral("--database"), QDir(dir).filePath(QStringLiteral("x.fdb"))});
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.mention))) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(entriesOf(dir).isEmpty()) << c.name;
    }

    // With the manifest gone, --without-manifest lets the restore go ahead. It must warn on stderr
    // naming the backup and print no verified.
    QFile::remove(manifest);
    const QString restored = testsupport::newPath(QStringLiteral("unchecked"));
    const Outcome r = vandor({QStringLiteral("--restore"), b.file, QStringLiteral("--database"), restored, QStringLiteral("--without-manifest")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("warning")) && r.err.contains(b.file)) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QLatin1String("verified"))) << "nothing was there to verify against: " << r.out.toStdString();
    // Nothing could verify this restore, so the rows are compared with the source by direct
    // counts.
    EXPECT_EQ(rowCounts(restored), rowCounts(b.database));
}

TEST(BackupRestore, ARestoreWhoseRowsDifferFromTheManifestFailsAndRemovesTheNewDatabase)
{
    const Backup b = backedUp();
    const QString manifest = core::manifestFileOf(b.file);
    // Parses the real manifest so that each case changes only the tables object and writes the
    // rest back unchanged.
    const QJsonObject root = QJsonDocument::fromJson(readAll(manifest)).object();
    const QJsonObject tables = root.value(QStringLiteral("tables")).toObject();
    const qint64 audit = tables.value(QStringLiteral("AUDIT_LOG")).toInteger();
    ASSERT_GT(audit, 10000);
    struct Case { const char* name; const char* table; qint64 rows; };  // rows -1: left out of the manifest
    // Each case moves one figure away from what the restore will find. For example, "fewer rows
    // restored" claims audit + 1, so the database holds one row fewer than the manifest says. A
    // made-up table is claimed with 0 rows, and -1 drops PATIENTS from the manifest altogether.
    const Case cases[] = {{"fewer rows restored", "AUDIT_LOG", audit + 1},
                          {"more rows restored", "AUDIT_LOG", audit - 1},
                          {"fewer in a small table", "PATIENTS", tables.value(QStringLiteral("PATIENTS")).toInteger() + 1},
                          {"a table the backup lacks", "NO_SUCH_TABLE", 0},
                          {"a table the manifest lacks", "PATIENTS", -1}};
    for (const Case& c : cases) {
        QJsonObject changed = tables;
        if (c.rows < 0)
            changed.remove(QLatin1String(c.table));
        else
            changed.insert(QLatin1String(c.table), c.rows);
        QJsonObject edited = root;
        edited.insert(QStringLiteral("tables"), changed);
        writeAll(manifest, QJsonDocument(edited).toJson());
        // A new target each round. The restore creates it, finds the mismatch and must delete it
        // again, which the last check proves.
        const QString target = testsupport::newPath(QStringLiteral("differs"));
        const Outcome r = vandor({QStringLiteral("--restore"), b.file, QStringLiteral("--database"), target});
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << c.name << ": " << r.err.toStdString();
        // The single stderr line names the table that differs and says the new database was
        // removed.
        EXPECT_TRUE(r.err.contains(QLatin1String(c.table)) && r.err.contains(QLatin1String("removed"))) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target)) << c.name << ": the new database is removed";
    }
}

TEST(BackupRestore, ADamagedBackupWithoutManifestIsReportedAndChangesNothing)
{
    const QString db = testsupport::freshPracticeDatabase();
    const QString backup = testsupport::newPath(QStringLiteral("good")) + QStringLiteral(".fbk");
    ASSERT_NO_THROW(core::backupPractice(testsupport::settingsFor(db), backup));
    const QByteArray bytes = readAll(backup);
    struct Case { const char* name; QByteArray bytes; };
    // Flipped in a few places: the engine's format keeps no checksums, so damage that falls
    // inside a stored text alone restores; one of the places lands in the file's structure.
    QByteArray flipped = bytes;
    // Inverts 64 bytes at each of three offsets: a quarter, a third and half of the length. In a
    // 900,000-byte file the changes would start at 225,000, 300,000 and 450,000.
    for (const qsizetype at : {flipped.size() / 4, flipped.size() / 3, flipped.size() / 2})
        for (qsizetype i = at; i < at + 64; ++i)
            flipped[i] = char(~flipped[i]);
    const Case cases[] = {{"truncated", bytes.left(bytes.size() / 2)}, {"not a backup", QByteArray("hello\n")}, {"bit-flipped", flipped}};
    for (const Case& c : cases) {
        const QString damaged = testsupport::newPath(QStringLiteral("damaged")) + QStringLiteral(".fbk");
        writeAll(damaged, c.bytes);
        // A new path each round, which must still not exist after the failed restore.
        const QString target = testsupport::newPath(QStringLiteral("never"));
        const Outcome r = vandor({QStringLiteral("--restore"), damaged, QStringLiteral("--database"), target, QStringLiteral("--without-manifest")});
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 2) << c.name << ": the warning and the failure: " << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target)) << c.name << ": no half-restored database is left";
    }
}

TEST(BackupRestore, TheRowsOfATableAreTheEnginesFinalFigureNotAProgressLine)
{
    struct Case { const char* name; QStringList lines; core::TableRows rows; };
    // For each "data for table" line, tableRowsOf keeps the last records figure before a line of
    // another kind, so AUDIT_LOG's 10000 and 20000 give way to 25000 and PATIENTS' two 10000 lines
    // give 10000. Table lines without "data for" make no entry, and a prefix ending in a colon or
    // leading spaces make no difference. A figure with no line after it, like B's 10000 at the end
    // of the input, is not taken as final.
    const Case cases[] = {
        {"backup",
         {QStringLiteral("gbak:writing tables"), QStringLiteral("gbak:    writing table PATIENTS"), QStringLiteral("gbak:    writing table EMPTY_T"),
          QStringLiteral("gbak:    writing data for table EMPTY_T"), QStringLiteral("gbak:0 records written"),
          QStringLiteral("gbak:    writing data for table AUDIT_LOG"), QStringLiteral("gbak:10000 records written"),
          QStringLiteral("gbak:20000 records written"), QStringLiteral("gbak:25000 records written"),
          QStringLiteral("gbak:    writing data for table PATIENTS"), QStringLiteral("gbak:10000 records written"),
          QStringLiteral("gbak:10000 records written"), QStringLiteral("gbak:writing index RDB$PRIMARY1")},
         {{QStringLiteral("EMPTY_T"), 0}, {QStringLiteral("AUDIT_LOG"), 25000}, {QStringLiteral("PATIENTS"), 10000}}},
        {"restore",
         {QStringLiteral("restoring table RENDEZV"), QStringLiteral("restoring data for table RENDEZV"), QStringLiteral("   10000 records restored"),
          QStringLiteral("   10003 records restored"), QStringLiteral("restoring data for table CONSULT"), QStringLiteral("   3 records restored"),
          QStringLiteral("restoring index RDB$PRIMARY1")},
         {{QStringLiteral("RENDEZV"), 10003}, {QStringLiteral("CONSULT"), 3}}},
        {"a table cut short has no final figure",
         {QStringLiteral("writing data for table A"), QStringLiteral("7 records written"), QStringLiteral("writing data for table B"),
          QStringLiteral("10000 records written")},
         {{QStringLiteral("A"), 7}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::tableRowsOf(c.lines), c.rows) << c.name;
}

TEST(BackupRestore, TheBackupsOfAFolderKeepTheNewestWithTheirManifests)
{
    const QString db = testsupport::freshPracticeDatabase();
    const QString folder = testsupport::newPath(QStringLiteral("nightly"));
    QDir().mkpath(folder);
    // Backups of earlier nights with their manifests, and a stray manifest of one removed by hand.
    for (const char* old : {"vandor-20200101-020000.fbk", "vandor-20200101-020000.fbk.manifest", "vandor-20200102-020000.fbk",
                            "vandor-20200102-020000.fbk.manifest", "vandor-20191231-020000.fbk.manifest"})
        writeAll(QDir(folder).filePath(QLatin1String(old)), "old");
    // --keep 2 with two old backups present: the new backup is written, the older old backup and
    // its manifest are deleted, and the stray manifest is left alone.
    const Outcome r = vandor({QStringLiteral("--database"), db, QStringLiteral("--backup-into"), folder, QStringLiteral("--keep"), QStringLiteral("2")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList left = entriesOf(folder);
    // Five entries: the stray manifest, the newer old backup with its manifest, and the new backup
    // with its manifest.
    ASSERT_EQ(left.size(), 5) << left.join(QLatin1Char(' ')).toStdString();
    // entryList sorts by name, so the new backup and its manifest are expected at indices 3 and 4,
    // after the older names.
    EXPECT_EQ(left.mid(0, 3), QStringList({QStringLiteral("vandor-20191231-020000.fbk.manifest"), QStringLiteral("vandor-20200102-020000.fbk"),
                                           QStringLiteral("vandor-20200102-020000.fbk.manifest")}));
    EXPECT_TRUE(left[3].endsWith(QLatin1String(".fbk")) && left[4] == left[3] + QStringLiteral(".manifest")) << left.join(QLatin1Char(' ')).toStdString();
    // stdout names the full path of the new backup and ends with its row count.
    EXPECT_TRUE(r.out.contains(QDir(folder).filePath(left[3]))) << r.out.toStdString();
    EXPECT_TRUE(r.out.trimmed().endsWith(QLatin1String("rows"))) << r.out.toStdString();
}

TEST(BackupRestore, TheHubWindowBacksUpAndRestoresWithProgressAndSwitchesTheStationOnlyWhenAsked)
{
    const QString db = testsupport::freshPracticeDatabase();
    auto modul = testsupport::startModul(db);
    const QString station = testsupport::newPath(QStringLiteral("station")) + QStringLiteral(".conf");
    // Points the station's config at a new file, so the test can read whether a restore switched
    // the station's database.
    qputenv("VANDOR_CONFIG", station.toUtf8());
    const QString backup = testsupport::newPath(QStringLiteral("hub")) + QStringLiteral(".fbk");
    const QString restored = testsupport::newPath(QStringLiteral("hub-restored"));
    bool switchStation = false;
    // The text of every message box shown, in order; each box is answered Yes or No from
    // switchStation.
    QStringList asked;
    // Paths are typed and read left to right in the right-to-left window's dialogs.
    const auto pathsLeftToRight = [](QDialog& d) {
        EXPECT_EQ(d.layoutDirection(), Qt::RightToLeft);
        const QList<QLineEdit*> edits = d.findChildren<QLineEdit*>();
        EXPECT_FALSE(edits.isEmpty());
        for (QLineEdit* e : edits)
            EXPECT_EQ(e->layoutDirection(), Qt::LeftToRight) << e->objectName().toStdString();
    };
    // Replaces the modal runner so that no dialog blocks. File dialogs pick the backup path. The
    // input dialog checks that its suggested target contains "-restored-" and then takes restored.
    // Message boxes are recorded and answered from switchStation. Any other dialog is rejected.
    core::setModalRunner([&](QDialog& d) -> int {
        if (auto* files = qobject_cast<QFileDialog*>(&d)) {
            pathsLeftToRight(d);
            files->selectFile(backup);
            return QDialog::Accepted;
        }
        if (auto* where = qobject_cast<QInputDialog*>(&d)) {
            pathsLeftToRight(d);
            EXPECT_TRUE(where->textValue().contains(QLatin1String("-restored-")));
            where->setTextValue(restored);
            return QDialog::Accepted;
        }
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            asked << box->text();
            return switchStation ? QMessageBox::Yes : QMessageBox::No;
        }
        return QDialog::Rejected;
    });
    core::Tf_backup w;
    ASSERT_EQ(w.layoutDirection(), Qt::RightToLeft) << "the administrator works in Arabic";
    QList<int> shown;
    // Records every value the progress bar takes during the backup.
    QObject::connect(w.Progress, &QProgressBar::valueChanged, [&](int v) { shown << v; });
    w.BackupButtonClick();
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_TRUE(core::readManifest(backup)) << "the hub's backup has its manifest";
    // Progress never goes back, shows at least four values and ends at 100.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()) && shown.size() >= 4 && shown.constLast() == 100)
        << ::testing::PrintToString(std::vector<int>(shown.begin(), shown.end()));
    EXPECT_FALSE(w.Status->text().isEmpty());
    EXPECT_TRUE(w.Result->text().contains(backup)) << w.Result->text().toStdString();
    // The backup path inside the right-to-left result text must still run left to right.
    EXPECT_TRUE(readsLeftToRight(w.Result->text(), backup, w.Result->font())) << w.Result->text().toStdString();
    // A backup asks no question, so no message box was shown.
    EXPECT_TRUE(asked.isEmpty());

    w.RestoreButtonClick();  // declined: the station keeps its database
    // One question, whether to switch the station, answered No.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(restored));
    EXPECT_FALSE(QSettings(station, QSettings::IniFormat).contains(QStringLiteral("vandor/location")));

    // Removed so that the next restore, answered Yes, can go to the same path.
    QFile::remove(restored);
    switchStation = true;
    w.RestoreButtonClick();
    EXPECT_EQ(QSettings(station, QSettings::IniFormat).value(QStringLiteral("vandor/location")).toString(), restored);

    // A restore onto an existing database is refused, shown, and changes nothing.
    asked.clear();
    // A snapshot of the restored database's bytes, to prove that the refused restore leaves them
    // unchanged.
    const QByteArray before = [&] { QFile f(restored); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    w.RestoreButtonClick();
    // The refusal appears as one message box that names the existing target.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(restored));
    QFile f(restored);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // A backup without its manifest is restored only when the user says so after a warning.
    QFile::remove(core::manifestFileOf(backup));
    QFile::remove(restored);
    asked.clear();
    switchStation = false;
    // Without a manifest the user is warned first, and answering No leaves no restored file.
    w.RestoreButtonClick();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(backup)) << asked[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(restored));
    asked.clear();
    switchStation = true;  // yes to the warning, and to the switch
    w.RestoreButtonClick();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(restored));
    // Clears the runner and unsets the variable this test set, so later tests in the process do
    // not inherit them.
    core::setModalRunner({});
    qunsetenv("VANDOR_CONFIG");
}

}  // namespace
