// Consultation documents.
#include "reports/consultation_documents.h"

#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"

namespace reports {

// Each document maps to its report template file. daman selects the alternate template for five of
// them; Print and Receipt ignore it.
QString consultationTemplate(ConsultationDocument document, bool daman)
{
    switch (document) {
    case ConsultationDocument::Laboratory: return daman ? QStringLiteral("labd.fr3") : QStringLiteral("lab.fr3");
    case ConsultationDocument::XRay: return daman ? QStringLiteral("xrayd.fr3") : QStringLiteral("xray.fr3");
    case ConsultationDocument::MedicalActs: return daman ? QStringLiteral("otherd.fr3") : QStringLiteral("other.fr3");
    case ConsultationDocument::Medication: return daman ? QStringLiteral("drugd.fr3") : QStringLiteral("drug.fr3");
    case ConsultationDocument::Print: return QStringLiteral("files.fr3");
    case ConsultationDocument::Receipt: return QStringLiteral("Receipt.fr3");
    case ConsultationDocument::Facture: return daman ? QStringLiteral("daman.fr3") : QStringLiteral("Facture.fr3");
    }
    // Reached only for a value outside the enumeration, and gives an empty name.
    return {};
}

bool printConsultationDocument(ConsultationDocument document, bool daman, QWidget* parent)
{
    // Without a data module the save step is skipped and the report still runs.
    core::Tmodul* m = core::modul;
    if (m) {
        try {
            data::Dataset* ds = m->PATIENTSD;
            // Entering edit and posting saves pending patient changes before the report reads
            // them.
            if (!ds->isEditing())
                ds->edit();
            ds->post();
        } catch (const data::DataError& e) {
            // A failed save shows the error and stops every document except Facture, which goes on
            // to print silently.
            if (document != ConsultationDocument::Facture) {
                core::message(parent, QMessageBox::Critical, QStringLiteral("Karvel"), e.message());
                return false;
            }
        }
    }
    try {
        core::runReport(consultationTemplate(document, daman), core::ReportAction::Preview, parent);
    } catch (...) {
    }
    return true;
}

void printDigitizer(QWidget* parent)
{
    try {
        // Runs the preview the same way, but with no save step before it.
        core::runReport(QStringLiteral("digitizer.fr3"), core::ReportAction::Preview, parent);
    } catch (...) {
    }
}

}  // namespace reports
