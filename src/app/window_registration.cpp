// Each work area registers its windows with the core's window registry.
#include "app/window_registration.h"

namespace messaging { void registerWindows(); }
namespace reports { void registerWindows(); }
namespace patients { void registerWindows(); }
namespace consultations { void registerWindows(); }
namespace specialty { void registerWindows(); }
namespace appointments { void registerWindows(); }
namespace accounting { void registerWindows(); }

namespace app {

void registerWindows()
{
#ifdef VANDOR_HAS_MESSAGING
    messaging::registerWindows();
#endif
#ifdef VANDOR_HAS_REPORTS
    reports::registerWindows();
#endif
#ifdef VANDOR_HAS_PATIENTS
    patients::registerWindows();
#endif
#ifdef VANDOR_HAS_CONSULTATIONS
    consultations::registerWindows();
#endif
#ifdef VANDOR_HAS_SPECIALTY
    specialty::registerWindows();
#endif
#ifdef VANDOR_HAS_APPOINTMENTS
    appointments::registerWindows();
#endif
#ifdef VANDOR_HAS_ACCOUNTING
    accounting::registerWindows();
#endif
}

}  // namespace app
