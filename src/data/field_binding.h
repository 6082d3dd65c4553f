// FieldBinding: keeps one property of a control in step with one column of a dataset's
// current row, in both directions. The control is any QObject: by default its USER
// property is bound (QLineEdit::text, QDateTimeEdit::dateTime, QCheckBox::checked,
// QComboBox::currentText); a control without one, such as a plain-text edit, names the
// property to bind ("plainText").
//
// Field to control: whenever the row moves, is re-read or changes, or the dataset's
// state changes. Control to field: when the property's notify signal fires, the dataset
// goes into edit mode and the value is written. A bool property writes "True"/"False"
// into a text column and 1/0 into a numeric one.
#pragma once
#include <QByteArray>
#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace data {

class Dataset;
class DataSource;

class FieldBinding : public QObject {
    Q_OBJECT
public:
    // Without a parent the binding belongs to the control.
    FieldBinding(QObject* control, Dataset* dataset, const QString& column, const QByteArray& property = {},
                 QObject* parent = nullptr);

    QObject* control() const { return m_control; }
    Dataset* dataset() const;
    QString column() const { return m_column; }
    QByteArray propertyName() const { return m_property.isValid() ? QByteArray(m_property.name()) : QByteArray(); }
    // False when the control has no such property (or no USER property): the binding
    // then does nothing.
    bool isValid() const { return m_property.isValid(); }

    // A read-only binding shows the field but never writes it back.
    void setReadOnly(bool on) { m_readOnly = on; }
    bool readOnly() const { return m_readOnly; }

    // Shows the field's current value in the control.
    void refresh();
    // Writes the control's value into the field, as a change by the user does.
    void updateField();
    // Why the field refused the value the control holds now; empty when the control holds
    // another value than the one refused (or the field took what the control shows).
    QString refusal() const;

signals:
    // Writing the control's value into the field failed; the control shows the field again
    // (or keeps a value the field refused, for the user to correct).
    void writeFailed(const QString& message, QObject* control);

private slots:
    void controlChanged();

private:
    void onRowChanged(int row);

    QPointer<QObject> m_control;
    QPointer<Dataset> m_ds;
    QString m_column;
    QMetaProperty m_property;
    bool m_readOnly = false;
    bool m_showing = false;  // writing the control from the field
    bool m_writing = false;  // writing the field from the control
    QString m_refusal;
    QVariant m_refused;  // the control's value the field refused
};

// Owns the bindings of one window.
class Bindings : public QObject {
    Q_OBJECT
public:
    explicit Bindings(QObject* parent = nullptr) : QObject(parent) {}

    FieldBinding* bind(QObject* control, Dataset* dataset, const QString& column, const QByteArray& property = {});
    FieldBinding* bind(QObject* control, DataSource* source, const QString& column, const QByteArray& property = {});
    void refreshAll();
    // Makes every binding (present and future) read-only, or writable again.
    void setReadOnly(bool on);
    bool readOnly() const { return m_readOnly; }
    // The binding of a control, if any; the control bound to a column, if any.
    FieldBinding* bindingOf(const QObject* control) const;
    QObject* controlOf(const QString& column) const;
    // The first binding whose control holds a value its field refused, if any.
    FieldBinding* firstRefused() const;

signals:
    void writeFailed(const QString& message, QObject* control);

private:
    QList<QPointer<FieldBinding>> m_bindings;
    bool m_readOnly = false;
};

}  // namespace data
