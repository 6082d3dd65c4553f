// Each work area registers its windows with the core's window registry. A work area not
// built yet simply has nothing to register.
#include "app/window_registration.h"

#include <initializer_list>

// Areas the build has are referenced strongly, so the linker keeps their libraries.
#define VANDOR_AREA(area) namespace area { void registerWindows(); }
#define VANDOR_MISSING_AREA(area) namespace area { __attribute__((weak)) void registerWindows(); }
#ifdef VANDOR_HAS_MESSAGING
VANDOR_AREA(messaging)
#else
VANDOR_MISSING_AREA(messaging)
#endif
#ifdef VANDOR_HAS_REPORTS
VANDOR_AREA(reports)
#else
VANDOR_MISSING_AREA(reports)
#endif
#ifdef VANDOR_HAS_PATIENTS
VANDOR_AREA(patients)
#else
VANDOR_MISSING_AREA(patients)
#endif
#ifdef VANDOR_HAS_CONSULTATIONS
VANDOR_AREA(consultations)
#else
VANDOR_MISSING_AREA(consultations)
#endif
#ifdef VANDOR_HAS_FOLLOWUP
VANDOR_AREA(followup)
#else
VANDOR_MISSING_AREA(followup)
#endif
#ifdef VANDOR_HAS_APPOINTMENTS
VANDOR_AREA(appointments)
#else
VANDOR_MISSING_AREA(appointments)
#endif
#ifdef VANDOR_HAS_ACCOUNTING
VANDOR_AREA(accounting)
#else
VANDOR_MISSING_AREA(accounting)
#endif
#undef VANDOR_AREA
#undef VANDOR_MISSING_AREA

namespace app {

void registerWindows()
{
    for (void (*registration)() : {messaging::registerWindows, reports::registerWindows, patients::registerWindows,
                                   consultations::registerWindows, followup::registerWindows,
                                   appointments::registerWindows, accounting::registerWindows})
        if (registration)
            registration();
}

}  // namespace app
