// LookupComboBox.
#include "core/widgets/lookup_combo.h"

#include <QSignalBlocker>

namespace core {

LookupComboBox::LookupComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // activated comes only from the user, not from showValue's setCurrentIndex; picking the
    // current value again emits nothing.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString picked = itemText(index);
        if (picked == m_value)
            return;
        m_value = picked;
        emit valueChanged(m_value);
    });
}

void LookupComboBox::setValue(const QString& value)
{
    m_value = value;
    showValue(value);
}

void LookupComboBox::setEntries(const QStringList& entries)
{
    // Signals are blocked while the list is rebuilt, then m_value is selected again among the new
    // entries.
    const QSignalBlocker block(this);
    clear();
    addItems(entries);
    showValue(m_value);
}

void LookupComboBox::showValue(const QString& value)
{
    const QSignalBlocker block(this);
    // An empty or unlisted value gives index -1, which shows no entry while m_value keeps its
    // text.
    setCurrentIndex(value.isEmpty() ? -1 : findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

}  // namespace core
