// The link a patient record keeps (a web address, a mail link or a file's path) and
// opening it: exactly the stored text, never a guessed "http://" in front of it.
#pragma once
#include <QString>
#include <QUrl>
#include <functional>

namespace core {

// A text with a scheme of two or more letters ("https:", "mailto:", "file:") is that link;
// anything else, "C:\..." included, is the path of a file.
QUrl linkUrl(const QString& stored);

// Opens the stored link; false when it is empty or could not be opened.
bool openLink(const QString& stored);

// What opens a link: the desktop's handler; tests put their own in its place.
extern std::function<bool(const QUrl&)> linkOpener;

}  // namespace core
