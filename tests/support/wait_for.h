// Waiting in a test for work that ends in the event loop (a background read handing its
// answer over, an index build): bounded, so a test that never sees it fails instead of
// hanging.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace testsupport {

// Turns the event loop until done() holds or seconds pass; false when they passed.
inline bool waitFor(const std::function<bool()>& done, int seconds = 30)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > seconds * 1000)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

}  // namespace testsupport
