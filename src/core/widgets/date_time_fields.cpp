// Date and time editors with an empty value, and the check a window runs before storing them.
#include "core/widgets/date_time_fields.h"

#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/widgets/text_direction.h"
#include "data/field_binding.h"
#include "data/win1256.h"

#include <QLabel>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace core {

namespace {

// Text that is not a value is drawn in red; mended text returns to the normal colour.
void markAcceptable(QLineEdit* edit, bool acceptable)
{
    // A default-built QPalette supplies the application's normal text colour, so mended text
    // returns to that colour rather than to a colour kept from before.
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, acceptable ? QPalette().color(QPalette::Text) : QColor(Qt::red));
    edit->setPalette(p);
}

// The text with Arabic-Indic digits as 0-9 and no surrounding spaces.
QString typed(const QString& text) { return data::win1256::fold(text.trimmed()); }

}  // namespace

// ---- ValueField -----------------------------------------------------------------------

ValueField::ValueField(const QString& placeholder, QWidget* parent) : QLineEdit(parent)
{
    // Fixed left to right so that dd/mm/yyyy and hh:mm keep their digit order in right-to-left
    // windows.
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setPlaceholderText(placeholder);
    setClearButtonEnabled(true);
    // textChanged also fires for text set by showValue; onEdited uses m_setting to tell those
    // apart from typing.
    connect(this, &QLineEdit::textChanged, this, &ValueField::onEdited);
}

QString ValueField::caption() const
{
    if (!m_caption.isEmpty())
        return m_caption;
    // The label's mnemonic ampersands and colons are dropped, so a buddy label "&Birth date:"
    // names the field "Birth date".
    if (QWidget* top = window())
        for (const QLabel* label : top->findChildren<QLabel*>())
            if (label->buddy() == this && !label->text().isEmpty())
                return QString(label->text()).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed();
    if (!accessibleName().isEmpty())
        return accessibleName();
    return kind();
}

QString ValueField::problem() const
{
    // Unreadable text is reported before emptiness. Blank text always reads as an empty value, so
    // text that fails to read is never blank.
    if (!m_acceptable)
        return unreadable(text(), caption());
    if (m_required && isBlank())
        return isEnglishUser() ? QStringLiteral("%1 cannot be empty.").arg(isolated(caption()))
                               : QStringLiteral("يجب إدخال %1.").arg(isolated(caption()));
    return {};
}

QSize ValueField::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // The width is the wider of a sample widest value, written the way this field writes values,
    // and the placeholder. A date field measures both "28/12/2000" and "dd/mm/yyyy".
    const int text = std::max(metrics.horizontalAdvance(written(widestValue())),
                              metrics.horizontalAdvance(placeholderText()));
    // The line edit's own margins (2 pixels a side), the text margins and, when shown, the
    // clear button with its spacing (a 16-pixel icon in a 22-pixel button, 4 pixels apart).
    const QMargins margins = textMargins();
    const int clear = isClearButtonEnabled() ? 26 : 0;
    QStyleOptionFrame option;
    initStyleOption(&option);
    // The width of one space is added as slack. sizeFromContents then adds the style's frame
    // around this width.
    const QSize contents(text + 2 * 2 + margins.left() + margins.right() + clear + metrics.horizontalAdvance(QLatin1Char(' ')),
                         QLineEdit::minimumSizeHint().height());
    const QSize fitted = style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, this);
    // Only the style's fitted width is kept; the height stays the line edit's own.
    return {fitted.width(), QLineEdit::minimumSizeHint().height()};
}

void ValueField::showValue(const QVariant& value)
{
    const QString shown = value.isValid() ? written(value) : QString();
    // While m_setting is true, onEdited ignores the textChanged that setText emits. Showing a
    // value therefore neither re-reads it nor announces it twice.
    m_setting = true;
    // Identical text is not set again, so no needless textChanged is emitted.
    if (text() != shown)
        setText(shown);
    m_setting = false;
    // A value shown by the program is always readable, so red left over from earlier typing is
    // cleared.
    setAcceptable(true);
    // announce() runs only on a real change. Setting the same date twice emits dateChanged once.
    if (value == m_value)
        return;
    m_value = value;
    announce();
}

void ValueField::setAcceptable(bool ok)
{
    // The palette is touched only when the state flips.
    if (ok != m_acceptable) {
        m_acceptable = ok;
        markAcceptable(this, ok);
    }
}

void ValueField::onEdited(const QString& text)
{
    if (m_setting)
        return;
    bool ok = false;
    const QVariant v = read(text, &ok);
    setAcceptable(ok);
    // Unreadable text keeps the last value read. For example, half-typed "12/0" leaves m_value
    // unchanged, and only the red colour and problem() report it.
    if (!ok || v == m_value)
        return;
    m_value = v;
    announce();
}

// ---- DateField ------------------------------------------------------------------------

DateField::DateField(QWidget* parent) : ValueField(QStringLiteral("dd/mm/yyyy"), parent) {}

QDate DateField::parse(const QString& text, bool* ok)
{
    const QString t = typed(text);
    *ok = true;
    // Text that is empty after trimming is a valid empty value: *ok stays true and a null QDate is
    // returned.
    if (t.isEmpty())
        return {};
    // Day, month and year typed without separators ("01021980") read as well.
    for (const char* format : {"dd/MM/yyyy", "d/M/yyyy", "ddMMyyyy"}) {
        // The formats are tried in order. "1/2/1980" fails dd/MM/yyyy and is read by d/M/yyyy. A
        // date that does not exist, such as 31/02/2026, is invalid in every format and ends with
        // *ok false.
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    *ok = false;
    return {};
}

QVariant DateField::read(const QString& text, bool* ok) const
{
    const QDate d = parse(text, ok);
    // A null date (from empty text) becomes an invalid QVariant, which is the field's empty value.
    return d.isValid() ? QVariant(d) : QVariant();
}

// Always written as dd/MM/yyyy, the first format parse tries, so a shown value reads back as the
// same date.
QString DateField::written(const QVariant& value) const { return value.toDate().toString(QStringLiteral("dd/MM/yyyy")); }

QString DateField::kind() const { return core::Tr::tr("the date"); }

QString DateField::unreadable(const QString& text, const QString& caption) const
{
    return isEnglishUser()
               ? QStringLiteral("\"%1\" in %2 is not a date that exists. Type it as day/month/year (31/12/2026).")
                     .arg(isolated(text), isolated(caption))
               : QStringLiteral("\"%1\" في %2 ليس تاريخاً صحيحاً. اكتبه يوم/شهر/سنة (31/12/2026).")
                     .arg(isolated(text), isolated(caption));
}

// ---- TimeField ------------------------------------------------------------------------

TimeField::TimeField(const QString& format, QWidget* parent)
    : ValueField(format.contains(QLatin1String("AP"), Qt::CaseInsensitive) ? QStringLiteral("h:mm AM")
                                                                           : QStringLiteral("hh:mm"),
                 parent),
      m_format(format)
{
}

QTime TimeField::parse(const QString& text, bool* ok)
{
    QString t = typed(text).toUpper();
    *ok = true;
    if (t.isEmpty())
        return {};
    // Spaces are removed after upper-casing, so "9:05 pm", "9:05PM" and "9:05 PM" all end in "PM"
    // here.
    t.remove(QLatin1Char(' '));
    const bool pm = t.endsWith(QLatin1String("PM")), am = t.endsWith(QLatin1String("AM"));
    if (pm || am)
        t.chop(2);
    // H:mm takes one or two hour digits ("9:05" and "09:05"). The second format adds optional
    // seconds.
    for (const char* format : {"H:mm", "H:mm:ss"}) {
        QTime v = QTime::fromString(t, QLatin1String(format));
        if (!v.isValid())
            continue;
        if (pm || am) {
            // With AM or PM the hour must be 1 to 12. "13:00 PM" breaks out of the loop and ends
            // with *ok false.
            if (v.hour() < 1 || v.hour() > 12)
                break;
            // 12 AM becomes hour 0 and 12 PM hour 12 (12 % 12 is 0, plus 12 for PM). 3 PM becomes
            // 3 % 12 + 12 = 15.
            v = QTime(v.hour() % 12 + (pm ? 12 : 0), v.minute(), v.second());
        }
        return v;
    }
    *ok = false;
    return {};
}

QVariant TimeField::read(const QString& text, bool* ok) const
{
    const QTime t = parse(text, ok);
    return t.isValid() ? QVariant(t) : QVariant();
}

// Written in the field's own format. With "h:mm AP", 15:05 shows as "3:05 PM", which parse reads
// back.
QString TimeField::written(const QVariant& value) const { return value.toTime().toString(m_format); }

QString TimeField::kind() const { return core::Tr::tr("the time"); }

QString TimeField::unreadable(const QString& text, const QString& caption) const
{
    // The placeholder (hh:mm or h:mm AM) is quoted as an example of the form expected.
    return isEnglishUser() ? QStringLiteral("\"%1\" in %2 is not a time. Type it as hours:minutes (%3).")
                                 .arg(isolated(text), isolated(caption), placeholderText())
                           : QStringLiteral("\"%1\" في %2 ليس وقتاً صحيحاً. اكتبه ساعات:دقائق (%3).")
                                 .arg(isolated(text), isolated(caption), isolated(placeholderText()));
}

// ---- the check before storing -----------------------------------------------------------

bool checkValueFields(QWidget* window)
{
    // Only the first field with a problem is reported, so the user sees one message at a time.
    for (ValueField* field : window->findChildren<ValueField*>()) {
        // Read-only and disabled fields are skipped because the user cannot mend them.
        if (field->isReadOnly() || !field->isEnabled())
            continue;
        const QString problem = field->problem();
        if (problem.isEmpty())
            continue;
        message(window, QMessageBox::Warning, window->windowTitle(), problem);
        field->setFocus(Qt::OtherFocusReason);
        // The text stays as typed and is selected, so typing replaces it.
        field->selectAll();
        return false;
    }
    // A value its field refused (a number too large for its column) is not stored as the
    // last value the field took: the refusal is said again at the control.
    for (const data::Bindings* bindings : window->findChildren<data::Bindings*>()) {
        // Bound controls are checked only after every date and time field passes. Only the first
        // refusal of each Bindings object is looked at, and the check stops at the first one
        // found.
        const data::FieldBinding* refused = bindings->firstRefused();
        if (!refused)
            continue;
        // The refused binding's control may not be a widget; then only the message is shown.
        auto* control = qobject_cast<QWidget*>(refused->control());
        message(window, QMessageBox::Warning, window->windowTitle(), refused->refusal());
        if (control) {
            control->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(control))
                edit->selectAll();
        }
        return false;
    }
    return true;
}

}  // namespace core
