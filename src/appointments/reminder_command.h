// vandor --database LOCATION --send-reminders [--date YYYY-MM-DD]: sends the reminders of
// a day (tomorrow by default) without a window, for a timer on the server.
#pragma once
#include <QDate>
#include <QString>

class QTextStream;

namespace appointments {

// One line per appointment and a total on out; a failure to start on err. Returns 0 when
// every reminder that could be sent was sent, 1 when some failed, 2 for a wrong use (no
// channel set up, settings that cannot be used, a database that does not exist).
int sendRemindersCommand(const QString& database, const QDate& day, QTextStream& out, QTextStream& err);

}  // namespace appointments
