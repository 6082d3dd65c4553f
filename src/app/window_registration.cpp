// One line per window the core opens by name; each work area adds its own.
#include "app/window_registration.h"

#include "core/window_registry.h"

namespace app {

void registerWindows()
{
}

}  // namespace app
