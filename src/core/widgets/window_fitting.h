// Window fitting: every top-level window, when shown, fits the screen it opens on (a
// 1366x768 screen included) and a dialog is at least wide enough to show its title.
#pragma once
#include <QSize>
#include <QString>

class QWidget;

namespace core {

// The size a window of this size takes on a screen with this free area, wide enough for
// a title this many pixels wide (plus the frame's buttons).
QSize fittedSize(const QSize& size, const QSize& available, int titleWidth);

// Fits each top-level window as it is shown (installed once on the application).
void installWindowFitting();

}  // namespace core
