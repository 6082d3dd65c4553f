// Reminder templates, their storage and their rendering.
#include "appointments/reminder_text.h"

#include "data/connection.h"

namespace appointments {

namespace {

// Keys as written to REMINDERTEXTS.LANG; languageFromKey reads them back in any case.
const QString kArabicKey = QStringLiteral("Arabic");
const QString kEnglishKey = QStringLiteral("English");

// An invalid time gives an empty text, which {time} and the subject then carry as nothing.
QString timeText(ReminderLanguage language, const QTime& t)
{
    if (!t.isValid())
        return {};
    if (language == ReminderLanguage::English)
        return t.toString(QStringLiteral("h:mm AP"));
    // The Arabic form builds the 12-hour clock by hand, with hours 0 and 12 both shown as 12:
    // 00:30 gives 12:30 ص and 13:05 gives 1:05 م. English uses Qt's AP format, so 13:05 gives 1:05
    // PM.
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2 %3").arg(h12).arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("ص") : QStringLiteral("م"));
}

}  // namespace

QString languageKey(ReminderLanguage language)
{
    return language == ReminderLanguage::English ? kEnglishKey : kArabicKey;
}

std::optional<ReminderLanguage> languageFromKey(const QString& key)
{
    // The key is trimmed and lowered first, so " EN " and "English" both give English. An empty
    // key ends in nullopt, and languageFor then falls back to the practice's choice.
    const QString k = key.trimmed().toLower();
    if (k == QLatin1String("english") || k == QLatin1String("en"))
        return ReminderLanguage::English;
    if (k == QLatin1String("arabic") || k == QLatin1String("ar"))
        return ReminderLanguage::Arabic;
    return std::nullopt;
}

QString ReminderTexts::builtIn(ReminderLanguage language)
{
    if (language == ReminderLanguage::English)
        return QStringLiteral("Dear {name}, a reminder of your appointment at {practice} on {date} at {time} "
                              "with {doctor}. To change it please call {practice_tel}.");
    return QStringLiteral("{name}، نذكركم بموعدكم في {practice} يوم {date} الساعة {time} مع {doctor}. "
                          "لتغيير الموعد يرجى الاتصال على {practice_tel}.");
}

QStringList ReminderTexts::placeholders()
{
    return {QStringLiteral("{name}"), QStringLiteral("{date}"), QStringLiteral("{time}"), QStringLiteral("{doctor}"),
            QStringLiteral("{practice}"), QStringLiteral("{practice_tel}")};
}

QString ReminderTexts::templateFor(ReminderLanguage language) const
{
    const QString& own = language == ReminderLanguage::English ? english : arabic;
    // A blank or whitespace-only own text counts as unset, the same test save uses to store NULL,
    // so the built-in text stands in.
    return own.trimmed().isEmpty() ? builtIn(language) : own;
}

ReminderLanguage ReminderTexts::languageFor(const QString& patientKey) const
{
    return languageFromKey(patientKey).value_or(preferred);
}

ReminderTexts ReminderTexts::load(data::Connection& db)
{
    ReminderTexts t;
    // The languages are read in turn. If both rows are flagged preferred, English wins because it
    // is read last; if neither is, preferred stays Arabic.
    for (const ReminderLanguage language : {ReminderLanguage::Arabic, ReminderLanguage::English}) {
        const auto row = db.execute(QStringLiteral("select BODY, PREFERRED from REMINDERTEXTS where LANG = ?"),
                                    {languageKey(language)});
        // A missing row keeps the empty text, which templateFor turns into the built-in one.
        if (!row)
            continue;
        (language == ReminderLanguage::English ? t.english : t.arabic) = row->at(0).toString();
        if (row->at(1).toInt() == 1)
            t.preferred = language;
    }
    return t;
}

void ReminderTexts::save(data::Connection& db) const
{
    for (const ReminderLanguage language : {ReminderLanguage::Arabic, ReminderLanguage::English}) {
        const QString& body = language == ReminderLanguage::English ? english : arabic;
        // This is an upsert keyed by LANG. Only the row of the preferred language gets PREFERRED
        // 1. A blank body is stored as NULL, so load reads it back as empty.
        db.execute(QStringLiteral("update or insert into REMINDERTEXTS (LANG, BODY, PREFERRED) values (?, ?, ?) "
                                  "matching (LANG)"),
                   {languageKey(language), body.trimmed().isEmpty() ? QVariant() : QVariant(body),
                    language == preferred ? 1 : 0});
    }
}

QString renderReminder(const QString& templ, ReminderLanguage language, const ReminderFacts& f)
{
    // The values are in the same order as placeholders(), so values[n] fills names[n]; a new
    // placeholder must be added to both.
    const QString values[] = {f.patient.trimmed(), f.date.toString(QStringLiteral("dd/MM/yyyy")), timeText(language, f.time),
                              f.doctor.trimmed(), f.practiceName.trimmed(), f.practiceTel.trimmed()};
    const QStringList names = ReminderTexts::placeholders();
    // One pass, so a value that happens to contain a placeholder is not filled in again.
    QString out;
    for (qsizetype i = 0; i < templ.size();) {
        bool replaced = false;
        // At each '{' every placeholder is tried. With patient "{date}", "Hi {name}!" gives "Hi
        // {date}!", because inserted text is never scanned. An unknown "{x}" is copied one
        // character at a time.
        if (templ.at(i) == QLatin1Char('{')) {
            for (int n = 0; n < names.size(); ++n) {
                if (QStringView(templ).mid(i).startsWith(names.at(n))) {
                    out += values[n];
                    i += names.at(n).size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += templ.at(i++);
    }
    return out;
}

QString reminderSubject(ReminderLanguage language, const ReminderFacts& f)
{
    const QString day = f.date.toString(QStringLiteral("dd/MM/yyyy"));
    return language == ReminderLanguage::English ? QStringLiteral("Appointment reminder: %1 %2").arg(day, timeText(language, f.time))
                                                 : QStringLiteral("تذكير بموعد: %1 %2").arg(day, timeText(language, f.time));
}

void readPractice(data::Connection& db, ReminderLanguage language, ReminderFacts& facts)
{
    // Only the first MYOPTIONS row by ID counts; with no row, the facts keep their practice fields
    // unchanged.
    const auto row = db.execute(QStringLiteral("select first 1 DOCTORNAME, ADOCNAME, DOCTORTEL from MYOPTIONS order by ID"), {});
    if (!row)
        return;
    const QString english = row->at(0).toString().trimmed();
    const QString arabic = row->at(1).toString().trimmed();
    // The name is taken in the reminder's language, falling back to the other one when that is
    // blank.
    if (language == ReminderLanguage::English)
        facts.practiceName = english.isEmpty() ? arabic : english;
    else
        facts.practiceName = arabic.isEmpty() ? english : arabic;
    facts.practiceTel = row->at(2).toString().trimmed();
}

}  // namespace appointments
