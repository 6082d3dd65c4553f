// The consultation work area's windows in the core's window registry.
//   "Tf_ndetpati"  args {"mode": "new" | "view"}: the consultation record over the current
//                  row of PATIENTSD, which the caller has inserted (under cached updates)
//                  or positioned; returns QDialog::Accepted when the user saved. The fee
//                  message goes out as the window is released.
//                  Further argument {"prepare": true} with mode "new": the window does the
//                  opener's side of "New Consultation" itself (close, cached updates on,
//                  open, insert; apply on Save, cancel otherwise; caching off, re-open),
//                  and sends the fee message after the changes were applied or cancelled.
#include "consultations/p_ndetpati.h"
#include "core/window_registry.h"

namespace consultations {

void registerWindows()
{
    core::registerWindow(QStringLiteral("Tf_ndetpati"), [](QWidget* parent, const QVariantMap& args) {
        const bool isNew = args.value(QStringLiteral("mode")).toString() == QStringLiteral("new");
        if (isNew && args.value(QStringLiteral("prepare")).toBool())
            return newConsultation(parent);
        QString fee;
        const int result =
            showConsultation(parent, isNew ? Tf_ndetpati::Mode::New : Tf_ndetpati::Mode::View, &fee);
        sendFeeMessage(result, fee);
        return result;
    });
}

}  // namespace consultations
