// Fitting top-level windows to the screen and to their titles.
#include "core/widgets/window_fitting.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

namespace core {

namespace {

// Room the frame takes beside the title: icon, close and maximise buttons, margins.
constexpr int kTitleFrame = 140;

class Fitter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every widget's Show event passes here, and only top-level windows that are neither
        // maximised nor full screen are fitted.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                fit(w);
        }
        // Returning false lets the show go on unchanged.
        return false;
    }

private:
    static void fit(QWidget* w)
    {
        const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        // Only dialogs are widened for their title, which is measured in the MDI title bar's font.
        const int title = qobject_cast<QDialog*>(w)
                              ? QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(w->windowTitle())
                              : 0;
        const QSize size = fittedSize(w->size(), screen->availableGeometry().size(), title);
        if (size != w->size())
            w->resize(size);
        // Kept on the screen.
        const QRect free = screen->availableGeometry();
        QRect frame = w->frameGeometry();
        if (!free.contains(frame)) {
            // The qMax bound pins a frame wider than the free area to its left edge; for example,
            // a free area of 0 to 1365 and an 800-wide frame at 900 moves the frame to 565.
            frame.moveLeft(qBound(free.left(), frame.left(), qMax(free.left(), free.right() - frame.width())));
            frame.moveTop(qBound(free.top(), frame.top(), qMax(free.top(), free.bottom() - frame.height())));
            w->move(frame.topLeft());
        }
    }
};

}  // namespace

QSize fittedSize(const QSize& size, const QSize& available, int titleWidth)
{
    int width = size.width(), height = size.height();
    // A 300-pixel title makes the window at least 440 wide.
    if (titleWidth > 0)
        width = qMax(width, titleWidth + kTitleFrame);
    // The frame's title bar and borders need room too.
    const int frameHeight = 40, frameWidth = 16;
    // A zero or negative free size leaves that side unclamped; a 1400x900 window on a 1366x768
    // free area becomes 1350x728.
    if (available.width() > 0)
        width = qMin(width, available.width() - frameWidth);
    if (available.height() > 0)
        height = qMin(height, available.height() - frameHeight);
    return {width, height};
}

void installWindowFitting()
{
    static Fitter* fitter = nullptr;
    if (!fitter) {
        // The static pointer makes later calls do nothing; the filter belongs to qApp.
        fitter = new Fitter(qApp);
        qApp->installEventFilter(fitter);
    }
}

}  // namespace core
