// Appointment rules: weekday numbers, next dates, times after a previous appointment,
// the doctor lists' search condition.
#include "appointments/appointment_rules.h"

#include "core/patient_search/name_match.h"
#include "data/sql_params.h"

namespace appointments {

int scheduleWeekday(const QDate& date)
{
    // Qt counts Monday 1 to Sunday 7; the schedules count from Saturday.
    return (date.dayOfWeek() + 1) % 7;
}

QString startTimeField(int weekday)
{
    if (weekday < 0 || weekday > 6)
        return {};
    return QStringLiteral("F%1").arg(weekday);
}

QDate nextDateOnWeekday(const QDate& today, int weekday)
{
    const int t = scheduleWeekday(today);
    const int days = weekday > t ? weekday - t : 7 - (t - weekday);
    return today.addDays(days);
}

QTime timeAfter(const QTime& base, int minutes)
{
    const QTime start = base.isValid() ? base : QTime(0, 0);
    const qint64 msecs = qint64(start.msecsSinceStartOfDay()) + qint64(minutes) * 60000;
    if (msecs >= qint64(24) * 3600 * 1000)
        return QTime(23, 59);
    if (msecs < 0)
        return QTime(0, 0);
    return QTime::fromMSecsSinceStartOfDay(int(msecs));
}

QString doctorSearchLine(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("  ");
    // The name is compared in the patient search's form ("احمد" finds "أحمد"); the code as typed.
    return QStringLiteral("where (") + core::sqlMatchForm(QStringLiteral("alln")) + QStringLiteral(" like '%") +
           data::literalText(core::matchForm(text)) + QStringLiteral("%' or fax like '") + data::literalText(text) + QStringLiteral("')");
}

}  // namespace appointments
