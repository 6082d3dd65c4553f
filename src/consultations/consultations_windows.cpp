// The consultation work area's windows in the core's window registry.
//   "Tf_ndetpati"  args {"mode": "new" | "view"}: the consultation record. "new" is the
//                  whole of "New Consultation" for the current patient (a cached insert
//                  applied on Save, the window back with the typing when the save fails);
//                  {"values": {column: value}} fills columns of the new row first (an
//                  appointment's date and time);
//                  "view" shows the current row of PATIENTSD. Returns QDialog::Accepted
//                  when the consultation was stored; only then does the fee message go out.
#include "consultations/p_ndetpati.h"
#include "core/foundation/window_registry.h"

namespace consultations {

void registerWindows()
{
    core::registerWindow(QStringLiteral("Tf_ndetpati"), [](QWidget* parent, const QVariantMap& args) {
        if (args.value(QStringLiteral("mode")).toString() == QStringLiteral("new"))
            return newConsultation(parent, args.value(QStringLiteral("values")).toMap());
        return viewConsultation(parent);
    });
}

}  // namespace consultations
