// The program's own folder or its installed share folder, whichever holds its files.
#include "core/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace core {

// The presence of background.png beside the executable marks a build tree or a copied folder.
// Without it, ../share/vandor relative to the executable is used if that is a folder, and
// otherwise the executable's own folder.
QString programFolder()
{
    const QDir beside(QCoreApplication::applicationDirPath());
    if (QFileInfo::exists(beside.filePath(QStringLiteral("background.png"))))
        return beside.path();
    const QString installed = QDir::cleanPath(beside.filePath(QStringLiteral("../share/vandor")));
    return QFileInfo(installed).isDir() ? installed : beside.path();
}

QString programFile(const QString& name) { return QDir(programFolder()).filePath(name); }

QString practiceFolder()
{
    const QString shipped = programFolder();
    // Whether the folder itself is writable decides. The fallback under the user's data location
    // is not created here.
    if (QFileInfo(shipped).isWritable())
        return shipped;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vandor/templates");
}

QString practiceFile(const QString& name)
{
    const QString edited = QDir(practiceFolder()).filePath(name);
    return QFileInfo::exists(edited) ? edited : programFile(name);
}

QString writablePath(const QString& path)
{
    const QFileInfo file(path);
    // An existing file must itself be writable. A new file only needs a writable folder. Otherwise
    // the practice folder is created and the same file name is used there, where practiceFile
    // finds it first.
    if (file.exists() ? file.isWritable() : QFileInfo(file.absolutePath()).isWritable())
        return path;
    const QDir folder(practiceFolder());
    folder.mkpath(QStringLiteral("."));
    return folder.filePath(file.fileName());
}

}  // namespace core
