// Registers the work areas' windows with the core's window registry.
#pragma once

namespace app {
void registerWindows();
}
