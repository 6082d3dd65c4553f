/*
 * Turns the text the audit triggers record for a column back into the form the program's windows
 * show. auditValueKinds reads the engine's catalogue once for the number and date columns of the
 * user tables. readableAuditChanges splits a CHANGES text with parseAuditChanges and passes each
 * before and after value, with its column's kind, to readableAuditValue. recordedMoment does the
 * date and time parsing for both the readable text and auditValue, so a value it cannot parse is
 * shown as recorded and yields an empty QVariant.
 */
#include "core/audit/audit_values.h"

#include "core/audit/audit_trail.h"

#include "data/connection.h"
#include "data/query.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace core {

namespace {

// Engine type codes of RDB$FIELDS.
constexpr int kFloat = 10;
constexpr int kDouble = 27;
constexpr int kTimestamp = 35;
constexpr int kDate = 12;
constexpr int kTime = 13;

// The day the engine gives a time of day stored in a date-and-time column.
const QDate kTimeOnlyDay(1899, 12, 30);

// The date, time of day or moment the engine's text holds; nothing when it is not in the
// engine's form.
QVariant recordedMoment(const QString& recorded)
{
    // Accepts a day of one or two digits, three capital letters for the month and a four-digit
    // year, then an optional time whose fractional seconds are matched but dropped; the text is
    // trimmed first.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,2})-([A-Z]{3})-(\\d{4})(?: (\\d{1,2}):(\\d{2}):(\\d{2})(?:\\.\\d+)?)?$"));
    const QRegularExpressionMatch m = form.match(recorded.trimmed());
    if (!m.hasMatch())
        return {};
    static const QStringList months{"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // indexOf gives -1 for an unknown abbreviation, so month becomes 0 and the check below refuses
    // it.
    const int month = int(months.indexOf(m.captured(2))) + 1;
    const QDate day(m.captured(3).toInt(), month, m.captured(1).toInt());
    if (month == 0 || !day.isValid())
        return {};
    const QTime time = m.capturedLength(4) ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt())
                                           : QTime(0, 0);
    if (!time.isValid())
        return {};
    // A value on kTimeOnlyDay is a time of day whatever its clock part; otherwise midnight means a
    // date alone, so a moment recorded at exactly midnight comes back as a QDate.
    if (day == kTimeOnlyDay)
        return time;
    if (time == QTime(0, 0))
        return day;
    return QDateTime(day, time);
}

QString readableMoment(const QString& recorded)
{
    const QVariant moment = recordedMoment(recorded);
    switch (moment.metaType().id()) {
    case QMetaType::QTime:
        // The English locale fixes the AM/PM text, so 14:05:00 becomes 2:05 PM.
        return QLocale(QLocale::English).toString(moment.toTime(), QStringLiteral("h:mm AP"));
    case QMetaType::QDate:
        return moment.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return moment.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    default:
        return recorded;
    }
}

QString readableNumber(const QString& recorded)
{
    bool ok = false;
    const double value = recorded.trimmed().toDouble(&ok);
    if (!ok)
        return recorded;
    // Up to 15 significant digits with trailing zeros dropped, in the C locale so the decimal
    // point stays a dot: 1250.750000000000 becomes 1250.75.
    return QLocale::c().toString(value, 'g', 15);
}

}  // namespace

QHash<QString, AuditValueKind> auditValueKinds(data::Connection& db)
{
    data::Query q(&db);
    q.setSql({QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE"),
              QStringLiteral("FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"),
              QStringLiteral("WHERE F.RDB$FIELD_TYPE IN (10, 12, 13, 27, 35) AND COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0")});
    q.open();
    QHash<QString, AuditValueKind> kinds;
    for (q.first(); !q.eof(); q.next()) {
        const int type = q.field(2).asInteger();
        const bool moment = type == kTimestamp || type == kDate || type == kTime;
        // Keys are "TABLE.COLUMN", the form readableAuditChanges looks up; other type codes are
        // skipped.
        if (moment || type == kFloat || type == kDouble)
            kinds.insert(q.field(0).asString() + QLatin1Char('.') + q.field(1).asString(),
                         moment ? AuditValueKind::Moment : AuditValueKind::Number);
    }
    q.close();
    return kinds;
}

QString readableAuditValue(const QString& recorded, AuditValueKind kind)
{
    if (recorded.isEmpty())
        return recorded;
    switch (kind) {
    case AuditValueKind::Moment:
        return readableMoment(recorded);
    case AuditValueKind::Number:
        return readableNumber(recorded);
    case AuditValueKind::Text:
        break;
    }
    return recorded;
}

QVariant auditValue(const QString& recorded, AuditValueKind kind)
{
    // A blank value, and any Text value, gives an empty QVariant rather than an empty string.
    if (recorded.trimmed().isEmpty())
        return {};
    switch (kind) {
    case AuditValueKind::Moment:
        return recordedMoment(recorded);
    case AuditValueKind::Number: {
        bool ok = false;
        const double value = recorded.trimmed().toDouble(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    case AuditValueKind::Text:
        break;
    }
    return {};
}

QString readableAuditChanges(const QString& changes, const QString& table,
                             const QHash<QString, AuditValueKind>& kinds)
{
    QStringList lines;
    for (const AuditChange& c : parseAuditChanges(changes)) {
        // A column missing from kinds, such as one added after auditValueKinds ran, falls back to
        // Text and is shown as recorded.
        const AuditValueKind kind = kinds.value(table + QLatin1Char('.') + c.column, AuditValueKind::Text);
        lines << c.column + QStringLiteral(": ") + readableAuditValue(c.before, kind) + QStringLiteral(" -> ")
                     + readableAuditValue(c.after, kind);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace core
