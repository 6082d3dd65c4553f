// Appointment rules that need no window: the weekday numbering of the doctors'
// schedules, the next date on a chosen weekday, the time after a previous appointment,
// and the search condition of the doctor lists.
#pragma once
#include <QDate>
#include <QString>
#include <QTime>

namespace appointments {

// Weekday number of the schedules: Saturday 0, Sunday 1, ... Friday 6.
int scheduleWeekday(const QDate& date);

// Name of the start-time column of a weekday number ("F0" to "F6"); empty when out of range.
QString startTimeField(int weekday);

// The next date after today that falls on the weekday number; a week ahead when today
// is that weekday.
QDate nextDateOnWeekday(const QDate& today, int weekday);

// The base time plus the minutes, whole hours carried into the hour, seconds and
// milliseconds kept. An appointment stays on its date: a result that would pass
// midnight stops at the day's last minute, 23:59.
QTime timeAfter(const QTime& base, int minutes);

// The condition line of the doctor lists for a search text: the name contains the text
// or the code equals it (wildcards typed by the user keep their meaning). Quotes in the
// text are doubled, so the text stays inside its literals. Blank text gives "  ".
QString doctorSearchLine(const QString& text);

}  // namespace appointments
