// Ending the engine's work before the process ends: the embedded engine keeps threads of
// its own (a restore's, a sweep's) that must stop before its library is unloaded at exit.
#pragma once

namespace data {

// Stops every attachment and service of this process and waits for the engine's threads,
// at most timeoutMs. Call once, when nothing uses the database any more.
void shutdownEngine(unsigned timeoutMs = 5000);

// Calls shutdownEngine() when it goes out of scope: the first object of main().
struct EngineShutdownAtExit {
    EngineShutdownAtExit() = default;
    EngineShutdownAtExit(const EngineShutdownAtExit&) = delete;
    EngineShutdownAtExit& operator=(const EngineShutdownAtExit&) = delete;
    ~EngineShutdownAtExit() { shutdownEngine(); }
};

}  // namespace data
