// The engine login of a users row, kept with the row.
#include "core/access/user_logins.h"

#include "core/access/engine_users.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "data/dataset.h"
#include "data/field.h"
#include "data/query.h"

#include <stdexcept>

namespace core {

namespace {

// Reads the name as it is stored, not the edited field, which tells the name the row had before
// this edit; it is empty when the row is not found.
QString storedName(data::Connection& db, int userId)
{
    const auto row = db.execute(QStringLiteral("select USERNAME from USERSID where USERID = ?"), {userId});
    return row && !row->isEmpty() ? row->at(0).toString().trimmed() : QString();
}

bool isOwnLogin(data::Connection& db, const QString& name)
{
    const auto row = db.execute(QStringLiteral("select CURRENT_USER from RDB$DATABASE"), {});
    // Both sides go through the engine's form of the name, so the comparison matches CURRENT_USER
    // as the engine reports it.
    return row && !row->isEmpty() && row->at(0).toString().trimmed() == engineUserName(name);
}

// User management is the engine owner's: an administrator attached as themselves is told
// how it is done instead of the engine's refusal.
template <class Work> void asOwner(Work work)
{
    try {
        work();
    } catch (const data::DataError& e) {
        // Only a refusal of permission is reworded, in English or Arabic as englishMessages says;
        // any other database error is rethrown unchanged.
        if (e.failure() != data::Failure::NotPermitted)
            throw;
        throw std::runtime_error(
            (data::englishMessages()
                 ? QStringLiteral("Only the database engine's owner adds, renames or removes the logins of the "
                                  "server: do it on a station that holds the owner's password, or with "
                                  "vandor --add-user there. Rights and your own password can be changed here.")
                 : QStringLiteral("إضافة مستخدمي الخادم أو تغيير أسمائهم أو حذفهم لمالك قاعدة البيانات وحده: "
                                  "افعل ذلك على محطة تحمل كلمة سر المالك، أو بالأمر vandor --add-user عليها. "
                                  "الصلاحيات وكلمة سرك تتغير من هنا."))
                .toStdString());
    }
}

}  // namespace

QStringList loginNameStatements()
{
    return {QStringLiteral("ALTER TABLE USERSID ADD LOGIN_NAME VARCHAR(31)")};
}

void fillLoginNames(data::Connection& owner)
{
    // Changes are collected first and written only after the query is closed, so the table is not
    // updated while it is still being read.
    QList<std::pair<int, QString>> changed;
    data::Query q(&owner);
    q.setSql({QStringLiteral("select USERID, USERNAME, LOGIN_NAME from USERSID")});
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString login = engineUserName(q.field(1).asString());
        // Only rows whose trimmed LOGIN_NAME differs are written, so a second run changes nothing;
        // an empty engine name is stored as NULL.
        if (q.field(2).asString().trimmed() != login)
            changed.append({q.field(0).asInteger(), login});
    }
    q.close();
    for (const auto& [id, login] : changed)
        owner.execute(QStringLiteral("update USERSID set LOGIN_NAME = ? where USERID = ?"),
                      {login.isEmpty() ? QVariant() : QVariant(login), id});
}

void storeEngineLogin(data::Connection& db, data::Dataset& users, const QString& typedPassword)
{
    const QString name = users.field(QStringLiteral("USERNAME")).asString().trimmed();
    if (users.field(QStringLiteral("LOGIN_NAME")).asString().trimmed() != engineUserName(name))
        users.field(QStringLiteral("LOGIN_NAME")).setString(engineUserName(name));
    if (!usesEngineLogins(db.location()))
        return;
    const QString password = typedPassword.trimmed();
    const bool inserting = users.state() == data::Dataset::State::Insert;
    const QString before = inserting ? QString() : storedName(db, users.field(QStringLiteral("USERID")).asInteger());
    // A rename is judged on engine names. For example, a row stored as "ali" and now typed as
    // "sami" counts as renamed only if the two give different engine names.
    const bool renamed = !inserting && engineUserName(before) != engineUserName(name);
    if (inserting || renamed) {
        if (password.isEmpty())
            throw std::runtime_error(data::englishMessages()
                                         ? "On a database server a new or renamed user needs a password: type one."
                                         : "على خادم قاعدة البيانات يحتاج المستخدم الجديد أو المعاد تسميته إلى كلمة سر: اكتبها.");
        // The new login is created before the old one is dropped, so a failed creation leaves the
        // old login in place.
        asOwner([&] {
            createEngineUser(db, name, password);
            if (renamed)
                dropEngineUser(db, before);
        });
    } else if (!password.isEmpty()) {
        // A user changing their own password does it as themselves; anyone else's password is set
        // through the owner, with the explanatory error.
        if (isOwnLogin(db, name))
            changeOwnEnginePassword(db, password);
        else
            asOwner([&] { setEngineUserPassword(db, name, password); });
    }
    // The server keeps and checks the password; the row holds no hash of it.
    users.field(QStringLiteral("PASS")).setString(QString());
}

void removeEngineLogin(data::Connection& db, data::Dataset& users)
{
    if (!usesEngineLogins(db.location()))
        return;
    // The login to drop comes from the stored row, so an unsaved edit of the name does not change
    // which login is removed.
    const QString name = storedName(db, users.field(QStringLiteral("USERID")).asInteger());
    // Removing one's own login is refused before the engine is touched.
    if (isOwnLogin(db, name))
        throw std::runtime_error(data::englishMessages() ? "You cannot remove your own login." : "لا يمكنك حذف حسابك أنت.");
    asOwner([&] { dropEngineUser(db, name); });
}

}  // namespace core
