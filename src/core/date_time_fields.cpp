// Date and time editors with an empty value.
#include "core/date_time_fields.h"

namespace core {

namespace {

void prepare(QLineEdit* edit, const QString& placeholder)
{
    // Left to right even in a right-to-left window, so dates and times read the same everywhere.
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edit->setPlaceholderText(placeholder);
    edit->setClearButtonEnabled(true);
}

// Text that is not a value is drawn in red; mended text returns to the normal colour.
void markAcceptable(QLineEdit* edit, bool acceptable)
{
    QPalette p = edit->palette();
    // The normal colour comes from a default QPalette, not from the palette the edit had before.
    p.setColor(QPalette::Text, acceptable ? QPalette().color(QPalette::Text) : QColor(Qt::red));
    edit->setPalette(p);
}

}  // namespace

DateField::DateField(QWidget* parent) : QLineEdit(parent)
{
    prepare(this, QStringLiteral("dd/mm/yyyy"));
    connect(this, &QLineEdit::textChanged, this, &DateField::onEdited);
}

QDate DateField::parse(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    *ok = true;
    // Empty text is acceptable and gives a null date.
    if (t.isEmpty())
        return {};
    // A two-digit day and month match the first format, single digits such as 5/3 the second;
    // anything else sets ok to false.
    for (const char* format : {"dd/MM/yyyy", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    *ok = false;
    return {};
}

void DateField::setDate(const QDate& value)
{
    const QDate v = value.isValid() ? value : QDate();
    const QString shown = v.isValid() ? v.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    // m_setting makes onEdited ignore the setText below, so this call alone decides whether
    // dateChanged fires.
    m_setting = true;
    if (text() != shown)
        setText(shown);
    m_setting = false;
    // A value set by code always clears the red mark.
    setAcceptable(true);
    if (v == m_value)
        return;
    m_value = v;
    emit dateChanged(m_value);
}

void DateField::setAcceptable(bool ok)
{
    // The palette is touched only when acceptability flips.
    if (ok != m_acceptable) {
        m_acceptable = ok;
        markAcceptable(this, ok);
    }
}

void DateField::onEdited(const QString& text)
{
    if (m_setting)
        return;
    bool ok = false;
    const QDate v = parse(text, &ok);
    setAcceptable(ok);
    // Unreadable text keeps the last good value, so dateChanged never carries a half-typed date.
    if (!ok || v == m_value)
        return;
    m_value = v;
    emit dateChanged(m_value);
}

TimeField::TimeField(const QString& format, QWidget* parent) : QLineEdit(parent), m_format(format)
{
    // The placeholder follows the format: one containing AP shows h:mm AM.
    prepare(this, format.contains(QLatin1String("AP"), Qt::CaseInsensitive) ? QStringLiteral("h:mm AM")
                                                                            : QStringLiteral("hh:mm"));
    connect(this, &QLineEdit::textChanged, this, &TimeField::onEdited);
}

QTime TimeField::parse(const QString& text, bool* ok)
{
    QString t = text.trimmed().toUpper();
    *ok = true;
    if (t.isEmpty())
        return {};
    // "9:05 pm" becomes "9:05PM", then "9:05" with pm set.
    t.remove(QLatin1Char(' '));
    const bool pm = t.endsWith(QLatin1String("PM")), am = t.endsWith(QLatin1String("AM"));
    if (pm || am)
        t.chop(2);
    for (const char* format : {"H:mm", "H:mm:ss"}) {
        QTime v = QTime::fromString(t, QLatin1String(format));
        if (!v.isValid())
            continue;
        if (pm || am) {
            // With AM or PM only hours 1 to 12 pass: 9 PM gives 9 % 12 + 12 = 21, 12 AM gives 0,
            // and 13 PM stops the loop unread.
            if (v.hour() < 1 || v.hour() > 12)
                break;
            v = QTime(v.hour() % 12 + (pm ? 12 : 0), v.minute(), v.second());
        }
        return v;
    }
    *ok = false;
    return {};
}

void TimeField::setTime(const QTime& value)
{
    const QTime v = value.isValid() ? value : QTime();
    const QString shown = v.isValid() ? v.toString(m_format) : QString();
    m_setting = true;
    if (text() != shown)
        setText(shown);
    m_setting = false;
    setAcceptable(true);
    if (v == m_value)
        return;
    m_value = v;
    emit timeChanged(m_value);
}

void TimeField::setAcceptable(bool ok)
{
    if (ok != m_acceptable) {
        m_acceptable = ok;
        markAcceptable(this, ok);
    }
}

void TimeField::onEdited(const QString& text)
{
    if (m_setting)
        return;
    bool ok = false;
    const QTime v = parse(text, &ok);
    setAcceptable(ok);
    if (!ok || v == m_value)
        return;
    m_value = v;
    emit timeChanged(m_value);
}

}  // namespace core
