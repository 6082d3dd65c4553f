// Backup and restore of a practice: through the program's command line and through the
// administration hub's window, on real database files.
#include "build_paths.h"
#include "core/modal.h"
#include "core/p_backup.h"
#include "core/practice_backup.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "support/test_database.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

struct Outcome { int code; QString out; QString err; };

// Runs the built program with the given arguments and waits up to 120 seconds. A run that ends
// other than normally, such as a crash, is reported as code -1, so it is never read as the
// program's own exit code.
Outcome vandor(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VANDOR_BINARY), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Opens a connection to the database file at the given location as user sysdba. No other parameter
// is set here.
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
    // Firebird's list() folds the names of all user tables (system flag 0 or null, and not views)
    // into one comma-separated string. trim() drops the blanks that pad rdb$relation_name, so each
    // name can be put straight into the count(*) query below.
    const auto names = c->execute(QStringLiteral("select list(trim(rdb$relation_name), ',') from rdb$relations "
                                                 "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"),
                                  {});
    for (const QString& t : names->at(0).toString().split(QLatin1Char(',')))
        tables[t] = c->execute(QStringLiteral("select count(*) from %1").arg(t), {})->at(0).toLongLong();
    return tables;
}

// Adds two patients with PIDs above 9000, one with a Latin name and one with an Arabic name, so
// that a round trip must also carry text beyond ASCII.
void addPatients(const QString& location)
{
    auto c = open(location);
    c->execute(QStringLiteral("insert into PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN) values (9001, '9001', 'Karim', 'Haddad', 'Karim Haddad')"));
    c->execute(QStringLiteral("insert into PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN) values (9002, '9002', 'سمير', 'نصر', 'سمير نصر')"));
}

TEST(BackupRestore, ABackupRestoredIntoANewFileHoldsTheSameRowsInEveryTable)
{
    const QString db = testsupport::freshPracticeDatabase();
    addPatients(db);
    const QString backup = testsupport::newPath(QStringLiteral("practice")) + QStringLiteral(".fbk");
    // The backup run must exit with 0, print "verified", and pass on the engine's per-table
    // progress lines.
    const Outcome made = vandor({QStringLiteral("--database"), db, QStringLiteral("--backup"), backup});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.contains(QLatin1String("verified"))) << made.out.toStdString();
    EXPECT_TRUE(made.out.contains(QLatin1String("PATIENTS"))) << "the engine's progress lines are shown";

    const QString restored = testsupport::newPath(QStringLiteral("restored"));
    const Outcome back = vandor({QStringLiteral("--restore"), backup, QStringLiteral("--database"), restored});
    ASSERT_EQ(back.code, 0) << back.err.toStdString();

    const auto before = rowCounts(db);
    // More than ten tables are required so that two empty maps cannot make the comparison below
    // pass trivially.
    ASSERT_GT(before.size(), 10);
    EXPECT_EQ(rowCounts(restored), before);
    auto c = open(restored);
    // Joins the names of the two added patients in PID order, so the restored Latin and Arabic
    // texts are checked character for character.
    EXPECT_EQ(c->execute(QStringLiteral("select list(ALLN, '|') from (select ALLN from PATIENTS where PID > 9000 order by PID)"), {})->at(0).toString(),
              QStringLiteral("Karim Haddad|سمير نصر"));

    // A restore never overwrites a database.
    const Outcome again = vandor({QStringLiteral("--restore"), backup, QStringLiteral("--database"), restored});
    // The second restore onto the same path must fail with code 1, and its error must say the file
    // already exists.
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QLatin1String("already exists"))) << again.err.toStdString();
}

TEST(BackupRestore, ADamagedBackupIsReportedAndChangesNothing)
{
    const QString db = testsupport::freshPracticeDatabase();
    const QString backup = testsupport::newPath(QStringLiteral("good")) + QStringLiteral(".fbk");
    // The in-process backup gives a good file; its bytes are the starting point for each damaged
    // case.
    ASSERT_NO_THROW(core::backupPractice(testsupport::settingsFor(db), backup));
    QFile good(backup);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QByteArray bytes = good.readAll();
    struct Case { const char* name; QByteArray bytes; };
    // Flipped in a few places: gbak keeps no checksums, so damage that falls inside a
    // stored text alone restores; one of the places lands in the file's structure.
    QByteArray flipped = bytes;
    // Inverts 64 bytes at each of three offsets: a quarter, a third and half of the file. For a
    // 3000-byte backup, the runs start at 750, 1000 and 1500.
    for (const qsizetype at : {flipped.size() / 4, flipped.size() / 3, flipped.size() / 2})
        for (qsizetype i = at; i < at + 64; ++i)
            flipped[i] = char(~flipped[i]);
    // The three cases are the first half of a good backup, six bytes of plain text, and the
    // bit-flipped copy.
    const Case cases[] = {{"truncated", bytes.left(bytes.size() / 2)}, {"not a backup", QByteArray("hello\n")}, {"bit-flipped", flipped}};
    for (const Case& c : cases) {
        const QString damaged = testsupport::newPath(QStringLiteral("damaged")) + QStringLiteral(".fbk");
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const QString target = testsupport::newPath(QStringLiteral("never"));
        const Outcome r = vandor({QStringLiteral("--restore"), damaged, QStringLiteral("--database"), target});
        EXPECT_EQ(r.code, 1) << c.name;
        // stderr must hold exactly one newline, that is, one error line per failed restore.
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target)) << c.name << ": no half-restored database is left";
    }
}

TEST(BackupRestore, TheCountsOfTheEngineOutputAreReadPerTable)
{
    // Simulated gbak output: a "writing data for table" line, optionally followed by a "records
    // written" line. EMPTY_T has no count line at all.
    const QStringList lines{QStringLiteral("gbak:writing data for table PATIENTS"), QStringLiteral("gbak:   20 records written"),
                            QStringLiteral("gbak:writing data for table EMPTY_T"), QStringLiteral("gbak:writing data for table RENDEZV"),
                            QStringLiteral("gbak:   3 records written")};
    // Each count is paired with the table named before it. EMPTY_T is read with a default of -1,
    // so the expected 0 proves the table is listed with zero rows rather than left out.
    const core::TableRows rows = core::tableRowsOf(lines);
    EXPECT_EQ(rows.value(QStringLiteral("PATIENTS")), 20);
    EXPECT_EQ(rows.value(QStringLiteral("EMPTY_T"), -1), 0);
    EXPECT_EQ(rows.value(QStringLiteral("RENDEZV")), 3);
}

TEST(BackupRestore, TheHubWindowBacksUpAndRestoresWithProgressAndSwitchesTheStationOnlyWhenAsked)
{
    const QString db = testsupport::freshPracticeDatabase();
    auto modul = testsupport::startModul(db);
    const QString station = testsupport::newPath(QStringLiteral("station")) + QStringLiteral(".conf");
    // VANDOR_CONFIG points the station settings at a scratch ini file, so the test can read the
    // vandor/location key from a file of its own.
    qputenv("VANDOR_CONFIG", station.toUtf8());
    const QString backup = testsupport::newPath(QStringLiteral("hub")) + QStringLiteral(".fbk");
    const QString restored = testsupport::newPath(QStringLiteral("hub-restored"));
    bool switchStation = false;
    QStringList asked;
    // Stands in for each modal dialog. A file dialog selects the backup path. The input dialog
    // must propose a name containing "-restored-" and is then set to the restore target. A message
    // box has its text recorded and is answered Yes or No according to switchStation. Any other
    // dialog is rejected.
    core::setModalRunner([&](QDialog& d) -> int {
        if (auto* files = qobject_cast<QFileDialog*>(&d)) {
            files->selectFile(backup);
            return QDialog::Accepted;
        }
        if (auto* where = qobject_cast<QInputDialog*>(&d)) {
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
    // A backup alone asks no question. The log shows progress naming PATIENTS, and the result
    // label names the file.
    w.BackupButtonClick();
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_TRUE(w.Log->toPlainText().contains(QLatin1String("PATIENTS")));
    EXPECT_TRUE(w.Result->text().contains(backup)) << w.Result->text().toStdString();
    EXPECT_TRUE(asked.isEmpty());

    w.RestoreButtonClick();  // declined: the station keeps its database
    // Exactly one question is asked, whether to switch the station. Answered No, the file is
    // restored but no location is written.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(restored));
    EXPECT_FALSE(QSettings(station, QSettings::IniFormat).contains(QStringLiteral("vandor/location")));

    // The restored file is removed so the next restore has a fresh target. This time the answer is
    // Yes, so the station's location becomes the restored path.
    QFile::remove(restored);
    switchStation = true;
    w.RestoreButtonClick();
    EXPECT_EQ(QSettings(station, QSettings::IniFormat).value(QStringLiteral("vandor/location")).toString(), restored);

    // A restore onto an existing database is refused, shown, and changes nothing.
    asked.clear();
    // Snapshot of the restored file's bytes. The third restore targets this existing file and must
    // show one message naming it and leave the bytes unchanged.
    const QByteArray before = [&] { QFile f(restored); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    w.RestoreButtonClick();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(restored));
    QFile f(restored);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Resets the modal runner and the environment so later tests see the defaults.
    core::setModalRunner({});
    qunsetenv("VANDOR_CONFIG");
}

}  // namespace
