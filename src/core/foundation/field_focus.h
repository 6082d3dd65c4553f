// Messages about one field: the message goes through the modal seam and the focus goes
// back to the field it is about, its text selected, so the user corrects it at once. Every
// window's save and validation failures go through here.
#pragma once
#include <QMessageBox>
#include <QString>

class QObject;
class QWidget;

namespace core {

// Puts the focus on a field (a widget; anything else is left alone) and selects its text.
void focusField(QObject* field);

// The control bound (through the window's bindings) to a column; nullptr when none is.
QWidget* fieldBoundTo(const QWidget* window, const QString& column);

// The control bound (through the window's bindings) to the column an access-layer message
// names, as in "Field 'USERNAME' must have a value"; nullptr when it names none.
QWidget* fieldNamedIn(const QWidget* window, const QString& message);

// Shows the message; the focus then goes to field or, when there is none, to the field the
// message names.
QMessageBox::StandardButton fieldMessage(QWidget* window, QObject* field, QMessageBox::Icon icon,
                                         const QString& title, const QString& text);

}  // namespace core
