// The accounting window other work areas open by name:
//   "Tf_accounts"  accounts and ledger, starting on the expenses group -> its modal result
#include "accounting/p_accounts.h"
#include "core/foundation/modal.h"
#include "core/foundation/window_registry.h"

namespace accounting {

void registerWindows()
{
    core::registerWindow(QStringLiteral("Tf_accounts"), [](QWidget* parent, const QVariantMap&) {
        Tf_accounts window(parent);
        return core::showModal(window);
    });
}

}  // namespace accounting
