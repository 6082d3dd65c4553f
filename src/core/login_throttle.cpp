// Growing delays after wrong passwords; the real wait keeps the event loop turning.
#include "core/login_throttle.h"

#include <QEventLoop>
#include <QTimer>

namespace core {

namespace {

// Example: three failures give 1 << 0 = 1 s, four give 2 s, seven give 16 s; from eight failures
// on, the 30 s cap is returned before the shift, so the shift stays small however many failures
// pile up.
constexpr int kFreeAttempts = 3;
constexpr std::chrono::seconds kLongestDelay{30};

void waitInEventLoop(std::chrono::seconds delay)
{
    // A local event loop is used rather than a sleep, so the window keeps painting and handling
    // input during the wait; the single-shot timer quits it.
    QEventLoop loop;
    QTimer::singleShot(delay, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

LoginThrottle::LoginThrottle() : m_wait(waitInEventLoop) {}

std::chrono::seconds LoginThrottle::delay() const
{
    if (m_failures < kFreeAttempts)
        return std::chrono::seconds{0};
    const int doublings = m_failures - kFreeAttempts;
    if (doublings >= 5)
        return kLongestDelay;
    return std::min(kLongestDelay, std::chrono::seconds{1 << doublings});
}

void LoginThrottle::waitBeforeAttempt() const
{
    const std::chrono::seconds d = delay();
    if (d.count() > 0 && m_wait)
        m_wait(d);
}

QString LoginThrottle::notice() const
{
    const std::chrono::seconds d = delay();
    if (d.count() == 0)
        return {};
    return QStringLiteral("كلمة السر خاطئة %1 مرات متتالية: ستنتظر المحاولة التالية %2 ثانية.")
        .arg(m_failures)
        .arg(d.count());
}

}  // namespace core
