// bench_browser_search: search as you type in the patient browser, from a change of the
// search text to the first screen of results painted, against the bare engine running the
// same statement (and, stricter, reading just the rows of that screen); and five
// characters typed at once running one search.
//   bench_browser_search --database PATH [--password TEXT] [--repeat N] [--text SEARCH]
#include "bare_cursor.h"
#include "core/p_modul.h"
#include "data/dataset_model.h"
#include "patients/data_grid.h"
#include "patients/p_brow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextStream>
#include <functional>

namespace {

QString searchStatement(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("select * from patients\n where (Pid<>-1)  and ((alln like '%%1%') or (fileno ='%1'))\n"
                          "order by alln\n  ").arg(t);
}

// Lets the window run what the change queued (the search, the grid's first screen).
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

double bestOf(int repeat, const std::function<void()>& run, const std::function<void()>& before = {})
{
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        run();
        best = qMin(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    QString database, password = QStringLiteral("admin");
    int repeat = 3;
    const QStringList args = app.arguments().mid(1);
    QStringList texts = {QStringLiteral("Kar"), QStringLiteral("حداد"), QStringLiteral("Nasr"), QStringLiteral("123")};
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--database")) database = args[i + 1];
        else if (args[i] == QLatin1String("--text")) texts = {args[i + 1]};
        else if (args[i] == QLatin1String("--password")) password = args[i + 1];
        else if (args[i] == QLatin1String("--repeat")) repeat = args[i + 1].toInt();
    }
    if (database.isEmpty()) {
        err << "usage: bench_browser_search --database PATH [--password TEXT] [--repeat N] [--text SEARCH]\n";
        return 2;
    }
    try {
        core::DatabaseSettings settings = core::DatabaseSettings::load();
        settings.location = database;
        core::Tmodul m(settings);
        if (!m.start([&, asked = false](const QString&) mutable -> std::optional<QString> {
                if (asked) return std::nullopt;
                asked = true;
                return password;
            })) {
            err << "bench_browser_search: the password was not accepted\n";
            return 1;
        }
        bench::BareCursor bare(database);
        patients::Tf_brow brow;
        brow.resize(1280, 800);
        brow.show();
        settle();

        for (const QString& text : texts) {
            const double search = bestOf(
                repeat,
                [&] {
                    brow.searchBox()->setText(text);
                    settle();
                },
                [&] {
                    brow.searchBox()->setText(QString());
                    settle();
                });
            // The engine runs the same statement to its end; and, as a stricter measure,
            // reads only as many rows as the window read to show its first screen.
            const int screenRows = qMax(m.qpatients->fetchedRowCount(),
                                        brow.findChild<patients::DataGrid*>()->model()->firstBatch());
            int allRows = 0;
            const double whole = bestOf(repeat, [&] { allRows = bare.read(searchStatement(text), 0); });
            const double screen = bestOf(repeat, [&] { bare.read(searchStatement(text), screenRows); });
            out << QStringLiteral("search_first_screen_%1: program %2 ms, engine %3 ms, ratio %4  (statement: %5 rows)")
                       .arg(text).arg(search, 0, 'f', 1).arg(whole, 0, 'f', 1).arg(search / whole, 0, 'f', 2)
                       .arg(allRows)
                << Qt::endl;
            out << QStringLiteral("search_first_screen_same_rows_%1: program %2 ms, engine %3 ms, ratio %4  (%5 rows)")
                       .arg(text).arg(search, 0, 'f', 1).arg(screen, 0, 'f', 1).arg(search / screen, 0, 'f', 2)
                       .arg(screenRows)
                << Qt::endl;
        }

        // Five keys arriving together: the window takes them all in and searches once.
        int searches = 0;
        QObject::connect(m.qpatients, &data::Dataset::reset, [&searches] { ++searches; });
        brow.searchBox()->setText(QString());
        brow.URLsChange();
        settle();
        searches = 0;
        const double typed = bestOf(1, [&] {
            for (const QString& t : {QStringLiteral("K"), QStringLiteral("Ka"), QStringLiteral("Kar"), QStringLiteral("Kari"),
                                     QStringLiteral("Karim")})
                brow.searchBox()->setText(t);
            settle();
        });
        const bool shown = m.qpatients->sql().value(1).contains(QLatin1String("Karim"));
        out << QStringLiteral("type_5_chars: program %1 ms  (list re-read %2 times; list matches the box: %3)")
                   .arg(typed, 0, 'f', 1).arg(searches).arg(shown ? QStringLiteral("yes") : QStringLiteral("no"))
            << Qt::endl;
    } catch (const data::DataError& e) {
        err << "bench_browser_search: " << e.message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "bench_browser_search: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
