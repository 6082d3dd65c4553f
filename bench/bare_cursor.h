// BareCursor: the engine's direct path for benchmarks — attach, prepare, open a cursor,
// fetch into the message buffer and take PID, FILENO and ALLN from it, nothing more.
#pragma once
#include <QString>

namespace Firebird { class IAttachment; class IStatus; }

namespace bench {

class BareCursor {
public:
    explicit BareCursor(const QString& location);
    ~BareCursor();
    BareCursor(const BareCursor&) = delete;
    BareCursor& operator=(const BareCursor&) = delete;

    // Runs a select and reads at most limit rows (0: all); returns the number read.
    int read(const QString& sql, int limit);

private:
    Firebird::IStatus* m_status;
    Firebird::IAttachment* m_att = nullptr;
};

}  // namespace bench
