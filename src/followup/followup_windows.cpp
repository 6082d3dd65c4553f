// The follow-up records' windows in the window registry, and the HAMAL hooks on every
// data module of the run.
//   "Tf_glass"   glasses and contact lenses of qpatients' current patient; the window
//                steps through the patients of the list itself -> its modal result
//   "Tf_hamal"   pregnancy follow-up over HAMAL, which the caller has opened under cached
//                updates; returns QDialog::Accepted when the changes are to be kept
//   "Tf_weigth"  weight and height charts of the current patient, maximised -> its modal
//                result, or -1 when its query could not be opened
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/window_registry.h"
#include "data/query.h"
#include "followup/p_glass.h"
#include "followup/p_hamal.h"
#include "followup/p_weigth.h"
#include "followup/pregnancy_rules.h"

namespace followup {

void registerWindows()
{
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        core::onModulLoaded([](core::Tmodul& m) { attachHamalHooks(m); });
    }
    core::registerWindow(QStringLiteral("Tf_glass"), [](QWidget* parent, const QVariantMap&) {
        Tf_glass window(parent);
        return core::showModal(window);
    });
    core::registerWindow(QStringLiteral("Tf_hamal"), [](QWidget* parent, const QVariantMap&) {
        Tf_hamal window(parent);
        return core::showModal(window);
    });
    core::registerWindow(QStringLiteral("Tf_weigth"), [](QWidget* parent, const QVariantMap&) {
        Tf_weigth window(parent);
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        int result = -1;
        try {
            window.Query1->open();
            result = core::showModal(window);
        } catch (...) {
        }
        try {
            window.Query1->close();
        } catch (...) {
        }
        return result;
    });
}

}  // namespace followup
