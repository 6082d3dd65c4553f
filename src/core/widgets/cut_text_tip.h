// Line edits narrower than their text: the mouse resting on one shows the whole text in a
// tooltip (under the field's own hint, when it has one). Every line edit of the program
// gets this, the inner line of an editable combo box included: the filter is installed on
// the application when it starts.
#pragma once
#include <QString>

class QLineEdit;

namespace core {

// Whether the line edit shows only part of its text.
bool isTextCut(const QLineEdit* edit);

// What the line edit's tooltip shows now: its own hint (or its combo box's), followed by
// the whole text when the text is cut.
QString tipWithWholeText(const QLineEdit* edit);

}  // namespace core
