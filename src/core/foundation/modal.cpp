// The modal seam.
#include "core/foundation/modal.h"

#include "core/foundation/termination.h"

#include <QDialog>

namespace core {

namespace {
ModalRunner& runner()
{
    // Built on first use; it holds whatever setModalRunner last stored.
    static ModalRunner r;
    return r;
}
}  // namespace

void setModalRunner(ModalRunner r) { runner() = std::move(r); }

int showModal(QDialog& dialog)
{
    if (terminationRequested())  // the program is ending: nobody answers any more
        return QDialog::Rejected;
    // An empty runner, the default or one set with an empty function, falls back to exec().
    if (runner())
        return runner()(dialog);
    return dialog.exec();
}

QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    const int r = showModal(box);
    // The result is cast straight to a button, so a runner must return button values for message
    // boxes. When the program is ending, Rejected (0) comes back as NoButton.
    return static_cast<QMessageBox::StandardButton>(r);
}

}  // namespace core
