// Tpassdlg: caption, user name, masked password, OK and close.
#include "core/p_pasdlg.h"

#include "core/modal.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace core {

Tpassdlg::Tpassdlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString(26, QLatin1Char(' ')) + QStringLiteral("كلمة السر"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    UserLabel = new QLabel(QStringLiteral("اسم المستخدم"), this);
    UserName = new QLineEdit(this);
    UserName->setObjectName(QStringLiteral("UserName"));
    Label1 = new QLabel(QStringLiteral("كلمة السر"), this);
    Notice = new QLabel(this);
    Notice->setObjectName(QStringLiteral("Notice"));
    Notice->setWordWrap(true);
    // The notice stays hidden here; askLogin shows it only when it has text, and the vertical
    // layout places it above the form.
    Notice->hide();
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    OKBtn = new QPushButton(QStringLiteral("موافق"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // As the default button, OK is pressed by Enter in either edit, which accepts the dialog.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("إغــــلاق"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects as well

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Notice);
    auto* form = new QFormLayout;
    form->addRow(UserLabel, UserName);
    form->addRow(Label1, Password);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // askLogin moves this focus to the password edit when a previous user name is filled in.
    UserName->setFocus();
}

std::optional<Credentials> askLogin(const Credentials& previous, const QString& notice)
{
    // Each attempt gets a new dialog; what was typed before is put back, so after a wrong password
    // the user sees their name again.
    Tpassdlg dlg;
    dlg.Notice->setText(notice);
    dlg.Notice->setVisible(!notice.isEmpty());
    dlg.UserName->setText(previous.userName);
    dlg.Password->setText(previous.password);
    // Example: a previous name "sara" focuses the password edit with its old text selected, so the
    // first keystroke replaces it; a blank or all-space name focuses the name edit instead.
    QLineEdit* first = previous.userName.trimmed().isEmpty() ? dlg.UserName : dlg.Password;
    first->selectAll();
    first->setFocus();
    // Cancel, Escape or closing the window give nullopt; on OK both texts come back exactly as
    // typed, untrimmed.
    if (showModal(dlg) != QDialog::Accepted)
        return std::nullopt;
    return Credentials{dlg.UserName->text(), dlg.Password->text()};
}

}  // namespace core
