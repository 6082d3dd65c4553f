// The wording of a lost connection, set by the program for the user's language.
#include "data/data_error.h"

namespace data {
namespace {

std::function<QString(const QString&)>& lostText()
{
    static std::function<QString(const QString&)> text;
    return text;
}

}  // namespace

void setConnectionLostText(std::function<QString(const QString& why)> text) { lostText() = std::move(text); }

QString connectionLostText(const QString& why)
{
    if (lostText())
        return lostText()(why);
    return QStringLiteral("The database cannot be reached.\n%1").arg(why);
}

}  // namespace data
