// The backup when the program closes: written where the station holds the database's own
// password, left to the server's timer where the station attaches as its user.
#include "core/backup/practice_backup.h"
#include "support/test_database.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(ClosingBackup, WrittenWithTheDatabasesPasswordAndLeftToTheServerOnAUsersStation)
{
    struct Case {
        const char* what;
        core::DatabaseSettings settings;
        bool written;
    };
    core::DatabaseSettings usersStation;
    usersStation.location = QStringLiteral("127.0.0.1/1:/srv/practice/vandor.fdb");  // nothing listens there
    const Case cases[] = {
        {"embedded", testsupport::settingsFor(testsupport::freshPracticeDatabase()), true},
        {"a user's station of a server", usersStation, false},
    };
    for (Case c : cases) {
        const QString folder = testsupport::newPath(QStringLiteral("closing"));
        QDir().mkpath(folder);
        c.settings.backupFolder = folder;
        c.settings.backupKeep = 2;
        const QString file = core::backupOnClose(c.settings);
        EXPECT_EQ(!file.isEmpty() && QFileInfo::exists(file), c.written) << c.what;
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.fbk")}, QDir::Files).size(), c.written ? 1 : 0) << c.what;
    }
}

}  // namespace
