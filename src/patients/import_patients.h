// The import step of the patient browser: each row of the import grid from row 1 on
// becomes a new patient of qpatients, numbered from one draw for the whole workbook and
// written in batches of rows per transaction; a row that cannot be saved is explained,
// dropped (the rows before it are saved), and the import goes on.
#pragma once
#include "core/duplicate_patients.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace patients {

class ImportGrid;

struct ImportOutcome {
    int imported = 0;
    QList<int> failedRows;  // grid rows, numbered from 1 as the grid shows them
    QList<int> skippedRows;  // rows without a file number cell
    QList<int> undatedRows;  // imported rows whose birth date could not be read (left empty)
    QList<int> missingResultRows;  // rows with a formula saved without its result
    int stoppedBeforeRow = 0;  // the row the user stopped at (0: went through)
    // Imported rows that look like a patient registered before them (in the register or
    // earlier in the import): the grid row, then the two patients.
    struct Duplicate {
        int row = 0;
        core::PatientKey imported;
        core::PatientKey registered;
    };
    QList<Duplicate> duplicates;
};

// Called before each row with the rows done and the rows in all; false stops the import.
using ImportProgress = std::function<bool(int done, int total)>;

// Imports the grid's rows into qpatients (which it opens when closed). Messages about
// failing rows go through the modal seam with parent as owner.
ImportOutcome importPatients(QWidget* parent, const ImportGrid& grid, const ImportProgress& progress = {});

// The closing summary: how many patients were imported, which rows were skipped or
// failed, which rows' birth dates could not be read, which held formulas without their
// results, and which imported patients look like one registered already.
QString importSummaryText(const ImportOutcome& outcome);

// A birth date cell in the system's date format (with or without a time) or in the ISO
// form (yyyy-MM-dd); invalid when the text is not a date.
QDate importDate(const QString& text);

}  // namespace patients
