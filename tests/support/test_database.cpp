// Throwaway databases.
#include "support/test_database.h"

#include "core/schema/database_creation.h"
#include "data/connection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <stdexcept>

namespace testsupport {

namespace {

// Throws std::runtime_error when the copy fails. The permissions are set to owner read and write
// so the copy can be written whatever it took over from the template.
QString copyOf(const QString& templatePath)
{
    const QString path = newPath();
    if (!QFile::copy(templatePath, path))
        throw std::runtime_error("cannot copy the template database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

}  // namespace

QString scratchDir()
{
    // A function-local static: created on the first call, and removed with its contents when the
    // program exits.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vandor-test-XXXXXX"));
    return dir.path();
}

QString newPath(const QString& stem)
{
    // One atomic counter serves every stem, so paths never repeat within a run; newPath("a") and
    // then newPath("b") give a-1.fdb and b-2.fdb.
    static std::atomic<int> n{0};
    return scratchDir() + QStringLiteral("/%1-%2.fdb").arg(stem).arg(++n);
}

core::DatabaseSettings settingsFor(const QString& location)
{
    core::DatabaseSettings s;
    s.location = location;
    s.user = QStringLiteral("sysdba");
    s.password = QStringLiteral("masterkey");
    s.fallbackPassword = s.password;
    return s;
}

QString freshEmptyDatabase()
{
    // The static's initializing lambda runs on the first call only and builds an empty template
    // database with these credentials; every call, the first included, returns a new copy.
    static const QString tmpl = [] {
        const QString path = newPath(QStringLiteral("empty-template"));
        data::Connection db;
        db.setLocation(path);
        db.setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
        db.setParam(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
        db.createDatabase();
        db.close();
        return path;
    }();
    return copyOf(tmpl);
}

QString freshPracticeDatabase()
{
    // The same once-only pattern, here with a complete practice database whose admin password is
    // kAdminPassword.
    static const QString tmpl = [] {
        const QString path = newPath(QStringLiteral("practice-template"));
        core::createPracticeDatabase(settingsFor(path), QStringLiteral("admin"), kAdminPassword);
        return path;
    }();
    return copyOf(tmpl);
}

std::unique_ptr<core::Tmodul> startModul(const QString& location, const QString& password, const QString& user)
{
    auto m = std::make_unique<core::Tmodul>(settingsFor(location));
    // onceWith supplies credentials a single time, so a second prompt gets none. A false result
    // from start becomes std::runtime_error.
    const bool in = m->start(onceWith(user, password));
    if (!in)
        throw std::runtime_error("login failed");
    return m;
}

core::PasswordPrompt onceWith(const QString& user, const QString& password)
{
    // mutable lets each returned prompt change its own copy of asked. The credentials passed in
    // are ignored.
    return [user, password, asked = false](const core::Credentials&) mutable -> std::optional<core::Credentials> {
        if (asked)
            return std::nullopt;
        asked = true;
        return core::Credentials{user, password};
    };
}

}  // namespace testsupport
