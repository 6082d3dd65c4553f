// bench_list_navigation: the patient browser on a large practice, from the login on, as a
// receptionist uses it: open the list, a search while the name index is still being built,
// the first letter, clearing the search, Last, Ctrl+End and the scroll bar to the end, the
// count, opening a patient, a consultation open. For each action it prints the longest time
// the window was held in one go (the goal: 100 ms) and when the result showed; then the
// index's memory per patient and the station's peak memory (the goal: 400 MB).
//   bench_list_navigation --database PATH [--user NAME] [--password TEXT] [--text SEARCH]
#include "tool_options.h"
#include "core/grids/db_navigator.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "data/connection.h"
#include "data/dataset_model.h"
#include "patients/data_grid.h"
#include "patients/p_brow.h"
#include "patients/patient_flows.h"
#include "patients/search.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <functional>

namespace consultations { void registerWindows(); }
namespace patients { void registerWindows(); }

namespace {

// A line of /proc/self/status in MB (VmRSS: now; VmHWM: the peak).
double memoryMb(const char* field)
{
    // Returns the value of one field of /proc/self/status in MB, or -1 when the file cannot be
    // opened or no line starts with the field. For example, "VmRSS:    204800 kB" loses its
    // prefix, is trimmed to "204800 kB", keeps the first word "204800", and 204800 / 1024 gives
    // 200.0.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Both times are counted from the start of the measure() call that fills them, so doneMs also
// includes the turn the loop takes before the action runs.
struct Measure {
    double longestMs = 0;  // the longest stretch the event loop was held
    double doneMs = -1;    // when the result showed; -1: it did not within the time allowed
};

// Runs action from the event loop and keeps the loop turning until done() holds (then a
// few passes more, for the painting), timing each turn with a heartbeat.
Measure measure(const std::function<void()>& action, const std::function<bool()>& done, int timeoutMs = 120000)
{
    Measure m;
    QElapsedTimer clock;
    clock.start();
    // last is when the heartbeat last ran; the largest gap between two beats is the longest time
    // the event loop did not get back to its timers.
    qint64 last = clock.nsecsElapsed(), longest = 0;
    QTimer beat;
    // An interval of 0 makes the heartbeat fire on every turn of the loop, so any gap longer than
    // one turn means the window was held.
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
    });
    beat.start();
    bool ran = false;
    // The action is queued instead of called directly, so its own run time falls between two
    // heartbeats and counts as a hold.
    QTimer::singleShot(0, [&] {
        action();
        ran = true;
    });
    // Each pass lets events run for at most 5 ms before done() is checked again. done() is checked
    // only after the action has run, so a state left from an earlier action cannot end the measure
    // early.
    while (clock.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (ran && done()) {
            m.doneMs = clock.nsecsElapsed() / 1e6;
            break;
        }
    }
    // Five more passes let painting that follows the result finish. The gap from the last beat to
    // now is then added, so a hold at the very end is also counted.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const qint64 now = clock.nsecsElapsed();
    longest = qMax(longest, now - last);
    m.longestMs = longest / 1e6;
    return m;
}

// Builds one report line. The separator "; " appears only when more is not empty, and a doneMs of
// -1 is printed as NEVER.
QString line(const QString& name, const Measure& m, const QString& more = {})
{
    return QStringLiteral("%1: program %2 ms  (longest hold of the window; shown after %3 ms%4%5)")
        .arg(name).arg(m.longestMs, 0, 'f', 1)
        .arg(m.doneMs < 0 ? QStringLiteral("NEVER") : QString::number(m.doneMs, 'f', 1))
        .arg(more.isEmpty() ? QString() : QStringLiteral("; "), more);
}

// The PIDs the shared list holds now, in order (read by number, so also on a long list).
QList<qint64> listedPids(data::Query& q, int limit)
{
    QList<qint64> out;
    const int col = q.fieldIndex(QStringLiteral("PID"));
    // Reads values only from rows that are already fetched, by row number, so it never makes the
    // list fetch more.
    for (int r = 0; r < q.fetchedRowCount() && r < limit; ++r)
        out << q.value(r, col).toLongLong();
    return out;
}

// Counts the fetched rows marked as read. It shows how many rows a jump to the end actually
// touched.
int rowsRead(data::Query& q)
{
    int n = 0;
    for (int r = 0; r < q.fetchedRowCount(); ++r)
        n += q.isRowRead(r) ? 1 : 0;
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    // Forced to offscreen so the windows can be built and painted with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QString tool = QStringLiteral("bench_list_navigation");
    QCommandLineParser parser;
    const QCommandLineOption databaseOption(QStringLiteral("database"), QStringLiteral("The practice."), QStringLiteral("PATH"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("A user of the practice (default: admin)."), QStringLiteral("NAME"), QStringLiteral("admin"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("The password of that user (default: admin)."), QStringLiteral("TEXT"), QStringLiteral("admin"));
    const QCommandLineOption textOption(QStringLiteral("text"), QStringLiteral("The first letter searched (default: K)."), QStringLiteral("SEARCH"), QStringLiteral("K"));
    // parseToolOptions gives an exit code when the tool must stop, for example on --help or a bad
    // option. An empty result means the run continues.
    if (const auto end = bench::parseToolOptions(parser, tool, QStringLiteral("Times the patient browser's actions on a large practice, from the login on."),
                                                 {databaseOption, userOption, passwordOption, textOption}, app.arguments()))
        return *end;
    const QString database = parser.value(databaseOption), password = parser.value(passwordOption),
                  letter = parser.value(textOption);
    if (database.isEmpty()) {
        err << tool << ": --database PATH is required\n";
        return 2;
    }
    patients::registerWindows();
    consultations::registerWindows();
    return bench::runTool(tool, [&] {
        // The program shows its main window before the list: Qt's first window costs are paid.
        {
            QTableView warm;
            warm.show();
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
        }
        const double before = memoryMb("VmRSS:");
        core::DatabaseSettings settings = core::DatabaseSettings::load();
        settings.location = database;
        core::Tmodul m(settings);
        QElapsedTimer sinceLogin;
        sinceLogin.start();
        const core::Credentials login{parser.value(userOption), password};
        // The login callback gives the credentials on the first request only. Any later request
        // gets nullopt, so a rejected password ends start() with a failure instead of a loop of
        // retries.
        if (!m.start([&, asked = false](const core::Credentials&) mutable -> std::optional<core::Credentials> {
                if (asked) return std::nullopt;
                asked = true;
                return login;
            })) {
            err << tool << ": the password was not accepted\n";
            return 1;
        }
        data::Query& qp = *m.qpatients;
        core::PatientIndex& index = *m.patientIndex;
        // The count uses the list's own condition. mid(6) skips six characters of the trimmed
        // condition, the length of a leading "where ", so the rest joins this statement's own
        // where.
        const auto total = m.master->execute(QStringLiteral("select count(*) from patients where ") +
                                             patients::allPatientsCondition().trimmed().mid(6), {});
        // A failed count gives 0. That leaves atEnd and the scroll check unable to succeed, and
        // their measures then end as NEVER.
        const int listedTotal = total ? total->value(0).toInt() : 0;
        // From 950000 on, the size is shown in millions, otherwise in thousands: 1234567 gives
        // "1M", 960000 gives qRound(0.96) = "1M", and 480000 gives "480k".
        const QString size = listedTotal >= 950000 ? QStringLiteral("%1M").arg(qRound(listedTotal / 1e6))
                                                   : QStringLiteral("%1k").arg(qRound(listedTotal / 1e3));
        out << QStringLiteral("practice: %1 listed patients (%2)").arg(listedTotal).arg(size) << Qt::endl;

        // Open the list, at once after the login (the index is being built).
        std::unique_ptr<patients::Tf_brow> brow;
        // Read before the window opens, so the line reports whether the index was still being
        // built when the list opened.
        const bool buildingAtOpen = index.isBuilding();
        const Measure open = measure(
            [&] {
                brow = std::make_unique<patients::Tf_brow>();
                brow->resize(1280, 800);
                brow->show();
            },
            [&] { return brow && brow->isVisible() && brow->grid()->model()->rowCount() > 0; });
        out << line(QStringLiteral("open"), open, buildingAtOpen ? QStringLiteral("during the index build") : QStringLiteral("index ready"))
            << Qt::endl;
        QTableView* view = brow->grid()->view();
        core::DbNavigator* nav = brow->grid()->navigator();

        // A search typed while the index is being built: one answer, the index's.
        const bool buildingAtSearch = index.isBuilding();
        // Holds the browser's note the first time one is seen while the search runs. A note shown
        // only briefly during the build is still recorded.
        QString noteSeen;
        const Measure during = measure([&] { brow->searchBox()->setText(letter); },
                                       [&] {
                                           if (noteSeen.isEmpty())
                                               noteSeen = brow->note();
                                           // The search is done when the list has its key rows and
                                           // the condition line of its statement contains the
                                           // letter typed.
                                           return qp.hasKeyRows() && qp.sql().value(patients::kConditionLine).contains(letter);
                                       });
        // The first 200 PIDs and the key row count are kept, to compare with the same search once
        // the index is built.
        const QList<qint64> duringRows = listedPids(qp, 200);
        const int duringCount = qp.keyRowCount();
        out << line(QStringLiteral("during_index_build"), during,
                    QStringLiteral("%1; note: %2; %3 rows")
                        .arg(buildingAtSearch ? QStringLiteral("typed during the build") : QStringLiteral("the index was READY already"),
                             noteSeen.isEmpty() ? QStringLiteral("none") : QStringLiteral("shown"))
                        .arg(duringCount))
            << Qt::endl;
        const double buildMs = sinceLogin.elapsed();
        // Blocks until the build ends, so the size and memory figures below are for the whole
        // index.
        index.waitUntilBuilt();
        out << QStringLiteral("index_build: ready by %1 ms after the login; %2 patients; %3 bytes per patient (%4 MB)")
                   .arg(buildMs, 0, 'f', 0).arg(index.size())
                   .arg(index.size() ? double(index.memoryBytes()) / index.size() : 0.0, 0, 'f', 0)
                   .arg(index.memoryBytes() / 1048576.0, 0, 'f', 1)
            << Qt::endl;

        // Shared by every measure that clears the search: the whole list is back once key rows
        // exist and the statement lists every patient.
        const auto cleared = [&] { return qp.hasKeyRows() && patients::listsEveryPatient(qp); };
        const QString wholeCount = QString::number(listedTotal);
        const Measure clear = measure([&] { brow->searchBox()->setText(QString()); }, cleared);
        out << line(QStringLiteral("clear_search"), clear) << Qt::endl;

        const Measure first = measure([&] { brow->searchBox()->setText(letter); },
                                      [&] { return qp.hasKeyRows() && qp.sql().value(patients::kConditionLine).contains(letter); });
        // The same search is run again with the index ready. "yes" needs the first 200 PIDs, in
        // order, and the row count to equal those seen during the build.
        const bool same = listedPids(qp, 200) == duringRows && qp.keyRowCount() == duringCount;
        out << line(QStringLiteral("search_first_letter"), first,
                    QStringLiteral("%1 rows; the same rows as during the build: %2").arg(qp.keyRowCount()).arg(same ? QStringLiteral("yes") : QStringLiteral("NO")))
            << Qt::endl;

        // An untimed clear, so the count measure starts from the whole list.
        measure([&] { brow->searchBox()->setText(QString()); }, cleared);
        // A search and its clearing in one action. The result shows only when the footer again
        // holds the whole count, so this times how long the total takes to come back.
        const Measure count = measure([&] { brow->searchBox()->setText(QStringLiteral("%1").arg(letter)); brow->searchBox()->setText(QString()); },
                                      [&] { return cleared() && brow->grid()->footerText() == wholeCount; });
        const int footerCol = brow->grid()->model()->columnOf(brow->grid()->footerColumn());
        // The pixel width the whole count needs in the browser's font, printed next to the footer
        // column's width to show whether the number fits.
        const int needed = brow->fontMetrics().horizontalAdvance(wholeCount);
        out << line(QStringLiteral("count"), count,
                    QStringLiteral("footer \"%1\" (%2); column %3 px for %4 px of text")
                        .arg(brow->grid()->footerText(), brow->grid()->footerText() == wholeCount ? QStringLiteral("right") : QStringLiteral("WRONG"))
                        .arg(view->horizontalHeader()->sectionSize(footerCol)).arg(needed))
            << Qt::endl;

        // The end of the whole list, three ways; each from the first row.
        const auto atEnd = [&] { return qp.recNo() == qp.fetchedRowCount() - 1 && qp.fetchedRowCount() == listedTotal; };
        const auto lastRowText = [&] {
            return QStringLiteral("last row %1 of %2, %3 rows read").arg(qp.recNo() + 1).arg(qp.fetchedRowCount()).arg(rowsRead(qp));
        };
        // Each jump starts from the first row, so the three ways are timed over the same distance.
        qp.first();
        const Measure last = measure([&] { nav->click(core::DbNavigator::Button::Last); }, atEnd);
        out << line(QStringLiteral("last"), last, lastRowText()) << Qt::endl;
        // The engine's first row in descending alln, pid order, checked against the PID at the
        // list's current row after Last.
        const auto engineLast = m.master->execute(QStringLiteral("select first 1 pid from patients where ") +
                                                  patients::allPatientsCondition().trimmed().mid(6) + QStringLiteral(" order by alln desc, pid desc"), {});
        out << QStringLiteral("last_is_the_true_end: %1 (list: %2, engine: %3)")
                   .arg(engineLast && engineLast->value(0).toLongLong() == qp.field(QStringLiteral("PID")).value().toLongLong()
                            ? QStringLiteral("yes") : QStringLiteral("NO"))
                   .arg(qp.field(QStringLiteral("PID")).value().toLongLong()).arg(engineLast ? engineLast->value(0).toLongLong() : -1)
            << Qt::endl;

        qp.first();
        // An empty measure lets the work caused by first() finish, so it is not charged to the
        // next action.
        measure([] {}, [] { return true; });
        const Measure ctrlEnd = measure(
            [&] {
                // The key goes to the view and is only handled while the view has focus. sendEvent
                // delivers it before returning.
                view->setFocus();
                QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
                QApplication::sendEvent(view, &press);
            },
            atEnd);
        out << line(QStringLiteral("ctrl_end"), ctrlEnd, lastRowText()) << Qt::endl;

        qp.first();
        measure([] {}, [] { return true; });
        const Measure drag = measure(
            [&] {
                QScrollBar* bar = view->verticalScrollBar();
                // Held down as in a drag, through eight steps. With maximum 1000003, maximum / 8
                // is 125000 and step 8 reaches 1000000, so a last setValue(maximum) reaches the
                // true end.
                bar->setSliderDown(true);
                for (int step = 1; step <= 8; ++step)
                    bar->setValue(bar->maximum() / 8 * step);
                bar->setValue(bar->maximum());
                bar->setSliderDown(false);
            },
            [&] {
                // rowAt two pixels above the viewport's bottom gives the last row on screen. It is
                // -1 when that spot is empty space below the last row, which also counts as the
                // end if row 0 of the view shows a row.
                const int bottom = view->rowAt(view->viewport()->height() - 2);
                return bottom == listedTotal - 1 || (bottom < 0 && view->rowAt(0) >= 0);
            });
        out << line(QStringLiteral("scrollbar_to_end"), drag,
                    QStringLiteral("bottom row on screen %1 of %2").arg(view->rowAt(view->viewport()->height() - 2) + 1).arg(listedTotal))
            << Qt::endl;

        // Opening a patient (the editor), then a consultation, from the end of the list.
        bool editorShown = false;
        double consultationRss = -1;
        // Modal dialogs go to this runner instead of their own loop. Each is shown, painted for
        // five passes, then answered Rejected so it closes as cancelled.
        core::setModalRunner([&](QDialog& d) {
            d.show();
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            // A dialog whose object or class name contains ndetpati records the memory while it is
            // open. Any other dialog counts as the editor.
            if (d.objectName().contains(QLatin1String("ndetpati"), Qt::CaseInsensitive) ||
                QString::fromLatin1(d.metaObject()->className()).contains(QLatin1String("ndetpati"), Qt::CaseInsensitive))
                consultationRss = memoryMb("VmRSS:");
            else
                editorShown = true;
            return int(QDialog::Rejected);
        });
        // Done once a dialog other than ndetpati has reached the runner.
        const Measure openPatient = measure([&] { brow->RzBitBtn2Click(); }, [&] { return editorShown; });
        out << line(QStringLiteral("open_patient"), openPatient, QStringLiteral("the editor shown and closed, the list read again")) << Qt::endl;
        const Measure consultation = measure([&] { brow->RzBitBtn4Click(); }, [&] { return consultationRss > 0; });
        out << line(QStringLiteral("open_consultation"), consultation) << Qt::endl;
        // An empty runner removes the one set above, so later dialogs are no longer answered by
        // it.
        core::setModalRunner({});

        // Stays -1 when no ndetpati dialog reached the runner.
        out << QStringLiteral("memory_with_consultation_open: %1 MB (goal 400)").arg(consultationRss, 0, 'f', 0) << Qt::endl;
        // VmHWM is the process's peak resident memory, so it covers every step above, including
        // the index build.
        out << QStringLiteral("memory_peak: %1 MB (goal 400; %2 MB before the login)")
                   .arg(memoryMb("VmHWM:"), 0, 'f', 0).arg(before, 0, 'f', 0)
            << Qt::endl;
        brow.reset();
        return 0;
    });
}
