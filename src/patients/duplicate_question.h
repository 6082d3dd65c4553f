// The question a new patient's save asks when the register already holds someone like
// them: save anyway, go back to the editor, or open the patient already registered.
#pragma once
#include "core/duplicates/duplicate_patients.h"

class QWidget;

namespace data { class Dataset; }

namespace patients {

struct DuplicateAnswer {
    enum Choice { Save, Back, Open } choice = Save;
    int pid = 0;  // the registered patient, for Open
};

// The patient on the current row of a patient dataset, as the duplicate rules read it.
core::PatientKey patientKeyOf(data::Dataset& patients);

// Looks the patient up; asks only when someone like them is registered (Save otherwise).
DuplicateAnswer askAboutDuplicates(QWidget* parent, const core::PatientKey& patient);

}  // namespace patients
