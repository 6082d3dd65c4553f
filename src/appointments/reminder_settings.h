// ReminderSettings: the [reminders] group of the settings files — the text-message gateway,
// the mail server, the default country code and the click-to-chat link. Secrets stay in
// files the settings name and are read only when a reminder is sent.
#pragma once
#include <QString>
#include <QStringList>

namespace appointments {

struct ReminderSettings {
    // Text messages: a gateway over HTTP(S). {phone} and {text} stand for the number and
    // the message in the URL (URL-encoded) and in the body (form- or JSON-encoded).
    QString smsUrl;
    QString smsMethod = QStringLiteral("GET");  // GET or POST
    QString smsBody;
    QString smsContentType = QStringLiteral("form");  // form or json
    QString smsHeader;   // one header line; {key} stands for the contents of smsKeyFile
    QString smsKeyFile;
    // E-mail over SMTP; smtpSecurity is starttls (default), tls, or none (only without a login).
    QString smtpHost;
    int smtpPort = 587;
    QString smtpSecurity = QStringLiteral("starttls");
    QString smtpUser;
    QString smtpPasswordFile;
    QString smtpFrom;
    QString caFile;  // certificates to trust beyond the system's (a practice's own server)
    // Digits put before a national number (one that starts with a single 0).
    QString countryCode;
    // A link that opens a chat with the patient; {phone} (digits only) and {text}.
    QString chatUrl = QStringLiteral("https://wa.me/{phone}?text={text}");
    // Seconds a gateway or mail server may take before the reminder counts as failed.
    int timeoutSeconds = 20;

    bool smsEnabled() const { return !smsUrl.trimmed().isEmpty(); }
    bool mailEnabled() const { return !smtpHost.trimmed().isEmpty(); }

    // The settings files the program reads, later ones over earlier ones.
    static ReminderSettings load();
    static ReminderSettings loadFrom(const QStringList& files);
    // What is wrong with the settings, one line each (an unknown method, a login without
    // encryption); empty when they can be used.
    QStringList problems() const;
};

// The first line of a file holding a secret, without surrounding blanks; empty when the
// file cannot be read.
QString secretFromFile(const QString& file);

}  // namespace appointments
