// bench_patient_list: the shared patient list through the access layer against a bare
// engine cursor on the same statement, in one run on one database.
//   bench_patient_list --database PATH [--generate] [--repeat N]
// --generate first writes a large practice there when the file does not exist.
#include "core/foundation/database_settings.h"
#include "core/data_module/p_modul.h"
#include "data/win1256.h"
#include "bare_cursor.h"
#include "practice_generator.h"
#include "tool_options.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <cstring>
#include <functional>

namespace {

// The search text used in the search condition below, both as part of alln and as a whole fileno.
const char* kSearch = "Kar";

QString listSql(const QString& condition)
{
    // The same statement shape as the shared list, so the bare cursor reads the same rows in the
    // same order as the layer.
    return QStringLiteral("select * from patients\n%1\norder by alln\n  ").arg(condition);
}

// The program's path: the shared list of the data module, its condition line set
// as the browser sets it.
int readThroughLayer(core::Tmodul& m, const QString& condition, int limit)
{
    data::Query& q = *m.qpatients;
    // Closing before setting the line makes the next open() run the new condition.
    q.close();
    q.setSqlLine(1, condition);
    q.open();
    int rows = 0;
    qint64 sink = 0;
    // The field handles are looked up once, so the loop only reads values.
    const data::Field pid = q.field(QStringLiteral("PID")), alln = q.field(QStringLiteral("ALLN")),
                      fileno = q.field(QStringLiteral("FILENO"));
    // A limit of 0 reads to the end of the list. Any other limit stops after that many rows.
    while (!q.eof() && (limit == 0 || rows < limit)) {
        sink += pid.asInteger() + alln.asString().size() + fileno.asString().size();
        ++rows;
        q.next();
    }
    // sink & 0 is always zero, so the result is the row count. The field reads still feed into the
    // returned value.
    return rows + int(sink & 0);
}

// Keeps the fastest of repeat runs and stores the rows of the last one. With repeat 0 nothing
// runs, and the result stays 1e300.
double bestOf(int repeat, const std::function<int()>& run, int* rows)
{
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        t.start();
        *rows = run();
        best = qMin(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QString tool = QStringLiteral("bench_patient_list");
    QCommandLineParser parser;
    const QCommandLineOption databaseOption(QStringLiteral("database"), QStringLiteral("The practice to measure."), QStringLiteral("PATH"));
    const QCommandLineOption generateOption(QStringLiteral("generate"), QStringLiteral("Generate the practice first when it does not exist."));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs of each measurement (default 3)."), QStringLiteral("N"));
    if (const auto end = bench::parseToolOptions(parser, tool, QStringLiteral("Times the patient list against the bare engine."),
                                                 {databaseOption, generateOption, repeatOption}, app.arguments()))
        return *end;
    int repeat = 3;
    if (const auto end = bench::wholeNumberOption(parser, repeatOption, tool, repeat))
        return *end;
    const QString database = parser.value(databaseOption);
    const bool generate = parser.isSet(generateOption);
    if (database.isEmpty()) {
        err << tool << ": --database PATH is required\n";
        return 2;
    }
    try {
        if (!QFileInfo::exists(database)) {
            if (!generate) {
                err << "bench_patient_list: " << database << " does not exist (use --generate)\n";
                return 2;
            }
            QElapsedTimer t;
            t.start();
            bench::generatePractice(database, QStringLiteral("admin"), bench::PracticeSize(), [&](const QString& s) {
                out << "generate: " << s << " (" << t.elapsed() / 1000 << " s)" << Qt::endl;
            });
        }
        core::DatabaseSettings settings = core::DatabaseSettings::load();
        settings.location = database;
        core::Tmodul m(settings);
        // Connects and opens options without a login, so the shared patient list is reached
        // directly.
        m.connectDatabase();
        m.openOptions();
        bench::BareCursor bare(database);

        // The list's plain condition and a search condition that matches kSearch inside alln or as
        // a whole fileno.
        const QString listed = QStringLiteral("where (pid<>0)");
        const QString search = QStringLiteral(" where (Pid<>-1)  and ((alln like '%%1%') or (fileno ='%1'))").arg(QLatin1String(kSearch));
        struct Measure { const char* name; QString condition; int limit; };
        const Measure measures[] = {{"first_100_rows", listed, 100}, {"every_row", listed, 0}, {"search_3_letters", search, 0}};
        double firstScreen = 0, everyRow = 0;
        for (const Measure& me : measures) {
            int layerRows = 0, engineRows = 0;
            const double program = bestOf(repeat, [&] { return readThroughLayer(m, me.condition, me.limit); }, &layerRows);
            const double engine = bestOf(repeat, [&] { return bare.read(listSql(me.condition), me.limit); }, &engineRows);
            // Both paths must return the same number of rows for their times to be compared, so a
            // mismatch stops the run with exit code 1.
            if (layerRows != engineRows) {
                err << me.name << ": the two paths read different row counts (" << layerRows << ", " << engineRows << ")\n";
                return 1;
            }
            out << QStringLiteral("%1: program %2 ms, engine %3 ms, ratio %4  (%5 rows)")
                       .arg(QLatin1String(me.name)).arg(program, 0, 'f', 1).arg(engine, 0, 'f', 1)
                       .arg(program / engine, 0, 'f', 2).arg(layerRows)
                << Qt::endl;
            // The measures are told apart by limit and condition: 100 marks the first screen, and
            // 0 with the plain condition marks every row.
            if (me.limit == 100) firstScreen = program;
            if (me.limit == 0 && me.condition == listed) everyRow = program;
        }
        // For example, 12 ms for the first 100 rows over 3000 ms for every row gives 0.0040.
        out << QStringLiteral("first_screen_share: %1 of every_row").arg(firstScreen / everyRow, 0, 'f', 4) << Qt::endl;
    } catch (const data::DataError& e) {
        err << "bench_patient_list: " << e.message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "bench_patient_list: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
