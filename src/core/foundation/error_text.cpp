// Message-box caption and the text of the exception being handled.
#include "core/foundation/error_text.h"

#include "data/data_error.h"

#include <QApplication>
#include <exception>

namespace core {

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

}  // namespace core
