// The reminder texts: one template per language (Arabic, English) with placeholders, the
// practice's default language, and the text of one appointment's reminder.
#pragma once
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace data {
class Connection;
}

namespace appointments {

// What a reminder speaks of.
struct ReminderFacts {
    QString patient;
    QDate date;
    QTime time;
    QString doctor;
    QString practiceName;
    QString practiceTel;
};

enum class ReminderLanguage { Arabic, English };

// "Arabic" or "English", as PATIENTS.RLANG and REMINDERTEXTS.LANG store them.
QString languageKey(ReminderLanguage language);
// A stored key (any case; "ar"/"en" accepted); nothing for an empty or unknown one.
std::optional<ReminderLanguage> languageFromKey(const QString& key);

struct ReminderTexts {
    QString arabic;   // empty: the built-in text
    QString english;
    ReminderLanguage preferred = ReminderLanguage::Arabic;

    static QString builtIn(ReminderLanguage language);
    // The placeholders a template may hold, in the order the editor lists them.
    static QStringList placeholders();
    QString templateFor(ReminderLanguage language) const;
    // The patient's own language when set, else the practice's.
    ReminderLanguage languageFor(const QString& patientKey) const;

    // REMINDERTEXTS: read (a missing row leaves the built-in text) and written.
    static ReminderTexts load(data::Connection& db);
    void save(data::Connection& db) const;
};

// The template with its placeholders filled in. The date is dd/MM/yyyy; the time h:mm
// with AM/PM in English and ص/م in Arabic.
QString renderReminder(const QString& templ, ReminderLanguage language, const ReminderFacts& facts);
// The e-mail subject in that language.
QString reminderSubject(ReminderLanguage language, const ReminderFacts& facts);

// The practice's name (in the language) and telephone from MYOPTIONS.
void readPractice(data::Connection& db, ReminderLanguage language, ReminderFacts& facts);

}  // namespace appointments
