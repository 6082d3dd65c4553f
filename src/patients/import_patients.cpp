// The browser's import step over the import grid.
#include "patients/import_patients.h"

#include "core/language.h"
#include "core/modal.h"
#include "core/duplicate_index.h"
#include "core/p_modul.h"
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

// False when the row has a birth date that could not be read.
bool fillRow(data::Dataset& ds, const ImportGrid& grid, int row)
{
    bool dated = true;
    for (int c = 0; c < int(std::size(kTargets)); ++c) {
        const QString text = grid.cell(row, c).trimmed();
        if (c == kBirthDateColumn) {
            const QDate date = importDate(text);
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

QString rowFailureText(int shownRow, const QString& fileNo, const QString& reason)
{
    const QString where = core::isEnglishUser()
                              ? QStringLiteral("Row %1, file number \"%2\":").arg(shownRow).arg(fileNo)
                              : QStringLiteral("السطر %1، رقم الملف \"%2\":").arg(shownRow).arg(fileNo);
    return QStringLiteral("Error \n") + where + QLatin1Char('\n') + reason;
}

}  // namespace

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
    for (const char* f : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(datePart, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

ImportOutcome importPatients(QWidget* parent, const ImportGrid& grid, const ImportProgress& progress)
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
    int inBatch = 0;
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
            ++outcome.imported;
            if (!dated)
                outcome.undatedRows.append(r + 1);
            if (checking) {
                const core::PatientKey added = patientKeyOf(*qp);
                const QVector<core::PatientKey> like = index.find(added);
                if (!like.isEmpty())
                    outcome.duplicates.append({r + 1, added, like.first()});
                index.add(added);
            }
            if (++inBatch >= kImportBatchRows) {
                db->commitWriteBatch();
                inBatch = 0;
            }
        } catch (const std::exception& e) {
            try {
                qp->cancel();
            } catch (...) {
            }
            outcome.failedRows.append(r + 1);
            const auto* dataError = dynamic_cast<const data::DataError*>(&e);
            const QString reason =
                dataError ? saveFailureText(*dataError) : QString::fromUtf8(e.what());
            // The rows before it are saved before the message waits for the user.
            try {
                db->commitWriteBatch();
                inBatch = 0;
            } catch (...) {
            }
            core::message(parent, QMessageBox::Warning, QStringLiteral("Karvel"),
                          rowFailureText(r + 1, grid.cell(r, 0).trimmed(), reason));
        }
    }
    db->commitWriteBatch();
    if (progress && outcome.stoppedBeforeRow == 0)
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
    QString text = english ? QStringLiteral("Patients imported: %1.").arg(outcome.imported)
                           : QStringLiteral("عدد المرضى المستوردين: %1.").arg(outcome.imported);
    if (!outcome.failedRows.isEmpty())
        text += QLatin1Char('\n') + (english ? QStringLiteral("Rows not imported: %1.") : QStringLiteral("سطور لم تستورد: %1."))
                                        .arg(list(outcome.failedRows));
    if (!outcome.skippedRows.isEmpty())
        text += QLatin1Char('\n') + (english ? QStringLiteral("Rows skipped (no file number): %1.")
                                             : QStringLiteral("سطور تم تجاوزها (بدون رقم ملف): %1."))
                                        .arg(list(outcome.skippedRows));
    if (!outcome.undatedRows.isEmpty())
        text += QLatin1Char('\n') + (english ? QStringLiteral("Rows imported without a birth date (it could not be read): %1.")
                                             : QStringLiteral("سطور استوردت بدون تاريخ ميلاد (تعذرت قراءته): %1."))
                                        .arg(list(outcome.undatedRows));
    if (!outcome.missingResultRows.isEmpty())
        text += QLatin1Char('\n') + (english ? QStringLiteral("Rows with a formula saved without its value (recalculate and "
                                                              "save the file in its spreadsheet program): %1.")
                                             : QStringLiteral("سطور فيها صيغة حُفظت بلا قيمتها (أعد الحساب في برنامج "
                                                              "الجداول واحفظ الملف): %1."))
                                            .arg(list(outcome.missingResultRows));
    if (outcome.stoppedBeforeRow > 0)
        text += QLatin1Char('\n') + (english ? QStringLiteral("The import was stopped before row %1.")
                                             : QStringLiteral("تم إيقاف الاستيراد قبل السطر %1."))
                                        .arg(outcome.stoppedBeforeRow);
    if (!outcome.duplicates.isEmpty()) {
        text += QLatin1Char('\n') + (english ? QStringLiteral("Patients that look like one registered already:")
                                             : QStringLiteral("مرضى يشبهون مريضاً مسجلاً من قبل:"));
        // A message box holds a screenful; the Duplicates window lists them all.
        constexpr int kShown = 40;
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
