// Field: typed reads and writes of one column of the current row.
#include "data/field.h"

#include "data/data_error.h"
#include "data/dataset.h"

#include <QFile>
#include <QTimeZone>

namespace data {

// Only the first character decides: "Yes" and "true" count as true, while "1", "No" and empty text
// count as false.
bool textIsTrue(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return c == QLatin1Char('T') || c == QLatin1Char('t') || c == QLatin1Char('Y') || c == QLatin1Char('y');
}

// Marking the value Qt::UTC stops any time-zone rule from moving the stored date and time. This is
// the same convention fromTimestamp uses.
QDateTime wallClock(const QDate& d, const QTime& t) { return QDateTime(d, t, Qt::UTC); }
// A time of day gets a fixed placeholder date. asString recognises that date and prints only the
// time.
QDateTime timeOfDay(const QTime& t) { return wallClock(QDate(1899, 12, 30), t); }

QString Field::name() const { return exists() ? m_ds->fieldDefs()[m_index].name : QString(); }
const FieldDef* Field::def() const { return exists() ? &m_ds->fieldDefs()[m_index] : nullptr; }

// A closed dataset or a missing column gives a null QVariant, so every as* reader falls back to
// its empty value.
QVariant Field::value() const
{
    if (!exists() || !m_ds->isActive())
        return {};
    return m_ds->currentValue(m_index);
}

bool Field::isNull() const { return value().isNull(); }

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // The placeholder date from timeOfDay prints the time alone. A midnight time prints the
        // date alone, and any other value prints both.
        if (dt.date() == QDate(1899, 12, 30))
            return dt.time().toString(QStringLiteral("hh:mm:ss"));
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    // Fifteen significant digits keep binary rounding noise out of the text.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray());
    default: return v.toString();
    }
}

int Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    // Text is trimmed and parsed, so " 42 " gives 42, and text that is not a number gives 0.
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().trimmed().toInt();
    // Doubles are rounded to the nearest whole number, so 2.5 gives 3 and 2.4 gives 2.
    if (v.metaType().id() == QMetaType::Double)
        return int(qRound64(v.toDouble()));
    return v.toInt();
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.metaType().id() == QMetaType::QString)
        return Amount::fromText(v.toString()).toDouble();
    return v.toDouble();
}

Amount Field::asAmount() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QString)
        return Amount::fromText(v.toString());
    return Amount::fromDouble(v.toDouble());
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    switch (v.metaType().id()) {
    case QMetaType::QString: return textIsTrue(v.toString());
    case QMetaType::Bool: return v.toBool();
    // Any other type is compared as a double, so any non-zero number counts as true.
    default: return v.toDouble() != 0;
    }
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    // Only a stored QDateTime yields a value. Text or null gives an invalid date-time, so asDate
    // and asTime return invalid values too.
    return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

QDate Field::asDate() const { return asDateTime().date(); }
QTime Field::asTime() const
{
    const QDateTime dt = asDateTime();
    return dt.isValid() ? dt.time() : QTime();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    // Text becomes UTF-8 bytes, and other types go through toByteArray.
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

void Field::setValue(const QVariant& v) const
{
    // Writing to a missing column throws, whereas reading one quietly gives an empty value.
    if (!exists())
        throw DataError(QStringLiteral("Field not found"));
    m_ds->setValue(m_index, v);
}

void Field::setDateTime(const QDateTime& dt) const
{
    // An invalid date-time writes null. A valid one keeps its date and time as read but is
    // re-marked as wall-clock, so a local-time input is not shifted.
    setValue(dt.isValid() ? QVariant(wallClock(dt.date(), dt.time())) : QVariant());
}

void Field::setDate(const QDate& d) const { setValue(d.isValid() ? QVariant(wallClock(d)) : QVariant()); }

void Field::setTime(const QTime& t) const { setValue(t.isValid() ? QVariant(timeOfDay(t)) : QVariant()); }

void Field::loadFromFile(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Cannot open file %1: %2").arg(path, f.errorString()));
    // The whole file is read into memory and handed to the dataset as one byte array.
    setValue(f.readAll());
}

}  // namespace data
