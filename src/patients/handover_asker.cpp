// Asking the doctor about the patients handed over to this station.
#include "patients/handover_asker.h"

#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "patients/patient_flows.h"

namespace patients {

// The station is read once, when the asker is made, and used by every later queue.
HandOverAsker::HandOverAsker() : m_station(messaging::thisStation()) {}

// Each call builds a fresh queue over the master database for this station; nothing is kept
// between calls.
messaging::HandOverQueue HandOverAsker::queue() const { return {*core::modul->master, m_station}; }

int HandOverAsker::waitingCount() const
{
    // The count stays -1 when ignoreFailure swallows a failure of the read.
    int n = -1;
    core::ignoreFailure("the count on the button waits for the next poll", [&] { n = int(queue().waiting().size()); });
    return n;
}

QString HandOverAsker::question(const messaging::WaitingHandOver& waiting)
{
    return core::Tr::tr("Take the patient the reception sent?") +
           QStringLiteral("\n\n") + waiting.name + QStringLiteral("  (") +
           waiting.sent.toString(QStringLiteral("HH:mm")) + QLatin1Char(')');
}

// Stores the current count of ended consultations; held() stays true until consultationsEnded()
// returns a different count.
void HandOverAsker::hold() { m_heldAt = consultationsEnded(); }

// A hold that was never set, or was reset, is not held.
bool HandOverAsker::held() const { return m_heldAt && *m_heldAt == consultationsEnded(); }

std::optional<int> HandOverAsker::askNext(QWidget* parent)
{
    if (held())
        return std::nullopt;
    std::optional<messaging::WaitingHandOver> next;
    core::ignoreFailure("the waiting list is read again at the next poll", [&] { next = queue().first(); });
    if (!next)
        return std::nullopt;
    // The hold is set before the question is shown, so Cancel holds as well as OK.
    hold();
    const auto answer = core::message(parent, QMessageBox::Warning, QStringLiteral("Karvel"), question(*next),
                                      QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return std::nullopt;  // not now: the patient stays on the waiting list
    bool taken = false;
    core::ignoreFailure("a patient the list cannot let go of is asked about again",
                        [&] { taken = queue().remove(next->id); });
    if (!taken) {
        // Clearing the hold lets the next poll ask at once about whoever is first by then.
        m_heldAt.reset();  // another window took or removed him meanwhile
        return std::nullopt;
    }
    return next->pid;
}

}  // namespace patients
