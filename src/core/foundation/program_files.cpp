// The program's own folder or its installed share folder, whichever holds its files.
#include "core/foundation/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace core {

QString programFolder()
{
    const QDir beside(QCoreApplication::applicationDirPath());
    // The executable's own folder wins when it holds background.png; otherwise ../share/vandor if
    // it exists, else the executable's folder anyway.
    if (QFileInfo::exists(beside.filePath(QStringLiteral("background.png"))))
        return beside.path();
    const QString installed = QDir::cleanPath(beside.filePath(QStringLiteral("../share/vandor")));
    return QFileInfo(installed).isDir() ? installed : beside.path();
}

QString programFile(const QString& name) { return QDir(programFolder()).filePath(name); }

QString practiceFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vandor/templates");
}

QString practiceFile(const QString& name, const QString& shipped)
{
    const QString edited = QDir(practiceFolder()).filePath(name);
    // A copy the practice edited in its templates folder is preferred over the shipped file of the
    // same name.
    return QFileInfo::exists(edited) ? edited : QDir(shipped).filePath(name);
}

namespace {

QString realPath(const QString& path)
{
    const QFileInfo f(path);
    const QString canonical = f.canonicalFilePath();
    // The canonical path resolves links but is empty for a file that does not exist yet; the
    // cleaned absolute path is used then.
    return canonical.isEmpty() ? QDir::cleanPath(f.absoluteFilePath()) : canonical;
}

bool isInside(const QString& path, const QString& folder)
{
    // An empty shipped folder protects nothing.
    if (folder.isEmpty())
        return false;
    const QString relative = QDir(realPath(folder)).relativeFilePath(realPath(path));
    // A path outside the folder gives a relative path that starts with .. or stays absolute
    // (another drive). Folder /opt/x and path /opt/x/a.txt give a.txt, which is inside.
    return relative != QLatin1String("..") && !relative.startsWith(QLatin1String("../")) && !QDir::isAbsolutePath(relative);
}

}  // namespace

QString writablePath(const QString& path, const QString& shipped)
{
    const QFileInfo file(path);
    // A file not yet created is writable when its folder is.
    const bool writable = file.exists() ? file.isWritable() : QFileInfo(file.absolutePath()).isWritable();
    // A path inside the shipped folder is redirected even when it is writable, so shipped files
    // are not overwritten.
    if (writable && !isInside(path, shipped))
        return path;
    const QDir folder(practiceFolder());
    folder.mkpath(QStringLiteral("."));
    // Only the file name is kept: /opt/share/vandor/report.tpl becomes report.tpl in the templates
    // folder, where practiceFile looks for that name first.
    return folder.filePath(file.fileName());
}

}  // namespace core
