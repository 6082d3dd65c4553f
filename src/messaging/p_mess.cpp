// The message window.
#include "messaging/p_mess.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace messaging {

Tf_mess::Tf_mess(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_mess"));
    setWindowTitle(QStringLiteral("Message"));
    // Stays-on-top keeps the message above the other windows until it is dismissed, and only the
    // title and close hints are given, so it has no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont big = Label1->font();
    // One and a half times the inherited size: a 9-point font becomes 13.5 points.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    Label1->setFont(big);

    Label2 = new QLabel(QStringLiteral("Thank You"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button, Enter presses OK, which accepts and closes the dialog.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &Tf_mess::BitBtn1Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    setMinimumWidth(320);
    // The dialog takes its size from the layout and cannot be resized; a long wrapped text makes
    // it taller.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Tf_mess::BitBtn1Click() { accept(); }

void Tf_mess::showEvent(QShowEvent* event)
{
    // The base handler runs first; then the window is centred on its own screen, or on the primary
    // screen when it has none yet.
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        // The frame, title bar included, is centred on the available area, so a taskbar is left
        // out of the reckoning.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace messaging
