// Test programs run with a QApplication on the offscreen platform, under two guards that
// keep a failing test from holding up or ending the others: a modal window no script
// answers fails its test within seconds and is closed, and a test that crashes the
// program is named and the program goes on with the tests after it (test_guards.h).
#include "support/test_guards.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!testsupport::isGuardedRun())
        return testsupport::runGuarded(argc, argv);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::ModalWatchdog watchdog;
    testsupport::recordProgress();
    return RUN_ALL_TESTS();
}
