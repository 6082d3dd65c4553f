// The first user's dialog refuses an incomplete form beside the field it is about.
#include "core/access/first_user_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Each case leaves one field incomplete. done(Accepted) is refused: the dialog is Rejected, the
// message goes to Problem, and the focus moves to the field the message is about.
TEST(FirstUserDialog, AnIncompleteFormStaysOpenWithTheFocusOnTheFieldTheMessageIsAbout)
{
    struct Case { const char* user; const char* password; const char* confirm; const char* message; int field; };
    const Case cases[] = {
        {"", "pw", "pw", "Enter a user name.", 0},
        {"boss", "", "", "Enter a password.", 1},
        {"boss", "pw", "px", "The two passwords differ.", 2},
    };
    for (const Case& c : cases) {
        core::FirstUserDialog dlg(QStringLiteral("/tmp/practice.fdb"));
        QLineEdit* fields[] = {dlg.UserName, dlg.Password, dlg.Confirm};
        dlg.UserName->setText(QString::fromUtf8(c.user));
        dlg.Password->setText(QString::fromUtf8(c.password));
        dlg.Confirm->setText(QString::fromUtf8(c.confirm));
        // The focus starts on Confirm, so the moves to UserName and Password can be seen. The
        // third case's focus stays on Confirm.
        dlg.Confirm->setFocus();
        dlg.done(QDialog::Accepted);
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << c.message;
        EXPECT_EQ(dlg.Problem->text(), QString::fromUtf8(c.message));
        EXPECT_EQ(dlg.focusWidget(), fields[c.field]) << c.message;
        EXPECT_EQ(dlg.UserName->text(), QString::fromUtf8(c.user)) << "the typing stays";
    }
}

}  // namespace
