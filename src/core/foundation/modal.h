// The one seam every modal display goes through, so tests can answer dialogs and
// message boxes with a script instead of a person.
#pragma once
#include <QMessageBox>
#include <functional>

class QDialog;

namespace core {

// Runs a dialog modally and returns its result (QDialog::Accepted / Rejected or a
// QMessageBox button for message boxes).
using ModalRunner = std::function<int(QDialog& dialog)>;

// Replaces the runner (tests); an empty function restores exec().
void setModalRunner(ModalRunner runner);
int showModal(QDialog& dialog);

// A message box shown through the seam; returns the button pressed.
QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                    const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

}  // namespace core
