// The line that says how the patient list is narrowed.
#include "patients/list_state.h"

#include "core/foundation/language.h"
#include "data/query.h"
#include "patients/search.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace patients {

// The query pointer may be null; the widget then never reads a state, its note stays empty and
// update keeps it hidden.
ListState::ListState(data::Query* patients, QWidget* parent) : QWidget(parent), m_patients(patients)
{
    setObjectName(QStringLiteral("listState"));
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("listStateNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_showAll = new QPushButton(core::Tr::tr("Show all patients"), this);
    m_showAll->setObjectName(QStringLiteral("showAllPatients"));
    m_showAll->setAutoDefault(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_note, 1);
    layout->addWidget(m_showAll);
    connect(m_showAll, &QPushButton::clicked, this, &ListState::showAllClicked);
    // A fresh read (reset) and a change of state, such as the filter being turned on or off, can
    // each change what narrows the list, so either one builds the note again.
    if (patients) {
        connect(patients, &data::Dataset::reset, this, &ListState::update);
        connect(patients, &data::Dataset::stateChanged, this, &ListState::update);
    }
    update();
}

QString ListState::describe(const data::Query& patients)
{
    QStringList parts;
    // listedSearch has three outcomes here: no value means the list holds only a handed-over
    // patient, an empty string means no search, and any other text is the search shown.
    const std::optional<QString> search = listedSearch(patients);
    if (!search)
        parts << core::Tr::tr("only the patient handed over");
    else if (!search->isEmpty())
        parts << core::Tr::tr("search: ") + *search;
    // A filter counts only when it is switched on and has text beyond spaces; a filter of "  "
    // with filtered() true adds nothing.
    if (patients.filtered() && !patients.filter().trimmed().isEmpty())
        parts << core::Tr::tr("filter: ") + patients.filter();
    if (parts.isEmpty())
        return {};
    return core::Tr::tr("Listed: ") + parts.join(QStringLiteral("; "));
}

void ListState::update()
{
    const QString text = m_patients ? describe(*m_patients) : QString();
    m_note->setText(text);
    m_note->setToolTip(text);
    // The whole line hides when nothing narrows the list, so "Show all patients" appears only when
    // there is something to undo.
    setVisible(!text.isEmpty());
}

}  // namespace patients
