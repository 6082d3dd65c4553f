// The two ways a window handles the failure of one step. Most failures are told to the
// user (orTell). A few are let pass on purpose (tidying up after a failure that is told
// already, a help that the action does without): each such place says why, can be found
// by searching for ignoreFailure, and a debug build logs what was let pass.
#pragma once
#include <utility>

class QWidget;

namespace core {

// Logs the exception being handled as let pass for `why` (debug builds only); call it
// inside a catch block.
void logIgnoredFailure(const char* why);
// Tells the exception being handled in a message box; call it inside a catch block.
void tellCurrentFailure(QWidget* parent);

template <class Step> void ignoreFailure(const char* why, Step&& step)
{
    try {
        std::forward<Step>(step)();
    } catch (...) {
        logIgnoredFailure(why);
    }
}

// Runs the step; when it fails the user is told why. True when it ran through.
template <class Step> bool orTell(QWidget* parent, Step&& step)
{
    try {
        std::forward<Step>(step)();
        return true;
    } catch (...) {
        tellCurrentFailure(parent);
        return false;
    }
}

}  // namespace core
