// Creating a new practice database: every table, the keys, the starting rows, the
// objects the upgrade makes, and the first user with all three rights.
#pragma once
#include <QString>

namespace data { class Connection; }

namespace core {

struct DatabaseSettings;

// Creates the database at settings.location (which must not exist yet); throws
// data::DataError or std::runtime_error with a message for the user.
void createPracticeDatabase(const DatabaseSettings& settings, const QString& adminUser, const QString& adminPassword);

// Adds a user with all three rights and the password stored as a hash.
void addFirstUser(data::Connection& db, const QString& userName, const QString& password);

}  // namespace core
