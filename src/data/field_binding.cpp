#include "data/field_binding.h"

#include "data/data_error.h"
#include "data/data_source.h"
#include "data/dataset.h"
#include "data/field.h"

#include <QDateTime>
#include <QMetaMethod>
#include <QtDebug>

namespace data {

namespace {

bool isTextColumn(const FieldDef* def)
{
    return !def || def->type == FieldType::Text || def->type == FieldType::Memo || def->type == FieldType::Unknown;
}

bool isNumericColumn(const FieldDef* def)
{
    return def && (def->type == FieldType::Integer || def->type == FieldType::BigInt || def->type == FieldType::Float);
}

// The value a control property shows for a field.
QVariant valueForControl(const Field& f, const QMetaProperty& prop, const QVariant& current)
{
    switch (prop.metaType().id()) {
    case QMetaType::QString: return f.asString();
    case QMetaType::Bool: return f.asBoolean();
    case QMetaType::Int:
    case QMetaType::UInt: return f.asInteger();
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return f.value().toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: return f.asFloat();
    case QMetaType::QDate: return f.asDate();
    case QMetaType::QTime: return f.asTime();
    case QMetaType::QDateTime: {
        // The field holds a wall-clock value: keep its date and time as they read, in the
        // control's own kind of time (local, UTC, offset), so that no zone shifts it.
        const QDateTime dt = f.asDateTime();
        if (!dt.isValid())
            return QDateTime();
        QDateTime shown = current.toDateTime();
        if (!shown.isValid())
            return QDateTime(dt.date(), dt.time());
        shown.setDate(dt.date());
        shown.setTime(dt.time());
        return shown;
    }
    default: return f.value();
    }
}

// The value written into a field for a control property's value.
QVariant valueForField(const Field& f, const QVariant& v)
{
    const FieldDef* def = f.def();
    const bool text = isTextColumn(def);
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        if (def && def->type == FieldType::Boolean)
            return v.toBool();
        if (isNumericColumn(def))
            return v.toBool() ? 1 : 0;
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return {};
        if (text)
            return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd/MM/yyyy"))
                                            : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        return wallClock(dt.date(), dt.time());
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid())
            return {};
        return text ? QVariant(d.toString(QStringLiteral("dd/MM/yyyy"))) : QVariant(wallClock(d));
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (!t.isValid())
            return {};
        return text ? QVariant(t.toString(QStringLiteral("hh:mm:ss"))) : QVariant(timeOfDay(t));
    }
    default: return v;
    }
}

// The line of text a control edits: the control itself, or the line edit of an editable
// combo box; nullptr for other controls.
QObject* lineOf(QObject* control)
{
    if (control->metaObject()->indexOfProperty("maxLength") >= 0)
        return control;
    for (QObject* child : control->children())
        if (child->inherits("QLineEdit"))
            return child;
    return nullptr;
}

// A control with a "maxLength" property (a line edit, or the line edit of an editable
// combo box) takes no more characters than the text column holds.
void limitLength(QObject* control, const FieldDef* def)
{
    if (!def || def->readOnly || def->type != FieldType::Text || def->size <= 0)
        return;
    QObject* target = lineOf(control);
    if (target && target->property("maxLength").toInt() != def->size)
        target->setProperty("maxLength", def->size);
}

// A value shown in a read-only box narrower than the text reads from its start: a long
// diagnosis shows "Hypertension, esse", never "…pertension". An editable box keeps the
// cursor after the text, where typing continues.
void showFromTheStart(QObject* control)
{
    QObject* line = lineOf(control);
    if (line && line->property("readOnly").toBool() && !line->property("focus").toBool())
        line->setProperty("cursorPosition", 0);
}
}  // namespace

FieldBinding::FieldBinding(QObject* control, Dataset* dataset, const QString& column, const QByteArray& property,
                           QObject* parent)
    : QObject(parent ? parent : control), m_control(control), m_ds(dataset), m_column(column)
{
    if (control) {
        const QMetaObject* mo = control->metaObject();
        if (property.isEmpty()) {
            m_property = mo->userProperty();
        } else {
            const int i = mo->indexOfProperty(property.constData());
            if (i >= 0)
                m_property = mo->property(i);
        }
    }
    if (!m_property.isValid()) {
        qWarning("FieldBinding: %s has no property %s to bind to %s",
                 control ? control->metaObject()->className() : "(no control)",
                 property.isEmpty() ? "(user property)" : property.constData(), qPrintable(column));
        return;
    }
    if (parent && parent != control)
        connect(control, &QObject::destroyed, this, &QObject::deleteLater);
    if (m_property.hasNotifySignal()) {
        const int slot = metaObject()->indexOfSlot("controlChanged()");
        connect(control, m_property.notifySignal(), this, metaObject()->method(slot));
    }
    if (m_ds) {
        connect(m_ds, &Dataset::reset, this, &FieldBinding::refresh);
        connect(m_ds, &Dataset::currentChanged, this, &FieldBinding::refresh);
        connect(m_ds, &Dataset::stateChanged, this, &FieldBinding::refresh);
        connect(m_ds, &Dataset::rowChanged, this, &FieldBinding::onRowChanged);
    }
    refresh();
}

Dataset* FieldBinding::dataset() const { return m_ds; }

void FieldBinding::onRowChanged(int row)
{
    if (m_ds && row == m_ds->recNo())
        refresh();
}

void FieldBinding::refresh()
{
    // While the control's own value is going into the field, the field must not be
    // written back over what the user is typing.
    if (!m_control || !m_property.isValid() || m_writing)
        return;
    if (!m_readOnly)
        limitLength(m_control, m_ds ? m_ds->field(m_column).def() : nullptr);
    const QVariant current = m_property.read(m_control);
    QVariant v;
    try {
        v = valueForControl(m_ds ? m_ds->field(m_column) : Field(nullptr, -1), m_property, current);
    } catch (const DataError&) {
        v = QVariant();
    }
    m_refusal.clear();
    if (v == current)
        return;
    m_showing = true;
    m_property.write(m_control, v);
    showFromTheStart(m_control);
    m_showing = false;
}

QString FieldBinding::refusal() const
{
    if (m_refusal.isEmpty() || !m_control || !m_property.isValid() || m_property.read(m_control) != m_refused)
        return {};
    return m_refusal;
}

void FieldBinding::controlChanged()
{
    if (m_showing || m_writing)
        return;
    updateField();
}

void FieldBinding::updateField()
{
    if (m_readOnly || !m_control || !m_ds || !m_property.isValid() || !m_ds->isActive())
        return;
    bool failed = false;
    bool refused = false;  // the dataset took the edit but not the value
    QString failure;
    m_writing = true;
    try {
        const QVariant v = valueForField(m_ds->field(m_column), m_property.read(m_control));
        if (m_ds->state() == Dataset::State::Browse)
            m_ds->edit();
        const Field f = m_ds->field(m_column);
        if (!f.exists())
            throw DataError(QStringLiteral("Field '%1' not found").arg(m_column));
        refused = true;
        f.setValue(v);
        refused = false;
    } catch (const DataError& e) {
        failed = true;
        failure = e.message();
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromLocal8Bit(e.what());
    }
    m_writing = false;
    m_refusal = failed && refused ? failure : QString();
    m_refused = failed && refused ? m_property.read(m_control) : QVariant();
    if (failed) {
        // A refused value stays in the control for the user to correct; a control whose
        // dataset cannot be edited shows the field again.
        if (!refused)
            refresh();
        emit writeFailed(failure, m_control);
    }
}

FieldBinding* Bindings::bind(QObject* control, Dataset* dataset, const QString& column, const QByteArray& property)
{
    auto* b = new FieldBinding(control, dataset, column, property, this);
    b->setReadOnly(m_readOnly);
    connect(b, &FieldBinding::writeFailed, this, &Bindings::writeFailed);
    m_bindings.append(b);
    return b;
}

FieldBinding* Bindings::bind(QObject* control, DataSource* source, const QString& column, const QByteArray& property)
{
    return bind(control, source ? source->dataset() : nullptr, column, property);
}

void Bindings::refreshAll()
{
    for (const QPointer<FieldBinding>& b : std::as_const(m_bindings))
        if (b)
            b->refresh();
}

void Bindings::setReadOnly(bool on)
{
    m_readOnly = on;
    for (const QPointer<FieldBinding>& b : std::as_const(m_bindings))
        if (b)
            b->setReadOnly(on);
}

QObject* Bindings::controlOf(const QString& column) const
{
    for (const QPointer<FieldBinding>& b : m_bindings)
        if (b && b->control() && b->column().compare(column, Qt::CaseInsensitive) == 0)
            return b->control();
    return nullptr;
}

FieldBinding* Bindings::firstRefused() const
{
    for (const QPointer<FieldBinding>& b : m_bindings)
        if (b && b->control() && !b->refusal().isEmpty())
            return b;
    return nullptr;
}

FieldBinding* Bindings::bindingOf(const QObject* control) const
{
    for (const QPointer<FieldBinding>& b : m_bindings)
        if (b && b->control() == control)
            return b;
    return nullptr;
}

}  // namespace data
