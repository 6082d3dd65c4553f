// The editing flows of the patient registry over the shared datasets: a patient added or
// edited under cached updates through the patient editor, and a new consultation through
// the consultation record. The browser, the picker and the history share them.
#pragma once
#include <QString>

class QWidget;

namespace data { class DataError; }

namespace patients {

enum class PatientEdit {
    NewGivingBack,  // browser's New Patient: a cancelled insert gives its number back
    Edit,           // browser's Edit Patient: an empty list inserts, nothing is given back
    NewKeeping,     // picker's new patient: the number drawn stays used
};

// Runs the flow and returns the patient number it worked on (0 when none). The editor is
// shown again, after a message, while the patient cannot be saved and the user keeps
// pressing OK; Cancel drops the change.
int runPatientEdit(QWidget* parent, PatientEdit kind);

// Lists the registered patient pid (alone when the list as searched lacks them) and runs
// the editor on them; returns pid, or 0 when they cannot be listed.
int openRegisteredPatient(QWidget* parent, int pid);

// The message that says, in the user's language, why a patient could not be saved.
QString saveFailureText(const data::DataError& error);

// New consultation for the current patient: opens the consultation record's "new" entry,
// which stores the consultation or says why not.
void runNewConsultation(QWidget* parent);
// How many such consultations have ended (saved or not) in this run.
int consultationsEnded();

// What the program's general handler does with an error no step catches.
void showError(QWidget* parent, const QString& message);

}  // namespace patients
