// The logged-in user's language: the one place that knows it. Windows with English
// captions ask it when they are shown or activated.
#pragma once

namespace core {

// True when the logged-in user's ENG column is exactly "English" (case included).
bool isEnglishUser();

}  // namespace core
