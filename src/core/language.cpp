// The logged-in user's language, read from the row the login cursor stands on.
#include "core/language.h"

#include "core/p_modul.h"
#include "data/data_error.h"

namespace core {

bool isEnglishUser()
{
    if (!modul || !modul->USERSID->isActive())
        return false;
    return modul->USERSID->field(QStringLiteral("ENG")).asString() == QLatin1String("English");
}

QString inUserLanguage(const char* english, const char* arabic)
{
    return isEnglishUser() ? QString::fromUtf8(english) : QString::fromUtf8(arabic);
}

Qt::LayoutDirection userDirection()
{
    return isEnglishUser() ? Qt::LeftToRight : Qt::RightToLeft;
}

namespace {
// The access layer's messages follow the logged-in user's language.
const bool kLanguageHandedIn = (data::setEnglishMessages(&isEnglishUser), true);
}  // namespace

}  // namespace core
