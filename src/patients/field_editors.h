// An editor of the patient editor's field grid that the stock widgets lack: a check box
// that stores "YES" or "NO".
#pragma once
#include <QCheckBox>

namespace patients {

// Checked reads and writes "YES", unchecked "NO".
class YesNoCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QString yesNo READ yesNo WRITE setYesNo NOTIFY yesNoChanged USER true)
public:
    explicit YesNoCheckBox(QWidget* parent = nullptr);
    QString yesNo() const { return isChecked() ? QStringLiteral("YES") : QStringLiteral("NO"); }
    void setYesNo(const QString& text);

signals:
    void yesNoChanged(const QString& text);
};

}  // namespace patients
