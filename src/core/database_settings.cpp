// Reading the database settings.
#include "core/database_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace core {

namespace {

QString shippedDefaults()
{
    // Three places are tried in order and the first existing file wins; none gives an empty name,
    // which readInto skips.
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + QStringLiteral("/vandor.conf"),
                                     dir + QStringLiteral("/../share/vandor/vandor.conf"),
                                     QStringLiteral(VANDOR_SOURCE_DIR "/config/vandor.conf")}) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

void readInto(DatabaseSettings& s, const QString& file)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("vandor"));
    // Only keys present in the file replace a value, so the station file overrides the shipped one
    // key by key and leaves the rest as they were.
    auto take = [&](const char* key, QString& into) {
        if (ini.contains(QLatin1String(key)))
            into = ini.value(QLatin1String(key)).toString();
    };
    take("location", s.location);
    take("user", s.user);
    take("password", s.password);
    take("fallback_password", s.fallbackPassword);
}

}  // namespace

DatabaseSettings DatabaseSettings::load()
{
    DatabaseSettings s;
    readInto(s, shippedDefaults());
    // VANDOR_CONFIG, when set, replaces the station file's usual path.
    QString own = qEnvironmentVariable("VANDOR_CONFIG");
    if (own.isEmpty())
        own = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vandor/vandor.conf");
    readInto(s, own);
    // A blank location after both files falls back to defaultLocation().
    if (s.location.trimmed().isEmpty())
        s.location = defaultLocation();
    return s;
}

QString DatabaseSettings::defaultLocation()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vandor");
    return dir + QStringLiteral("/vandor.fdb");
}

bool DatabaseSettings::isLocalFile(const QString& location)
{
    // host:path or host/port:path names a server; a drive letter does not count.
    const qsizetype colon = location.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return true;
    // "C:/db/vandor.fdb" has its colon at index 1 after a letter, so it is local;
    // "server:/db/vandor.fdb" names a server; "vandor.fdb" has no colon and is local.
    return colon == 1 && location.at(0).isLetter();
}

}  // namespace core
