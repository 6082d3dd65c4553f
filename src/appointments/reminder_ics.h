// The iCalendar (RFC 5545) file sent with an e-mail reminder: one event for the appointment.
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace appointments {

struct CalendarEvent {
    QString uid;        // stable for the appointment and its day
    QDateTime start;    // local wall-clock time (a floating time: no zone is stated)
    int minutes = 30;
    QString summary;
    QString description;
    QString location;
};

// CRLF line ends, text escaped, lines folded at 75 octets without splitting a character.
QByteArray calendarFile(const CalendarEvent& event, const QDateTime& stampUtc = QDateTime::currentDateTimeUtc());

}  // namespace appointments
