// bench_browser_search: search as you type in the patient browser, from a change of the
// search text to the first screen of results painted, against the bare engine running the
// same statement (and, stricter, reading just the rows of that screen); and five
// characters typed at once running one search.
//   bench_browser_search --database PATH [--user NAME] [--password TEXT] [--repeat N] [--text SEARCH]
#include "bare_cursor.h"
#include "tool_options.h"
#include "core/data_module/p_modul.h"
#include "data/connection.h"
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
    // Quotes are doubled so the text stays one literal: O'Neil becomes O''Neil.
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    // Both %1 are filled with the same text: "Kar" gives alln like '%Kar%' or fileno ='Kar'.
    return QStringLiteral("select * from patients\n where (Pid<>-1)  and ((alln like '%%1%') or (fileno ='%1'))\n"
                          "order by alln\n  ").arg(t);
}

// Lets the window run what the change queued (the search, the grid's first screen).
void settle()
{
    // Several rounds let events queued by the events of an earlier round run too.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Keeps the fastest of repeat runs. before runs outside the timed span, and a repeat of 0 returns
// 1e300.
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
    // Forced offscreen here, unlike bench_audit, so the window can be shown without a display
    // whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QString tool = QStringLiteral("bench_browser_search");
    QCommandLineParser parser;
    const QCommandLineOption databaseOption(QStringLiteral("database"), QStringLiteral("The practice to search."), QStringLiteral("PATH"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("A user of the practice (default: admin)."), QStringLiteral("NAME"), QStringLiteral("admin"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("The password of that user (default: admin)."), QStringLiteral("TEXT"), QStringLiteral("admin"));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs of each search (default 3)."), QStringLiteral("N"));
    const QCommandLineOption textOption(QStringLiteral("text"), QStringLiteral("Search for this text only."), QStringLiteral("SEARCH"));
    if (const auto end = bench::parseToolOptions(parser, tool, QStringLiteral("Times the first screen of the patient list after a keystroke against the bare engine."),
                                                 {databaseOption, userOption, passwordOption, repeatOption, textOption}, app.arguments()))
        return *end;
    int repeat = 3;
    if (const auto end = bench::wholeNumberOption(parser, repeatOption, tool, repeat))
        return *end;
    const QString database = parser.value(databaseOption), password = parser.value(passwordOption);
    const core::Credentials login{parser.value(userOption), password};
    // Common Latin, rare Latin, Arabic, Arabic written with another letter form (stored as
    // أحمد), lowercase Latin, a file number, no match.
    QStringList texts = {QStringLiteral("Kar"), QStringLiteral("Joanna George Rizk"), QStringLiteral("حداد"),
                         QStringLiteral("احمد"), QStringLiteral("nasr"), QStringLiteral("123"), QStringLiteral("Zqxw")};
    // --text replaces the whole list with that one search.
    if (parser.isSet(textOption))
        texts = {parser.value(textOption)};
    if (database.isEmpty()) {
        err << tool << ": --database PATH is required\n";
        return 2;
    }
    try {
        core::DatabaseSettings settings = core::DatabaseSettings::load();
        settings.location = database;
        core::Tmodul m(settings);
        // The prompt is answered once with the given login; if it is asked again, it gets no
        // credentials, so a refused password ends the run with 1.
        if (!m.start([&, asked = false](const core::Credentials&) mutable -> std::optional<core::Credentials> {
                if (asked) return std::nullopt;
                asked = true;
                return login;
            })) {
            err << "bench_browser_search: the password was not accepted\n";
            return 1;
        }
        QElapsedTimer built;
        built.start();
        // The time counts from here, after start returned, until the patient index is built or has
        // failed.
        const bool indexed = m.patientIndex->waitUntilBuilt();
        out << QStringLiteral("index_build: %1 ms after start, %2 patients (%3)")
                   .arg(built.elapsed()).arg(m.patientIndex->size())
                   .arg(indexed ? QStringLiteral("ready") : QStringLiteral("FAILED"))
            << Qt::endl;
        const auto count = m.master->execute(QStringLiteral("select count(*) from patients"), {});
        const int patients = count ? count->value(0).toInt() : 0;
        // The size label for the result keys: 1,200,000 patients gives "1M", 950,000 gives "1M",
        // 45,300 gives "45k".
        const QString size = patients >= 950000 ? QStringLiteral("%1M").arg(qRound(patients / 1e6))
                                                : QStringLiteral("%1k").arg(qRound(patients / 1e3));
        // The bare cursor has an attachment of its own, separate from the window's connection.
        bench::BareCursor bare(database);
        patients::Tf_brow brow;
        brow.resize(1280, 800);
        brow.show();
        settle();

        for (const QString& text : texts) {
            // Each timed change starts from an emptied box, and the emptying is left out of the
            // time.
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
            QString label = text;
            // Spaces become underscores so each result key is one token: "Joanna_George_Rizk".
            label.replace(QLatin1Char(' '), QLatin1Char('_'));
            // -1 stands for a list without key rows, and it is printed with ", statement path".
            const int listed = m.qpatients->hasKeyRows() ? m.qpatients->keyRowCount() : -1;
            out << QStringLiteral("search_first_screen_%1_%2: program %3 ms, engine %4 ms, ratio %5  (statement: %6 rows; "
                                  "listed: %7%8)")
                       .arg(label, size).arg(search, 0, 'f', 1).arg(whole, 0, 'f', 1).arg(search / whole, 0, 'f', 3)
                       .arg(allRows).arg(listed).arg(listed < 0 ? QStringLiteral(", statement path") : QString())
                << Qt::endl;
            out << QStringLiteral("search_first_screen_same_rows_%1_%2: program %3 ms, engine %4 ms, ratio %5  (%6 rows)")
                       .arg(label, size).arg(search, 0, 'f', 1).arg(screen, 0, 'f', 1).arg(search / screen, 0, 'f', 2)
                       .arg(screenRows)
                << Qt::endl;
        }

        // Freshness: another station commits a new patient; the next key finds it.
        {
            // A second connection with the window's user and password stands for another station.
            data::Connection other;
            other.setLocation(database);
            other.setParam(QStringLiteral("USER NAME"), m.master->param(QStringLiteral("USER NAME")));
            other.setParam(QStringLiteral("PASSWORD"), m.master->param(QStringLiteral("PASSWORD")));
            other.open();
            const auto top = other.execute(QStringLiteral("select max(pid) from patients"), {});
            // The new patient takes the next number above the highest; on an empty table max is
            // null, so the pid is 1.
            const int pid = (top ? top->value(0).toInt() : 0) + 1;
            // The box holds a different text before the insert, so the timed change to "freshly
            // saved" runs a new search.
            brow.searchBox()->setText(QStringLiteral("Freshly"));
            settle();
            other.execute(QStringLiteral("insert into patients (pid, fileno, alln) values (?, ?, ?)"),
                          {pid, QStringLiteral("F%1").arg(pid), QStringLiteral("Zed Freshly Saved %1").arg(pid)});
            QElapsedTimer t;
            t.start();
            brow.searchBox()->setText(QStringLiteral("freshly saved"));
            settle();
            const double ms = t.nsecsElapsed() / 1e6;
            // found is true only if the inserted pid is among the rows the query now holds.
            const bool found = m.qpatients->locate(QStringLiteral("PID"), pid);
            out << QStringLiteral("freshness_commit_to_found_%1: %2 ms from the other connection's commit to the next "
                                  "search's first screen (found: %3)")
                       .arg(size).arg(ms, 0, 'f', 1).arg(found ? QStringLiteral("yes") : QStringLiteral("NO"))
                << Qt::endl;
            // The benchmark patient is removed again afterwards.
            other.execute(QStringLiteral("delete from patients where pid = ?"), {pid});
        }

        // Five keys arriving together: the window takes them all in and searches once.
        int searches = 0;
        // Each reset of the query counts as one re-read of the list.
        QObject::connect(m.qpatients, &data::Dataset::reset, [&searches] { ++searches; });
        brow.searchBox()->setText(QString());
        brow.URLsChange();
        settle();
        // The counter is zeroed after the clearing has settled, so only the five typed keys are
        // counted.
        searches = 0;
        // All five texts are set with no events processed in between; a single settle follows, and
        // that is what is timed.
        const double typed = bestOf(1, [&] {
            for (const QString& t : {QStringLiteral("K"), QStringLiteral("Ka"), QStringLiteral("Kar"), QStringLiteral("Kari"),
                                     QStringLiteral("Karim")})
                brow.searchBox()->setText(t);
            settle();
        });
        // The second line of the query's statement text shows which search last reached the list.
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
