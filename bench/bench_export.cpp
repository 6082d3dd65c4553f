// bench_export: the patient list's "Export..." to .xlsx through the program's path (the
// browser's button: every listed row fetched through the access layer and written as the
// grid shows it) against the bare engine reading the same statement's rows, every column
// touched, in one run on one database.
//   bench_export --database PATH [--repeat N] [--folder DIR]
// The database is only read. The workbook goes to the folder (a temporary one by default).
#include "bare_cursor.h"
#include "tool_options.h"
#include "core/foundation/database_settings.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/patient_search/patient_index.h"
#include "data/query.h"
#include "patients/p_brow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QString tool = QStringLiteral("bench_export");
    QCommandLineParser parser;
    const QCommandLineOption databaseOption(QStringLiteral("database"), QStringLiteral("The practice to measure (only read)."), QStringLiteral("PATH"));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs of each measurement, the best counted (default 3)."), QStringLiteral("N"));
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Where the workbook is written (default: a temporary folder)."), QStringLiteral("DIR"));
    if (const auto end = bench::parseToolOptions(parser, tool, QStringLiteral("Times the patient list's export against the bare engine reading it."),
                                                 {databaseOption, repeatOption, folderOption}, app.arguments()))
        return *end;
    int repeat = 3;
    if (const auto end = bench::wholeNumberOption(parser, repeatOption, tool, repeat))
        return *end;
    const QString database = parser.value(databaseOption);
    if (database.isEmpty() || !QFileInfo::exists(database)) {
        err << tool << ": --database PATH naming an existing practice is required\n";
        return 2;
    }
    QTemporaryDir temp;
    const QString folder = parser.isSet(folderOption) ? parser.value(folderOption) : temp.path();
    const QString workbook = QDir(folder).filePath(QStringLiteral("patients.xlsx"));
    return bench::runTool(tool, [&] {
        core::DatabaseSettings settings = core::DatabaseSettings::load();
        settings.location = database;
        core::Tmodul m(settings);
        m.connectDatabase();
        m.openOptions();
        m.openSharedDatasets();
        m.patientIndex->waitUntilBuilt();  // the list's index is built at start, not while timing
        patients::Tf_brow browser;
        const auto* view = browser.findChild<QTableView*>();
        if (!view) {
            err << tool << ": the browser shows no list\n";
            return 1;
        }
        // The save dialog is answered with the workbook's name, as a user would.
        core::setModalRunner([&](QDialog& d) {
            if (auto* save = qobject_cast<QFileDialog*>(&d)) {
                save->selectFile(workbook);
                return int(QDialog::Accepted);
            }
            err << tool << ": the export showed " << d.metaObject()->className() << "\n";
            return int(QDialog::Rejected);
        });
        const QString statement = m.qpatients->sqlText();
        bench::BareCursor bare(database);

        double program = 1e300, engine = 1e300, fetch = 1e300;
        int listed = 0, read = 0, held = 0;
        for (int i = 0; i < repeat; ++i) {
            // The list as the browser opens it: the first screen fetched, the rest not.
            m.qpatients->close();
            m.qpatients->open();
            QFile::remove(workbook);
            QElapsedTimer t;
            t.start();
            browser.BtnExportClick();
            program = qMin(program, t.nsecsElapsed() / 1e6);
            listed = view->model()->rowCount();
            if (!QFileInfo::exists(workbook)) {
                err << tool << ": no workbook was written\n";
                return 1;
            }
            t.restart();
            read = bare.readEveryColumn(statement);
            engine = qMin(engine, t.nsecsElapsed() / 1e6);
            // The share of the export that is the list's own reading: the exporter's pass
            // over the list, every shown cell read through the grid's model as it reads it.
            m.qpatients->close();
            m.qpatients->open();
            const QAbstractItemModel& model = *view->model();
            qint64 touched = 0;
            t.restart();
            m.qpatients->forEachListedRow([&](int r) {
                for (int c = 0; c < model.columnCount(); ++c) {
                    const QModelIndex cell = model.index(r, c);
                    touched += model.data(cell, Qt::EditRole).isValid() + model.data(cell, Qt::DisplayRole).toString().size();
                }
                return true;
            });
            fetch = qMin(fetch, t.nsecsElapsed() / 1e6);
            if (touched == 0) {
                err << tool << ": the list's pass read no cell\n";
                return 1;
            }
            held = 0;
            for (int r = 0; r < m.qpatients->fetchedRowCount(); ++r)
                held += m.qpatients->isRowRead(r);
        }
        if (listed != read) {
            err << tool << ": the list shows " << listed << " rows, the engine read " << read << "\n";
            return 1;
        }
        out << QStringLiteral("export_xlsx_%1_rows: program %2 ms, engine %3 ms, ratio %4  (goal at most 2; engine reads "
                              "the list's statement, every column; workbook %5 MB; best of %6)")
                   .arg(listed).arg(program, 0, 'f', 1).arg(engine, 0, 'f', 1).arg(program / engine, 0, 'f', 2)
                   .arg(QFileInfo(workbook).size() / 1048576.0, 0, 'f', 1).arg(repeat)
            << Qt::endl;
        out << QStringLiteral("list_fetch_%1_rows: program %2 ms, engine %3 ms, ratio %4  ("
                              "the list's pass of the export, every shown cell read through the grid's model; the rest "
                              "is writing the workbook; rows the list holds afterwards: %5)")
                   .arg(listed).arg(fetch, 0, 'f', 1).arg(engine, 0, 'f', 1).arg(fetch / engine, 0, 'f', 2).arg(held)
            << Qt::endl;
        return 0;
    });
}
