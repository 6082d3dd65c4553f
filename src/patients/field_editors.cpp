// Date and yes/no editors of the patient editor.
#include "patients/field_editors.h"

#include "data/win1256.h"

namespace patients {

DateField::DateField(QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
    connect(this, &QLineEdit::textEdited, this, &DateField::onEdited);
}

void DateField::setDateValue(const QDateTime& value)
{
    const QDateTime v = value.isValid() ? QDateTime(value.date(), QTime(0, 0)) : QDateTime();
    const QString shown = v.isValid() ? v.date().toString(QStringLiteral("dd/MM/yyyy")) : QString();
    if (text() != shown)
        setText(shown);
    if (v == m_value)
        return;
    m_value = v;
    emit dateValueChanged(m_value);
}

namespace {
QDate typedDate(const QString& text)
{
    const QString t = data::win1256::fold(text.trimmed());  // Arabic-Indic digits read as 0-9
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    return d;
}
}  // namespace

bool DateField::holdsDate() const { return text().trimmed().isEmpty() || typedDate(text()).isValid(); }

void DateField::onEdited(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime v;
    if (!t.isEmpty()) {
        const QDate d = typedDate(t);
        if (!d.isValid())
            return;  // still being typed
        v = QDateTime(d, QTime(0, 0));
    }
    if (v == m_value)
        return;
    m_value = v;
    emit dateValueChanged(m_value);
}

YesNoCheckBox::YesNoCheckBox(QWidget* parent) : QCheckBox(parent)
{
    connect(this, &QCheckBox::toggled, this, [this] { emit yesNoChanged(yesNo()); });
}

void YesNoCheckBox::setYesNo(const QString& text)
{
    setChecked(text.trimmed().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0);
}

}  // namespace patients
