// bench_patient_list: the shared patient list through the access layer against a bare
// engine cursor on the same statement, in one run on one database.
//   bench_patient_list --database PATH [--generate] [--repeat N]
// --generate first writes a large practice there when the file does not exist.
#include "core/database_settings.h"
#include "core/p_modul.h"
#include "data/win1256.h"
#include "bare_cursor.h"
#include "practice_generator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <cstring>
#include <functional>

namespace {

const char* kSearch = "Kar";

QString listSql(const QString& condition)
{
    return QStringLiteral("select * from patients\n%1\norder by alln\n  ").arg(condition);
}

// The program's path: the shared list of the data module, its condition line set
// as the browser sets it.
int readThroughLayer(core::Tmodul& m, const QString& condition, int limit)
{
    data::Query& q = *m.qpatients;
    q.close();
    q.setSqlLine(1, condition);
    q.open();
    int rows = 0;
    qint64 sink = 0;
    const data::Field pid = q.field(QStringLiteral("PID")), alln = q.field(QStringLiteral("ALLN")),
                      fileno = q.field(QStringLiteral("FILENO"));
    while (!q.eof() && (limit == 0 || rows < limit)) {
        sink += pid.asInteger() + alln.asString().size() + fileno.asString().size();
        ++rows;
        q.next();
    }
    return rows + int(sink & 0);
}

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
    QString database;
    bool generate = false;
    int repeat = 3;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--database") && i + 1 < args.size()) database = args[++i];
        else if (args[i] == QLatin1String("--generate")) generate = true;
        else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size()) repeat = args[++i].toInt();
        else {
            err << "usage: bench_patient_list --database PATH [--generate] [--repeat N]\n";
            return 2;
        }
    }
    if (database.isEmpty()) {
        err << "usage: bench_patient_list --database PATH [--generate] [--repeat N]\n";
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
        m.connectDatabase();
        m.openOptions();
        bench::BareCursor bare(database);

        const QString listed = QStringLiteral("where (pid<>0)");
        const QString search = QStringLiteral(" where (Pid<>-1)  and ((alln like '%%1%') or (fileno ='%1'))").arg(QLatin1String(kSearch));
        struct Measure { const char* name; QString condition; int limit; };
        const Measure measures[] = {{"first_100_rows", listed, 100}, {"every_row", listed, 0}, {"search_3_letters", search, 0}};
        double firstScreen = 0, everyRow = 0;
        for (const Measure& me : measures) {
            int layerRows = 0, engineRows = 0;
            const double program = bestOf(repeat, [&] { return readThroughLayer(m, me.condition, me.limit); }, &layerRows);
            const double engine = bestOf(repeat, [&] { return bare.read(listSql(me.condition), me.limit); }, &engineRows);
            if (layerRows != engineRows) {
                err << me.name << ": the two paths read different row counts (" << layerRows << ", " << engineRows << ")\n";
                return 1;
            }
            out << QStringLiteral("%1: program %2 ms, engine %3 ms, ratio %4  (%5 rows)")
                       .arg(QLatin1String(me.name)).arg(program, 0, 'f', 1).arg(engine, 0, 'f', 1)
                       .arg(program / engine, 0, 'f', 2).arg(layerRows)
                << Qt::endl;
            if (me.limit == 100) firstScreen = program;
            if (me.limit == 0 && me.condition == listed) everyRow = program;
        }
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
