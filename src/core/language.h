// The logged-in user's language: the one place that knows it. Windows with English
// captions ask it when they are shown or activated.
#pragma once
#include <QString>
#include <Qt>

namespace core {

// True when the logged-in user's ENG column is exactly "English" (case included).
bool isEnglishUser();

// The text of the two that speaks the user's language (tooltips, hints).
QString inUserLanguage(const char* english, const char* arabic);

// The layout direction of the user's language: left to right for English, else right to left.
Qt::LayoutDirection userDirection();

}  // namespace core
