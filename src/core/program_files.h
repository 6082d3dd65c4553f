// Where the program finds the files it ships with (report templates, pictures): beside
// the program in a build tree or a copied folder, or under share/vandor when installed.
#pragma once
#include <QString>

namespace core {

QString programFolder();
QString programFile(const QString& name);

}  // namespace core
