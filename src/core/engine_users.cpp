// Engine logins: CREATE/ALTER/DROP USER on the owner's attachment, ALTER CURRENT USER on
// the user's own.
#include "core/engine_users.h"

#include "core/database_settings.h"
#include "data/connection.h"
#include "data/data_error.h"

#include <QRegularExpression>
#include <stdexcept>

namespace core {

namespace {

// The user management statements take no parameters: the password is written into the
// statement as a quoted literal, every quote in it doubled.
QString literal(const QString& text)
{
    QString quoted = text;
    // Each quote is doubled, so the password stays one literal: it's becomes 'it''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString checkedName(const QString& programUserName)
{
    // The name goes into the statements unquoted, so only a name that passes engineUserName's
    // pattern may reach them; anything else throws before the engine is asked.
    const QString name = engineUserName(programUserName);
    if (name.isEmpty())
        throw std::runtime_error(QStringLiteral("The user name %1 cannot be a login of the database server: on a server, "
                                                "a user name holds only Latin letters, digits and _, beginning with a letter")
                                     .arg(programUserName.trimmed())
                                     .toStdString());
    return name;
}

QString checkedPassword(const QString& password)
{
    // Passwords are trimmed wherever they are set or checked in this file, so blanks around one
    // never become part of it.
    const QString p = password.trimmed();
    if (p.isEmpty())
        throw std::runtime_error("The password is empty");
    return p;
}

}  // namespace

bool usesEngineLogins(const QString& location) { return !DatabaseSettings::isLocalFile(location); }

QString engineUserName(const QString& programUserName)
{
    // A letter, then up to 30 letters, digits or _ (31 characters at most). For example " dr_ali "
    // gives DR_ALI, and "2nd" gives an empty name.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    const QString name = programUserName.trimmed();
    return valid.match(name).hasMatch() ? name.toUpper() : QString();
}

void createEngineUser(data::Connection& owner, const QString& programUserName, const QString& password)
{
    // Both checks run before execute, so a bad name or an empty password throws without reaching
    // the engine.
    owner.execute(QStringLiteral("CREATE USER %1 PASSWORD %2").arg(checkedName(programUserName), literal(checkedPassword(password))));
}

void setEngineUserPassword(data::Connection& owner, const QString& programUserName, const QString& password)
{
    owner.execute(QStringLiteral("ALTER USER %1 PASSWORD %2").arg(checkedName(programUserName), literal(checkedPassword(password))));
}

bool engineUserExists(data::Connection& owner, const QString& programUserName)
{
    const QString name = engineUserName(programUserName);
    if (name.isEmpty())
        return false;
    // Unlike the management statements, the lookup binds the name as a parameter; it compares the
    // upper-case form that engineUserName gives.
    const auto row = owner.execute(QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = ?"), {name});
    // A missing result row counts as no such user.
    return row && row->at(0).toInt() > 0;
}

void dropEngineUser(data::Connection& owner, const QString& programUserName)
{
    // Checking first makes dropping an absent login a no-op. An invalid name already gives false
    // there, so checkedName cannot throw on this line.
    if (engineUserExists(owner, programUserName))
        owner.execute(QStringLiteral("DROP USER %1").arg(checkedName(programUserName)));
}

bool engineAccepts(const QString& location, const QString& programUserName, const QString& password)
{
    const QString name = engineUserName(programUserName);
    // An unusable name or a blank password counts as refused, and no attachment is tried.
    if (name.isEmpty() || password.trimmed().isEmpty())
        return false;
    data::Connection probe;
    probe.setLocation(location);
    probe.setParam(QStringLiteral("USER NAME"), name);
    probe.setParam(QStringLiteral("PASSWORD"), password.trimmed());
    // Only a DataError from opening counts as a refusal; any other exception reaches the caller.
    try {
        probe.open();
    } catch (const data::DataError&) {
        return false;
    }
    // The probe only tests the credentials, so it is closed at once.
    probe.close();
    return true;
}

void changeOwnEnginePassword(data::Connection& own, const QString& password)
{
    // Runs on the user's own attachment and names no user, so it needs no owner rights.
    own.execute(QStringLiteral("ALTER CURRENT USER PASSWORD %1").arg(literal(checkedPassword(password))));
}

}  // namespace core
