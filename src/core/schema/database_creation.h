// Creating a new practice database: every table, the keys, the starting rows, the
// objects the upgrade makes, and the first user with all three rights.
#pragma once
#include <QString>
#include <QStringList>

namespace data { class Connection; }

namespace core {

struct DatabaseSettings;

// Creates the database at settings.location (which must not exist yet); throws
// data::DataError or std::runtime_error with a message for the user.
void createPracticeDatabase(const DatabaseSettings& settings, const QString& adminUser, const QString& adminPassword);

// Adds a user with all three rights and the password stored as a hash.
void addFirstUser(data::Connection& db, const QString& userName, const QString& password);

// Adds a user with the given rights (any of "PATIENTS", "RENDEZV", "EDARA"; the others
// are "False") and the password stored as a hash. Throws std::runtime_error when the
// name or password is empty, the name is longer than the column or already taken
// (letter case aside).
void addUser(data::Connection& db, const QString& userName, const QString& password, const QStringList& rights);

}  // namespace core
