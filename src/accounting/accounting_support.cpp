// Shared helpers of the accounting windows.
#include "accounting/accounting_support.h"

#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "data/data_error.h"
#include "data/dataset.h"
#include "data/dataset_model.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>

namespace accounting {

// The heading depends on the kind of row and the user's language; a non-empty reason is appended
// on its own line.
QString saveFailedText(SavedRow row, const QString& reason)
{
    const bool english = core::isEnglishUser();
    QString head;
    if (row == SavedRow::Account)
        head = english ? QStringLiteral("The account could not be saved.") : QStringLiteral("تعذر حفظ الحساب.");
    else
        head = english ? QStringLiteral("The transaction could not be saved.")
                       : QStringLiteral("تعذر حفظ العملية المحاسبية.");
    return reason.isEmpty() ? head : head + QLatin1Char('\n') + reason;
}

// Shown as a critical message box under the shared caption.
void reportSaveFailure(QWidget* parent, SavedRow row, const QString& reason)
{
    core::message(parent, QMessageBox::Critical, messageTitle(), saveFailedText(row, reason));
}

}  // namespace accounting
