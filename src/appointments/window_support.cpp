// Shared helpers of the appointment windows.
#include "appointments/window_support.h"

#include "core/modal.h"
#include "data/data_error.h"
#include "data/dataset.h"
#include "data/dataset_model.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>

namespace appointments {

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

bool guarded(QWidget* parent, const std::function<void()>& action)
{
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

}  // namespace appointments
