// Reading the [reminders] group.
#include "appointments/reminder_settings.h"

#include "core/foundation/database_settings.h"

#include <QFile>
#include <QRegularExpression>
#include <QHash>

namespace appointments {

// The files come in the order DatabaseSettings::files returns them, and loadFrom lets a later file
// override an earlier one.
ReminderSettings ReminderSettings::load() { return loadFrom(core::DatabaseSettings::files()); }

namespace {

// The [reminders] keys of one settings file, each value as written to the end of its line
// (commas, quotes and braces are the gateway's business); a blank and ";" start a comment,
// as ";" or "#" at the start of a line does.
QHash<QString, QString> remindersGroup(const QString& file)
{
    QHash<QString, QString> keys;
    QFile f(file);
    // A missing or unreadable file gives an empty group, so it changes nothing.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    // The comment needs whitespace before the semicolon, so a value like a;b keeps its semicolon.
    static const QRegularExpression trailingComment(QStringLiteral("\\s;.*$"));
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other section header ends the group. The match ignores case but must be exactly
            // [reminders] after trimming.
            inGroup = line.compare(QLatin1String("[reminders]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without =, or starting with =, are skipped, as are keys outside the group.
        if (!inGroup || eq <= 0)
            continue;
        QString value = line.mid(eq + 1).remove(trailingComment).trimmed();
        // Quotes are removed only when the value both starts and ends with one.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // Keys are lower-cased, so SMS_URL matches sms_url, and a key repeated later in the same
        // file replaces the earlier value.
        keys.insert(line.left(eq).trimmed().toLower(), value);
    }
    return keys;
}

}  // namespace

ReminderSettings ReminderSettings::loadFrom(const QStringList& files)
{
    ReminderSettings s;
    for (const QString& file : files) {
        const QHash<QString, QString> ini = remindersGroup(file);
        // take overwrites only when the key is present, so a key missing from a later file keeps
        // the earlier file's value or the default.
        const auto take = [&](const char* key, QString& into) {
            if (const auto it = ini.constFind(QLatin1String(key)); it != ini.constEnd())
                into = *it;
        };
        const auto takeNumber = [&](const char* key, int& into) {
            bool ok = false;
            // A missing, non-numeric, zero or negative value leaves the earlier value in place.
            const int v = ini.value(QLatin1String(key)).toInt(&ok);
            if (ok && v > 0)
                into = v;
        };
        take("sms_url", s.smsUrl);
        take("sms_method", s.smsMethod);
        take("sms_body", s.smsBody);
        take("sms_content_type", s.smsContentType);
        take("sms_header", s.smsHeader);
        take("sms_key_file", s.smsKeyFile);
        take("smtp_host", s.smtpHost);
        takeNumber("smtp_port", s.smtpPort);
        take("smtp_security", s.smtpSecurity);
        take("smtp_user", s.smtpUser);
        take("smtp_password_file", s.smtpPasswordFile);
        take("smtp_from", s.smtpFrom);
        take("ca_file", s.caFile);
        take("country_code", s.countryCode);
        take("chat_url", s.chatUrl);
        takeNumber("timeout", s.timeoutSeconds);
    }
    // Normalising once after all files lets problems compare fixed spellings, and a country code
    // written as +963 becomes 963.
    s.smsMethod = s.smsMethod.toUpper();
    s.smsContentType = s.smsContentType.toLower();
    s.smtpSecurity = s.smtpSecurity.toLower();
    s.countryCode.remove(QLatin1Char('+'));
    return s;
}

QStringList ReminderSettings::problems() const
{
    QStringList out;
    // Each channel's checks run only when that channel is enabled, so a half-filled unused channel
    // raises no problem.
    if (smsEnabled()) {
        if (smsMethod != QLatin1String("GET") && smsMethod != QLatin1String("POST"))
            out << QStringLiteral("sms_method must be GET or POST");
        if (smsContentType != QLatin1String("form") && smsContentType != QLatin1String("json"))
            out << QStringLiteral("sms_content_type must be form or json");
        if (!smsUrl.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            && !smsUrl.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            out << QStringLiteral("sms_url must begin with http:// or https://");
        if (smsHeader.contains(QLatin1String("{key}")) && smsKeyFile.isEmpty())
            out << QStringLiteral("sms_header uses {key} but sms_key_file is not set");
    }
    if (mailEnabled()) {
        if (smtpSecurity != QLatin1String("starttls") && smtpSecurity != QLatin1String("tls")
            && smtpSecurity != QLatin1String("none"))
            out << QStringLiteral("smtp_security must be starttls, tls or none");
        // A password never travels unencrypted.
        if (smtpSecurity == QLatin1String("none") && !smtpUser.isEmpty())
            out << QStringLiteral("smtp_user needs smtp_security starttls or tls");
        if (!smtpUser.isEmpty() && smtpPasswordFile.isEmpty())
            out << QStringLiteral("smtp_user needs smtp_password_file");
        if (smtpFrom.isEmpty())
            out << QStringLiteral("smtp_from is not set");
    }
    // An empty country code is accepted. "00963" fails on its length and "9 63" on the non-digit.
    if (!countryCode.isEmpty() && (countryCode.size() > 4 || countryCode.contains(QRegularExpression(QStringLiteral("\\D")))))
        out << QStringLiteral("country_code must be 1 to 4 digits");
    return out;
}

QString secretFromFile(const QString& file)
{
    QFile f(file);
    // An empty file name or an unreadable file gives an empty string, and otherwise only the first
    // line is read, trimmed.
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

}  // namespace appointments
