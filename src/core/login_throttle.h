// LoginThrottle: after three wrong passwords in a row, every further attempt waits a
// growing delay (1 s, 2 s, 4 s, ... up to 30 s) before it is checked. The wait is a
// function so that tests count the delays instead of sleeping.
#pragma once
#include <QString>
#include <chrono>
#include <functional>

namespace core {

class LoginThrottle {
public:
    using Wait = std::function<void(std::chrono::seconds)>;

    LoginThrottle();
    void setWait(Wait wait) { m_wait = std::move(wait); }

    // The delay the next attempt waits: none until three wrong passwords in a row.
    std::chrono::seconds delay() const;
    // Waits that delay; call it with an attempt in hand, before checking it.
    void waitBeforeAttempt() const;
    void failed() { ++m_failures; }
    void succeeded() { m_failures = 0; }
    int failures() const { return m_failures; }

    // What the password dialog says while attempts are delayed; empty otherwise.
    QString notice() const;

private:
    int m_failures = 0;
    Wait m_wait;
};

}  // namespace core
