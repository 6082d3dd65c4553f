// Writing the iCalendar file of an appointment.
#include "appointments/reminder_ics.h"

#include <QStringList>

namespace appointments {

namespace {

// The backslash is doubled first, so the escapes added afterwards are not doubled again. CRLF
// becomes one \n before lone line feeds are replaced, and any leftover carriage return is dropped.
QString escaped(QString s)
{
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char(';'), QLatin1String("\\;"));
    s.replace(QLatin1Char(','), QLatin1String("\\,"));
    s.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.remove(QLatin1Char('\r'));
    return s;
}

// A content line folded after at most 75 octets; a continuation starts with a blank.
QByteArray folded(const QString& line)
{
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    int taken = 0;
    int limit = 75;
    for (int i = 0; i < utf8.size();) {
        int len = 1;  // the octets of this character
        const auto c = static_cast<unsigned char>(utf8.at(i));
        // The lead byte gives the character's length, so a multi-octet character is never split
        // across a fold. For example, a three-octet character arriving with 74 octets taken would
        // exceed 75, so it starts the next line.
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        if (taken + len > limit) {
            out += "\r\n ";
            taken = 0;
            limit = 74;  // the blank counts
        }
        out += utf8.mid(i, len);
        taken += len;
        i += len;
    }
    // Every content line, folded or not, ends with CRLF.
    return out + "\r\n";
}

QString stamp(const QDateTime& t, bool utc)
{
    return t.toString(QStringLiteral("yyyyMMdd'T'HHmmss")) + (utc ? QStringLiteral("Z") : QString());
}

}  // namespace

QByteArray calendarFile(const CalendarEvent& e, const QDateTime& stampUtc)
{
    // A zero or negative length is raised to one minute, so DTEND always falls after DTSTART.
    const QDateTime end = e.start.addSecs(qint64(qMax(1, e.minutes)) * 60);
    // Only DTSTAMP is converted to UTC and marked Z, while start and end stay floating.
    const QStringList lines = {
        QStringLiteral("BEGIN:VCALENDAR"),
        QStringLiteral("VERSION:2.0"),
        QStringLiteral("PRODID:-//Karvel//vandor//EN"),
        QStringLiteral("CALSCALE:GREGORIAN"),
        QStringLiteral("METHOD:PUBLISH"),
        QStringLiteral("BEGIN:VEVENT"),
        QStringLiteral("UID:") + escaped(e.uid),
        QStringLiteral("DTSTAMP:") + stamp(stampUtc.toUTC(), true),
        QStringLiteral("DTSTART:") + stamp(e.start, false),
        QStringLiteral("DTEND:") + stamp(end, false),
        QStringLiteral("SUMMARY:") + escaped(e.summary),
        QStringLiteral("DESCRIPTION:") + escaped(e.description),
        QStringLiteral("LOCATION:") + escaped(e.location),
        QStringLiteral("END:VEVENT"),
        QStringLiteral("END:VCALENDAR"),
    };
    QByteArray out;
    for (const QString& line : lines)
        out += folded(line);
    return out;
}

}  // namespace appointments
