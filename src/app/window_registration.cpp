// Each work area registers its windows with the core's window registry.
#include "app/window_registration.h"

namespace messaging { void registerWindows(); }
namespace reports { void registerWindows(); }
namespace patients { void registerWindows(); }
namespace consultations { void registerWindows(); }
namespace followup { void registerWindows(); }
namespace appointments { void registerWindows(); }
namespace accounting { void registerWindows(); }

namespace app {

// Fills the registry from each work area in turn. main calls it before the data module starts and
// before it opens "Tf_doctor" by name, so every name is registered before the first window is
// opened.
void registerWindows()
{
    messaging::registerWindows();
    reports::registerWindows();
    patients::registerWindows();
    consultations::registerWindows();
    followup::registerWindows();
    appointments::registerWindows();
    accounting::registerWindows();
}

}  // namespace app
