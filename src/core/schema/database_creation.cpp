// New practice databases.
#include "core/schema/database_creation.h"

#include "core/foundation/database_settings.h"
#include "core/access/engine_users.h"
#include "core/data_module/p_modul.h"
#include "core/access/password_hash.h"
#include "core/schema/schema_create.h"

#include <QDir>
#include <QFileInfo>

namespace core {

void addFirstUser(data::Connection& db, const QString& userName, const QString& password)
{
    // Grants PATIENTS, RENDEZV and EDARA. All checks and storing happen in addUser.
    addUser(db, userName, password, {QStringLiteral("PATIENTS"), QStringLiteral("RENDEZV"), QStringLiteral("EDARA")});
}

void addUser(data::Connection& db, const QString& userName, const QString& password, const QStringList& rights)
{
    // The name is trimmed before every check and before it is stored. The 10-character limit
    // matches USERNAME VARCHAR(10).
    const QString name = userName.trimmed();
    if (name.isEmpty())
        throw std::runtime_error("The user name is empty");
    if (name.size() > 10)
        throw std::runtime_error(QStringLiteral("The user name %1 is longer than 10 characters").arg(name).toStdString());
    if (password.trimmed().isEmpty())
        throw std::runtime_error("The password is empty");
    // The comparison uses upper case on both sides, so "Anna" and "ANNA" count as the same user.
    // The check only throws when a row comes back with a count above 0.
    const auto taken = db.execute(QStringLiteral("select count(*) from USERSID where upper(trim(USERNAME)) = upper(?)"), {name});
    if (taken && taken->at(0).toInt() > 0)
        throw std::runtime_error(QStringLiteral("A user named %1 exists already").arg(name).toStdString());
    data::Table users(&db, QStringLiteral("USERSID"));
    users.open();
    users.last();
    // The new ID is one more than the USERID of the row that last() lands on, or 1 for an empty
    // table. For example, 4 there gives 5.
    const int id = users.isEmpty() ? 1 : users.field(QStringLiteral("USERID")).asInteger() + 1;
    users.append();
    users.field(QStringLiteral("USERID")).setInteger(id);
    users.field(QStringLiteral("USERNAME")).setString(name);
    users.field(QStringLiteral("LOGIN_NAME")).setString(engineUserName(name));
    // On a server the password is the engine login's, which the server keeps and checks.
    const bool engineLogin = usesEngineLogins(db.location());
    // On an engine login PASS stays empty, and hashClearPasswords skips empty values. Otherwise
    // the trimmed password is stored as a hash.
    users.field(QStringLiteral("PASS")).setString(engineLogin ? QString() : hashPassword(password.trimmed()));
    for (const char* right : {"PATIENTS", "RENDEZV", "EDARA"})
        users.field(QLatin1String(right)).setString(rights.contains(QLatin1String(right)) ? QStringLiteral("True")
                                                                                          : QStringLiteral("False"));
    // The engine user is created before post(), so a failure there throws before the USERSID row
    // is written.
    if (engineLogin)
        createEngineUser(db, name, password);
    users.post();
    users.close();
}

void createPracticeDatabase(const DatabaseSettings& settings, const QString& adminUser, const QString& adminPassword)
{
    // Only a local file is checked for existence and given its parent folders. Other locations go
    // straight to createDatabase.
    if (DatabaseSettings::isLocalFile(settings.location)) {
        if (QFileInfo::exists(settings.location))
            throw std::runtime_error(QStringLiteral("The database %1 already exists").arg(settings.location).toStdString());
        QDir().mkpath(QFileInfo(settings.location).absolutePath());
    }
    {
        // This connection closes at the end of the block, before Tmodul opens its own. The counter
        // guards run after the starting rows, which leaves each counter with its single row.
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
        // Opens the new database with the same settings. upgradeSchema adds the trigger, indexes
        // and later tables, and the first user is then added through its master connection.
        Tmodul m(settings);
        m.connectDatabase();
        m.openOptions();
        m.upgradeSchema();
        addFirstUser(*m.master, adminUser, adminPassword);
    }
}

}  // namespace core
