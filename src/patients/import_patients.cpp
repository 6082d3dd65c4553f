// The browser's import step over the import grid.
#include "patients/import_patients.h"

#include "core/foundation/language.h"
#include "core/duplicates/duplicate_index.h"
#include "core/data_module/p_modul.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "data/field.h"
#include "data/win1256.h"
#include "patients/duplicate_question.h"
#include "patients/import_grid.h"
#include "patients/patient_flows.h"

#include <QDate>

namespace patients {

namespace {

// Grid columns by position and the fields they fill; the birth date (column 6) is read
// as a date, the others as trimmed text.
const char* const kTargets[] = {"FILENO", "FIRSTN", "MIDDLEN", "LASTN", "CATEGORY", "SEX", "BIRTHD", "TEL", "EMAIL"};
constexpr int kBirthDateColumn = 6;
// Rows written per transaction.
constexpr int kImportBatchRows = 500;

// Texts longer than the column are cut to its size.
void setText(data::Dataset& ds, const char* column, const QString& text)
{
    const data::FieldDef* def = ds.fieldDef(QLatin1String(column));
    const int size = def ? def->size : 0;
    const QString stored = data::win1256::fold(text);  // as the database stores it, then cut
    ds.field(QLatin1String(column)).setString(size > 0 && stored.size() > size ? stored.left(size) : stored);
}

// False when the row has a birth date that could not be read. A cell that held a date
// in the workbook gives that date, whatever its text shows.
bool fillRow(data::Dataset& ds, const ImportGrid& grid, int row)
{
    bool dated = true;
    for (int c = 0; c < int(std::size(kTargets)); ++c) {
        const QString text = grid.cell(row, c).trimmed();
        if (c == kBirthDateColumn) {
            const QDate held = grid.cellDate(row, c);
            const QDate date = held.isValid() ? held : importDate(text);
            if (date.isValid())
                ds.field(QLatin1String(kTargets[c])).setDate(date);
            else if (!text.isEmpty())
                dated = false;
        } else {
            setText(ds, kTargets[c], text);
        }
    }
    return dated;
}

// Whether folding the row's text drops marks the database cannot hold.
bool dropsMarks(const ImportGrid& grid, int row)
{
    for (int c = 0; c < int(std::size(kTargets)); ++c)
        if (c != kBirthDateColumn && data::win1256::dropsMarks(grid.cell(row, c)))
            return true;
    return false;
}

// A reason on one line, as the summary lists it.
QString oneLine(const QString& text)
{
    QString t = text.simplified();
    constexpr int kLongest = 300;
    return t.size() > kLongest ? t.left(kLongest) + QStringLiteral("...") : t;
}

}  // namespace

QList<int> ImportOutcome::failedRows() const
{
    QList<int> rows;
    for (const Failure& f : failures)
        rows.append(f.row);
    return rows;
}

QDate importDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QString datePart = t.section(QLatin1Char(' '), 0, 0);
    const QString timePart = t.section(QLatin1Char(' '), 1).trimmed();
    if (!timePart.isEmpty() && !QTime::fromString(timePart, QStringLiteral("h:mm:ss")).isValid() &&
        !QTime::fromString(timePart, QStringLiteral("h:mm")).isValid())
        return {};
    // The system's short date first, then the forms no reader can take otherwise.
    for (const char* f : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "d.M.yyyy", "d-M-yyyy"}) {
        const QDate d = QDate::fromString(datePart, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

ImportOutcome importPatients(const ImportGrid& grid, const ImportProgress& progress)
{
    data::Query* qp = core::modul->qpatients;
    data::Connection* db = qp->connection();
    ImportOutcome outcome;
    const int total = grid.rowCount() - 1;
    // The register read once, then each imported patient checked against it and added.
    core::DuplicateIndex index;
    bool checking = true;
    try {
        index.load(*core::modul->master);
    } catch (const data::DataError&) {
        checking = false;  // the check is a help; the import goes on without it
    }
    // The patient numbers of the whole workbook come in one draw.
    int toNumber = 0;
    for (int r = 1; r < grid.rowCount(); ++r)
        if (!grid.cell(r, 0).isEmpty())
            ++toNumber;
    const QString counter = QStringLiteral("NEXTP");
    core::modul->reserveNumbers(counter, toNumber);
    // Rows are written a batch at a time in one transaction; a failing row is undone
    // alone, and the rows before it are committed with their batch.
    struct Batch {
        data::Connection* db;
        ~Batch()
        {
            db->rollbackWriteBatch();
            core::modul->releaseNumbers(QStringLiteral("NEXTP"));
        }
    } batch{db};
    // The rows of the open batch: counted as stored when it is committed.
    int inBatch = 0;
    QList<int> batchUndated, batchFolded;
    QList<ImportOutcome::Duplicate> batchDuplicates;
    const auto commit = [&] {
        db->commitWriteBatch();
        outcome.imported += inBatch;
        outcome.undatedRows += batchUndated;
        outcome.foldedRows += batchFolded;
        outcome.duplicates += batchDuplicates;
        inBatch = 0;
        batchUndated.clear();
        batchFolded.clear();
        batchDuplicates.clear();
    };
    // A fault that every row after it would meet: the open batch is lost with the
    // database's write, and the import stops.
    const auto stop = [&](int row, const QString& reason) {
        db->rollbackWriteBatch();
        outcome.fault = reason;
        outcome.faultRow = row;
    };
    const auto reasonOf = [](const std::exception& e) {
        const auto* dataError = dynamic_cast<const data::DataError*>(&e);
        return oneLine(dataError ? saveFailureText(*dataError) : QString::fromUtf8(e.what()));
    };
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (progress && !progress(r - 1, total)) {
            outcome.stoppedBeforeRow = r + 1;
            break;
        }
        if (grid.missingResult(r))
            outcome.missingResultRows.append(r + 1);
        // Only a cell with nothing in it skips the row; blanks import with the patient
        // number as file number.
        if (grid.cell(r, 0).isEmpty()) {
            outcome.skippedRows.append(r + 1);
            continue;
        }
        try {
            if (!qp->isActive())
                qp->open();
            if (!db->inWriteBatch())
                db->beginWriteBatch();
            qp->append();
            const bool dated = fillRow(*qp, grid, r);
            qp->post();
            ++inBatch;
            if (!dated)
                batchUndated.append(r + 1);
            if (dropsMarks(grid, r))
                batchFolded.append(r + 1);
            if (checking) {
                const core::PatientKey added = patientKeyOf(*qp);
                const QVector<core::PatientKey> like = index.find(added);
                if (!like.isEmpty())
                    batchDuplicates.append({r + 1, added, like.first()});
                index.add(added);
            }
            if (inBatch >= kImportBatchRows)
                commit();
        } catch (const std::exception& e) {
            try {
                qp->cancel();
            } catch (...) {
            }
            const auto* dataError = dynamic_cast<const data::DataError*>(&e);
            if (dataError && (dataError->connectionLost() || dataError->storageFailed())) {
                stop(r + 1, reasonOf(e));
                break;
            }
            outcome.failures.append({r + 1, grid.cell(r, 0).trimmed(), reasonOf(e)});
        }
    }
    if (outcome.fault.isEmpty()) {
        try {
            commit();
        } catch (const std::exception& e) {
            stop(grid.rowCount(), reasonOf(e));
        }
    }
    if (progress && outcome.stoppedBeforeRow == 0 && outcome.fault.isEmpty())
        progress(total, total);
    return outcome;
}

QString importSummaryText(const ImportOutcome& outcome)
{
    const auto list = [](const QList<int>& rows) {
        QStringList out;
        for (int r : rows)
            out.append(QString::number(r));
        return out.join(QStringLiteral(", "));
    };
    const bool english = core::isEnglishUser();
    // A message box holds a screenful; longer lists end with how many more there are.
    constexpr int kShown = 40;
    const auto more = [english](qsizetype n) {
        return (english ? QStringLiteral("... and %1 more.") : QStringLiteral("... و %1 غيرها.")).arg(n);
    };
    QString text = english ? QStringLiteral("Patients imported: %1.").arg(outcome.imported)
                           : QStringLiteral("عدد المرضى المستوردين: %1.").arg(outcome.imported);
    if (!outcome.fault.isEmpty())
        text += QLatin1Char('\n') +
                (english ? QStringLiteral("The import stopped at row %1, as no row after it can be stored: %2\n"
                                          "The patients counted above are stored; the rows from row %1 on are not.")
                         : QStringLiteral("توقف الاستيراد عند السطر %1 لأنه لا يمكن حفظ أي سطر بعده: %2\n"
                                          "المرضى المعدودون أعلاه محفوظون، والسطور من السطر %1 فما بعده لم تحفظ."))
                    .arg(outcome.faultRow)
                    .arg(outcome.fault);
    if (!outcome.failures.isEmpty()) {
        text += QLatin1Char('\n') + (english ? QStringLiteral("Rows not imported: %1.") : QStringLiteral("سطور لم تستورد: %1."))
                                        .arg(list(outcome.failedRows().mid(0, kShown)));
        for (const ImportOutcome::Failure& f : outcome.failures.mid(0, kShown))
            text += QLatin1Char('\n') + (english ? QStringLiteral("Row %1, file number \"%2\": %3")
                                                 : QStringLiteral("السطر %1، رقم الملف \"%2\": %3"))
                                            .arg(f.row)
                                            .arg(f.fileNo, f.reason);
        if (outcome.failures.size() > kShown)
            text += QLatin1Char('\n') + more(outcome.failures.size() - kShown);
    }
    if (!outcome.skippedRows.isEmpty())
        text += QLatin1Char('\n') + (english ? QStringLiteral("Rows skipped (no file number): %1.")
                                             : QStringLiteral("سطور تم تجاوزها (بدون رقم ملف): %1."))
                                        .arg(list(outcome.skippedRows));
    if (!outcome.undatedRows.isEmpty())
        text += QLatin1Char('\n') + (english ? QStringLiteral("Rows imported without a birth date (it could not be read): %1.")
                                             : QStringLiteral("سطور استوردت بدون تاريخ ميلاد (تعذرت قراءته): %1."))
                                        .arg(list(outcome.undatedRows));
    if (!outcome.missingResultRows.isEmpty())
        text += QLatin1Char('\n') + (english ? QStringLiteral("Rows with a formula saved without a value that can be trusted "
                                                              "(the cell was left empty; recalculate and save the file in its "
                                                              "spreadsheet program, or type the value in the grid): %1.")
                                             : QStringLiteral("سطور فيها صيغة حُفظت بلا قيمة يوثق بها (تُركت الخلية فارغة؛ أعد "
                                                              "الحساب في برنامج الجداول واحفظ الملف، أو اكتب القيمة في "
                                                              "الجدول): %1."))
                                            .arg(list(outcome.missingResultRows));
    if (!outcome.foldedRows.isEmpty())
        text += QLatin1Char('\n') + (english ? QStringLiteral("Rows whose names lost marks the database cannot hold "
                                                              "(such as the small alef above; the letters are kept): %1.")
                                             : QStringLiteral("سطور حُذفت من أسمائها علامات لا تحفظها قاعدة البيانات "
                                                              "(مثل الألف الخنجرية؛ الحروف باقية): %1."))
                                            .arg(list(outcome.foldedRows));
    if (outcome.stoppedBeforeRow > 0)
        text += QLatin1Char('\n') + (english ? QStringLiteral("The import was stopped before row %1.")
                                             : QStringLiteral("تم إيقاف الاستيراد قبل السطر %1."))
                                        .arg(outcome.stoppedBeforeRow);
    if (!outcome.duplicates.isEmpty()) {
        text += QLatin1Char('\n') + (english ? QStringLiteral("Patients that look like one registered already:")
                                             : QStringLiteral("مرضى يشبهون مريضاً مسجلاً من قبل:"));
        // The Duplicates window lists them all.
        for (const ImportOutcome::Duplicate& d : outcome.duplicates.mid(0, kShown))
            text += QLatin1Char('\n') + (english ? QStringLiteral("Row %1: %2 - like %3")
                                                 : QStringLiteral("السطر %1: %2 - يشبه %3"))
                                            .arg(d.row)
                                            .arg(core::describePatient(d.imported), core::describePatient(d.registered));
        if (outcome.duplicates.size() > kShown)
            text += QLatin1Char('\n') + (english ? QStringLiteral("... and %1 more.") : QStringLiteral("... و %1 غيرهم."))
                                            .arg(outcome.duplicates.size() - kShown);
    }
    return text;
}

}  // namespace patients
