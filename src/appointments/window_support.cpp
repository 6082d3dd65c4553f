// Shared helpers of the appointment windows.
#include "appointments/window_support.h"

#include "core/foundation/modal.h"
#include "data/data_error.h"
#include "data/dataset.h"
#include "data/dataset_model.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextDocument>
#include <QTextOption>

namespace appointments {

bool guarded(QWidget* parent, const std::function<void()>& action)
{
    // Any exception type is caught. The error text is taken inside the catch, where the error is
    // still being handled, but the box opens only after the handler has ended.
    QString failure;
    try {
        action();
        return true;
    } catch (...) {
        failure = currentErrorText();
    }
    core::message(parent, QMessageBox::Critical, messageTitle(), failure);
    return false;
}

void writtenIn(QPlainTextEdit* edit, Qt::LayoutDirection direction)
{
    // The widget's direction alone lets each paragraph take its direction from its first letter;
    // the text option fixes direction and alignment for the whole document.
    edit->setLayoutDirection(direction);
    QTextOption option = edit->document()->defaultTextOption();
    option.setTextDirection(direction);
    option.setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    edit->document()->setDefaultTextOption(option);
}

}  // namespace appointments
