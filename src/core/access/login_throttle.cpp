// Growing delays after wrong passwords; the real wait keeps the event loop turning.
#include "core/access/login_throttle.h"

#include "core/foundation/language.h"

#include <QEventLoop>
#include <QTimer>

namespace core {

namespace {

// The first two failures cost nothing; the delay begins at the third.
constexpr int kFreeAttempts = 3;
constexpr std::chrono::seconds kLongestDelay{30};

void waitInEventLoop(std::chrono::seconds delay)
{
    QEventLoop loop;
    QTimer::singleShot(delay, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

// The default wait runs a nested event loop for the delay, so events keep being handled while it
// waits.
LoginThrottle::LoginThrottle() : m_wait(waitInEventLoop), m_clock(&std::chrono::steady_clock::now) {}

std::chrono::seconds LoginThrottle::delay() const
{
    if (m_failures < kFreeAttempts)
        return std::chrono::seconds{0};
    // For example, 3 failures wait 1 s and 4 wait 2 s, then 4, 8 and 16 s. From 8 failures on, the
    // wait is 30 s, and the early return keeps the shift from growing.
    const int doublings = m_failures - kFreeAttempts;
    if (doublings >= 5)
        return kLongestDelay;
    return std::min(kLongestDelay, std::chrono::seconds{1 << doublings});
}

std::chrono::seconds LoginThrottle::remaining() const
{
    const std::chrono::seconds d = delay();
    if (d.count() == 0)
        return d;
    // The delay counts from the last failure, so time spent typing is taken off. ceil turns 0.2 s
    // left into 1 s, never 0.
    const auto left = m_lastFailure + d - m_clock();
    if (left <= std::chrono::steady_clock::duration::zero())
        return std::chrono::seconds{0};
    return std::chrono::ceil<std::chrono::seconds>(left);
}

void LoginThrottle::waitBeforeAttempt() const
{
    const std::chrono::seconds d = remaining();
    if (d.count() > 0 && m_wait)
        m_wait(d);
}

void LoginThrottle::failed()
{
    ++m_failures;
    m_lastFailure = m_clock();
}

QString LoginThrottle::notice() const
{
    if (delay().count() == 0)
        return {};
    const std::chrono::seconds left = remaining();
    // When the delay has already passed, only the count of failures is reported.
    if (left.count() == 0)
        return Tr::tr("Wrong password %1 times in a row.").arg(m_failures);
    return Tr::tr("Wrong password %1 times in a row: wait %2 s before the next attempt.")
        .arg(m_failures)
        .arg(left.count());
}

}  // namespace core
