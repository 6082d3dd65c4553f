// Throwaway databases for tests: each template is made once per test program and
// copied for every test, which is far faster than creating a database each time.
#pragma once
#include "core/foundation/database_settings.h"
#include "core/data_module/p_modul.h"

#include <QString>
#include <memory>

namespace testsupport {

// The password of the user "admin" in every practice database the fixture makes.
inline const QString kAdminPassword = QStringLiteral("secret");

// A folder that lives as long as the test program.
QString scratchDir();
// A new path in the scratch folder (nothing created).
QString newPath(const QString& stem = QStringLiteral("db"));
// A copy of an empty database (dialect 1, WIN1256, no tables).
QString freshEmptyDatabase();
// A copy of a complete practice database with the user "admin".
QString freshPracticeDatabase();

core::DatabaseSettings settingsFor(const QString& location);

// A data module on the database, started as the program starts it, logged in with
// the given name and password (the admin's by default).
std::unique_ptr<core::Tmodul> startModul(const QString& location, const QString& password = kAdminPassword,
                                         const QString& user = QStringLiteral("admin"));
// A login prompt that answers once with these and then closes the dialog.
core::PasswordPrompt onceWith(const QString& user, const QString& password);

}  // namespace testsupport
