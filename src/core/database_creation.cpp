// New practice databases.
#include "core/database_creation.h"

#include "core/database_settings.h"
#include "core/p_modul.h"
#include "core/password_hash.h"
#include "core/schema_create.h"

#include <QDir>
#include <QFileInfo>

namespace core {

void addFirstUser(data::Connection& db, const QString& userName, const QString& password)
{
    // Both values are trimmed, here and when stored, so whitespace alone is refused.
    if (userName.trimmed().isEmpty())
        throw std::runtime_error("The user name is empty");
    if (password.trimmed().isEmpty())
        throw std::runtime_error("The password is empty");
    data::Table users(&db, QStringLiteral("USERSID"));
    users.open();
    users.last();
    // The new USERID is one more than that of the row last() reaches; an empty table starts at 1.
    const int id = users.isEmpty() ? 1 : users.field(QStringLiteral("USERID")).asInteger() + 1;
    users.append();
    users.field(QStringLiteral("USERID")).setInteger(id);
    // The name is cut to 10 characters: "administrator" is stored as "administra".
    users.field(QStringLiteral("USERNAME")).setString(userName.trimmed().left(10));
    users.field(QStringLiteral("PASS")).setString(hashPassword(password.trimmed()));
    for (const char* right : {"PATIENTS", "EDARA", "RENDEZV"})
        users.field(QLatin1String(right)).setString(QStringLiteral("True"));
    users.post();
    users.close();
}

void createPracticeDatabase(const DatabaseSettings& settings, const QString& adminUser, const QString& adminPassword)
{
    // Only a local location is checked for an existing file and given its folder; a server
    // location goes straight to createDatabase.
    if (DatabaseSettings::isLocalFile(settings.location)) {
        if (QFileInfo::exists(settings.location))
            throw std::runtime_error(QStringLiteral("The database %1 already exists").arg(settings.location).toStdString());
        QDir().mkpath(QFileInfo(settings.location).absolutePath());
    }
    {
        // This connection closes and goes out of scope before Tmodul opens its own.
        data::Connection db;
        db.setLocation(settings.location);
        db.setParam(QStringLiteral("USER NAME"), settings.user);
        db.setParam(QStringLiteral("PASSWORD"), settings.password);
        db.createDatabase();
        for (const QString& sql : createTableStatements())
            db.execute(sql);
        for (const QString& sql : createIndexStatements())
            db.execute(sql);
        for (const QString& sql : initialRowStatements())
            db.execute(sql);
        for (const QString& sql : counterGuardStatements())
            db.execute(sql);
        db.close();
    }
    // The trigger and the unique file-number index come from the upgrade, as on any
    // older database.
    {
        Tmodul m(settings);
        m.connectDatabase();
        m.openOptions();
        m.upgradeSchema();
        // The first user is added through the module's master connection, after upgradeSchema has
        // run.
        addFirstUser(*m.master, adminUser, adminPassword);
    }
}

}  // namespace core
