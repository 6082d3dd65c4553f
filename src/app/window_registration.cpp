// Each work area registers its windows with the core's window registry. A work area not
// built yet simply has nothing to register.
#include "app/window_registration.h"

#include <initializer_list>

#define VANDOR_AREA(area) \
    namespace area { __attribute__((weak)) void registerWindows(); }
VANDOR_AREA(messaging)
VANDOR_AREA(reports)
VANDOR_AREA(patients)
VANDOR_AREA(consultations)
VANDOR_AREA(specialty)
VANDOR_AREA(appointments)
VANDOR_AREA(accounting)
#undef VANDOR_AREA

namespace app {

void registerWindows()
{
    for (void (*registration)() : {messaging::registerWindows, reports::registerWindows, patients::registerWindows,
                                   consultations::registerWindows, specialty::registerWindows,
                                   appointments::registerWindows, accounting::registerWindows})
        if (registration)
            registration();
}

}  // namespace app
