// Where the program finds the files it ships with (report templates, pictures): beside
// the program in a build tree or a copied folder, or under share/vandor when installed;
// and where the practice's edits of them go when the program's own folder is read-only.
#pragma once
#include <QString>

namespace core {

QString programFolder();
QString programFile(const QString& name);

// Where the practice's own edits of shipped files are kept: the program folder when it can
// be written to (a build tree, a copied folder), else the user's data folder.
QString practiceFolder();
// A shipped file as the practice has it: its edited copy when there is one.
QString practiceFile(const QString& name);
// Where an edit of the file at path is saved: path itself when it can be written, else its
// copy in the practice folder (made as needed).
QString writablePath(const QString& path);

}  // namespace core
