// The logged-in user's language, read from the row the login cursor stands on, and the
// translator that hands the program's texts to Qt in that language.
#include "core/foundation/language.h"

#include "data/data_error.h"
#include "data/table.h"

#include <QDir>
#include <QTranslator>

#include <map>
#include <memory>
#include <optional>

namespace core {

namespace {

// Every catalogue the program carries, loaded once when the application starts.
class Catalogues {
public:
    static Catalogues& instance()
    {
        static Catalogues c;
        return c;
    }

    const QTranslator* find(QLocale::Language language) const
    {
        const auto it = m_byLanguage.find(language);
        return it == m_byLanguage.end() ? nullptr : it->second.get();
    }

    // The catalogue's language named (in English, any letter case) by name, if one is carried.
    bool named(const QString& name, QLocale::Language* language) const
    {
        for (const auto& [l, t] : m_byLanguage)
            if (QLocale::languageToString(l).compare(name, Qt::CaseInsensitive) == 0) {
                *language = l;
                return true;
            }
        return false;
    }

    QStringList names() const
    {
        QStringList out;
        for (const auto& [l, t] : m_byLanguage)
            out << QLocale::languageToString(l);
        return out;
    }

private:
    Catalogues()
    {
        const QDir dir(QStringLiteral(":/i18n"));
        for (const QString& file : dir.entryList({QStringLiteral("vandor_*.qm")}, QDir::Files)) {
            auto t = std::make_unique<QTranslator>();
            if (t->load(dir.filePath(file)) && !t->language().isEmpty())
                m_byLanguage[QLocale(t->language()).language()] = std::move(t);
        }
    }

    std::map<QLocale::Language, std::unique_ptr<QTranslator>> m_byLanguage;
};

// Installed on the application once; answers from the catalogue of whoever is logged in
// at the moment of asking, so a change of user changes the texts of the windows opened next.
class UserLanguageTranslator final : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        const QTranslator* catalogue = Catalogues::instance().find(userLanguage());
        return catalogue ? catalogue->translate(context, source, disambiguation, n) : QString();
    }
    bool isEmpty() const override { return false; }
};

void installUserLanguage()
{
    static UserLanguageTranslator translator;
    Catalogues::instance();
    QCoreApplication::installTranslator(&translator);
}
Q_COREAPP_STARTUP_FUNCTION(installUserLanguage)

data::Table* g_loginCursor = nullptr;

}  // namespace

void followLoginCursor(data::Table* users) { g_loginCursor = users; }

bool isEnglishUser() { return userLanguage() == QLocale::English; }

namespace {
std::optional<QLocale::Language> g_override;
}  // namespace

LanguageOverride::LanguageOverride(QLocale::Language language) : m_before(g_override) { g_override = language; }

LanguageOverride::~LanguageOverride() { g_override = m_before; }

QLocale::Language languageNamed(const QString& name)
{
    if (name == QLatin1String("English"))
        return QLocale::English;
    QLocale::Language named = QLocale::Arabic;
    Catalogues::instance().named(name.trimmed(), &named);
    return named;
}

QLocale::Language userLanguage()
{
    if (g_override)
        return *g_override;
    if (!g_loginCursor || !g_loginCursor->isActive())
        return QLocale::Arabic;
    return languageNamed(g_loginCursor->field(QStringLiteral("ENG")).asString());
}

QStringList languageNames()
{
    QStringList names{QStringLiteral("English")};
    for (const QString& n : Catalogues::instance().names())
        if (!names.contains(n))
            names << n;
    return names;
}

Qt::LayoutDirection userDirection()
{
    return QLocale(userLanguage()).textDirection();
}

namespace {
// The access layer's messages follow the logged-in user's language.
const bool kLanguageHandedIn = (data::setEnglishMessages(&isEnglishUser), true);
}  // namespace

}  // namespace core
