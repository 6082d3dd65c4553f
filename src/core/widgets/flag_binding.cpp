// FlagBinding: field to box on every move and change of the row, box to field on clicks.
#include "core/widgets/flag_binding.h"

#include "data/data_error.h"
#include "data/dataset.h"

#include <QCheckBox>

namespace core {

// Letter case is ignored, so "TRUE" ticks the box; any other text, an empty one included, shows
// greyed.
Qt::CheckState checkStateForFlag(const QString& flag)
{
    if (flag.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return Qt::Checked;
    if (flag.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

FlagBinding::FlagBinding(QCheckBox* box, data::Dataset* dataset, const QString& column)
    : QObject(box), m_box(box), m_ds(dataset), m_column(column)
{
    box->setTristate(true);
    // The box's own toggling is replaced by the rule above: it always shows the field.
    connect(box, &QCheckBox::clicked, this, &FlagBinding::clicked);
    if (m_ds) {
        connect(m_ds, &data::Dataset::reset, this, &FlagBinding::refresh);
        connect(m_ds, &data::Dataset::currentChanged, this, &FlagBinding::refresh);
        connect(m_ds, &data::Dataset::stateChanged, this, &FlagBinding::refresh);
        // rowChanged reports any row, and only a change to the current record alters what the box
        // shows.
        connect(m_ds, &data::Dataset::rowChanged, this, [this](int row) {
            if (m_ds && row == m_ds->recNo())
                refresh();
        });
    }
    refresh();
}

void FlagBinding::refresh()
{
    if (!m_box)
        return;
    // With no dataset, an inactive one, or no current record (recNo below zero), the box shows
    // unticked rather than greyed.
    const bool hasRow = m_ds && m_ds->isActive() && m_ds->recNo() >= 0;
    const QString flag = hasRow ? m_ds->field(m_column).asString() : QString();
    m_box->setCheckState(hasRow ? checkStateForFlag(flag) : Qt::Unchecked);
}

void FlagBinding::clicked()
{
    // With nowhere to write, refresh undoes the state that Qt's own click toggling set.
    if (!m_box || !m_ds || !m_ds->isActive() || m_ds->recNo() < 0) {
        refresh();
        return;
    }
    try {
        // The state is read from the field, because the click has already moved the box: "TRUE"
        // writes "False", while "T" or empty text writes "True".
        const bool wasTicked = checkStateForFlag(m_ds->field(m_column).asString()) == Qt::Checked;
        if (m_ds->state() == data::Dataset::State::Browse)
            m_ds->edit();
        m_ds->field(m_column).setString(wasTicked ? QStringLiteral("False") : QStringLiteral("True"));
    } catch (const data::DataError& e) {
        // The box matches the stored text again before writeFailed is emitted.
        refresh();
        emit writeFailed(e.message());
        return;
    }
    // Replaces Qt's toggled state with the text just written.
    refresh();
}

}  // namespace core
