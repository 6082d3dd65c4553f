// The administration hub: the dataset steps around each window it opens.
#include "core/administration/addp.h"
#include "core/administration/p_direct.h"
#include "core/administration/p_option.h"
#include "core/widgets/star_field.h"
#include "core/foundation/window_registry.h"
#include "data/data_error.h"
#include "core/window_script.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using windowtest::Db;
using windowtest::ModalScript;
using windowtest::typeInto;

class Hub : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = testsupport::freshPracticeDatabase();
        // The nurse row is written through its own connection before startModul, so the module's
        // user list opens with it; the refused-save test edits this row as USERID 2.
        Db(path).exec(QStringLiteral("insert into USERSID (USERID, USERNAME) values (2, 'nurse')"));
        m = testsupport::startModul(path);
    }
    // Runs after every test, including those that register no factory.
    void TearDown() override
    {
        // Registers an empty factory under both names. A factory from one test captures that
        // test's locals by reference, so it must not be called by a later test; the test that
        // expects these windows to open nothing relies on this too.
        for (const char* name : {"Tf_accounts", "Tf_doctor"})
            core::registerWindow(QLatin1String(name), {});
    }
    QString path;
    // Owns the started data module; the tests check its datasets (USERID, T_doctor, myoptions) and
    // run SQL through master.
    std::unique_ptr<core::Tmodul> m;
};

// The users window (Tadd) must find the USERID cursor open while it is shown, and the cursor must
// be closed again once the hub gets control back, even when the window is rejected.
TEST_F(Hub, UsersWindowWorksOnTheAdministrationCursorClosedAfterIt)
{
    ModalScript script;
    bool openDuring = false;
    script.on<core::Tadd>([&](core::Tadd& w) {
        openDuring = m->USERID->isActive();
        return int(QDialog::Rejected);
    });
    // The script is in place before the hub exists, so the window opened by the button is handled
    // by the script's Tadd handler.
    core::Tf_direct hub;
    hub.VrShadowButton2Click();
    EXPECT_TRUE(openDuring);
    EXPECT_FALSE(m->USERID->isActive());
}

// The accounts factory gets the hub as parent and sees USERID open. The hub leaves USERID open
// after it closes; the finish button moves USERID back to its first row and accepts the hub.
TEST_F(Hub, AccountingLeavesTheAdministrationCursorOpenAndFinishPutsItOnItsFirstRow)
{
    core::Tf_direct hub;
    bool openDuring = false;
    QWidget* owner = nullptr;
    core::registerWindow(QStringLiteral("Tf_accounts"), [&](QWidget* parent, const QVariantMap&) {
        openDuring = m->USERID->isActive();
        owner = parent;
        // With the admin row and the nurse row, last() puts the cursor on recNo 1; this is why
        // recNo 0 after button 4 shows that finish moved it.
        m->USERID->last();
        return int(QDialog::Accepted);
    });
    hub.VrShadowButton1Click();
    EXPECT_TRUE(openDuring);
    EXPECT_EQ(owner, &hub);
    ASSERT_TRUE(m->USERID->isActive());
    EXPECT_EQ(m->USERID->recNo(), 1);

    hub.VrShadowButton4Click();
    EXPECT_TRUE(m->USERID->isActive());
    EXPECT_EQ(m->USERID->recNo(), 0);
    EXPECT_EQ(hub.result(), QDialog::Accepted);
}

// The factory for the doctors window throws while it is open. The hub must catch the error, close
// T_doctor, and show no message box.
TEST_F(Hub, DoctorsWindowGetsTheDoctorsOpenAndAnErrorEndsItUnseen)
{
    ModalScript script;
    bool openDuring = false;
    core::registerWindow(QStringLiteral("Tf_doctor"), [&](QWidget*, const QVariantMap&) -> int {
        openDuring = m->T_doctor->isActive();
        throw data::DataError(QStringLiteral("lost connection"));
    });
    core::Tf_direct hub;
    // A DataError escaping here would fail the test; the hub has to stop it.
    EXPECT_NO_THROW(hub.VrShadowButton5Click());
    EXPECT_TRUE(openDuring);
    EXPECT_FALSE(m->T_doctor->isActive());
    EXPECT_TRUE(script.messages.isEmpty());
}

// No factory is registered for either name here, so buttons 1 and 5 must do nothing visible and
// leave T_doctor closed.
TEST_F(Hub, WindowsNotBuiltYetOpenNothingAndSayNothing)
{
    ModalScript script;
    core::Tf_direct hub;
    hub.VrShadowButton1Click();
    hub.VrShadowButton5Click();
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_FALSE(m->T_doctor->isActive());
}

// The options and the users window against a database that refuses the first save: the
// refusal is told in the user's language, the window comes back (or stays) with what was
// typed while the database holds what it held, and the next save stores the typing.
TEST_F(Hub, ARefusedSaveOfTheOptionsOrAUserIsToldAndTheTypingKept)
{
    Db db(path);
    // The exception is created once for the whole test. Each case makes its own REFUSE trigger and
    // its handler drops it again, so the second case can create a trigger with the same name.
    m->master->execute(QStringLiteral("create exception NO_SAVE 'refused by the test'"));
    struct Case {
        const char* name;
        const char* table;
        const char* stored;
        const char* heading;
    };
    const Case cases[] = {
        {"options", "MYOPTIONS", "select DOCTORTEL from MYOPTIONS", "لم تحفظ الخيارات."},
        {"user", "USERSID", "select USERNAME from USERSID where USERID = 2", "لم يتم حفظ المستخدم."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trigger fires before every update of c.table. The first save therefore fails with
        // the exception's text, which the check on the message's contents looks for.
        m->master->execute(
            QStringLiteral("create trigger REFUSE for %1 before update as begin exception NO_SAVE; end").arg(QLatin1String(c.table)));
        // The stored value before any typing. The value read while the save is refused must still
        // equal it.
        const QString before = db.text(QLatin1String(c.stored));
        ModalScript script;
        int shows = 0;
        QString shownAgain, storedWhileRefused;
        // The options window is shown twice. The first time it types 0791 and presses OK, which
        // the trigger refuses. The second time it records what the hub showed again and what is
        // stored, drops the trigger, and presses OK so the save goes through.
        script.on<core::Tf_options>([&](core::Tf_options& w) {
            if (++shows == 1) {
                w.DBEdit2->clear();
                typeInto(w.DBEdit2, QStringLiteral("0791"));
            } else {
                shownAgain = w.DBEdit2->text();
                storedWhileRefused = db.text(QLatin1String(c.stored));
                m->master->execute(QStringLiteral("drop trigger REFUSE"));
            }
            w.BitBtn1->click();
            return w.result();
        });
        // The users window is shown once and saves twice in that one showing. After the refused
        // save, USERID must still be in edit mode with the typing in place. shows is counted by
        // hand so the later count of 2 holds for both cases.
        script.on<core::Tadd>([&](core::Tadd& w) {
            w.show();
            m->USERID->locate(QStringLiteral("USERID"), 2);
            w.DBEdit1->clear();
            typeInto(w.DBEdit1, QStringLiteral("0791"));
            w.BitBtn1Click();
            ++shows;
            shownAgain = w.DBEdit1->text();
            storedWhileRefused = db.text(QLatin1String(c.stored));
            EXPECT_TRUE(m->USERID->isEditing());
            m->master->execute(QStringLiteral("drop trigger REFUSE"));
            w.BitBtn1Click();
            ++shows;
            return w.result();
        });
        core::Tf_direct hub;
        // Button 3 opens the options and button 2 the users.
        if (QLatin1String(c.table) == QLatin1String("MYOPTIONS"))
            hub.VrShadowButton3Click();
        else
            hub.VrShadowButton2Click();
        EXPECT_EQ(shows, 2);
        // The refusal must be the only message; on failure, all messages are printed joined with
        // '|'.
        ASSERT_EQ(script.messages.size(), 1) << script.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(script.messages[0].startsWith(QString::fromUtf8(c.heading))) << script.messages[0].toStdString();
        EXPECT_TRUE(script.messages[0].contains(QStringLiteral("refused by the test"))) << script.messages[0].toStdString();
        EXPECT_EQ(shownAgain, QStringLiteral("0791"));
        EXPECT_EQ(storedWhileRefused, before);
        EXPECT_EQ(db.text(QLatin1String(c.stored)), QStringLiteral("0791"));
    }
}

// The hub's star field holds 200 stars, covers the whole hub, and looks different after five
// steps.
TEST_F(Hub, StarFieldOfTwoHundredStarsMoves)
{
    core::Tf_direct hub;
    // The hub is shown first so its geometry is laid out and grab() draws something that can be
    // compared.
    hub.show();
    EXPECT_EQ(hub.Stars->starCount(), 200);
    EXPECT_EQ(hub.Stars->geometry(), hub.rect());
    const QImage before = hub.Stars->grab().toImage();
    for (int i = 0; i < 5; ++i)
        hub.Stars->step();
    EXPECT_NE(hub.Stars->grab().toImage(), before);
    hub.close();
}

}  // namespace
