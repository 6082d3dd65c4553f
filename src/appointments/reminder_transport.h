// Sending one reminder through libcurl: a text message to the HTTP(S) gateway, or an
// e-mail with its calendar file over SMTP (STARTTLS or TLS). Both block for at most the
// settings' timeout; callers on the user-interface thread run them through offThread().
#pragma once
#include "appointments/reminder_settings.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace appointments {

struct SendOutcome {
    bool sent = false;
    QString detail;  // "HTTP 200", or why it failed: the answer's first line, a timeout
};

SendOutcome sendTextMessage(const ReminderSettings& settings, const QString& phone, const QString& text);

struct MailMessage {
    QString to;
    QString subject;
    QString body;
    QByteArray calendar;  // attached as appointment.ics
};

SendOutcome sendMail(const ReminderSettings& settings, const MailMessage& message);

// A plain e-mail address with nothing that could open another header line.
bool isMailAddress(const QString& text);

// Runs work on a thread of its own while the calling thread keeps handling its events (a
// window stays drawn and its progress moves); returns what work returned.
SendOutcome offThread(const std::function<SendOutcome()>& work);

}  // namespace appointments
