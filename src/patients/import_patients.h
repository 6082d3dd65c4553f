// The import step of the patient browser: each row of the import grid from row 1 on
// becomes a new patient of qpatients, numbered from one draw for the whole workbook and
// written in batches of rows per transaction. A row that cannot be saved is kept with its
// reason for the closing summary (the rows before it are saved) and the import goes on;
// a fault that fails every row after it (a full disk, a lost connection) stops the import.
#pragma once
#include "core/duplicates/duplicate_patients.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace patients {

class ImportGrid;

struct ImportOutcome {
    int imported = 0;  // patients stored
    // A row that was not stored: numbered from 1 as the grid shows it, its file number
    // and why.
    struct Failure {
        int row = 0;
        QString fileNo;
        QString reason;
    };
    QList<Failure> failures;
    QList<int> failedRows() const;
    QList<int> skippedRows;  // rows without a file number cell
    QList<int> undatedRows;  // imported rows whose birth date could not be read (left empty)
    QList<int> missingResultRows;  // rows with a formula saved without a result to trust
    QList<int> foldedRows;  // rows whose text lost marks the database cannot hold
    int stoppedBeforeRow = 0;  // the row the user stopped at (0: went through)
    // The fault that stopped the import (empty: none) and the row it happened at; the rows
    // from that one on were not stored.
    QString fault;
    int faultRow = 0;
    bool complete() const { return failures.isEmpty() && stoppedBeforeRow == 0 && fault.isEmpty(); }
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

// Imports the grid's rows into qpatients (which it opens when closed). Nothing is shown:
// what went wrong is in the outcome.
ImportOutcome importPatients(const ImportGrid& grid, const ImportProgress& progress = {});

// The closing summary: how many patients were imported, which rows failed and why, the
// fault that stopped the import, which rows were skipped, which rows' birth dates could
// not be read, which held formulas without a result to trust, which lost marks, and which
// imported patients look like one registered already.
QString importSummaryText(const ImportOutcome& outcome);

// A birth date typed as text: in the system's short date format (dd/MM/yyyy, with or
// without a time), then in the forms that cannot be mistaken: ISO (yyyy-MM-dd) and day
// first with "." or "-" and a four-digit year (4.11.1975, 12-03-1980). Invalid otherwise.
QDate importDate(const QString& text);

}  // namespace patients
