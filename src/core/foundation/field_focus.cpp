// Messages about one field and the focus that goes back to it.
#include "core/foundation/field_focus.h"

#include "core/foundation/modal.h"
#include "data/field_binding.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

namespace core {

void focusField(QObject* field)
{
    // A null field or one that is not a widget is left alone, since qobject_cast gives null for
    // both.
    auto* w = qobject_cast<QWidget*>(field);
    if (!w)
        return;
    w->setFocus(Qt::OtherFocusReason);
    // Selecting the text lets typing replace the wrong value at once. An editable combo box
    // selects through its line edit; a plain one only takes the focus.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->selectAll();
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
        s->selectAll();
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit())
        c->lineEdit()->selectAll();
}

QWidget* fieldNamedIn(const QWidget* window, const QString& message)
{
    // Captures the text between the quotes after Field: "Field 'USERNAME' must have a value" gives
    // USERNAME; only the first match counts.
    static const QRegularExpression named(QStringLiteral("Field '([^']+)'"));
    const QRegularExpressionMatch m = named.match(message);
    return m.hasMatch() ? fieldBoundTo(window, m.captured(1)) : nullptr;
}

QWidget* fieldBoundTo(const QWidget* window, const QString& column)
{
    if (!window || column.isEmpty())
        return nullptr;
    const QList<data::Bindings*> all = window->findChildren<data::Bindings*>();
    // The first bindings object with a control for the column wins, in findChildren's order.
    for (const data::Bindings* b : all)
        if (auto* w = qobject_cast<QWidget*>(b->controlOf(column)))
            return w;
    return nullptr;
}

QMessageBox::StandardButton fieldMessage(QWidget* window, QObject* field, QMessageBox::Icon icon,
                                         const QString& title, const QString& text)
{
    const QMessageBox::StandardButton answer = message(window, icon, title, text);
    // Focus moves after the box closes, so it lands on the field. A message that names no bound
    // field leaves the focus where it was.
    focusField(field ? field : fieldNamedIn(window, text));
    return answer;
}

}  // namespace core
