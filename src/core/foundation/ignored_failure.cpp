// Failures let pass on purpose, logged in debug builds, and failures told.
#include "core/foundation/ignored_failure.h"

#include "core/foundation/error_text.h"
#include "core/foundation/modal.h"

#include <QDebug>

namespace core {

void logIgnoredFailure(const char* why)
{
#ifndef QT_NO_DEBUG
    qDebug().noquote() << "let pass (" << why << "):" << currentErrorText();
#else
    Q_UNUSED(why);
#endif
}

void tellCurrentFailure(QWidget* parent)
{
    message(parent, QMessageBox::Warning, messageTitle(), currentErrorText());
}

}  // namespace core
