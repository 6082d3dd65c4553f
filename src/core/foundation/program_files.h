// Where the program finds the files it ships with (report templates, pictures): beside
// the program in a build tree or a copied folder, or under share/vandor when installed;
// and where the practice's edits of them go: never into the program's own folder, so that
// an installed, copied or rebuilt program keeps its shipped files as they came.
#pragma once
#include <QString>

namespace core {

QString programFolder();
QString programFile(const QString& name);

// Where the practice's own edits of shipped files are kept: the user's data folder, never
// the program's folder (whether it can be written to or not).
QString practiceFolder();
// A file shipped in the folder `shipped` as the practice has it: its edited copy when there
// is one.
QString practiceFile(const QString& name, const QString& shipped = programFolder());
// Where an edit of the file at path is saved: its copy in the practice folder (made as
// needed) when path lies in the folder `shipped` or cannot be written, else path itself.
QString writablePath(const QString& path, const QString& shipped = programFolder());

}  // namespace core
