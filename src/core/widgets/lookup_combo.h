// LookupComboBox: a drop-down list whose value is the text of the entry picked. A value
// that is not in the list shows as no entry (and stays as it is until the user picks
// one), so it can be bound to a text column with data::FieldBinding.
#pragma once
#include <QComboBox>

namespace core {

class LookupComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit LookupComboBox(QWidget* parent = nullptr);

    QString value() const { return m_value; }
    void setValue(const QString& value);
    // Replaces the entries, keeping the value.
    void setEntries(const QStringList& entries);

signals:
    // Only when the user picks an entry.
    void valueChanged(const QString& value);

private:
    void showValue(const QString& value);
    QString m_value;
};

}  // namespace core
