// Failures let pass on purpose, logged in debug builds, and failures told.
#include "core/ignored_failure.h"

#include "core/error_text.h"
#include "core/modal.h"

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
