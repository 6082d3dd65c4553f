// bench_import: the spreadsheet import of a generated workbook through the program's
// path (read the workbook, then append and post each row to qpatients with its hooks)
// against the bare engine inserting the same rows in one transaction, and one committed
// statement each; forced writes on for every path, the audit trigger of the patients
// active for every path (the rows it writes are counted).
//   bench_import [--rows N] [--folder DIR] [--database PATH]
// Makes a small practice database (or takes the one given, which it writes into: give it a
// copy) and the workbook in the folder (a temporary one by default), and prints the rows
// per second of each path and their ratio.
#include "bare_cursor.h"
#include "tool_options.h"
#include "core/foundation/database_settings.h"
#include "core/data_module/p_modul.h"
#include "core/patient_search/patient_index.h"
#include "data/win1256.h"
#include "patients/import_grid.h"
#include "patients/import_patients.h"
#include "patients/import_workbook.h"
#include "practice_generator.h"

#include <firebird/Interface.h>
#include <zip.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstring>

using namespace Firebird;

namespace {

// makeRow picks from these eight names with i % 8, (i / 8) % 8 and (i / 3) % 8, so changing the
// count means changing those divisors too; the Arabic names reach the engine through the win1256
// encoding in BareInsert.
const char* const kFirst[] = {"Ahmad", "Lina", "سامي", "Mona", "خالد", "Rania", "Omar", "هدى"};
// Seven last names taken by i % 7: since 7 and 8 share no factor, a first and last name pair comes
// round again only every 56 rows.
const char* const kLast[] = {"Haddad", "الخطيب", "Nasr", "Saad", "Khoury", "العلي", "Mansour"};

// The nine workbook columns as text, in the title row's order; the workbook and the bare insert
// are both built from it, so both paths insert the same values.
struct Row { QString fileNo, first, middle, last, mother, sex, birth, tel, link; };

// Depends only on i and prefix. For example, i = 10 with prefix "IMP" gives IMP10, first
// kFirst[2], middle kFirst[1], last kLast[3], mother kFirst[3], MALE, a birth 10 days after the
// base date, and telephone 0700000010. Births wrap every 20000 rows.
Row makeRow(int i, const QString& prefix)
{
    return {prefix + QString::number(i),
            QString::fromUtf8(kFirst[i % 8]),
            QString::fromUtf8(kFirst[(i / 8) % 8]),
            QString::fromUtf8(kLast[i % 7]),
            QString::fromUtf8(kFirst[(i / 3) % 8]),
            i % 2 ? QStringLiteral("FEMALE") : QStringLiteral("MALE"),
            QDate(1950, 1, 1).addDays(i % 20000).toString(QStringLiteral("dd/MM/yyyy")),
            QStringLiteral("07%1").arg(i, 8, 10, QLatin1Char('0')),
            QString()};
}

// A workbook of one sheet: the title row, then the rows, every cell inline text.
void writeWorkbook(const QString& path, int rows)
{
    // The sheet is built as UTF-8 bytes and holds only sheetData, with no styles or shared
    // strings.
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    // Cells carry no r reference, so a cell's column is known only from its place in the row.
    const auto addRow = [&](const QStringList& cells) {
        sheet += "<row>";
        for (const QString& c : cells)
            sheet += "<c t=\"inlineStr\"><is><t>" + c.toHtmlEscaped().toUtf8() + "</t></is></c>";
        sheet += "</row>";
    };
    // Title row, in the same order as the fields of Row.
    addRow({QStringLiteral("File No"), QStringLiteral("first name"), QStringLiteral("Middle name"), QStringLiteral("Last Name"),
            QStringLiteral("Mother Name"), QStringLiteral("Sex"), QStringLiteral("DOB"), QStringLiteral("Tel"), QStringLiteral("Link")});
    for (int i = 0; i < rows; ++i) {
        const Row r = makeRow(i, QStringLiteral("IMP"));
        addRow({r.fileNo, r.first, r.middle, r.last, r.mother, r.sex, r.birth, r.tel, r.link});
    }
    sheet += "</sheetData></worksheet>";
    const QByteArray ns = "http://schemas.openxmlformats.org/";
    // Pairs of zip entry name and content: the root relationships point at the workbook, the
    // workbook names one sheet by r:id r1, and the workbook's relationships map r1 to sheet1.xml.
    const QByteArray parts[][2] = {
        {"_rels/.rels", "<Relationships xmlns=\"" + ns + "package/2006/relationships\"><Relationship Id=\"r1\" Type=\"" + ns +
                            "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + ns +
                                "officeDocument/2006/relationships\"><sheets><sheet name=\"P\" sheetId=\"1\" r:id=\"r1\"/>"
                                "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + ns + "package/2006/relationships\"><Relationship Id=\"r1\" "
                                           "Type=\"" + ns + "officeDocument/2006/relationships/worksheet\" "
                                           "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    int error = 0;
    // ZIP_TRUNCATE empties any existing file at the path, so a second run in the same folder
    // replaces the old workbook rather than adding to it.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error("cannot write the workbook");
    // zip_source_buffer with freep 0 neither copies nor frees the bytes; libzip reads them at
    // zip_close, so parts and sheet must still be alive then, which they are as locals of this
    // function.
    for (const auto& part : parts)
        zip_file_add(zip, part[0].constData(), zip_source_buffer(zip, part[1].constData(), zip_uint64_t(part[1].size()), 0),
                     ZIP_FL_OVERWRITE);
    // The archive is written only here, so a failed write shows up only as zip_close's result.
    if (zip_close(zip) != 0)
        throw std::runtime_error("cannot write the workbook");
}

// The engine's direct path: one prepared insert, each row in a transaction of its own,
// or every row in one transaction.
class BareInsert {
public:
    explicit BareInsert(const QString& location) : m_db(location, true) {}

    // Returns rows unchanged. PIDs run from firstPid to firstPid + rows - 1 and file numbers are
    // prefix plus i, so each call needs a range unused by the practice and by earlier calls.
    int insert(int rows, int firstPid, const QString& prefix, bool oneTransaction)
    {
        IAttachment* const att = m_db.get();
        ThrowStatusWrapper st(m_db.status());
        const char* sql = "INSERT INTO PATIENTS (PID, FILENO, FIRSTN, MIDDLEN, LASTN, ALLN, CATEGORY, SEX, BIRTHD, TEL, "
                          "EMAIL, BDATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        // The statement is prepared in a short transaction committed at once; it stays prepared
        // and runs below in other transactions.
        ITransaction* prep = att->startTransaction(&st, 0, nullptr);
        IStatement* stmt = att->prepare(&st, prep, 0, sql, 1, IStatement::PREPARE_PREFETCH_METADATA);
        prep->commit(&st);
        IMessageMetadata* meta = stmt->getInputMetadata(&st);
        // The input message, laid out by the statement's metadata and zero-filled; every parameter
        // is rewritten on each row.
        QByteArray buffer(int(meta->getMessageLength(&st)), '\0');
        // Writes a length-prefixed string: a two-byte length, then the win1256 bytes cut to the
        // column's declared length, then clears the null flag. For example, "Khoury" is written as
        // length 6 followed by its six bytes.
        const auto setText = [&](unsigned i, const QString& text) {
            const QByteArray bytes = data::win1256::encode(text).left(int(meta->getLength(&st, i)));
            char* p = buffer.data() + meta->getOffset(&st, i);
            const ISC_USHORT len = ISC_USHORT(bytes.size());
            std::memcpy(p, &len, 2);
            std::memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
            std::memset(buffer.data() + meta->getNullOffset(&st, i), 0, 2);
        };
        const auto setDate = [&](unsigned i, const QDate& d) {
            // Only the date half is set; the time stays zero from the value initialisation.
            ISC_TIMESTAMP ts{};
            // Days counted from the engine's day zero given in the code, so the day after it is
            // stored as 1.
            ts.timestamp_date = ISC_DATE(QDate(1858, 11, 17).daysTo(d));
            std::memcpy(buffer.data() + meta->getOffset(&st, i), &ts, sizeof ts);
            std::memset(buffer.data() + meta->getNullOffset(&st, i), 0, 2);
        };
        // Read committed with record versions and no wait: a lock conflict fails at once instead
        // of waiting.
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
        // Null in per-row mode; whether it is null picks the branch inside the loop.
        ITransaction* whole = oneTransaction ? att->startTransaction(&st, sizeof tpb, tpb) : nullptr;
        for (int i = 0; i < rows; ++i) {
            const Row r = makeRow(i, prefix);
            const qint32 pid = firstPid + i;
            std::memcpy(buffer.data() + meta->getOffset(&st, 0), &pid, 4);
            std::memset(buffer.data() + meta->getNullOffset(&st, 0), 0, 2);
            setText(1, r.fileNo);
            setText(2, r.first);
            setText(3, r.middle);
            setText(4, r.last);
            // ALLN is first, middle and last name joined by single spaces.
            setText(5, r.first + QLatin1Char(' ') + r.middle + QLatin1Char(' ') + r.last);
            setText(6, r.mother);
            setText(7, r.sex);
            // The birth text round-trips through dd/MM/yyyy, the format makeRow wrote it in, so it
            // always parses.
            setDate(8, QDate::fromString(r.birth, QStringLiteral("dd/MM/yyyy")));
            setText(9, r.tel);
            setText(10, r.link);
            setDate(11, QDate::currentDate());
            // In one-transaction mode every row joins whole, and continue skips the per-row
            // commit.
            if (whole) {
                stmt->execute(&st, whole, meta, buffer.data(), nullptr, nullptr);
                continue;
            }
            // One transaction and one commit per row, so with forced writes on, each row waits for
            // the disk.
            ITransaction* tra = att->startTransaction(&st, sizeof tpb, tpb);
            stmt->execute(&st, tra, meta, buffer.data(), nullptr, nullptr);
            tra->commit(&st);
        }
        if (whole)
            whole->commit(&st);
        meta->release();
        stmt->free(&st);
        return rows;
    }

private:
    bench::BareAttachment m_db;
};

}  // namespace

int main(int argc, char** argv)
{
    // Falls back to the offscreen platform when none is set, so the tool runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QString tool = QStringLiteral("bench_import");
    QCommandLineParser parser;
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Workbook rows to import (default 10000)."), QStringLiteral("N"));
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Where the database and workbook are made (default: a temporary folder)."), QStringLiteral("DIR"));
    const QCommandLineOption databaseOption(QStringLiteral("database"), QStringLiteral("A practice to import into instead of a new small one; it is written to, so give a copy."), QStringLiteral("PATH"));
    if (const auto end = bench::parseToolOptions(parser, tool, QStringLiteral("Times the spreadsheet import against the bare engine."),
                                                 {rowsOption, folderOption, databaseOption}, app.arguments()))
        return *end;
    int rows = 10000;
    if (const auto end = bench::wholeNumberOption(parser, rowsOption, tool, rows))
        return *end;
    QString folder = parser.value(folderOption);
    QTemporaryDir temp;
    // The temporary folder, with its database and workbook, is deleted when temp goes out of scope
    // at the end of main.
    if (folder.isEmpty())
        folder = temp.path();
    const bool given = parser.isSet(databaseOption);
    const QString database = given ? parser.value(databaseOption) : QDir(folder).filePath(QStringLiteral("import_bench.fdb"));
    const QString workbook = QDir(folder).filePath(QStringLiteral("import_bench.xlsx"));
    // Only a given database must already exist; a generated one is removed first so
    // generatePractice starts from nothing.
    if (given && !QFile::exists(database)) {
        err << tool << ": " << database << " does not exist\n";
        return 2;
    }
    if (!given)
        QFile::remove(database);
    try {
        if (!given)
            bench::generatePractice(database, QStringLiteral("admin"), bench::PracticeSize::demo());
        writeWorkbook(workbook, rows);

        // Forced writes on for every path: each commit reaches the disk.
        { bench::BareAttachment force(database, true); }
        core::DatabaseSettings settings = core::DatabaseSettings::load();
        settings.location = database;
        core::Tmodul m(settings);
        m.connectDatabase();
        m.openOptions();
        m.openSharedDatasets();
        m.patientIndex->waitUntilBuilt();  // the list's index is built at start, not while timing
        // Every path writes the audit rows of what it inserts: the trigger must be on.
        const auto auditRows = [&m] {
            // A failed query gives an empty vector, and value(0) of that reads as 0.
            return m.master->execute(QStringLiteral("SELECT COUNT(*) FROM AUDIT_LOG WHERE TABLE_NAME = 'PATIENTS'"), {})
                .value_or(QVector<QVariant>{}).value(0).toLongLong();
        };
        // COALESCE treats a null inactive flag as active; an empty result means the trigger is
        // missing.
        const QVector<QVariant> trigger =
            m.master->execute(QStringLiteral("SELECT COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS "
                                             "WHERE RDB$TRIGGER_NAME = 'AUDIT_PATIENTS'"), {})
                .value_or(QVector<QVariant>{});
        if (trigger.isEmpty() || trigger.value(0).toInt() != 0) {
            err << tool << ": the audit trigger of the patients is missing or inactive in " << database << "\n";
            return 1;
        }
        // Baselines: the differences from these counts give the audit rows each path wrote.
        const qint64 auditBefore = auditRows();
        const qint64 patientsBefore =
            m.master->execute(QStringLiteral("SELECT COUNT(*) FROM PATIENTS"), {}).value_or(QVector<QVariant>{}).value(0).toLongLong();

        QElapsedTimer t;
        // The timer covers reading the workbook and the import; readMs is the reading's share of
        // program.
        t.start();
        patients::ImportGrid grid(1, 1);
        grid.setSheet(patients::readWorkbook(workbook));
        const double readMs = t.nsecsElapsed() / 1e6;
        const patients::ImportOutcome outcome = patients::importPatients(grid);
        const double program = t.nsecsElapsed() / 1e6;
        // Any shortfall or failed row stops the run before anything is timed against the engine.
        if (outcome.imported != rows || !outcome.failedRows().isEmpty()) {
            err << "bench_import: the program imported " << outcome.imported << " of " << rows << " rows\n";
            return 1;
        }

        // The program's audit count also serves as the baseline for the engine's one-transaction
        // run.
        const qint64 auditProgram = auditRows();
        BareInsert bare(database);
        t.restart();
        // PIDs from 50000000 with prefix T, kept apart from the practice's patients and from the
        // per-row run.
        bare.insert(rows, 50000000, QStringLiteral("T"), true);
        const double engineOne = t.nsecsElapsed() / 1e6;
        const qint64 auditEngine = auditRows();
        // A commit per row waits for the disk each time: measured on fewer rows, scaled.
        const int perRowSample = qMin(rows, 500);
        t.restart();
        // PIDs from 60000000 with prefix E; the audit rows of this sample are not counted.
        bare.insert(perRowSample, 60000000, QStringLiteral("E"), false);
        const double engine = t.nsecsElapsed() / 1e6 * rows / perRowSample;

        // Compares the program with the engine inserting every row in one transaction.
        out << QStringLiteral("import_%1_rows_one_transaction: program %2 ms, engine %3 ms, ratio %4  (goal at most 3; "
                              "forced writes on; engine inserts every row in one transaction; workbook read %5 ms of the "
                              "program's; audit rows written: program %6, engine %7; %8 patients before)")
                   .arg(rows).arg(program, 0, 'f', 1).arg(engineOne, 0, 'f', 1).arg(program / engineOne, 0, 'f', 2)
                   .arg(readMs, 0, 'f', 1).arg(auditProgram - auditBefore).arg(auditEngine - auditProgram).arg(patientsBefore)
            << Qt::endl;
        // Compares with the scaled per-row engine; rows per second is rows / (ms / 1000). The arg
        // calls fill %1 to %7 in order, so %7 gets perRowSample.
        out << QStringLiteral("import_%1_rows: program %2 ms, engine %3 ms, ratio %4  (forced writes on; engine commits "
                              "each row, timed on %7 rows and scaled; program %5 rows/s, engine %6 rows/s)")
                   .arg(rows).arg(program, 0, 'f', 1).arg(engine, 0, 'f', 1).arg(program / engine, 0, 'f', 2)
                   .arg(rows / (program / 1000), 0, 'f', 0).arg(rows / (engine / 1000), 0, 'f', 0).arg(perRowSample)
            << Qt::endl;
    } catch (const data::DataError& e) {
        err << "bench_import: " << e.message() << "\n";
        return 1;
    } catch (const patients::WorkbookError& e) {
        err << "bench_import: " << e.message() << "\n";
        return 1;
    } catch (const FbException& e) {
        // formatStatus writes the engine's message into buf, cut to its 1024 bytes.
        char buf[1024];
        fb_get_master_interface()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
        err << "bench_import: " << buf << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "bench_import: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
