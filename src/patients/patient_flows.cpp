// Patient and consultation editing flows under cached updates.
#include "patients/patient_flows.h"

#include "core/data_module/counters.h"
#include "core/foundation/error_text.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/save_failure.h"
#include "core/foundation/window_registry.h"
#include "data/data_error.h"
#include "data/field.h"
#include "patients/duplicate_question.h"
#include "patients/p_newp.h"
#include "patients/search.h"

#include <QDialog>

namespace patients {

namespace {

// Back to the patient the flow worked on, or the first row when it is not listed.
void reopenAt(int pid)
{
    data::Query* qp = core::modul->qpatients;
    // Cached updates are switched off before close and open so the rows are read again from the
    // server. A failure to switch them off is ignored because the list is reopened right after.
    core::ignoreFailure("the list is read again just after", [&] { qp->setCachedUpdates(false); });
    qp->close();
    qp->open();
    // A pid of 0 means no patient, so the list stays on the first row that open gives.
    if (pid != 0)
        qp->locate(QStringLiteral("PID"), pid);
}

}  // namespace

// Two tries are made to make pid the current row. First the list as it is searched now is read
// again and located. If another row stays current, the query's condition line is replaced by one
// that lists that number alone, and the list is reopened.
int openRegisteredPatient(QWidget* parent, int pid)
{
    data::Query* qp = core::modul->qpatients;
    try {
        reopenAt(pid);
        // locate leaves some other row current when pid is not among the listed rows, so comparing
        // the current PID tells whether the first try worked.
        if (qp->field(QStringLiteral("PID")).asInteger() != pid) {
            // Not in the list as it is searched now: list that patient alone.
            qp->close();
            qp->setSqlLine(kConditionLine, handOverCondition(QString::number(pid)));
            qp->open();
        }
    } catch (const data::DataError& e) {
        showError(parent, e.message());
        return 0;
    }
    // An empty list here means the patient could not be listed even alone. Returning 0 keeps the
    // editor from running on no row.
    if (qp->isEmpty())
        return 0;
    // The list is not empty here, so Edit never inserts and drew stays false. No duplicate
    // question is asked, and no number is given back.
    return runPatientEdit(parent, PatientEdit::Edit);
}

void showError(QWidget* parent, const QString& message)
{
    core::message(parent, QMessageBox::Critical, QStringLiteral("Karvel"), message);
}

QString saveFailureText(const data::DataError& error)
{
    // The text is chosen in three cases, checked in order. A duplicate key whose message names
    // PATIENTSINDEX2 gets the file-number text without the raw message. Any other duplicate key
    // gets the number text with the message appended. Anything else gets the general text with the
    // message.
    const bool english = core::isEnglishUser();
    const QString m = error.message();
    const bool duplicate = error.failure() == data::Failure::DuplicateKey;
    if (duplicate && m.contains(QLatin1String("PATIENTSINDEX2"), Qt::CaseInsensitive))
        return english ? QStringLiteral("The patient was not saved: another patient already has this file number.")
                       : QStringLiteral("لم يتم حفظ المريض: رقم الملف هذا مستخدم لمريض آخر.");
    if (duplicate)
        return english ? QStringLiteral("The patient was not saved: another patient already has this number.\n%1").arg(m)
                       : QStringLiteral("لم يتم حفظ المريض: هذا الرقم مستخدم لمريض آخر.\n%1").arg(m);
    return english ? QStringLiteral("The patient was not saved:\n%1").arg(m)
                   : QStringLiteral("لم يتم حفظ المريض:\n%1").arg(m);
}

int runPatientEdit(QWidget* parent, PatientEdit kind)
{
    data::Query* qp = core::modul->qpatients;
    // Cached updates hold the typing inside the dataset until applyUpdates. Every way out below
    // applies them or cancels them, and reopenAt then turns them off.
    qp->setCachedUpdates(true);
    int pid = 0;
    // drew is true when the row is a new insert that drew a fresh number. It decides both the
    // duplicate question and whether the number is given back.
    bool drew = false;
    try {
        if (!qp->isActive())
            qp->open();
        if (kind == PatientEdit::Edit) {
            // Emptiness is read before edit(), because after edit() inserts into an empty list the
            // list is no longer empty.
            const bool empty = qp->isEmpty();
            qp->edit();  // an empty list inserts, drawing a number
            drew = empty;
        } else {
            qp->insert();
            drew = true;
        }
        // pid is read after edit or insert, so a new row yields the number it just drew.
        pid = qp->field(QStringLiteral("PID")).asInteger();
    } catch (const data::DataError& e) {
        // When the edit cannot begin, the cache is cancelled and the list is read again at its
        // first row (pid 0) before the error is shown. The flow then returns 0.
        core::ignoreFailure("the edit could not begin, which is told", [&] { qp->cancelUpdates(); });
        core::ignoreFailure("the edit could not begin, which is told", [&] { reopenAt(0); });
        showError(parent, e.message());
        return 0;
    }

    // Each pass shows the editor once. A continue shows it again over the typing still in the
    // cache; a break goes on to the final reread.
    for (;;) {
        int result = QDialog::Rejected;
        try {
            // A new editor is built on each pass and works on the current row of qpatients. An
            // exception while building or showing it is told and then treated like Cancel.
            Tf_newp editor(parent);
            result = core::showModal(editor);
        } catch (...) {
            showError(parent, core::currentErrorText());
            result = QDialog::Rejected;
        }
        // Only an accepted row with a newly drawn number is checked for an existing look-alike
        // patient.
        if (result == QDialog::Accepted && drew) {
            // A new patient: ask first when someone like them is registered already.
            DuplicateAnswer answer;
            try {
                if (qp->isEditing())
                    qp->post();  // into the cache: the full name is made on post
                answer = askAboutDuplicates(parent, patientKeyOf(*qp));
            } catch (const data::DataError&) {
                // The look-up is a help; a failure of it does not stop the save.
            }
            // Back returns to the editor. The row posted into the cache is put back into edit mode
            // so the typing can still be changed.
            if (answer.choice == DuplicateAnswer::Back) {
                core::ignoreFailure("the editor shows the typing either way", [&] {
                    if (!qp->isEditing() && qp->updatesPending())
                        qp->edit();
                });
                continue;
            }
            // Open drops this new row and edits the registered patient instead. The number is
            // given back only for NewGivingBack. The value returned is the registered pid, not the
            // dropped one.
            if (answer.choice == DuplicateAnswer::Open) {
                core::ignoreFailure("the registered patient opens instead", [&] { qp->cancelUpdates(); });
                if (kind == PatientEdit::NewGivingBack)
                    core::ignoreFailure("a number not given back is only a gap",
                                        [&] { core::giveBackNumber(*core::modul->master, QStringLiteral("NEXTP"), pid); });
                return openRegisteredPatient(parent, answer.pid);
            }
        }
        if (result == QDialog::Accepted) {
            try {
                // applyUpdates sends the cached row to the server. On success the loop ends and
                // the list is reopened at pid.
                qp->applyUpdates();
                break;
            } catch (const data::DataError& e) {
                // What was typed stays in the cache; say why and let the user correct it.
                // When another station changed the patient since it was read, the user
                // may read it again instead (dropping this typing).
                const auto after = core::tellRefusal(parent, saveFailureText(e),
                                                     core::changedElsewhere(e) && kind == PatientEdit::Edit, [&] {
                                                         qp->cancelUpdates();
                                                         qp->locate(QStringLiteral("PID"), pid);
                                                         qp->edit();
                                                     });
                // After a reload the editor is shown again, over the values just read.
                if (after == core::AfterRefusal::Reloaded)
                    continue;
                core::ignoreFailure("the refusal is told; the editor shows the typing either way", [&] {
                    if (!qp->isEditing() && qp->updatesPending())
                        qp->edit();
                });
                // If typing is still in the cache or the row is still being edited, the editor
                // comes back. Otherwise nothing is left to save and the loop ends.
                if (qp->updatesPending() || qp->isEditing())
                    continue;
                break;
            } catch (...) {
                showError(parent, core::currentErrorText());
                break;
            }
        }
        // This point is reached on Cancel, or when the editor itself failed. Either way the typing
        // is dropped.
        core::ignoreFailure("the typing is dropped; the list is read again just after", [&] { qp->cancelUpdates(); });
        // Only NewGivingBack returns the drawn number. NewKeeping keeps it, and an Edit that
        // inserted into an empty list keeps it as well.
        if (kind == PatientEdit::NewGivingBack && drew)
            core::ignoreFailure("a number not given back is only a gap",
                                [&] { core::giveBackNumber(*core::modul->master, QStringLiteral("NEXTP"), pid); });
        break;
    }

    try {
        // A failed reread is told, but pid is still returned.
        reopenAt(pid);
    } catch (const data::DataError& e) {
        showError(parent, e.message());
    }
    return pid;
}

namespace {
// Counts the calls of runNewConsultation that have returned, for consultationsEnded.
int s_consultationsEnded = 0;
}  // namespace

void runNewConsultation(QWidget* parent)
{
    // The destructor runs however the function leaves, normally or by an exception, so each call
    // is counted once whether or not the record was saved.
    struct Ended {
        ~Ended() { ++s_consultationsEnded; }
    } ended;
    core::openWindow(QStringLiteral("Tf_ndetpati"), parent, {{QStringLiteral("mode"), QStringLiteral("new")}});
}

int consultationsEnded() { return s_consultationsEnded; }

}  // namespace patients
