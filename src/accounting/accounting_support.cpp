// Shared helpers of the accounting windows.
#include "accounting/accounting_support.h"

#include "core/language.h"
#include "core/modal.h"
#include "data/data_error.h"
#include "data/dataset.h"
#include "data/dataset_model.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>

namespace accounting {

QString messageTitle()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Karvel") : name;
}

QString currentErrorText()
{
    try {
        throw;
    } catch (const data::DataError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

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

void reportSaveFailure(QWidget* parent, SavedRow row, const QString& reason)
{
    core::message(parent, QMessageBox::Critical, messageTitle(), saveFailedText(row, reason));
}

void followCurrentRow(QTableView* view, data::DatasetModel* model, data::Dataset* dataset)
{
    auto* busy = new bool(false);
    QObject::connect(view, &QObject::destroyed, [busy] { delete busy; });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [dataset, busy](const QModelIndex& current) {
                         if (*busy || !current.isValid() || !dataset->isActive() || dataset->recNo() == current.row())
                             return;
                         *busy = true;
                         try {
                             dataset->moveTo(current.row());
                         } catch (...) {
                         }
                         *busy = false;
                     });
    QObject::connect(model, &data::DatasetModel::currentRowChanged, view, [view, model, busy](int row) {
        if (*busy)
            return;
        *busy = true;
        const int r = model->rowOf(row);
        if (r >= 0)
            view->setCurrentIndex(model->index(r, qMax(0, view->currentIndex().column())));
        *busy = false;
    });
}

}  // namespace accounting
