// The program attaches to a server only over an encrypted wire: a server whose wire
// encryption is switched off is refused with one message saying so and naming it, for a
// station's start and for a backup alike; the same server with encryption is attached.
#include "core/data_module/p_modul.h"
#include "core/backup/practice_backup.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "e2e_support.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

const QString kSysdbaPassword = QStringLiteral("masterkey");

TEST(WireEncryption, AServerWithoutItIsRefusedWithTheMessage)
{
    const QString dir = testsupport::scratchDir() + QStringLiteral("/firebird-plain");
    const QString file = testsupport::freshPracticeDatabase();
    e2e::FirebirdServer server;
    for (const char* level : {"Disabled", "Enabled"}) {
        SCOPED_TRACE(level);
        server.setWireCrypt(QString::fromLatin1(level));
        const QString failure = server.start(dir, kSysdbaPassword);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const bool refused = QLatin1String(level) == QLatin1String("Disabled");
        const QString location = server.location(file);

        QString startFailure;
        {
            core::Tmodul m(testsupport::settingsFor(location));
            try {
                m.start(testsupport::onceWith(QStringLiteral("admin"), testsupport::kAdminPassword));
            } catch (const core::StartupError& e) {
                startFailure = e.message();
            }
        }
        EXPECT_EQ(startFailure, refused ? data::unencryptedServerText(location) : QString());

        QString backupFailure;
        try {
            core::backupPractice(testsupport::settingsFor(location),
                                 testsupport::newPath(QStringLiteral("plain")) + QStringLiteral(".fbk"));
        } catch (const data::DataError& e) {
            backupFailure = e.message();
        }
        EXPECT_EQ(backupFailure.contains(data::unencryptedServerText(location)), refused) << backupFailure.toStdString();
        server.stop();
    }
}

}  // namespace
