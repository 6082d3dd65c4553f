// IndexWait: the actions held while the name index is built, and the poll that runs them.
#include "patients/index_wait.h"

#include "core/foundation/language.h"
#include "core/data_module/p_modul.h"

#include <QTimer>

namespace patients {

bool indexBuilding()
{
    return core::modul && core::modul->patientIndex && core::modul->patientIndex->isBuilding();
}

IndexWait::IndexWait(QObject* parent, Note showNote) : QObject(parent), m_showNote(std::move(showNote))
{
    m_timer = new QTimer(this);
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &IndexWait::poll);
    // A window opened during the build learns when it ends even if nothing waits.
    if (indexBuilding()) {
        m_watching = true;
        m_timer->start();
    }
}

QString IndexWait::noteText()
{
    return core::Tr::tr("Preparing the patient list: searches and the end of the list follow in a moment...");
}

bool IndexWait::hold(Kind kind, std::function<void()> action)
{
    if (!indexBuilding())
        return false;
    m_held[kind] = std::move(action);
    if (m_showNote)
        m_showNote(noteText());
    m_watching = true;
    m_timer->start();
    return true;
}

void IndexWait::poll()
{
    if (indexBuilding())
        return;
    m_timer->stop();
    m_watching = false;
    if (m_showNote && !m_held.empty())
        m_showNote(QString());
    // In the order of the kinds: the search first, then the move to its end.
    auto held = std::move(m_held);
    m_held.clear();
    for (auto& [kind, action] : held)
        action();
    emit indexReady();
}

}  // namespace patients
