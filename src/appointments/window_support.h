// Small helpers the appointment windows share: showing an action's failure to the user
// instead of letting it escape a handler, and keeping a grid's selection and its
// dataset's current row in step.
#pragma once
#include "core/foundation/error_text.h"
#include "core/grids/grid_follow.h"
#include <QString>
#include <functional>

class QPlainTextEdit;
class QWidget;

namespace appointments {

// Caption of message boxes and the text of the error being handled.
using core::currentErrorText;
using core::messageTitle;

// Runs an action; a failure ends it and its message is shown to the user. Returns
// whether the action completed.
bool guarded(QWidget* parent, const std::function<void()>& action);

using core::followCurrentRow;

// A text written in one language reads in that language's direction, whatever it begins
// with (a placeholder, a Latin name).
void writtenIn(QPlainTextEdit* edit, Qt::LayoutDirection direction);

}  // namespace appointments
