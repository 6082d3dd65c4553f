// Reminder rules without a server: telephone numbers, the texts with their placeholders in
// both languages, the calendar file, the [reminders] settings.
#include "appointments/phone_number.h"
#include "appointments/reminder_ics.h"
#include "appointments/reminder_settings.h"
#include "appointments/reminder_text.h"
#include "support/test_database.h"

#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace appointments;

// Each case gives the text as typed, the country code, the expected number (empty when refused)
// and the problem (empty when accepted).
TEST(ReminderPhone, NormalisesOrRefuses)
{
    struct Case {
        const char* typed;
        const char* country;
        const char* number;  // empty: refused
        const char* problem;
    };
    // Traced: "0944 123 456" with 963 drops the separators and the trunk 0 to give +963944123456.
    // A leading 00 counts as a plus, so no country code is needed. A number with no trunk 0 is
    // kept as typed. A plus followed by 0 is refused.
    const Case cases[] = {
        {"0944 123 456", "963", "+963944123456", ""},
        {"+963-944-123-456", "963", "+963944123456", ""},
        {"00963 944 123456", "", "+963944123456", ""},
        {"(011) 222.3344", "963", "+963112223344", ""},
        {"٠٩٤٤١٢٣٤٥٦", "963", "+963944123456", ""},         // Arabic-Indic digits
        {"۰۹۴۴۱۲۳۴۵۶", "963", "+963944123456", ""},         // Eastern Arabic-Indic digits
        {"0944123456 / 0933111222", "963", "+963944123456", ""},  // the first of two
        {"944123456", "963", "944123456", ""},               // no trunk 0: kept as typed
        {"0944123456", "", "0944123456", ""},                // no country code set
        {"", "963", "", "no telephone number"},
        {"   ", "963", "", "no telephone number"},
        {"12ab", "963", "", "not a telephone number"},
        {"123", "963", "", "not a telephone number"},       // too short
        {"+1234567890123456", "", "", "not a telephone number"},  // over 15 digits
        {"+0944123456", "", "", "not a telephone number"},
        {"09+44123456", "963", "", "not a telephone number"},
    };
    for (const Case& c : cases) {
        const PhoneNumber p = normalisePhone(QString::fromUtf8(c.typed), QLatin1String(c.country));
        EXPECT_EQ(p.number, QLatin1String(c.number)) << c.typed;
        EXPECT_EQ(p.problem, QLatin1String(c.problem)) << c.typed;
        // valid() must hold exactly when a number is expected, i.e. when c.number is not an empty
        // C string.
        EXPECT_EQ(p.valid(), *c.number != 0) << c.typed;
    }
    // digits() drops the plus: +963944123456 → 963944123456.
    EXPECT_EQ(normalisePhone(QStringLiteral("0944123456"), QStringLiteral("963")).digits(), QStringLiteral("963944123456"));
}

// In Arabic the date is day/month/year, 04/01/2024, and 16:05 becomes "4:05 م". An unknown
// placeholder and an unclosed "{name" are left as they stand.
TEST(ReminderText, FillsPlaceholdersInBothLanguages)
{
    ReminderFacts f;
    f.patient = QStringLiteral("سامر حداد");
    f.date = QDate(2024, 1, 4);
    f.time = QTime(16, 5);
    f.doctor = QStringLiteral("د. لينا");
    f.practiceName = QStringLiteral("عيادة النور");
    f.practiceTel = QStringLiteral("011 555");
    const QString all = QStringLiteral("{name}|{date}|{time}|{doctor}|{practice}|{practice_tel}|{unknown}|{name");
    EXPECT_EQ(renderReminder(all, ReminderLanguage::Arabic, f),
              QStringLiteral("سامر حداد|04/01/2024|4:05 م|د. لينا|عيادة النور|011 555|{unknown}|{name"));
    // Field 2 of the '|'-split output is the time. At 9:00 it reads "9:00 AM" in English and "9:00
    // ص" in Arabic.
    f.time = QTime(9, 0);
    EXPECT_EQ(renderReminder(all, ReminderLanguage::English, f).section(QLatin1Char('|'), 2, 2), QStringLiteral("9:00 AM"));
    EXPECT_EQ(renderReminder(all, ReminderLanguage::Arabic, f).section(QLatin1Char('|'), 2, 2), QStringLiteral("9:00 ص"));
    // A value holding a placeholder is not filled in again.
    f.patient = QStringLiteral("{doctor}");
    EXPECT_EQ(renderReminder(QStringLiteral("{name}"), ReminderLanguage::English, f), QStringLiteral("{doctor}"));
    // The built-in texts carry every placeholder.
    for (const ReminderLanguage l : {ReminderLanguage::Arabic, ReminderLanguage::English})
        for (const QString& p : ReminderTexts::placeholders())
            EXPECT_TRUE(ReminderTexts::builtIn(l).contains(p)) << p.toStdString();
}

// "Arabic" and "ar" both give Arabic. " english " gives English, so the value is trimmed and its
// case ignored. An empty or unknown language, such as French, falls back to preferred.
TEST(ReminderText, LanguageOfThePatientElseThePractice)
{
    ReminderTexts t;
    t.preferred = ReminderLanguage::English;
    EXPECT_EQ(t.languageFor(QStringLiteral("Arabic")), ReminderLanguage::Arabic);
    EXPECT_EQ(t.languageFor(QStringLiteral("ar")), ReminderLanguage::Arabic);
    EXPECT_EQ(t.languageFor(QString()), ReminderLanguage::English);
    EXPECT_EQ(t.languageFor(QStringLiteral("French")), ReminderLanguage::English);
    t.preferred = ReminderLanguage::Arabic;
    EXPECT_EQ(t.languageFor(QStringLiteral(" english ")), ReminderLanguage::English);
    // templateFor returns the built-in text until the english field is set, then returns that
    // field.
    EXPECT_EQ(t.templateFor(ReminderLanguage::English), ReminderTexts::builtIn(ReminderLanguage::English));
    t.english = QStringLiteral("Hi {name}");
    EXPECT_EQ(t.templateFor(ReminderLanguage::English), QStringLiteral("Hi {name}"));
}

namespace {

// The content lines of a calendar file, unfolded, each checked to be at most 75 octets.
QStringList unfolded(const QByteArray& ics)
{
    // The file as a whole, and each raw line, must end in CR LF. Each line may be at most 75 bytes
    // before unfolding. A line starting with a space continues the previous line, with that one
    // space removed.
    QStringList lines;
    EXPECT_TRUE(ics.endsWith("\r\n"));
    for (const QByteArray& raw : ics.split('\n')) {
        if (raw.isEmpty())
            continue;
        EXPECT_TRUE(raw.endsWith('\r'));
        const QByteArray line = raw.chopped(1);
        EXPECT_LE(line.size(), 75);
        if (line.startsWith(' '))
            lines.last() += QString::fromUtf8(line.mid(1));
        else
            lines << QString::fromUtf8(line);
    }
    return lines;
}

}  // namespace

// The description holds a comma, a semicolon, a newline, a backslash and a 60-character run, so it
// must be both escaped and folded. The Arabic comma stays as it is. ';' becomes "\;", the newline
// "\n" and the backslash "\\". LOCATION's comma becomes "\,".
TEST(ReminderCalendar, EventReadsBack)
{
    CalendarEvent e;
    e.uid = QStringLiteral("appointment-7-20240104@vandor");
    e.start = QDateTime(QDate(2024, 1, 4), QTime(16, 30));
    e.minutes = 45;
    e.summary = QStringLiteral("تذكير بموعد: 04/01/2024");
    e.description = QStringLiteral("سطر أول، مع فاصلة; وفاصلة منقوطة\nو\\سطر ثان ") + QString(60, QChar(0x0639));
    e.location = QStringLiteral("Clinic, Damascus");
    // DTSTAMP comes from the second argument, in UTC: 2024-01-02 08:00 → 20240102T080000Z. DTSTART
    // carries no Z, and DTEND is start plus 45 minutes: 16:30 → 17:15.
    const QStringList lines = unfolded(calendarFile(e, QDateTime(QDate(2024, 1, 2), QTime(8, 0), Qt::UTC)));
    EXPECT_EQ(lines.first(), QStringLiteral("BEGIN:VCALENDAR"));
    EXPECT_EQ(lines.last(), QStringLiteral("END:VCALENDAR"));
    for (const QString& expected : {QStringLiteral("UID:appointment-7-20240104@vandor"), QStringLiteral("DTSTAMP:20240102T080000Z"),
                                    QStringLiteral("DTSTART:20240104T163000"), QStringLiteral("DTEND:20240104T171500"),
                                    QStringLiteral("SUMMARY:تذكير بموعد: 04/01/2024"),
                                    QStringLiteral("LOCATION:Clinic\\, Damascus"), QStringLiteral("BEGIN:VEVENT")})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString();
    const QString description = lines.filter(QStringLiteral("DESCRIPTION:")).value(0);
    EXPECT_EQ(description, QStringLiteral("DESCRIPTION:سطر أول، مع فاصلة\\; وفاصلة منقوطة\\nو\\\\سطر ثان ") + QString(60, QChar(0x0639)));
}

// Only the [reminders] group is read, so the sms_url under [vandor] is ignored. A trailing ";
// comment" and the spaces before it are cut from the value. sms_method is upper-cased, the content
// type and security are lower-cased, and "+963" loses its plus.
TEST(ReminderSettingsFile, ReadsTheGroupAsWritten)
{
    const QString path = testsupport::newPath(QStringLiteral("conf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[vandor]\nsms_url=not this one\n"
            "[reminders]\n"
            "; a comment\n"
            "sms_url=https://gw.example/send?to={phone}&text={text}   ; the gateway\n"
            "sms_method=post\n"
            "sms_body={\"to\": \"{phone}\", \"text\": \"{text}\"}\n"
            "sms_content_type=JSON\n"
            "sms_header=Authorization: Bearer {key}\n"
            "sms_key_file=/etc/vandor/sms.key\n"
            "smtp_host=mail.example\nsmtp_port=465\nsmtp_security=TLS\nsmtp_from=clinic@example.org\n"
            "country_code=+963\ntimeout=7\n");
    f.close();
    const ReminderSettings s = ReminderSettings::loadFrom({path});
    EXPECT_EQ(s.smsUrl, QStringLiteral("https://gw.example/send?to={phone}&text={text}"));
    EXPECT_EQ(s.smsMethod, QStringLiteral("POST"));
    EXPECT_EQ(s.smsBody, QStringLiteral("{\"to\": \"{phone}\", \"text\": \"{text}\"}"));
    EXPECT_EQ(s.smsContentType, QStringLiteral("json"));
    EXPECT_EQ(s.smsHeader, QStringLiteral("Authorization: Bearer {key}"));
    EXPECT_EQ(s.smtpPort, 465);
    EXPECT_EQ(s.smtpSecurity, QStringLiteral("tls"));
    EXPECT_EQ(s.countryCode, QStringLiteral("963"));
    EXPECT_EQ(s.timeoutSeconds, 7);
    EXPECT_TRUE(s.problems().isEmpty()) << s.problems().join(QLatin1Char('\n')).toStdString();

    struct Case {
        void (*change)(ReminderSettings&);
        const char* problem;
    };
    // Each change turns a copy of the valid settings into one with exactly one problem, compared
    // as a one-element list.
    const Case wrong[] = {
        {[](ReminderSettings& r) { r.smsMethod = QStringLiteral("PUT"); }, "sms_method must be GET or POST"},
        {[](ReminderSettings& r) { r.smsUrl = QStringLiteral("ftp://x/{text}"); }, "sms_url must begin with http:// or https://"},
        {[](ReminderSettings& r) { r.smsKeyFile.clear(); }, "sms_header uses {key} but sms_key_file is not set"},
        {[](ReminderSettings& r) { r.smtpSecurity = QStringLiteral("none"); r.smtpUser = QStringLiteral("u"); r.smtpPasswordFile = QStringLiteral("/p"); },
         "smtp_user needs smtp_security starttls or tls"},
        {[](ReminderSettings& r) { r.smtpFrom.clear(); }, "smtp_from is not set"},
        {[](ReminderSettings& r) { r.countryCode = QStringLiteral("96a"); }, "country_code must be 1 to 4 digits"},
    };
    for (const Case& c : wrong) {
        ReminderSettings changed = s;
        c.change(changed);
        EXPECT_EQ(changed.problems(), QStringList{QLatin1String(c.problem)}) << c.problem;
    }
}
