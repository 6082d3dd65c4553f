// Tf_backup: the two buttons, the progress bar and the station's switch to a restored
// database.
#include "core/backup/p_backup.h"

#include "core/foundation/database_settings.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/backup/practice_backup.h"
#include "core/widgets/text_direction.h"
#include "data/data_error.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace core {

namespace {

QString say(const char* english, const char* arabic)
{
    // The user's language is checked on each call, so the text follows whoever is logged in now.
    return isEnglishUser() ? QString::fromUtf8(english) : QString::fromUtf8(arabic);
}

// A file path or location reads left to right inside an Arabic sentence.
QString path(const QString& p) { return pathText(p); }

// Local time, from year down to seconds, so names built with it sort by when they were made.
QString stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")); }

// The restored copy's proposed place: beside the database in use, on the same server.
QString proposedRestoreLocation(const QString& location)
{
    // "/data/main.FDB" becomes "/data/main-restored-" plus the stamp and ".fdb"; a location
    // without ".fdb" keeps its whole text as the base.
    QString base = location;
    if (base.endsWith(QLatin1String(".fdb"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QStringLiteral("-restored-") + stamp() + QStringLiteral(".fdb");
}

}  // namespace

Tf_backup::Tf_backup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_backup"));
    setWindowTitle(say("Backup and restore", "النسخ الاحتياطي والاسترجاع"));
    // The dialog's direction follows the user's language; askFile and the restore prompt copy it.
    setLayoutDirection(userDirection());

    BackupButton = new QPushButton(say("Backup", "نسخ احتياطي"), this);
    BackupButton->setObjectName(QStringLiteral("BackupButton"));
    RestoreButton = new QPushButton(say("Restore", "استرجاع"), this);
    CloseButton = new QPushButton(say("Close", "اغلاق"), this);
    Progress = new QProgressBar(this);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Status = new QLabel(this);
    Result = new QLabel(this);
    Result->setWordWrap(true);
    // Lets the user select and copy the paths reported in the result.
    Result->setTextInteractionFlags(Qt::TextSelectableByMouse);

    connect(BackupButton, &QPushButton::clicked, this, &Tf_backup::BackupButtonClick);
    connect(RestoreButton, &QPushButton::clicked, this, &Tf_backup::RestoreButtonClick);
    // Close only accepts the dialog; begin disables it while an action runs.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BackupButton);
    buttons->addWidget(RestoreButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Progress);
    layout->addWidget(Status);
    layout->addWidget(Result, 1, Qt::AlignTop);
    resize(620, 260);
}

// Returns the chosen path, or an empty string when the user cancels, which both button handlers
// treat as doing nothing.
QString Tf_backup::askFile(bool save, const QString& proposed)
{
    QFileDialog dialog(this, save ? say("Write the backup to", "حفظ النسخة الاحتياطية في")
                                  : say("Restore the backup", "استرجاع النسخة الاحتياطية"));
    // The Qt-drawn dialog is used instead of the platform's, so the direction settings and
    // pathEditorsLeftToRight below apply to its widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({say("Backups (*.fbk)", "نسخ احتياطية (*.fbk)"), say("All files (*)", "كل الملفات (*)")});
    // A name typed without a suffix is given ".fbk".
    dialog.setDefaultSuffix(QStringLiteral("fbk"));
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    dialog.setLayoutDirection(layoutDirection());
    pathEditorsLeftToRight(&dialog);
    if (showModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The buttons are disabled because showProgress processes events during the long call; the wait
// cursor pushed here is popped in finish.
void Tf_backup::begin()
{
    Status->clear();
    Result->clear();
    Progress->setValue(0);
    BackupButton->setEnabled(false);
    RestoreButton->setEnabled(false);
    CloseButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

// On failure the bar stays where the action stopped, and the result is also shown in a warning
// box.
void Tf_backup::finish(const QString& result, bool failed)
{
    QApplication::restoreOverrideCursor();
    if (!failed)
        Progress->setValue(100);
    BackupButton->setEnabled(true);
    RestoreButton->setEnabled(true);
    CloseButton->setEnabled(true);
    Result->setText(result);
    if (failed)
        message(this, QMessageBox::Warning, windowTitle(), result);
}

void Tf_backup::showProgress(const BackupProgress& progress)
{
    Progress->setValue(progress.percent);
    Status->setText(progressText(progress, isEnglishUser()));
    // Repaints the bar and label during the synchronous backup or restore, while clicks and keys
    // are held back.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

BackupWatch Tf_backup::watch()
{
    // Only the progress handler is set; the engine-line handler is left empty, and Stage calls
    // each handler only when it is set.
    return {[this](const BackupProgress& p) { showProgress(p); }, {}};
}

void Tf_backup::BackupButtonClick()
{
    // Proposes a time-stamped name in the home folder.
    const QString file =
        askFile(true, QDir::home().filePath(QStringLiteral("vandor-%1.fbk").arg(stamp())));
    if (file.isEmpty())
        return;
    begin();
    try {
        // backupPractice writes, verifies and gives the backup its manifest, throwing
        // data::DataError at the first failure; rows holds the verified tables.
        const TableRows rows = backupPractice(modul->settings, file, watch());
        finish(say("The backup was written to %1 and verified: %2 tables. Its manifest is %3.",
                   "كتبت النسخة الاحتياطية في %1 وتم التحقق منها: %2 جدولا. بيانها %3.")
                   .arg(path(file))
                   .arg(rows.size())
                   .arg(path(manifestFileOf(file))),
               false);
    } catch (const data::DataError& e) {
        finish(say("The backup failed.\n", "فشل النسخ الاحتياطي.\n") + e.message(), true);
    }
}

void Tf_backup::RestoreButtonClick()
{
    const QString file = askFile(false, QString());
    if (file.isEmpty())
        return;
    // A copy, so only the restore target changes and the database in use keeps its settings.
    DatabaseSettings settings = modul->settings;
    QInputDialog where(this);
    where.setWindowTitle(windowTitle());
    where.setLabelText(say("Restore into the new database:", "الاسترجاع الى قاعدة البيانات الجديدة:"));
    where.setTextValue(proposedRestoreLocation(settings.location));
    where.resize(560, where.sizeHint().height());
    where.setLayoutDirection(layoutDirection());
    pathEditorsLeftToRight(&where);
    // Cancelling here, or leaving the location blank, returns before begin has changed anything in
    // the dialog.
    if (showModal(where) != QDialog::Accepted || where.textValue().trimmed().isEmpty())
        return;
    settings.location = where.textValue().trimmed();
    bool withoutManifest = false;
    try {
        // The manifest is read before the restore only to learn whether one exists, so the user
        // can be asked; a damaged manifest ends the action here.
        withoutManifest = !readManifest(file);
    } catch (const data::DataError& e) {
        finish(say("The restore failed; nothing was changed.\n", "فشل الاسترجاع ولم يتغير شيء.\n") + e.message(), true);
        return;
    }
    // Without a manifest the user must confirm, and No is the default.
    if (withoutManifest
        && message(this, QMessageBox::Warning, windowTitle(),
                   say("The backup %1 has no manifest: its content cannot be checked against what was backed up.\n"
                       "Restore it anyway?",
                       "النسخة الاحتياطية %1 بلا بيان: لا يمكن التحقق من محتواها مقابل ما نسخ.\nاسترجاعها مع ذلك؟")
                       .arg(path(file)),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return;
    begin();
    try {
        // restorePractice accepts a backup without a manifest only when withoutManifest is set,
        // which happens only after the user said Yes.
        const TableRows rows = restorePractice(settings, file, withoutManifest, watch());
        finish(say("The backup was restored into %1: %2 tables.", "استرجعت النسخة الاحتياطية الى %1: %2 جدولا.")
                   .arg(path(settings.location))
                   .arg(rows.size()),
               false);
    } catch (const data::DataError& e) {
        finish(say("The restore failed; nothing was changed.\n", "فشل الاسترجاع ولم يتغير شيء.\n") + e.message(), true);
        return;
    }
    // The switch is offered only after a successful restore and is made only on Yes.
    if (message(this, QMessageBox::Question, windowTitle(),
                say("Work on the restored database %1 on this station from the next start?\n"
                    "The database in use now stays as it is.",
                    "العمل على قاعدة البيانات المسترجعة %1 في هذه المحطة من التشغيل القادم؟\n"
                    "تبقى قاعدة البيانات الحالية كما هي.")
                    .arg(path(settings.location)),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Only the location key in the station file changes; the open connection is untouched, so the
    // change takes effect at the next start.
    QSettings station(DatabaseSettings::stationFile(), QSettings::IniFormat);
    station.setValue(QStringLiteral("vandor/location"), settings.location);
    // sync writes the file now, so status reports whether the write succeeded.
    station.sync();
    if (station.status() != QSettings::NoError) {
        message(this, QMessageBox::Warning, windowTitle(),
                say("The settings file %1 could not be written.", "تعذرت كتابة ملف الاعدادات %1.").arg(path(DatabaseSettings::stationFile())));
        return;
    }
    // Replaces the success message with the instruction to restart.
    Result->setText(say("Restart the program to work on %1.", "اعد تشغيل البرنامج للعمل على %1.").arg(path(settings.location)));
}

}  // namespace core
