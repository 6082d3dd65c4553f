// The patient registry's windows in the window registry.
#include "core/foundation/modal.h"
#include "core/foundation/window_registry.h"
#include "patients/p_allsik.h"
#include "patients/p_brow.h"
#include "patients/p_extdat2.h"
#include "patients/p_newp.h"
#include "patients/p_patlist.h"

namespace patients {

void registerWindows()
{
    core::registerWindow(QStringLiteral("Tf_brow"), [](QWidget* parent, const QVariantMap&) {
        Tf_brow window(parent);
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return core::showModal(window);
    });
    // args: {"readOnly": bool}, the view-only editor of the consultation record.
    core::registerWindow(QStringLiteral("Tf_newp"), [](QWidget* parent, const QVariantMap& args) {
        Tf_newp window(parent, args.value(QStringLiteral("readOnly")).toBool());
        return core::showModal(window);
    });
    core::registerWindow(QStringLiteral("Tf_patlist"), [](QWidget* parent, const QVariantMap&) {
        Tf_patlist window(parent);
        return core::showModal(window);
    });
    // The import grid alone; the browser opens it itself so that it can import the rows.
    core::registerWindow(QStringLiteral("TF_extdata2"), [](QWidget* parent, const QVariantMap&) {
        TF_extdata2 window(parent);
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return core::showModal(window);
    });
    // Opened from the browser it uses the browser's search component.
    core::registerWindow(QStringLiteral("Tf_allsik"), [](QWidget* parent, const QVariantMap&) {
        core::DatasetSearch* search = nullptr;
        for (QWidget* w = parent; w && !search; w = w->parentWidget())
            if (auto* browser = qobject_cast<Tf_brow*>(w))
                search = browser->searchComponent();
        TF_allsik window(parent, search);
        return core::showModal(window);
    });
}

}  // namespace patients
