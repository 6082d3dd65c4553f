// LoginThrottle: after three wrong passwords in a row, every further attempt waits a
// growing delay (1 s, 2 s, 4 s, ... up to 30 s), counted from the last wrong one, before
// it is checked. The wait and the clock are functions so that tests count the delays
// instead of sleeping.
#pragma once
#include <QString>
#include <chrono>
#include <functional>

namespace core {

class LoginThrottle {
public:
    using Wait = std::function<void(std::chrono::seconds)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    LoginThrottle();
    void setWait(Wait wait) { m_wait = std::move(wait); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The delay the next attempt waits: none until three wrong passwords in a row.
    std::chrono::seconds delay() const;
    // What is left of that delay now (whole seconds, rounded up).
    std::chrono::seconds remaining() const;
    // Waits what is left of the delay; call it with an attempt in hand, before checking it.
    void waitBeforeAttempt() const;
    void failed();
    void succeeded() { m_failures = 0; }
    int failures() const { return m_failures; }

    // What the password dialog says while attempts are delayed, in the language of the
    // texts asked at the moment; empty otherwise.
    QString notice() const;

private:
    int m_failures = 0;
    std::chrono::steady_clock::time_point m_lastFailure;
    Wait m_wait;
    Clock m_clock;
};

}  // namespace core
