// The waiting-list window.
#include "patients/waiting_list.h"

#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace patients {

// The window opens already filled, because reload() runs as the last step; a double-click on any
// cell runs the same take as the Take button.
Tf_waiting::Tf_waiting(messaging::HandOverQueue queue, QWidget* parent) : QDialog(parent), m_queue(std::move(queue))
{
    setObjectName(QStringLiteral("f_waiting"));
    setWindowTitle(core::Tr::tr("Patients waiting"));
    setLayoutDirection(core::userDirection());

    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("WaitingTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("#"), core::Tr::tr("Name"),
                                        core::Tr::tr("Sent at")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    m_take = new QPushButton(core::Tr::tr("Take"), this);
    m_take->setObjectName(QStringLiteral("BtnTake"));
    m_take->setDefault(true);
    m_remove = new QPushButton(core::Tr::tr("Remove"), this);
    m_remove->setObjectName(QStringLiteral("BtnRemove"));
    m_close = new QPushButton(core::Tr::tr("Close"), this);
    m_close->setObjectName(QStringLiteral("BtnClose"));
    connect(m_take, &QPushButton::clicked, this, &Tf_waiting::TakeClick);
    connect(m_remove, &QPushButton::clicked, this, &Tf_waiting::RemoveClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &Tf_waiting::TakeClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_take);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(480, 320);
    reload();
}

void Tf_waiting::reload()
{
    // The rows are cleared before the read so that a read that never assigns leaves an empty list,
    // and selected() cannot hand back an entry from an earlier read.
    m_rows.clear();
    core::orTell(this, [&] { m_rows = m_queue.waiting(); });
    m_table->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const messaging::WaitingHandOver& w = m_rows[r];
        // Entries sent today show only hour and minute, for example "09:05"; older ones add the
        // date in year-month-day form.
        const QString sent = w.sent.date() == QDate::currentDate() ? w.sent.toString(QStringLiteral("HH:mm"))
                                                                    : w.sent.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // The first column is the 1-based place in the queue, not the patient's number.
        const QStringList cells{QString::number(r + 1), w.name, sent};
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Selecting the first row's name cell lets the default Take button, or Enter, act at once on
    // the earliest arrival.
    if (!m_rows.isEmpty())
        m_table->setCurrentCell(0, 1);
    m_take->setEnabled(!m_rows.isEmpty());
    m_remove->setEnabled(!m_rows.isEmpty());
}

// The table's current row is -1 when nothing is selected, and it is checked against m_rows, which
// holds the id and pid the table does not show.
std::optional<messaging::WaitingHandOver> Tf_waiting::selected() const
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows[row];
}

// The entry leaves the queue before the window closes. When orTell returns false, the window stays
// open and m_taken stays unset.
void Tf_waiting::TakeClick()
{
    const auto chosen = selected();
    if (!chosen)
        return;
    bool removed = false;
    if (!core::orTell(this, [&] { removed = m_queue.remove(chosen->id); }))
        return;
    if (!removed) {
        reload();  // taken or removed meanwhile
        return;
    }
    // m_taken is set before accept() so that taken() has a value once the dialog has returned.
    m_taken = chosen->pid;
    accept();
}

void Tf_waiting::RemoveClick()
{
    const auto chosen = selected();
    if (!chosen)
        return;
    // remove's result is ignored here; reloading either way shows whatever the queue now holds.
    core::orTell(this, [&] { m_queue.remove(chosen->id); });
    reload();
}

}  // namespace patients
