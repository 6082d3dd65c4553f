// Termination signals through a self-pipe into the event loop.
#include "core/foundation/termination.h"

#include "data/connection.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace core {
namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_requested = 0;
data::Connection* g_attachment = nullptr;

void onTerminationSignal(int signal)
{
    g_requested = 1;
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

// Runs in the event loop: nothing typed is posted, the attachment ends, the loops end.
void endInOrder()
{
    if (g_attachment) {
        try {
            g_attachment->close();  // closes every dataset first, dropping open edits
        } catch (...) {
        }
    }
    QCoreApplication::exit(0);
}

}  // namespace

void closeOnTermination(data::Connection* attachment) { g_attachment = attachment; }

void installTerminationHandlers()
{
    if (g_pipe[0] < 0) {
        if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
            char buf[16];
            while (::read(g_pipe[0], buf, sizeof buf) > 0) {
            }
            endInOrder();
        });
    }
    struct sigaction sa = {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

bool terminationRequested() { return g_requested != 0; }

}  // namespace core
