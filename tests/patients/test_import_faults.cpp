// An import the database cannot finish: the disk under the database fills up part way.
// The import stops at once with one message that says so and counts the patients stored.
#include "patients/p_brow.h"
#include "patients/p_extdat2.h"
#include "patients_fixture.h"
#include "test_import_files.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <unistd.h>

namespace patients {
namespace {

using namespace patients::testing;

// A practice on a small file system of its own (tmpfs, mounted as root), with little room
// left beside the database.
class FullDiskTest : public RegistryTest {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting a small file system needs root";
        m_mount = testsupport::scratchDir() + QStringLiteral("/small-disk");
        QDir().mkpath(m_mount);
        const QString source = testsupport::freshPracticeDatabase();
        const qint64 room = QFileInfo(source).size() + 768 * 1024;
        ASSERT_EQ(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                              QStringLiteral("size=%1").arg(room), QStringLiteral("tmpfs"), m_mount}),
                  0);
        m_mounted = true;
        m_database = m_mount + QStringLiteral("/practice.fdb");
        ASSERT_TRUE(QFile::copy(source, m_database));
        RegistryTest::SetUp();
    }
    void TearDown() override
    {
        RegistryTest::TearDown();
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_mount});
    }
    QString practiceDatabase() override { return m_database; }

    QString m_mount, m_database;
    bool m_mounted = false;
};

TEST_F(FullDiskTest, TheImportStopsWithOneMessageCountingTheRowsStored)
{
    QByteArray csv = "File No;first name;Middle name;Last Name\n";
    constexpr int kRows = 20000;
    for (int r = 1; r <= kRows; ++r)
        csv += "Q" + QByteArray::number(r) + ";Patient number " + QByteArray::number(r) + ";of the;full disk\n";
    const QString path = writeFile(QStringLiteral(".csv"), csv);
    const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM PATIENTS"));

    scriptImportOf(path);
    Tf_brow browser;
    browser.RzBitBtn7Click();

    ASSERT_EQ(messages.size(), 1) << messages.mid(0, 3).join(QLatin1Char('\n')).toStdString();
    const QString summary = messages[0];
    const QRegularExpressionMatch stored = QRegularExpression(QStringLiteral("^عدد المرضى المستوردين: (\\d+)\\.")).match(summary);
    const QRegularExpressionMatch stopped = QRegularExpression(QStringLiteral("توقف الاستيراد عند السطر (\\d+)")).match(summary);
    ASSERT_TRUE(stored.hasMatch() && stopped.hasMatch()) << summary.toStdString();
    const int storedRows = stored.captured(1).toInt();
    const int stopRow = stopped.captured(1).toInt();
    // The disk filled part way: some rows were stored, and none from the stopping row on.
    EXPECT_GT(storedRows, 0);
    EXPECT_LT(stopRow, kRows + 1);
    EXPECT_LE(storedRows, stopRow - 2);
    EXPECT_FALSE(summary.contains(QStringLiteral("سطور لم تستورد"))) << summary.toStdString();
    // What the summary counts is what the database holds, as a new connection reads it.
    data::Connection reader;
    reader.setLocation(m_database);
    reader.setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
    reader.setParam(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
    const auto count = reader.execute(QStringLiteral("SELECT COUNT(*) FROM PATIENTS"), {});
    ASSERT_TRUE(count && !count->isEmpty());
    EXPECT_EQ(count->at(0).toInt(), before + storedRows);
    reader.close();
}

}  // namespace
}  // namespace patients
