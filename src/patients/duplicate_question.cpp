// The duplicate question on a new patient's save, in the user's language.
#include "patients/duplicate_question.h"

#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "data/dataset.h"
#include "data/field.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace patients {

// Reads five fields of the dataset's current row, in the order core::PatientKey takes them, so the
// patient's row must be current before the call.
core::PatientKey patientKeyOf(data::Dataset& ds)
{
    return {ds.field(QStringLiteral("PID")).asInteger(), ds.field(QStringLiteral("FILENO")).asString(),
            ds.field(QStringLiteral("ALLN")).asString(), ds.field(QStringLiteral("BIRTHD")).asDate(),
            ds.field(QStringLiteral("TEL")).asString()};
}

DuplicateAnswer askAboutDuplicates(QWidget* parent, const core::PatientKey& patient)
{
    // An empty result means no likely duplicate, and the default DuplicateAnswer is Save with pid
    // 0, so the save goes on without asking anything.
    const QVector<core::PatientKey> found = core::likelyDuplicatesOf(*core::modul->master, patient);
    if (found.isEmpty())
        return {};
    // Only the first match is described and only its pid can be opened, however many matches were
    // found.
    const core::PatientKey& first = found.first();
    const bool english = core::isEnglishUser();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Karvel"),
                    english ? QStringLiteral("A patient like this is already registered: %1. Save anyway?")
                                  .arg(core::describePatient(first))
                            : QStringLiteral("يوجد مريض مسجل مشابه لهذا المريض: %1. هل تريد الحفظ على أي حال؟")
                                  .arg(core::describePatient(first)),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Open, parent);
    box.setObjectName(QStringLiteral("duplicateQuestion"));
    // Non-English users get Arabic text, which reads right to left, so the whole box is mirrored
    // for them.
    if (!english)
        box.setLayoutDirection(Qt::RightToLeft);
    box.button(QMessageBox::Yes)->setText(english ? QStringLiteral("Save anyway") : QStringLiteral("احفظ"));
    box.button(QMessageBox::No)->setText(english ? QStringLiteral("Back") : QStringLiteral("رجوع"));
    box.button(QMessageBox::Open)->setText(english ? QStringLiteral("Open the registered patient")
                                                   : QStringLiteral("افتح المريض المسجل"));
    // Back is the default so that pressing Enter never saves a likely duplicate.
    box.setDefaultButton(QMessageBox::No);
    switch (core::showModal(box)) {
    case QMessageBox::Yes: return {DuplicateAnswer::Save, 0};
    case QMessageBox::Open: return {DuplicateAnswer::Open, first.pid};
    // Any other result, such as the box being closed, is taken as Back.
    default: return {DuplicateAnswer::Back, 0};
    }
}

}  // namespace patients
