// The yes/no editor of the patient editor.
#include "patients/field_editors.h"

namespace patients {

YesNoCheckBox::YesNoCheckBox(QWidget* parent) : QCheckBox(parent)
{
    connect(this, &QCheckBox::toggled, this, [this] { emit yesNoChanged(yesNo()); });
}

void YesNoCheckBox::setYesNo(const QString& text)
{
    setChecked(text.trimmed().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0);
}

}  // namespace patients
