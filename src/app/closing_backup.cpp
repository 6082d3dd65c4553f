// The closing backup: core::backupOnClose under a progress window, the same backup with
// the same progress as the administration hub's.
#include "app/closing_backup.h"

#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/backup/practice_backup.h"
#include "data/data_error.h"

#include <QApplication>
#include <QProgressDialog>

namespace app {

// Does nothing without a backup folder. Otherwise it shows the progress window and runs
// core::backupOnClose. A data::DataError becomes a warning, and the function then returns
// normally.
void backupWhenClosing(const core::DatabaseSettings& settings)
{
    // A folder of only spaces counts as unset, so no window opens.
    if (settings.backupFolder.trimmed().isEmpty())
        return;
    const bool english = core::isEnglishUser();
    // The null cancel text leaves the window without a Cancel button.
    QProgressDialog busy(english ? QStringLiteral("Writing the closing backup...") : QStringLiteral("جار كتابة النسخة الاحتياطية..."),
                         QString(), 0, 100);
    busy.setWindowTitle(QStringLiteral("Karvel"));
    busy.setLayoutDirection(english ? Qt::LeftToRight : Qt::RightToLeft);
    busy.setMinimumDuration(0);
    // With auto close and auto reset off, reaching 100 neither hides nor resets the window before
    // backupOnClose returns.
    busy.setAutoClose(false);
    busy.setAutoReset(false);
    busy.show();
    core::BackupWatch watch;
    watch.progress = [&](const core::BackupProgress& p) {
        busy.setValue(p.percent);
        busy.setLabelText(core::progressText(p, english));
        // User input is held back, so the closing window takes no clicks while the label and the
        // bar repaint.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    try {
        core::backupOnClose(settings, watch);
    } catch (const data::DataError& e) {
        busy.close();
        core::message(nullptr, QMessageBox::Warning, QStringLiteral("Karvel"),
                      (english ? QStringLiteral("The closing backup failed.\n") : QStringLiteral("فشلت النسخة الاحتياطية عند الاغلاق.\n"))
                          + e.message());
    }
}

}  // namespace app
