// The users window's rows and the server's logins kept together: on a practice served by
// a database server, storing a user's row creates, renames or sets the password of the
// user's engine login, and deleting the row removes the login. On the embedded database
// these do nothing and the row keeps the password's hash.
#pragma once
#include <QString>
#include <QStringList>

namespace data {
class Connection;
class Dataset;
}  // namespace data

namespace core {

// Run before the users row is posted, with the password typed for it (empty: unchanged).
// Sets the row's LOGIN_NAME from its name, on any database.
// Throws (the post is refused and told) when the login cannot be made as asked.
void storeEngineLogin(data::Connection& db, data::Dataset& users, const QString& typedPassword);
// Every row's LOGIN_NAME made from its user name (the engine's owner, at each upgrade).
QStringList loginNameStatements();
void fillLoginNames(data::Connection& owner);

// Run before the users row is deleted.
void removeEngineLogin(data::Connection& db, data::Dataset& users);

}  // namespace core
