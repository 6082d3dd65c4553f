// FirstUserDialog: name, password twice, OK / Cancel.
#include "core/first_user_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace core {

FirstUserDialog::FirstUserDialog(const QString& location, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Karvel"));
    auto* form = new QFormLayout(this);
    form->addRow(new QLabel(QStringLiteral("A new practice database will be created at\n%1\n"
                                           "Enter the name and password of its first user.").arg(location)));
    UserName = new QLineEdit(this);
    // Caps typed names at ten characters; the name is trimmed when it is read.
    UserName->setMaxLength(10);
    Password = new QLineEdit(this);
    Password->setEchoMode(QLineEdit::Password);
    Confirm = new QLineEdit(this);
    Confirm->setEchoMode(QLineEdit::Password);
    // Empty until done refuses an OK; each refusal overwrites the previous text.
    Problem = new QLabel(this);
    form->addRow(QStringLiteral("User name"), UserName);
    form->addRow(QStringLiteral("Password"), Password);
    form->addRow(QStringLiteral("Password again"), Confirm);
    form->addRow(Problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept calls the overridden done(Accepted), so the checks in done run before the dialog can
    // close.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QString FirstUserDialog::userName() const { return UserName->text().trimmed(); }
// Trimmed like the user name, so blanks around the password are dropped.
QString FirstUserDialog::password() const { return Password->text().trimmed(); }

void FirstUserDialog::done(int result)
{
    // Only OK is checked; Cancel or closing the window goes straight to QDialog::done.
    if (result == QDialog::Accepted) {
        if (userName().isEmpty()) {
            Problem->setText(QStringLiteral("Enter a user name."));
            // Returning without calling QDialog::done keeps the dialog open for the user to
            // correct it.
            return;
        }
        if (password().isEmpty()) {
            Problem->setText(QStringLiteral("Enter a password."));
            return;
        }
        // Compares the raw texts, not the trimmed ones, so "abc" and "abc " count as different
        // even though both would give "abc".
        if (Password->text() != Confirm->text()) {
            Problem->setText(QStringLiteral("The two passwords differ."));
            return;
        }
    }
    QDialog::done(result);
}

}  // namespace core
