// What the windows say when an action fails: the caption of the program's plain message
// boxes and the text of the exception being handled.
#pragma once
#include <QString>

namespace core {

QString messageTitle();
// The error text of the exception being handled (a DataError's message, or what());
// call it only inside a catch block.
QString currentErrorText();

}  // namespace core
