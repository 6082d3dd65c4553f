// Reading the database settings.
#include "core/foundation/database_settings.h"

#include "data/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace core {

namespace {

QString shippedDefaults()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // The first candidate that exists wins: the file beside the executable, then the system-wide
    // file, then the config folder under the compiled-in source path.
    for (const QString& candidate : {dir + QStringLiteral("/vandor.conf"), QStringLiteral("/etc/vandor/vandor.conf"),
                                     QStringLiteral(VANDOR_SOURCE_DIR "/config/vandor.conf")}) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    // Empty when none exists; files() then leaves the shipped layer out.
    return {};
}

void readInto(DatabaseSettings& s, const QString& file)
{
    // A missing file leaves every field as it was, so the layers stack.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("vandor"));
    // Only keys present in the file overwrite a field, so a later file changes just what it sets
    // and keeps earlier values for the rest.
    auto take = [&](const char* key, QString& into) {
        if (ini.contains(QLatin1String(key)))
            into = ini.value(QLatin1String(key)).toString();
    };
    take("location", s.location);
    take("user", s.user);
    // passwordFile names the last file that holds the key, even with an empty value;
    // exposedPasswordWarning checks that file's permissions.
    if (ini.contains(QStringLiteral("password")))
        s.passwordFile = file;
    take("password", s.password);
    take("fallback_password", s.fallbackPassword);
    ini.endGroup();
    ini.beginGroup(QStringLiteral("login"));
    take("user", s.lastUserName);
    take("language", s.lastUserLanguage);
    ini.endGroup();
    ini.beginGroup(QStringLiteral("backup"));
    take("folder", s.backupFolder);
    if (ini.contains(QStringLiteral("keep")))
        s.backupKeep = std::max(1, ini.value(QStringLiteral("keep")).toInt());
}

}  // namespace

DatabaseSettings DatabaseSettings::load()
{
    DatabaseSettings s;
    // files() lists the shipped defaults first, so the station file's values override them.
    for (const QString& file : files())
        readInto(s, file);
    // ownFile is the station path even when that file does not exist yet; rememberUser creates it
    // on its first write.
    s.ownFile = stationFile();
    // A location left blank in every file, or set in none, falls back to vandor.fdb in the
    // per-user data folder.
    if (s.location.trimmed().isEmpty())
        s.location = defaultLocation();
    return s;
}

QStringList DatabaseSettings::files()
{
    QStringList out;
    for (const QString& file : {shippedDefaults(), stationFile()})
        if (!file.isEmpty() && QFileInfo::exists(file))
            out << file;
    return out;
}

QString DatabaseSettings::stationFile()
{
    // VANDOR_CONFIG, when set, replaces the per-user path entirely.
    const QString own = qEnvironmentVariable("VANDOR_CONFIG");
    if (!own.isEmpty())
        return own;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vandor/vandor.conf");
}

QString DatabaseSettings::exposedPasswordWarning(bool english) const
{
    // No warning for a local file, or when no file set a non-empty password.
    if (passwordFile.isEmpty() || password.isEmpty() || isLocalFile(location))
        return {};
    const QFileDevice::Permissions p = QFile::permissions(passwordFile);
    // Only read permission for others counts; a file readable by its group gives no warning.
    if (!(p & QFileDevice::ReadOther))
        return {};
    return english ? QStringLiteral("The settings file %1 holds the database password and every user of this computer "
                                    "can read it. Allow only the practice's own account to read it (chmod 600).")
                           .arg(passwordFile)
                   : QStringLiteral("ملف الاعدادات %1 يحوي كلمة سر قاعدة البيانات ويستطيع كل مستخدمي هذا الحاسوب قراءته. "
                                    "اجعل قراءته لحساب العيادة وحده (chmod 600).")
                           .arg(passwordFile);
}

void DatabaseSettings::rememberUser(const QString& name, const QString& language)
{
    // An unchanged name and language write nothing.
    if (name == lastUserName && language == lastUserLanguage)
        return;
    lastUserName = name;
    lastUserLanguage = language;
    if (ownFile.isEmpty())
        return;
    // Creates the file's folder, which may not exist at a station's first login; ini writes the
    // two keys when it is destroyed at the end of the function.
    QDir().mkpath(QFileInfo(ownFile).absolutePath());
    QSettings ini(ownFile, QSettings::IniFormat);
    ini.setValue(QStringLiteral("login/user"), name);
    ini.setValue(QStringLiteral("login/language"), language);
}

QString DatabaseSettings::defaultLocation()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vandor");
    // The folder is not created here.
    return dir + QStringLiteral("/vandor.fdb");
}

bool DatabaseSettings::isLocalFile(const QString& location) { return !data::isServerLocation(location); }

}  // namespace core
