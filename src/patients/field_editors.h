// Editors of the patient editor's field grid that the stock widgets lack: a date that
// may be empty, typed as day/month/year, and a check box that stores "YES" or "NO".
#pragma once
#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>

namespace patients {

// A date typed as dd/MM/yyyy; empty text is an empty date. The value changes only when
// the text is empty or a whole valid date, so half-typed text never reaches the field.
class DateField : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QDateTime dateValue READ dateValue WRITE setDateValue NOTIFY dateValueChanged USER true)
public:
    explicit DateField(QWidget* parent = nullptr);
    QDateTime dateValue() const { return m_value; }
    void setDateValue(const QDateTime& value);
    // False when the text is neither empty nor a date that exists (such as 31/02/1980).
    bool holdsDate() const;

signals:
    void dateValueChanged(const QDateTime& value);

private:
    void onEdited(const QString& text);
    QDateTime m_value;
};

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
