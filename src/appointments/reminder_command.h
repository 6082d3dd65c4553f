// vandor --database LOCATION --send-reminders [--date YYYY-MM-DD] [--user NAME
// --password-file FILE]: sends the reminders of a day (tomorrow by default) without a
// window, for a timer on the server. With --user it logs in as that program user (on a
// server, their own login: no engine owner's password needed), who needs the appointments
// or the patients right; without it, it attaches with the settings' engine password.
#pragma once
#include <QDate>
#include <QString>

class QTextStream;

namespace appointments {

// One line per appointment and a total on out; a failure to start on err. Returns 0 when
// every reminder that could be sent was sent, 1 when some failed, 2 for a wrong use (no
// channel set up, settings that cannot be used, a database that does not exist).
struct ReminderSender {
    QString user;          // empty: the settings' engine login
    QString passwordFile;  // the user's password on its first line
};
int sendRemindersCommand(const QString& database, const QDate& day, const ReminderSender& sender, QTextStream& out,
                         QTextStream& err);

}  // namespace appointments
