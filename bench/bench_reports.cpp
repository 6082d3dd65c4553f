// bench_reports: the statistics window and the patients list document through the
// program's own path against a bare engine cursor reading the same rows, in one run on
// one database.
//   bench_reports --database PATH [--repeat N] [--only statistics|patients_list]
// Runs offscreen; the templates are read from the program's folder.
#include "bare_cursor.h"
#include "tool_options.h"
#include "core/foundation/database_settings.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/window_registry.h"
#include "data/data_error.h"
#include "data/query.h"
#include "data/win1256.h"
#include "reports/p_repch.h"
#include "reports/p_repmodul.h"
#include "reports/p_statist.h"
#include "reports/report_preview.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableWidget>
#include <QTextStream>
#include <cstring>
#include <ctime>
#include <functional>

namespace reports { void registerWindows(); }

using namespace Firebird;

namespace {

// Wall-clock time, and the processor time of this thread (the embedded engine works in
// the calling thread): on a loaded machine the second varies less than the first.
class Clock {
public:
    // Starts at construction, and start() restarts both clocks together.
    Clock() { start(); }
    void start()
    {
        m_wall.start();
        m_cpu = threadCpuNs();
    }
    double ms() const { return m_wall.nsecsElapsed() / 1e6; }
    double cpuMs() const { return (threadCpuNs() - m_cpu) / 1e6; }

private:
    static qint64 threadCpuNs()
    {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        // Seconds and nanoseconds become a single nanosecond count.
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    QElapsedTimer m_wall;
    qint64 m_cpu = 0;
};

// The ratio is program time over engine time. For example, 900 ms against 600 ms gives 1.50.
void line(QTextStream& out, const char* name, double program, double engine, const QString& note)
{
    out << QStringLiteral("%1: program %2 ms, engine %3 ms, ratio %4  (%5)")
               .arg(QLatin1String(name)).arg(program, 0, 'f', 1).arg(engine, 0, 'f', 1)
               .arg(program / engine, 0, 'f', 2).arg(note)
        << Qt::endl;
}

// The overload without an engine time, for measures with no bare counterpart.
void line(QTextStream& out, const char* name, double program, const QString& note)
{
    out << QStringLiteral("%1: program %2 ms  (%3)").arg(QLatin1String(name)).arg(program, 0, 'f', 1).arg(note)
        << Qt::endl;
}

// "احصاء" as the main window opens it: the window, its source query, the cube, the grid
// and the chart, shown. The runner answers the modal display once the window is shown.
struct StatisticsRun { double ms = 0, cpuMs = 0; int records = 0; qint64 consultations = 0; int gridRows = 0; };

StatisticsRun runStatistics()
{
    StatisticsRun r;
    Clock t;
    // The times are taken once the shown dialog has had one pass of events, that is, when the
    // statistics window first appears.
    core::setModalRunner([&](QDialog& dialog) {
        dialog.show();
        QCoreApplication::processEvents();
        r.ms = t.ms();
        r.cpuMs = t.cpuMs();
        // The figures are read from the window's cube and grid before it is hidden. The
        // consultations are the Count cell at the last row entry and the last column entry.
        if (auto* w = qobject_cast<reports::Tf_statist*>(&dialog)) {
            r.records = w->cube().recordCount();
            const QVector<reports::PivotCube::Entry> rows = w->cube().rowAxis(), cols = w->cube().columnAxis();
            r.consultations = qint64(w->cube().cell(rows.last(), cols.last(), reports::PivotCube::Count));
            r.gridRows = w->grid()->rowCount();
        }
        dialog.hide();
        // Rejected closes the window, so openWindow returns and the runner can be removed.
        return int(QDialog::Rejected);
    });
    t.start();
    core::openWindow(QStringLiteral("Tf_statist"), nullptr, {});
    core::setModalRunner({});
    return r;
}

// "لائحة مرضى" from the report chooser: the template loaded and previewed over the shared
// patient list. The first page is shown when the preview reaches the modal display; the
// runner then lays out the remaining pages as the open preview would.
struct ListRun {
    double firstPageMs = 0, allPagesMs = 0, allPagesCpuMs = 0;
    int pages = 0;
    bool previewed = false;
};

ListRun runPatientsList(core::Tmodul& m)
{
    // Reopening the shared list sets it back to the first rows fetched, as the browser leaves it,
    // for every run.
    ListRun r;
    // The browser's list as it stands after opening: the first rows fetched, no more.
    m.qpatients->close();
    m.qpatients->open();
    Clock t;
    core::setModalRunner([&](QDialog& dialog) {
        auto* preview = qobject_cast<reports::Tf_preview*>(&dialog);
        // Only the preview is timed. Any other dialog is closed at once without recording.
        if (!preview)
            return int(QDialog::Rejected);
        // The time the preview first reaches the modal display is the first page. finishPreparing
        // then lays out the remaining pages, and that time is all pages.
        r.firstPageMs = t.ms();
        preview->finishPreparing();
        r.allPagesMs = t.ms();
        r.allPagesCpuMs = t.cpuMs();
        r.pages = preview->prepared().pageCount();
        r.previewed = preview->isComplete();
        return int(QDialog::Rejected);
    });
    t.start();
    reports::Tf_repch chooser;
    chooser.btnPatientsClick();
    core::setModalRunner({});
    return r;
}

QString statisticsSql()
{
    // The three lines of the window's source query, as it runs them.
    return QStringLiteral("SELECT DDATE, ALLN, MARAD, COUNT( PID ), SUM( PAY )\nFROM PATIENTSD\nGROUP BY DDATE, ALLN, MARAD");
}

}  // namespace

int main(int argc, char** argv)
{
    // Set only when the platform is not already chosen, so a display can still be used on purpose.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QString tool = QStringLiteral("bench_reports");
    QCommandLineParser parser;
    const QCommandLineOption databaseOption(QStringLiteral("database"), QStringLiteral("The practice to measure."), QStringLiteral("PATH"));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs of each measurement (default 1)."), QStringLiteral("N"));
    const QCommandLineOption onlyOption(QStringLiteral("only"), QStringLiteral("One measurement: statistics or patients_list."), QStringLiteral("NAME"));
    if (const auto end = bench::parseToolOptions(parser, tool, QStringLiteral("Times the statistics and the patient list report against the bare engine."),
                                                 {databaseOption, repeatOption, onlyOption}, app.arguments()))
        return *end;
    int repeat = 1;
    if (const auto end = bench::wholeNumberOption(parser, repeatOption, tool, repeat))
        return *end;
    // At least one run always happens, so the best times never stay at 1e300.
    repeat = qMax(1, repeat);
    const QString database = parser.value(databaseOption), only = parser.value(onlyOption);
    if (database.isEmpty()) {
        err << tool << ": --database PATH is required\n";
        return 2;
    }
    if (!QFileInfo::exists(database)) {
        err << "bench_reports: " << database << " does not exist (make one with vandor_generate)\n";
        return 2;
    }
    try {
        core::DatabaseSettings settings = core::DatabaseSettings::load();
        settings.location = database;
        core::Tmodul m(settings);
        m.connectDatabase();
        m.openOptions();
        // Opens the shared datasets, including the patient list that the report previews.
        m.openSharedDatasets();
        reports::registerWindows();
        bench::BareCursor bare(database);

        if (only.isEmpty() || only == QLatin1String("statistics")) {
            // An untimed read first, so the first timed path does not pay for cold pages.
            bare.readEveryColumn(statisticsSql());  // warms the page cache for both paths, untimed
            StatisticsRun best;
            best.ms = best.cpuMs = 1e300;
            double engine = 1e300, engineCpu = 1e300;
            int engineRows = 0;
            qint64 engineConsultations = 0;
            for (int i = 0; i < repeat; ++i) {
                const StatisticsRun r = runStatistics();
                // best.ms below 1e300 means an earlier run has finished. Every later run must
                // report the same number of source records.
                if (r.records != best.records && best.ms < 1e300) {
                    err << "statistics: runs disagree\n";
                    return 1;
                }
                best.records = r.records;
                best.consultations = r.consultations;
                best.gridRows = r.gridRows;
                best.ms = qMin(best.ms, r.ms);
                best.cpuMs = qMin(best.cpuMs, r.cpuMs);
                Clock t;
                qint64 consultations = 0;
                engineRows = bare.readEveryColumn(statisticsSql(), 3, &consultations);
                engine = qMin(engine, t.ms());
                engineCpu = qMin(engineCpu, t.cpuMs());
                engineConsultations = consultations;
            }
            // The cube's record count must equal the engine's rows, and its consultation count
            // must equal the engine's, before the times are printed.
            if (best.records != engineRows || best.consultations != engineConsultations) {
                err << "statistics: the two paths disagree (" << best.records << " records, " << best.consultations
                    << " consultations; engine " << engineRows << " rows, " << engineConsultations << " consultations)\n";
                return 1;
            }
            line(out, "statistics_shown_pivot", best.ms, engine,
                 QStringLiteral("%1 source rows, %2 consultations, %3 grid rows; goal ratio <= 1.5")
                     .arg(best.records).arg(best.consultations).arg(best.gridRows));
            line(out, "statistics_shown_pivot_cpu", best.cpuMs, engineCpu, QStringLiteral("processor time of the thread"));
        }

        if (only.isEmpty() || only == QLatin1String("patients_list")) {
            const QString listSql = QStringLiteral("select * from patients\nwhere (pid<>0)\norder by alln\n  ");
            bare.readEveryColumn(listSql);  // warms the page cache for both paths, untimed
            ListRun best;
            best.firstPageMs = best.allPagesMs = best.allPagesCpuMs = 1e300;
            double engine = 1e300, engineCpu = 1e300;
            int engineRows = 0;
            for (int i = 0; i < repeat; ++i) {
                const ListRun r = runPatientsList(m);
                // An unshown preview means the template was not found or the chooser did not reach
                // the preview, so there is nothing to time.
                if (!r.previewed) {
                    err << "patients_list: the preview was not shown (is allpatients.fr3 beside the program?)\n";
                    return 1;
                }
                best.firstPageMs = qMin(best.firstPageMs, r.firstPageMs);
                best.allPagesMs = qMin(best.allPagesMs, r.allPagesMs);
                best.allPagesCpuMs = qMin(best.allPagesCpuMs, r.allPagesCpuMs);
                best.pages = r.pages;
                Clock t;
                engineRows = bare.readEveryColumn(listSql);
                engine = qMin(engine, t.ms());
                engineCpu = qMin(engineCpu, t.cpuMs());
            }
            // Read after the previews, when laying out every page has brought in the whole list.
            // It must match the rows the bare cursor read.
            const int listed = m.qpatients->recordCount();
            if (listed != engineRows) {
                err << "patients_list: the two paths read different row counts (" << listed << ", " << engineRows << ")\n";
                return 1;
            }
            line(out, "patients_list_first_page", best.firstPageMs,
                 QStringLiteral("%1 of all_pages; goal <= 0.10").arg(best.firstPageMs / best.allPagesMs, 0, 'f', 4));
            line(out, "patients_list_all_pages", best.allPagesMs, engine,
                 QStringLiteral("%1 pages, %2 rows; goal ratio <= 3").arg(best.pages).arg(engineRows));
            line(out, "patients_list_all_pages_cpu", best.allPagesCpuMs, engineCpu,
                 QStringLiteral("processor time of the thread"));
        }
    } catch (const data::DataError& e) {
        err << "bench_reports: " << e.message() << "\n";
        return 1;
    } catch (const FbException& e) {
        char buf[1024];
        // The engine's status is turned into readable text in a fixed 1024-byte buffer before it
        // is printed.
        fb_get_master_interface()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
        err << "bench_reports: " << buf << "\n";
        return 1;
    }
    return 0;
}
