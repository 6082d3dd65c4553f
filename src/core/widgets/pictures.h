// Pictures of the core windows' buttons, drawn at run time so that the program needs no
// picture files for them.
#pragma once
#include <QIcon>

namespace core::pictures {

QIcon patients();        // a file card with a person
QIcon appointments();    // a calendar leaf with a clock
QIcon administration();  // a key over a gear
QIcon exitProgram();     // the power sign

// The navigator's buttons.
enum class Nav { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, SetBookmark, GotoBookmark };
QIcon navigator(Nav button);

}  // namespace core::pictures
