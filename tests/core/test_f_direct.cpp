// The administration hub: the dataset steps around each window it opens.
#include "core/addp.h"
#include "core/p_direct.h"
#include "core/star_field.h"
#include "core/window_registry.h"
#include "data/data_error.h"
#include "window_script.h"

namespace {

using windowtest::Db;
using windowtest::ModalScript;

// Fixture adding user 'nurse' (USERID 2) to a fresh practice database, then starting the data
// module on it.
class Hub : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = testsupport::freshPracticeDatabase();
        Db(path).exec(QStringLiteral("insert into USERSID (USERID, USERNAME) values (2, 'nurse')"));
        m = testsupport::startModul(path);
    }
    void TearDown() override
    {
        // Clears the window factories the tests register, so a stub from one test does not reach
        // the next.
        for (const char* name : {"Tf_accounts", "Tf_doctor"})
            core::registerWindow(QLatin1String(name), {});
    }
    QString path;
    std::unique_ptr<core::Tmodul> m;
};

TEST_F(Hub, UsersWindowWorksOnTheAdministrationCursorClosedAfterIt)
{
    ModalScript script;
    bool openDuring = false;
    // Records whether the USERID cursor is open while the users dialog is up, then rejects the
    // dialog.
    script.on<core::Tadd>([&](core::Tadd& w) {
        openDuring = m->USERID->isActive();
        return int(QDialog::Rejected);
    });
    core::Tf_direct hub;
    hub.VrShadowButton2Click();
    EXPECT_TRUE(openDuring);
    EXPECT_FALSE(m->USERID->isActive());
}

TEST_F(Hub, AccountingLeavesTheAdministrationCursorOpenAndFinishPutsItOnItsFirstRow)
{
    core::Tf_direct hub;
    bool openDuring = false;
    QWidget* owner = nullptr;
    // Stands in for the accounts window. It records whether the cursor is open and which widget is
    // the parent, then moves USERID to its last row and accepts.
    core::registerWindow(QStringLiteral("Tf_accounts"), [&](QWidget* parent, const QVariantMap&) {
        openDuring = m->USERID->isActive();
        owner = parent;
        m->USERID->last();
        return int(QDialog::Accepted);
    });
    hub.VrShadowButton1Click();
    EXPECT_TRUE(openDuring);
    EXPECT_EQ(owner, &hub);
    ASSERT_TRUE(m->USERID->isActive());
    // recNo 1 is where the stub's last() left the cursor, so the hub does not move it. The finish
    // button then puts it on row 0 and accepts the hub.
    EXPECT_EQ(m->USERID->recNo(), 1);

    hub.VrShadowButton4Click();
    EXPECT_TRUE(m->USERID->isActive());
    EXPECT_EQ(m->USERID->recNo(), 0);
    EXPECT_EQ(hub.result(), QDialog::Accepted);
}

TEST_F(Hub, DoctorsWindowGetsTheDoctorsOpenAndAnErrorEndsItUnseen)
{
    ModalScript script;
    bool openDuring = false;
    // The doctors stub throws DataError. The click must absorb the error, close T_doctor, and show
    // no message.
    core::registerWindow(QStringLiteral("Tf_doctor"), [&](QWidget*, const QVariantMap&) -> int {
        openDuring = m->T_doctor->isActive();
        throw data::DataError(QStringLiteral("lost connection"));
    });
    core::Tf_direct hub;
    EXPECT_NO_THROW(hub.VrShadowButton5Click());
    EXPECT_TRUE(openDuring);
    EXPECT_FALSE(m->T_doctor->isActive());
    EXPECT_TRUE(script.messages.isEmpty());
}

// With no factory registered, buttons 1 and 5 open nothing, show no message, and leave T_doctor
// closed.
TEST_F(Hub, WindowsNotBuiltYetOpenNothingAndSayNothing)
{
    ModalScript script;
    core::Tf_direct hub;
    hub.VrShadowButton1Click();
    hub.VrShadowButton5Click();
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_FALSE(m->T_doctor->isActive());
}

TEST_F(Hub, StarFieldOfTwoHundredStarsMoves)
{
    core::Tf_direct hub;
    hub.show();
    // The star field holds 200 stars and fills the hub. Five steps must change its rendered image.
    EXPECT_EQ(hub.Stars->starCount(), 200);
    EXPECT_EQ(hub.Stars->geometry(), hub.rect());
    const QImage before = hub.Stars->grab().toImage();
    for (int i = 0; i < 5; ++i)
        hub.Stars->step();
    EXPECT_NE(hub.Stars->grab().toImage(), before);
    hub.close();
}

}  // namespace
