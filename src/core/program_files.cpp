// The program's own folder or its installed share folder, whichever holds its files.
#include "core/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace core {

QString programFolder()
{
    const QDir beside(QCoreApplication::applicationDirPath());
    if (QFileInfo::exists(beside.filePath(QStringLiteral("background.png"))))
        return beside.path();
    const QString installed = QDir::cleanPath(beside.filePath(QStringLiteral("../share/vandor")));
    return QFileInfo(installed).isDir() ? installed : beside.path();
}

QString programFile(const QString& name) { return QDir(programFolder()).filePath(name); }

}  // namespace core
