// bench_audit: what the audit trail and the duplicate search cost.
//   bench_audit [--database PATH] [--saves N] [--rows N] [--rounds N] [--search-only]
// Times new patients saved through the editor's path (insert, post and apply on qpatients,
// one commit each) and an import of generated rows (importPatients), each with the audit
// triggers active and inactive by turns, in the same run, and prints the ratios. Then times
// the duplicate search over the whole register (read, pair, group), and the Duplicates
// window's Find button doing the same with its progress bar. Without --database a demo
// practice is made in a temporary folder; a given database is changed (patients are
// added) unless --search-only is given.
#include "core/audit/audit_trail.h"
#include "tool_options.h"
#include "core/foundation/database_settings.h"
#include "core/duplicates/duplicate_index.h"
#include "core/duplicates/duplicates_window.h"
#include "core/duplicates/patient_merge.h"
#include "core/data_module/p_modul.h"
#include "data/field.h"
#include "patients/import_grid.h"
#include "patients/import_patients.h"
#include "practice_generator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <utility>
#include <QTextStream>
#include <algorithm>
#include <ctime>

namespace {

// Processor time of this thread, in milliseconds: on a busy machine it tells the work
// apart from the waiting.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void setAuditTriggers(data::Connection& db, bool active)
{
    for (const QString& table : core::auditedTables())
        db.execute(QStringLiteral("ALTER TRIGGER AUDIT_%1 %2").arg(table, active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")));
}

// Milliseconds to save n new patients as the editor's OK does (without the question):
// a row inserted at the current one into the cache, posted, and written with its commit.
double savePatients(core::Tmodul& m, int n, int round)
{
    data::Query& qp = *m.qpatients;
    if (!qp.isActive())
        qp.open();
    qp.setCachedUpdates(true);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        qp.insert();
        qp.field(QStringLiteral("FIRSTN")).setString(QStringLiteral("Bench%1").arg(round));
        qp.field(QStringLiteral("LASTN")).setString(QStringLiteral("Patient %1").arg(i));
        qp.field(QStringLiteral("BIRTHD")).setDate(QDate(1960, 1, 1).addDays(i));
        qp.field(QStringLiteral("TEL")).setString(QStringLiteral("09%1").arg(round * 100000 + i, 8, 10, QLatin1Char('0')));
        qp.field(QStringLiteral("ADDRESS")).setString(QStringLiteral("Street %1").arg(i));
        qp.post();
        qp.applyUpdates();
    }
    const double ms = t.nsecsElapsed() / 1e6;
    qp.setCachedUpdates(false);
    return ms;
}

double importRows(int n, int round)
{
    patients::ImportGrid grid(n + 1, 9);
    for (int r = 1; r <= n; ++r) {
        grid.setCell(r, 0, QStringLiteral("I%1-%2").arg(round).arg(r));
        grid.setCell(r, 1, QStringLiteral("Imported%1").arg(round));
        grid.setCell(r, 3, QStringLiteral("Row %1").arg(r));
        grid.setCell(r, 5, r % 2 ? QStringLiteral("FEMALE") : QStringLiteral("MALE"));
        grid.setCell(r, 6, QDate(1950, 1, 1).addDays(r).toString(QStringLiteral("dd/MM/yyyy")));
        grid.setCell(r, 7, QStringLiteral("07%1").arg(round * 1000000 + r, 9, 10, QLatin1Char('0')));
    }
    QElapsedTimer t;
    t.start();
    const patients::ImportOutcome outcome = patients::importPatients(grid);
    const double ms = t.nsecsElapsed() / 1e6;
    if (outcome.imported != n)
        throw std::runtime_error("the import lost rows");
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QString tool = QStringLiteral("bench_audit");
    QCommandLineParser parser;
    const QCommandLineOption databaseOption(QStringLiteral("database"), QStringLiteral("A practice to measure on (default: a new one)."), QStringLiteral("PATH"));
    const QCommandLineOption savesOption(QStringLiteral("saves"), QStringLiteral("Patient saves to time (default 300)."), QStringLiteral("N"));
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Workbook rows to import (default 2000)."), QStringLiteral("N"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds of each kind (default 3)."), QStringLiteral("N"));
    const QCommandLineOption searchOnlyOption(QStringLiteral("search-only"),
                                              QStringLiteral("Only the duplicate search: no patients are added."));
    if (const auto end = bench::parseToolOptions(parser, tool, QStringLiteral("Times saves and the import with and without the audit triggers."),
                                                 {databaseOption, savesOption, rowsOption, roundsOption, searchOnlyOption}, app.arguments()))
        return *end;
    int saves = 300, rows = 2000, rounds = 3;
    for (const auto& [option, into] : {std::pair{&savesOption, &saves}, std::pair{&rowsOption, &rows}, std::pair{&roundsOption, &rounds}})
        if (const auto end = bench::wholeNumberOption(parser, *option, tool, *into))
            return *end;
    QString database = parser.value(databaseOption);
    QTemporaryDir temp;
    try {
        const std::unique_ptr<core::Tmodul> practice = bench::openPractice(database, temp, QStringLiteral("audit_bench.fdb"));
        core::Tmodul& m = *practice;
        core::setAuditUser(*m.master, QStringLiteral("admin"));  // as the login does

        // Rounds in pairs, one with the triggers and one without, in the order on off off
        // on on off ..., so that neither kind always runs first. Each round adds patients,
        // and a larger register is slower to import into: so each pair's ratio compares
        // two neighbouring rounds, and the line gives the median of the pairs' ratios,
        // beside the fastest round of each kind. Every round is shown, for the machine may
        // be busy. Beside the wall time (the goal), this thread's processor time, which
        // the embedded engine's work is part of and other programs' disk traffic is not.
        struct Round {
            double ms = 0;
            double cpu = 0;
        };
        struct Kind {
            QVector<Round> on, off;  // on[i] and off[i] are the rounds of pair i
        };
        Kind save, import;
        const bool writes = !parser.isSet(searchOnlyOption);
        for (int round = 0; writes && round < 2 * rounds; ++round) {
            const bool active = (round % 4 == 0 || round % 4 == 3);
            m.qpatients->close();
            setAuditTriggers(*m.master, active);
            const double c0 = threadCpuMs();
            const double s = savePatients(m, saves, round);
            const double c1 = threadCpuMs();
            const double i = importRows(rows, round);
            const double c2 = threadCpuMs();
            out << "  round " << round + 1 << (active ? ", with audit" : ", without") << ": save " << s << " ms (processor "
                << c1 - c0 << " ms), import " << i << " ms (processor " << c2 - c1 << " ms)\n";
            out.flush();
            (active ? save.on : save.off).push_back({s, c1 - c0});
            (active ? import.on : import.off).push_back({i, c2 - c1});
        }
        if (writes) {
            m.qpatients->close();
            setAuditTriggers(*m.master, true);
            const auto median = [](QVector<double> v) {
                std::sort(v.begin(), v.end());
                const qsizetype n = v.size();
                return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
            };
            const auto line = [&out, &median](const QString& what, const Kind& k) {
                QVector<double> wall, cpu;
                Round fastestOn{1e300, 1e300}, fastestOff{1e300, 1e300};
                for (qsizetype p = 0; p < k.on.size(); ++p) {
                    wall << k.on[p].ms / k.off[p].ms;
                    cpu << k.on[p].cpu / k.off[p].cpu;
                    fastestOn = {std::min(fastestOn.ms, k.on[p].ms), std::min(fastestOn.cpu, k.on[p].cpu)};
                    fastestOff = {std::min(fastestOff.ms, k.off[p].ms), std::min(fastestOff.cpu, k.off[p].cpu)};
                }
                out << what << ": ratio " << median(wall) << " (goal <= 1.2; median of " << wall.size()
                    << " pairs), processor ratio " << median(cpu) << "; fastest with audit " << fastestOn.ms
                    << " ms, without " << fastestOff.ms << " ms, ratio " << fastestOn.ms / fastestOff.ms << "\n";
            };
            line(QStringLiteral("patient save, %1 patients").arg(saves), save);
            line(QStringLiteral("import, %1 rows").arg(rows), import);
        }

        QElapsedTimer t;
        t.start();
        const double cpuStart = threadCpuMs();
        core::DuplicateIndex index;
        index.load(*m.master);
        const double readMs = t.nsecsElapsed() / 1e6, readCpu = threadCpuMs() - cpuStart;
        const QVector<core::DuplicatePair> pairs = index.pairs(core::notDuplicatePairs(*m.master));
        const QVector<core::DuplicateGroup> groups = core::groupPairs(index, pairs);
        const double allMs = t.nsecsElapsed() / 1e6, allCpu = threadCpuMs() - cpuStart;
        out << "duplicate search over " << index.size() << " patients: read " << readMs << " ms (processor " << readCpu
            << " ms), pairs and groups " << allMs - readMs << " ms (processor " << allCpu - readCpu << " ms), in all " << allMs
            << " ms; " << groups.size() << " groups\n";
        // The same through the window's Find button, with its progress bar and its list.
        core::Tf_duplicates window;
        int progressSteps = 0;
        QObject::connect(window.Progress, &QProgressBar::valueChanged, [&progressSteps] { ++progressSteps; });
        t.start();
        const double findCpu = threadCpuMs();
        window.BtnFindClick();
        out << "Duplicates window, Find: " << t.nsecsElapsed() / 1e6 << " ms (processor " << threadCpuMs() - findCpu << " ms), " << window.groups().size() << " groups, "
            << progressSteps << " progress steps\n";
    } catch (const data::DataError& e) {
        err << "bench_audit: " << e.message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "bench_audit: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
