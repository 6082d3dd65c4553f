// bench_backup: what a verified backup costs beside the engine's own backup and restore.
//   bench_backup [--database PATH] [--rounds N]
// Each round times the program's verified backup (the engine's backup, its checksum, a
// restore into a scratch database, every table counted and compared, the manifest) and
// the engine's own tools doing the backup and the restore (gbak -b, then gbak -c), in
// turns, and the program's verified restore (checksum, restore, counts) beside gbak -c.
// Without --database a demo practice is made in a temporary folder. The database is only
// read, but the engine may tidy it while it reads: give it a copy of a practice to keep.
#include "core/backup/practice_backup.h"
#include "practice_generator.h"
#include "tool_options.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <sys/resource.h>

namespace {

struct Time {
    double wallMs = 0;
    double cpuMs = 0;  // this process's and its children's processor time
};

double cpuMs()
{
    double ms = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(who, &u);
        ms += (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    }
    return ms;
}

template <typename Work>
Time timed(Work&& work)
{
    const double cpu = cpuMs();
    QElapsedTimer t;
    t.start();
    work();
    return {t.nsecsElapsed() / 1e6, cpuMs() - cpu};
}

void gbak(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")} + args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw data::DataError(QStringLiteral("gbak %1 failed: %2").arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll())));
}

void line(QTextStream& out, const char* what, const Time& program, const Time& engine, const char* goal)
{
    out << what << ": program " << qRound(program.wallMs) << " ms, engine " << qRound(engine.wallMs) << " ms, ratio "
        << program.wallMs / engine.wallMs << goal << "; processor " << qRound(program.cpuMs) << " ms against "
        << qRound(engine.cpuMs) << " ms, ratio " << program.cpuMs / engine.cpuMs << "\n"
        << Qt::flush;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QString tool = QStringLiteral("bench_backup");
    QCommandLineParser parser;
    const QCommandLineOption databaseOption(QStringLiteral("database"), QStringLiteral("A copy of a practice to measure on (default: a new demo practice)."), QStringLiteral("PATH"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds of each kind (default 1)."), QStringLiteral("N"));
    if (const auto end = bench::parseToolOptions(parser, tool, QStringLiteral("Times a verified backup and restore against gbak -b and gbak -c."),
                                                 {databaseOption, roundsOption}, app.arguments()))
        return *end;
    int rounds = 1;
    if (const auto end = bench::wholeNumberOption(parser, roundsOption, tool, rounds))
        return *end;
    const QString gbakProgram = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbakProgram.isEmpty()) {
        err << tool << ": gbak is not installed (Debian: firebird3.0-utils)\n";
        return 2;
    }
    QTemporaryDir temp;
    QString database = parser.value(databaseOption);
    try {
        if (database.isEmpty()) {
            database = temp.filePath(QStringLiteral("backup_bench.fdb"));
            bench::generatePractice(database, QStringLiteral("admin"), bench::PracticeSize::demo());
        }
        core::DatabaseSettings settings = core::DatabaseSettings::load();
        settings.location = database;
        Time program, engine, programRestore, engineRestore;
        for (int round = 0; round < rounds; ++round) {
            const QString file = temp.filePath(QStringLiteral("program-%1.fbk").arg(round));
            const QString engineFile = temp.filePath(QStringLiteral("engine-%1.fbk").arg(round));
            const QString engineDb = temp.filePath(QStringLiteral("engine-%1.fdb").arg(round));
            const QString restoredDb = temp.filePath(QStringLiteral("restored-%1.fdb").arg(round));
            const auto ours = [&] { return timed([&] { core::backupPractice(settings, file); }); };
            Time backupB, backupC;
            const auto theirs = [&] {
                backupB = timed([&] { gbak(gbakProgram, {QStringLiteral("-b"), database, engineFile}); });
                backupC = timed([&] { gbak(gbakProgram, {QStringLiteral("-c"), engineFile, engineDb}); });
            };
            // Turn about, so that neither always runs first.
            Time p;
            if (round % 2 == 0) {
                p = ours();
                theirs();
            } else {
                theirs();
                p = ours();
            }
            const Time e{backupB.wallMs + backupC.wallMs, backupB.cpuMs + backupC.cpuMs};
            out << "round " << round + 1 << ": verified backup " << qRound(p.wallMs) << " ms; gbak -b " << qRound(backupB.wallMs)
                << " ms + gbak -c " << qRound(backupC.wallMs) << " ms\n";
            core::DatabaseSettings target = settings;
            target.location = restoredDb;
            const Time r = timed([&] { core::restorePractice(target, file); });
            out << "round " << round + 1 << ": verified restore " << qRound(r.wallMs) << " ms\n";
            program = {program.wallMs + p.wallMs, program.cpuMs + p.cpuMs};
            engine = {engine.wallMs + e.wallMs, engine.cpuMs + e.cpuMs};
            programRestore = {programRestore.wallMs + r.wallMs, programRestore.cpuMs + r.cpuMs};
            engineRestore = {engineRestore.wallMs + backupC.wallMs, engineRestore.cpuMs + backupC.cpuMs};
            for (const QString& f : {file, core::manifestFileOf(file), engineFile, engineDb, restoredDb})
                QFile::remove(f);
        }
        line(out, "verified backup (against gbak -b then gbak -c)", program, engine, " (goal <= 1.5)");
        line(out, "verified restore (against gbak -c)", programRestore, engineRestore, "");
    } catch (const data::DataError& e) {
        err << tool << ": " << e.message() << "\n";
        return 1;
    }
    return 0;
}
