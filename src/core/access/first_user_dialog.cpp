// FirstUserDialog: name, password twice, OK / Cancel.
#include "core/access/first_user_dialog.h"
#include "core/foundation/field_focus.h"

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
    // At most 10 characters can be typed. The name is trimmed when it is read.
    UserName->setMaxLength(10);
    Password = new QLineEdit(this);
    Password->setEchoMode(QLineEdit::Password);
    Confirm = new QLineEdit(this);
    Confirm->setEchoMode(QLineEdit::Password);
    Problem = new QLabel(this);
    form->addRow(QStringLiteral("User name"), UserName);
    form->addRow(QStringLiteral("Password"), Password);
    form->addRow(QStringLiteral("Password again"), Confirm);
    form->addRow(Problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// Both values are trimmed, so the password that is kept drops any blanks around it.
QString FirstUserDialog::userName() const { return UserName->text().trimmed(); }
QString FirstUserDialog::password() const { return Password->text().trimmed(); }

void FirstUserDialog::done(int result)
{
    // Only OK is checked. Cancel or closing the window goes straight to QDialog::done.
    if (result == QDialog::Accepted) {
        // The message stands beside the field it is about, which takes the focus.
        auto refuse = [this](const char* text, QLineEdit* field) {
            Problem->setText(QString::fromUtf8(text));
            focusField(field);
        };
        // Returning before QDialog::done keeps the dialog open and shows the first problem found.
        if (userName().isEmpty())
            return refuse("Enter a user name.", UserName);
        if (password().isEmpty())
            return refuse("Enter a password.", Password);
        // The raw texts are compared, so 'abc' and 'abc ' count as different here, even though
        // password() trims both to the same value.
        if (Password->text() != Confirm->text())
            return refuse("The two passwords differ.", Confirm);
    }
    QDialog::done(result);
}

}  // namespace core
