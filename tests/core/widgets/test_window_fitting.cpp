// Windows fit a 1366x768 screen and dialogs are wide enough for their titles.
#include "core/widgets/window_fitting.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowFitting, SizesFitTheScreenAndTheTitle)
{
    const QSize screen(1366, 768 - 40);  // a task bar takes the rest
    const struct {
        QSize size;
        int title;
        QSize fitted;
    } cases[] = {
        {{900, 1000}, 0, {900, 688}},     // the print preview
        {{1600, 500}, 0, {1350, 500}},    // too wide
        {{300, 200}, 400, {540, 200}},    // a short dialog with a long title
        {{600, 400}, 100, {600, 400}},    // fits already
        {{300, 200}, 2000, {1350, 200}},  // never wider than the screen
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::fittedSize(c.size, screen, c.title), c.fitted) << c.size.width() << "x" << c.size.height();
}

}  // namespace
