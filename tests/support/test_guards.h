// Guards of a test program's run. The program runs its tests in a child process of its
// own: when a test crashes it, the parent names that test as failed and runs the tests
// not run yet in a new child. Inside the child a watchdog fails the test that leaves a
// modal window (or a popup) open with nobody to answer it, and closes the window.
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace testsupport {

// True in the child that runs the tests.
bool isGuardedRun();
// The parent: runs the tests in children until every test has run or crashed; returns
// the program's exit code (non-zero when a test failed or crashed).
int runGuarded(int argc, char** argv);
// The child: notes each test as it starts and ends, for the parent to read after a crash.
void recordProgress();

class ModalWatchdog : public QObject {
public:
    // How long a modal window may stay open before its test fails.
    static constexpr int kLimitMs = 5000;
    ModalWatchdog();

private:
    void check();
    QTimer m_timer;
    QPointer<QWidget> m_seen;
    QElapsedTimer m_since;
};

}  // namespace testsupport
