// Engine logins of a practice served by a database server: each program user is a user
// of the server, and a station attaches with the name and password typed at login, so
// the server checks the password and the database's own rules apply to what the user
// does. On the embedded database (one machine, no server) there are no engine logins.
#pragma once
#include <QString>

namespace data { class Connection; }

namespace core {

// Whether a practice at this location logs its users in to the engine (a server).
bool usesEngineLogins(const QString& location);

// The engine's name of a program user (blanks around it dropped, upper case); empty
// when the name cannot be an engine login (only Latin letters, digits and _ can). The
// practice's database speaks the engine's SQL dialect 1, which cannot quote a name, so a
// name that is a word of that SQL (ADMIN, USER, ...) is refused by the engine when the
// login is made.
QString engineUserName(const QString& programUserName);

// The server's user management, run on an attachment of the engine's owner (the only one
// who may manage the server's users). Each throws std::runtime_error for a name that
// cannot be a login and data::DataError for what the engine refuses.
void createEngineUser(data::Connection& owner, const QString& programUserName, const QString& password);
void setEngineUserPassword(data::Connection& owner, const QString& programUserName, const QString& password);
// Removing a login that does not exist is no failure.
void dropEngineUser(data::Connection& owner, const QString& programUserName);
bool engineUserExists(data::Connection& owner, const QString& programUserName);

// Whether the engine accepts this name and password at location (a separate attachment,
// closed again at once).
bool engineAccepts(const QString& location, const QString& programUserName, const QString& password);

// A user changes their own password on their own attachment.
void changeOwnEnginePassword(data::Connection& own, const QString& password);

}  // namespace core
