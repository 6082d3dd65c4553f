// The documents of a consultation: which template each print action of the consultation
// window loads (the insurance variant when "ضمان" is ticked), the consultation posted
// first, then the shared report previewed. The digitizer prints its drawing the same way.
#pragma once
#include <QString>

class QWidget;

namespace reports {

enum class ConsultationDocument { Laboratory, XRay, MedicalActs, Medication, Print, Receipt, Facture };

// The template of an action: "lab.fr3" / "labd.fr3", ..., "files.fr3", "Receipt.fr3",
// "Facture.fr3" / "daman.fr3".
QString consultationTemplate(ConsultationDocument document, bool daman);

// Posts the current row of PATIENTSD (into the cache while it is new), then previews the
// document. A failing post shows the database's message and ends the action, except for
// "Facture", which shows the document anyway. Returns false when the action stopped.
// Errors of loading and previewing are not reported.
bool printConsultationDocument(ConsultationDocument document, bool daman, QWidget* parent);

// The digitizer's "طباعة": "digitizer.fr3", nothing posted first.
void printDigitizer(QWidget* parent);

}  // namespace reports
