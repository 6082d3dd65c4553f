// The guards every test program runs under: a modal window nobody answers fails the test
// that left it open, within seconds, and the program goes on.
#include "core/foundation/modal.h"
#include "support/test_guards.h"

#include <QDialog>
#include <QElapsedTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A dialog shown as a window of the program shows it, with no script to answer it.
void showUnanswered()
{
    core::setModalRunner({});
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("unanswered"));
    core::showModal(dialog);
}

TEST(TestGuards, AModalWindowNobodyAnswersFailsItsTestWithinSeconds)
{
    QElapsedTimer waited;
    waited.start();
    EXPECT_NONFATAL_FAILURE(showUnanswered(), "a modal window was left open with nobody to answer it: unanswered");
    EXPECT_LT(waited.elapsed(), 2 * testsupport::ModalWatchdog::kLimitMs);
}

}  // namespace
