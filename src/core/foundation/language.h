// The logged-in user's language: the one place that knows it. The program's texts are
// written in English and looked up in the catalogue of the user's language
// (src/core/foundation/translations/vandor_<code>.ts, compiled into the program); a further language
// joins by adding its catalogue, without touching the windows.
#pragma once
#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <Qt>
#include <optional>

namespace data {
class Table;
}

namespace core {

// The program's texts: Tr::tr("English text"[, "disambiguation"]) gives the text in the
// logged-in user's language (the English text when the catalogue has none).
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(Karvel)
};

// True when the logged-in user's ENG column is exactly "English" (case included).
bool isEnglishUser();

// The language the logged-in user reads: English, a language whose catalogue the program
// carries and whose English name the ENG column holds, else Arabic (the design language).
QLocale::Language userLanguage();

// The language a user's ENG column names: English, a carried catalogue's language, else
// Arabic (the design language).
QLocale::Language languageNamed(const QString& name);

// While one lives, the program's texts and direction follow the given language instead of
// the logged-in user's: the login dialog speaks the language of the user about to log in.
class LanguageOverride {
public:
    explicit LanguageOverride(QLocale::Language language);
    ~LanguageOverride();
    LanguageOverride(const LanguageOverride&) = delete;
    LanguageOverride& operator=(const LanguageOverride&) = delete;

private:
    std::optional<QLocale::Language> m_before;
};

// The languages a user can be given, by their English names: English and every catalogue.
QStringList languageNames();

// The layout direction of the user's language.
Qt::LayoutDirection userDirection();

// The cursor whose row is the logged-in user (its ENG column names the language); the data
// module hands it over when it is made and takes it back when it goes.
void followLoginCursor(data::Table* users);

}  // namespace core
