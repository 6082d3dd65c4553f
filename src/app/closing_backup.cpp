// The closing backup: core::backupOnClose under a busy progress window.
#include "app/closing_backup.h"

#include "core/language.h"
#include "core/modal.h"
#include "core/practice_backup.h"
#include "data/data_error.h"

#include <QApplication>
#include <QProgressDialog>

namespace app {

void backupWhenClosing(const core::DatabaseSettings& settings)
{
    if (settings.backupFolder.trimmed().isEmpty())
        return;
    const bool english = core::isEnglishUser();
    QProgressDialog busy(english ? QStringLiteral("Writing the closing backup...") : QStringLiteral("جار كتابة النسخة الاحتياطية..."),
                         QString(), 0, 0);
    busy.setWindowTitle(QStringLiteral("Karvel"));
    busy.setMinimumDuration(0);
    busy.show();
    try {
        core::backupOnClose(settings, [](const QString&) { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    } catch (const data::DataError& e) {
        busy.close();
        core::message(nullptr, QMessageBox::Warning, QStringLiteral("Karvel"),
                      (english ? QStringLiteral("The closing backup failed.\n") : QStringLiteral("فشلت النسخة الاحتياطية عند الاغلاق.\n"))
                          + e.message());
    }
}

}  // namespace app
