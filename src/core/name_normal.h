// Names and telephone numbers reduced to the form two spellings of the same person share:
// Latin letter case, the Arabic alef forms, teh marbuta, alef maksura, diacritics and
// tatweel, and the blanks between words.
#pragma once
#include <QString>

namespace core {

QString normalisedName(const QString& name);

// The digits of a telephone number (Arabic-Indic digits read as their Latin forms).
QString telephoneDigits(const QString& tel);

}  // namespace core
