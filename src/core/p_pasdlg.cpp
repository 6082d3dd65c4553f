// Tpassdlg: caption, label, masked edit, OK and close.
#include "core/p_pasdlg.h"

#include "core/modal.h"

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
    Label1 = new QLabel(QStringLiteral("كلمة السر"), this);
    Notice = new QLabel(this);
    Notice->setObjectName(QStringLiteral("Notice"));
    Notice->setWordWrap(true);
    Notice->hide();
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    OKBtn = new QPushButton(QStringLiteral("موافق"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("إغــــلاق"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects as well

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Notice);
    layout->addWidget(Password);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    Password->setFocus();
}

std::optional<QString> askPassword(const QString& previous, const QString& notice)
{
    Tpassdlg dlg;
    dlg.Notice->setText(notice);
    dlg.Notice->setVisible(!notice.isEmpty());
    dlg.Password->setText(previous);
    dlg.Password->selectAll();
    dlg.Password->setFocus();
    if (showModal(dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.Password->text();
}

}  // namespace core
