// The users window: three-state check boxes over the right flags, the close button's
// rules for a single user (which the title-bar close box skips), passwords that are
// never shown and are stored as hashes of what was typed, the navigator.
#include "core/administration/addp.h"
#include "core/grids/db_navigator.h"
#include "core/widgets/discard_question.h"
#include "core/widgets/lookup_combo.h"
#include "core/administration/p_direct.h"
#include "core/access/password_hash.h"
#include "core/window_script.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace {

using Nav = core::DbNavigator::Button;
using windowtest::Db;
using windowtest::ModalScript;
using windowtest::typeInto;

class UsersWindow : public ::testing::Test {
protected:
    void SetUp() override { path = testsupport::freshPracticeDatabase(); }
    void start() { m = testsupport::startModul(path); }
    // Inserts a user straight into the database, bypassing the window. PATIENTS and RENDEZV are
    // always 'True', and EDARA defaults to "True". PASS gets core::hashPassword of the plain text,
    // so the user can log in with that text.
    void addUser(int id, const char* name, const char* password, const char* edara = "True")
    {
        Db(path).exec(QStringLiteral("insert into USERSID (USERID, USERNAME, PASS, PATIENTS, RENDEZV, EDARA) "
                                     "values (?, ?, ?, 'True', 'True', ?)"),
                      {id, QString::fromUtf8(name), core::hashPassword(QString::fromUtf8(password)),
                       QString::fromUtf8(edara)});
    }
    // Reads through its own Db handle, so it sees only what was posted and never the window's
    // pending edit. The column name is spliced into the SQL text, while the user id is a bound
    // parameter.
    QString column(int user, const char* name)
    {
        return Db(path).text(QStringLiteral("select %1 from USERSID where USERID = ?").arg(QLatin1String(name)), {user});
    }
    // Opens the users window from the hub; the handler acts in it and returns its result.
    // Message boxes are answered with answer.
    void throughHub(std::function<int(core::Tadd&)> act, QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        // Every message box in the session is answered with answer and its text is recorded. act
        // runs on the Tadd that the hub brings up, and its return value serves as that window's
        // result.
        ModalScript script;
        script.messageAnswer = answer;
        script.on<core::Tadd>([&act](core::Tadd& w) {
            w.show();
            return act(w);
        });
        core::Tf_direct hub;
        // Opens the users window from the hub; throughHub returns only after this call does, so
        // the recorded messages cover the whole session.
        hub.VrShadowButton2Click();
        // Copied out because script is destroyed when throughHub returns.
        messages = script.messages;
    }

    QString path;
    // Built by start(), not SetUp, so a test can change rows before the module first reads them;
    // reset() lets a loop build a fresh one.
    std::unique_ptr<core::Tmodul> m;
    QStringList messages;
};

// Only "true" or "false", in any letter case, give a definite state; anything else, including "T",
// empty and null, shows grey. For example "TRUE" ticks the box while "yes" greys it.
TEST_F(UsersWindow, CheckBoxesShowTickedOnlyForTrueUntickedOnlyForFalseGreyOtherwise)
{
    struct Case { QVariant flag; Qt::CheckState shown; bool grants; };
    const Case cases[] = {
        {"True", Qt::Checked, true},   {"TRUE", Qt::Checked, true},     {"false", Qt::Unchecked, false},
        {"False", Qt::Unchecked, false}, {"T", Qt::PartiallyChecked, true}, {"yes", Qt::PartiallyChecked, true},
        {"", Qt::PartiallyChecked, false}, {QVariant(), Qt::PartiallyChecked, false},
    };
    start();
    for (const Case& c : cases) {
        // Null and empty are labelled apart so a failure says which of the two cases broke.
        const std::string label = c.flag.isNull() ? "(null)" : c.flag.toString().toStdString();
        // All three columns get the same value, so every box is checked against the one expected
        // state.
        Db(path).exec(QStringLiteral("update USERSID set PATIENTS = ?, RENDEZV = ?, EDARA = ? where USERID = 1"),
                      {c.flag, c.flag, c.flag});
        // The window shows the current USERID row, so the dataset is reopened for each case to
        // pick up the update and closed again afterwards.
        m->USERID->open();
        core::Tadd w;
        w.show();
        for (QCheckBox* box : {w.DBCheckBox3, w.DBCheckBox4, w.DBCheckBox5})
            EXPECT_EQ(box->checkState(), c.shown) << label << " " << box->objectName().toStdString();
        w.close();
        m->USERID->close();
    }
}

// Starting from True, False and T, the boxes go to False, True and True: a grey box (stored "T")
// counts as not ticked, so clicking it writes "True".
TEST_F(UsersWindow, ClickingABoxWritesFalseWhenItShowedTickedAndTrueOtherwise)
{
    Db(path).exec(QStringLiteral("update USERSID set PATIENTS = 'True', RENDEZV = 'False', EDARA = 'T' where USERID = 1"));
    start();
    m->USERID->open();
    core::Tadd w;
    w.show();
    for (QCheckBox* box : {w.DBCheckBox3, w.DBCheckBox4, w.DBCheckBox5})
        box->click();
    // The first click alone is enough to put the dataset into Edit.
    EXPECT_EQ(m->USERID->state(), data::Dataset::State::Edit);
    EXPECT_EQ(w.DBCheckBox3->checkState(), Qt::Unchecked);
    EXPECT_EQ(w.DBCheckBox4->checkState(), Qt::Checked);
    EXPECT_EQ(w.DBCheckBox5->checkState(), Qt::Checked);
    // Post writes all three pending changes at once; column() reads them back from the file.
    w.DBNavigator1->click(Nav::Post);
    EXPECT_EQ(column(1, "PATIENTS"), QStringLiteral("False"));
    EXPECT_EQ(column(1, "RENDEZV"), QStringLiteral("True"));
    EXPECT_EQ(column(1, "EDARA"), QStringLiteral("True"));
}

// With only one user, the close button stores "T" in EDARA whatever was stored ("True", "False" or
// empty), even when the box was just unticked. It also closes USERID and shows no message.
TEST_F(UsersWindow, CloseButtonLeavesTheOnlyUserWithTheAdministrationRight)
{
    struct Case { const char* stored; bool untick; };
    for (const Case c : {Case{"True", true}, Case{"False", false}, Case{"", false}}) {
        Db(path).exec(QStringLiteral("update USERSID set EDARA = ? where USERID = 1"), {QString::fromUtf8(c.stored)});
        start();
        throughHub([&c](core::Tadd& w) {
            if (c.untick)
                w.DBCheckBox5->click();  // now "False", being edited
            w.BitBtn1Click();
            return w.result();
        });
        EXPECT_EQ(column(1, "EDARA"), QStringLiteral("T")) << c.stored;
        EXPECT_FALSE(m->USERID->isActive());
        EXPECT_TRUE(messages.isEmpty());
        // Dropped so that the next iteration's start() builds a module over the newly updated
        // EDARA.
        m.reset();
    }
}

// close() with an unposted edit asks the discard question; answering Discard drops the RENDEZV
// change. EDARA stays "False" although only one user exists, so the single-user rule is not
// applied on this path. The window also closes both USERID and T_doctor.
TEST_F(UsersWindow, TitleBarCloseBoxSkipsThePostAndTheSingleUserRule)
{
    Db(path).exec(QStringLiteral("update USERSID set EDARA = 'False', RENDEZV = 'True' where USERID = 1"));
    start();
    throughHub(
        [](core::Tadd& w) {
            w.DBCheckBox4->click();  // RENDEZV becomes "False" in the edit, never posted
            w.close();               // asks, and the change is discarded
            EXPECT_FALSE(w.isVisible());
            return w.result();
        },
        QMessageBox::Discard);
    EXPECT_EQ(messages, QStringList{core::DiscardQuestion::questionText()});
    EXPECT_EQ(column(1, "EDARA"), QStringLiteral("False"));
    EXPECT_EQ(column(1, "RENDEZV"), QStringLiteral("True"));
    EXPECT_FALSE(m->USERID->isActive());
    EXPECT_FALSE(m->T_doctor->isActive());
}

// With a second user present, the close button still posts the typed name but leaves EDARA "False"
// for both users. Typing "x" adds to the shown "admin", giving "adminx", and LOGIN_NAME is stored
// as its upper-case form.
TEST_F(UsersWindow, CloseButtonPostsTheEditButLeavesRightsAloneWithSeveralUsers)
{
    addUser(2, "nurse", "other", "False");
    Db(path).exec(QStringLiteral("update USERSID set EDARA = 'False' where USERID = 1"));
    start();
    throughHub([](core::Tadd& w) {
        typeInto(w.DBEdit1, QStringLiteral("x"));
        w.BitBtn1Click();
        return w.result();
    });
    EXPECT_EQ(column(1, "USERNAME"), QStringLiteral("adminx"));
    EXPECT_EQ(column(1, "LOGIN_NAME"), QStringLiteral("ADMINX"));  // the login goes with the name
    EXPECT_EQ(column(1, "EDARA"), QStringLiteral("False"));
    EXPECT_EQ(column(2, "EDARA"), QStringLiteral("False"));
}

// Adds user 7 through the navigator. The password field is cleared on post, the stored PASS is a
// hash, and the new user gets all three rights as "True". Logging in with "night shift" works even
// though " night shift " was typed, so the surrounding spaces are not part of the stored password.
TEST_F(UsersWindow, TypedPasswordIsStoredAsAHashThatLogsTheNewUserIn)
{
    start();
    throughHub([](core::Tadd& w) {
        w.DBNavigator1->click(Nav::Insert);
        typeInto(w.DBEdit3, QStringLiteral("7"));
        typeInto(w.DBEdit1, QStringLiteral("nurse"));
        typeInto(w.DBEdit2, QStringLiteral(" night shift "));
        w.DBNavigator1->click(Nav::Post);
        EXPECT_TRUE(w.DBEdit2->text().isEmpty());
        w.BitBtn1Click();
        return w.result();
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    const QString stored = column(7, "PASS");
    EXPECT_TRUE(core::isPasswordHash(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("night")));
    for (const char* right : {"PATIENTS", "RENDEZV", "EDARA"})
        EXPECT_EQ(column(7, right), QStringLiteral("True")) << right;

    // The first module is dropped before a second one logs in as the new user.
    m.reset();
    auto nurse = testsupport::startModul(path, QStringLiteral("night shift"), QStringLiteral("nurse"));
    EXPECT_EQ(nurse->session.CurrentUserName, QStringLiteral("nurse"));
}

// The password field always starts empty and masked. Posting a name change keeps PASS byte for
// byte, so an empty field means "keep the stored hash".
TEST_F(UsersWindow, StoredPasswordIsNeverShownAndStaysWhenNothingIsTyped)
{
    start();
    const QString before = column(1, "PASS");
    m->USERID->open();
    core::Tadd w;
    w.show();
    EXPECT_TRUE(w.DBEdit2->text().isEmpty());
    EXPECT_EQ(w.DBEdit2->echoMode(), QLineEdit::Password);

    typeInto(w.DBEdit1, QStringLiteral("2"));
    w.DBNavigator1->click(Nav::Post);
    EXPECT_EQ(column(1, "USERNAME"), QStringLiteral("admin2"));
    EXPECT_EQ(column(1, "PASS"), before);

    // Typing a password starts the edit; posting replaces the stored one.
    typeInto(w.DBEdit2, QStringLiteral("changed"));
    EXPECT_EQ(m->USERID->state(), data::Dataset::State::Edit);
    w.DBNavigator1->click(Nav::Post);
    EXPECT_TRUE(w.DBEdit2->text().isEmpty());
    EXPECT_NE(column(1, "PASS"), before);
    EXPECT_TRUE(core::verifyPassword(QStringLiteral("changed"), column(1, "PASS")));

    // A password typed and then cancelled changes nothing.
    const QString after = column(1, "PASS");
    // Cancel empties the field and leaves the hash posted just before it untouched.
    typeInto(w.DBEdit2, QStringLiteral("dropped"));
    w.DBNavigator1->click(Nav::Cancel);
    EXPECT_TRUE(w.DBEdit2->text().isEmpty());
    EXPECT_EQ(column(1, "PASS"), after);
    w.close();
}

// Posting a new row with no USERNAME shows one message naming that column, moves focus to DBEdit1,
// stays in Insert and writes no row 9.
TEST_F(UsersWindow, PostingWithoutANameSaysWhichColumnPutsTheFocusThereAndStaysInEditMode)
{
    start();
    m->USERID->open();
    ModalScript script;
    core::Tadd w;
    w.show();
    w.DBNavigator1->click(Nav::Insert);
    typeInto(w.DBEdit3, QStringLiteral("9"));
    w.DBNavigator1->click(Nav::Post);
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages.first().contains(QStringLiteral("USERNAME"))) << script.messages.first().toStdString();
    EXPECT_EQ(w.focusWidget(), w.DBEdit1);
    EXPECT_EQ(m->USERID->state(), data::Dataset::State::Insert);
    EXPECT_FALSE(Db(path).value(QStringLiteral("select USERID from USERSID where USERID = 9")).isValid());
    // Discard is set first so that closing with the pending insert drops it instead of asking
    // again.
    script.messageAnswer = QMessageBox::Discard;
    w.close();
}

// The combo lists DOCTORS.ALLN sorted by name: "Adel Hana" comes first although "Zaki Omar" has
// PID 1. A stored DOCTOR value missing from that list shows no selection.
TEST_F(UsersWindow, DeleteAsksFirstAndDoctorListComesFromTheDoctors)
{
    addUser(2, "nurse", "other");
    Db(path).exec(QStringLiteral("insert into DOCTORS (PID, ALLN) values (1, 'Zaki Omar')"));
    Db(path).exec(QStringLiteral("insert into DOCTORS (PID, ALLN) values (2, 'Adel Hana')"));
    Db(path).exec(QStringLiteral("update USERSID set DOCTOR = 'Gone Doctor' where USERID = 2"));
    start();
    m->USERID->open();
    ModalScript script;
    core::Tadd w;
    w.show();
    ASSERT_EQ(w.RzDBLookupComboBox1->count(), 2);
    EXPECT_EQ(w.RzDBLookupComboBox1->itemText(0), QStringLiteral("Adel Hana"));
    w.DBNavigator1->click(Nav::Last);
    EXPECT_EQ(w.DBEdit1->text(), QStringLiteral("nurse"));
    EXPECT_EQ(w.RzDBLookupComboBox1->currentIndex(), -1);  // a doctor no longer in the list
    EXPECT_TRUE(w.DBEdit2->text().isEmpty());

    w.RzDBLookupComboBox1->setCurrentIndex(1);
    // activated is only sent on user interaction, not by setCurrentIndex, so it is emitted by hand
    // for the window to write DOCTOR.
    emit w.RzDBLookupComboBox1->activated(1);
    w.DBNavigator1->click(Nav::Post);
    EXPECT_EQ(column(2, "DOCTOR"), QStringLiteral("Zaki Omar"));

    // Delete asks first: Cancel keeps user 2, and Ok removes it.
    script.messageAnswer = QMessageBox::Cancel;
    w.DBNavigator1->click(Nav::Delete);
    EXPECT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(Db(path).value(QStringLiteral("select USERID from USERSID where USERID = 2")).isValid());
    script.messageAnswer = QMessageBox::Ok;
    w.DBNavigator1->click(Nav::Delete);
    EXPECT_FALSE(Db(path).value(QStringLiteral("select USERID from USERSID where USERID = 2")).isValid());
    w.close();
    EXPECT_FALSE(m->T_doctor->isActive());
}

// Over three users, each character of enabled() stands for First, Prior, Next and Last, with '1'
// meaning enabled. Moving to Last by way of Prior lands on the same row, so the expectation is
// unchanged.
TEST_F(UsersWindow, NavigatorEnablesOnlyTheMovesThatExist)
{
    addUser(2, "nurse", "other");
    addUser(3, "desk", "other");
    start();
    m->USERID->open();
    ModalScript script;
    core::Tadd w;
    w.show();
    const auto enabled = [&w] {
        QString s;
        for (Nav b : {Nav::First, Nav::Prior, Nav::Next, Nav::Last})
            s += w.DBNavigator1->button(b)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    // Queued events get a chance to run before the buttons are read after each move.
    QCoreApplication::processEvents();
    EXPECT_EQ(enabled(), QStringLiteral("0011"));  // on the first row
    w.DBNavigator1->click(Nav::Next);
    QCoreApplication::processEvents();
    EXPECT_EQ(enabled(), QStringLiteral("1111"));
    w.DBNavigator1->click(Nav::Next);
    QCoreApplication::processEvents();
    EXPECT_EQ(enabled(), QStringLiteral("1100"));  // on the last row
    w.DBNavigator1->click(Nav::Prior);
    w.DBNavigator1->click(Nav::Last);
    QCoreApplication::processEvents();
    EXPECT_EQ(enabled(), QStringLiteral("1100"));
    w.DBNavigator1->click(Nav::First);
    QCoreApplication::processEvents();
    EXPECT_EQ(enabled(), QStringLiteral("0011"));
    w.close();
}

}  // namespace
