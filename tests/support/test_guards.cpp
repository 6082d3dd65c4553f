// The crash guard (a parent running the tests in children) and the modal watchdog.
#include "support/test_guards.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <csignal>
#include <cstdio>

namespace testsupport {

namespace {

// The progress file path travels in this variable. The parent sets it for every child, and its
// presence is what marks a process as the child.
constexpr const char* kProgressVariable = "VANDOR_TEST_PROGRESS";

// Uses the object name, or the class name when that is empty, followed by the quoted window title
// when one is set.
QString describe(QWidget* w)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return w->windowTitle().isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, w->windowTitle());
}

// The filter that runs what `filter` runs less the tests named.
QString filterWithout(const QString& filter, const QStringList& names)
{
    if (names.isEmpty())
        return filter;
    // A gtest filter is positive patterns, then optionally '-' and negative patterns separated by
    // ':'. For example, "Db*-Db.Slow" with Db.A gives "Db*-Db.Slow:Db.A", and "*" gives "*-Db.A".
    const int dash = int(filter.indexOf(QLatin1Char('-')));
    QString positive = dash < 0 ? filter : filter.left(dash);
    QStringList negative = dash < 0 ? QStringList() : filter.mid(dash + 1).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // A filter that starts with '-' has no positive part; "*" keeps every test eligible before the
    // exclusions.
    if (positive.isEmpty())
        positive = QStringLiteral("*");
    return positive + QLatin1Char('-') + (negative + names).join(QLatin1Char(':'));
}

}  // namespace

bool isGuardedRun() { return !qEnvironmentVariableIsEmpty(kProgressVariable); }

// Each pass runs this same program as a child with a filter that leaves out every test already
// ended or crashed, forwarding its input and output. A normal exit ends the loop. After a crash,
// the progress file names the test to leave out, and a new child is started.
int runGuarded(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args;
    // The filter comes from GTEST_FILTER or a --gtest_filter argument, the argument winning. Both
    // are kept from the child, so only the rebuilt filter applies.
    QString filter = qEnvironmentVariable("GTEST_FILTER", QStringLiteral("*"));
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        // mid(15) drops the 15 characters of "--gtest_filter=".
        if (a.startsWith(QLatin1String("--gtest_filter=")))
            filter = a.mid(15);
        else
            args << a;
    }
    QTemporaryDir dir;
    const QString progress = dir.filePath(QStringLiteral("progress"));
    QStringList done;  // tests that ended, and those that crashed
    QStringList crashed;
    for (;;) {
        // The file is removed before each child because the child appends to it; it then holds
        // only that child's lines.
        QFile::remove(progress);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.setInputChannelMode(QProcess::ForwardedInputChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kProgressVariable), progress);
        env.remove(QStringLiteral("GTEST_FILTER"));
        child.setProcessEnvironment(env);
        child.start(QString::fromLocal8Bit(argv[0]),
                    QStringList(args) << QStringLiteral("--gtest_filter=") + filterWithout(filter, done));
        if (!child.waitForStarted(-1)) {
            std::fprintf(stderr, "cannot start the tests: %s\n", qPrintable(child.errorString()));
            return 1;
        }
        child.waitForFinished(-1);
        // A normal exit ends the loop even when tests failed; a crash in an earlier pass still
        // makes the exit code 1.
        if (child.exitStatus() == QProcess::NormalExit)
            return child.exitCode() != 0 || !crashed.isEmpty() ? 1 : 0;
        // Crashed: the tests that ended are not run again; the one that was running is
        // named and left out.
        QFile f(progress);
        QString running;
        if (f.open(QIODevice::ReadOnly)) {
            // The lines are "S name" and "E name" from recordProgress. The last S with no E after
            // it is the test that was running when the child died.
            for (const QByteArray& line : f.readAll().split('\n')) {
                const QString name = QString::fromUtf8(line.mid(2));
                if (line.startsWith("S "))
                    running = name;
                else if (line.startsWith("E ")) {
                    done << name;
                    running.clear();
                }
            }
        }
        // With no test running, the crash came before the first test or after the last one ended,
        // so leaving a test out cannot help and the parent stops.
        if (running.isEmpty()) {
            std::fprintf(stderr, "[  CRASHED ] the test program ended outside a test\n");
            return 1;
        }
        std::fprintf(stderr, "[  CRASHED ] %s\n", qPrintable(running));
        crashed << running;
        // Putting the crashed test into done makes the next filter leave it out.
        done << running;
        for (const QString& c : crashed)
            std::fprintf(stderr, "[  CRASHED ] so far: %s\n", qPrintable(c));
    }
}

// Meant for the child only: it reads the progress path that runGuarded puts in the environment.
void recordProgress()
{
    // The child ends with its parent (a run stopped from outside stops both).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Writes are appended unbuffered, so each line is in the file before a later crash could lose
    // it. The listener list takes ownership of the listener.
    class Progress : public ::testing::EmptyTestEventListener {
    public:
        explicit Progress(const QString& path) : m_file(path) { m_file.open(QIODevice::Append | QIODevice::Unbuffered); }

    private:
        void note(char what, const ::testing::TestInfo& t)
        {
            // Each line is the letter, a space, suite.name and a newline, such as "S Db.Opens".
            m_file.write(QByteArray(1, what) + ' ' + t.test_suite_name() + '.' + t.name() + '\n');
        }
        void OnTestStart(const ::testing::TestInfo& t) override { note('S', t); }
        void OnTestEnd(const ::testing::TestInfo& t) override { note('E', t); }
        QFile m_file;
    };
    ::testing::UnitTest::GetInstance()->listeners().Append(new Progress(qEnvironmentVariable(kProgressVariable)));
}

// Checks every 250 ms from the event loop, so windows opened by exec() in a test are still seen.
ModalWatchdog::ModalWatchdog()
{
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
    m_timer.start();
}

// Follows the top modal or popup across ticks. m_since restarts whenever a different widget shows
// up, so each window gets its own limit. m_seen is a QPointer, so a deleted widget reads as null
// and counts as a new one.
void ModalWatchdog::check()
{
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activePopupWidget();
    if (!w) {
        m_seen = nullptr;
        return;
    }
    if (w != m_seen) {
        m_seen = w;
        m_since.start();
        return;
    }
    // With 250 ms ticks, a window is caught between 5000 and about 5250 ms after it was first
    // seen.
    if (m_since.elapsed() < kLimitMs)
        return;
    ADD_FAILURE() << "a modal window was left open with nobody to answer it: " << describe(w).toStdString();
    // Clearing m_seen means a window that survives the close is timed again from the start.
    m_seen = nullptr;
    // A dialog is rejected so that its exec() returns; any other widget is closed.
    if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
    else
        w->close();
}

}  // namespace testsupport
