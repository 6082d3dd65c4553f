// The engine's orderly shutdown through its dispatcher.
#include "data/engine_shutdown.h"

#include "data/fb_engine.h"

namespace data {

void shutdownEngine(unsigned timeoutMs)
{
    fb::Status st;
    Firebird::IProvider* dispatcher = fb::master()->getDispatcher();
    try {
        dispatcher->shutdown(&st, timeoutMs, fb_shutrsn_app_stopped);
    } catch (const Firebird::FbException&) {
        // Nothing more can be done at exit; the process ends either way.
    }
    dispatcher->release();
}

}  // namespace data
