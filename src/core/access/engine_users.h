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

// The engine's login of a program user, from the name alone (blanks around it dropped,
// letter case aside), so a station can attach before it reads anything: the name itself
// in upper case when it is a plain identifier (Latin letters, digits and _, beginning with
// a letter, at most 31) and no word the engine's SQL reserves; else VU_ and 26 letters and
// digits from a digest of the name (any script, SQL words such as ADMIN or USER). Empty
// only for an empty name. The practice's database speaks the engine's SQL dialect 1,
// which cannot quote a name, hence a name the engine always accepts.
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
