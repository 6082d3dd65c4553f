// Small helpers the accounting windows share: the caption of their message boxes, the
// text of a failure, telling the user that a row could not be saved, and keeping a
// grid's current row and its dataset's current row in step.
#pragma once
#include "core/foundation/error_text.h"
#include "core/grids/grid_follow.h"
#include <QString>

class QWidget;

namespace accounting {

// Caption of message boxes and the text of the error being handled.
using core::currentErrorText;
using core::messageTitle;

// What a failed save is called in the user's language.
enum class SavedRow { Account, Transaction };
QString saveFailedText(SavedRow row, const QString& reason);
// Shows that the row could not be saved, with the reason.
void reportSaveFailure(QWidget* parent, SavedRow row, const QString& reason);

using core::followCurrentRow;

}  // namespace accounting
