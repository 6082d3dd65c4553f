// Tf_direct: the buttons and the dataset steps around each window they open.
#include "core/administration/p_direct.h"

#include "core/administration/addp.h"
#include "core/administration/audit_window.h"
#include "core/duplicates/duplicates_window.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/backup/p_backup.h"
#include "core/data_module/p_modul.h"
#include "core/administration/p_option.h"
#include "core/foundation/save_failure.h"
#include "core/widgets/star_field.h"
#include "core/foundation/window_registry.h"
#include "data/data_error.h"

#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace core {

namespace {

constexpr int kStars = 200;

// Every hub button gets the same look. With autoDefault off, Enter does not press whichever button
// has focus, and the thick yellow border marks keyboard focus instead.
QPushButton* hubButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setMinimumSize(190, 36);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; font-weight: bold; font-size: 11pt;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3f6fb5, stop:1 #1d3d73);"
        " border: 1px solid #9fc0ff; border-radius: 6px; padding: 4px 14px; }"
        "QPushButton:hover { background: #4f86d6; }"
        "QPushButton:focus { border: 3px solid #ffd54a; }"
        "QPushButton:pressed { background: #163058; }"));
    return b;
}

}  // namespace

// The captions start in Arabic, right to left. FormShow swaps in English on each show the program
// asks for, when the user's language is English.
Tf_direct::Tf_direct(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_direct"));
    setWindowTitle(core::Tr::tr("Administration"));
    setLayoutDirection(Qt::RightToLeft);

    Stars = new StarField(kStars, this);
    Stars->setObjectName(QStringLiteral("Stars"));
    // lower() keeps the star field beneath the buttons. resizeEvent keeps it covering the whole
    // dialog.
    Stars->lower();

    VrShadowButton1 = hubButton(QStringLiteral("المحاسبة"), "VrShadowButton1", this);
    VrShadowButton2 = hubButton(QStringLiteral("المستخدمين"), "VrShadowButton2", this);
    VrShadowButton3 = hubButton(QStringLiteral("خيارات البرنامج"), "VrShadowButton3", this);
    VrShadowButton4 = hubButton(QStringLiteral("انهاء"), "VrShadowButton4", this);
    VrShadowButton5 = hubButton(QStringLiteral("Doctors"), "VrShadowButton5", this);
    connect(VrShadowButton1, &QPushButton::clicked, this, &Tf_direct::VrShadowButton1Click);
    connect(VrShadowButton2, &QPushButton::clicked, this, &Tf_direct::VrShadowButton2Click);
    connect(VrShadowButton3, &QPushButton::clicked, this, &Tf_direct::VrShadowButton3Click);
    connect(VrShadowButton4, &QPushButton::clicked, this, &Tf_direct::VrShadowButton4Click);
    connect(VrShadowButton5, &QPushButton::clicked, this, &Tf_direct::VrShadowButton5Click);
    BtnAudit = hubButton(QStringLiteral("سجل التغييرات"), "BtnAudit", this);
    BtnDuplicates = hubButton(QStringLiteral("المرضى المكررون"), "BtnDuplicates", this);
    connect(BtnAudit, &QPushButton::clicked, this, &Tf_direct::BtnAuditClick);
    connect(BtnDuplicates, &QPushButton::clicked, this, &Tf_direct::BtnDuplicatesClick);
    BackupButton = hubButton(QStringLiteral("النسخ الاحتياطي"), "BackupButton", this);
    connect(BackupButton, &QPushButton::clicked, this, &Tf_direct::BackupButtonClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(60, 28, 60, 28);
    layout->setSpacing(12);
    // The order on screen is not the numbering: doctors (5) comes after options, and finish (4)
    // comes last.
    for (QPushButton* b : {VrShadowButton1, VrShadowButton2, VrShadowButton3, VrShadowButton5, BackupButton, BtnAudit,
                           BtnDuplicates, VrShadowButton4})
        layout->addWidget(b);
    resize(320, 480);
}

void Tf_direct::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Stars->setGeometry(rect());
}

void Tf_direct::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window. Only a
    // show the program requests reruns FormShow.
    if (!event->spontaneous())
        FormShow();
}

void Tf_direct::FormShow()
{
    // Only switches to English. The Arabic captions and the direction are set by the constructor
    // and never restored here.
    if (!isEnglishUser())
        return;
    setLayoutDirection(Qt::LeftToRight);
    VrShadowButton1->setText(QStringLiteral("accounting"));
    VrShadowButton2->setText(QStringLiteral("Users"));
    VrShadowButton3->setText(QStringLiteral("Information"));
    VrShadowButton4->setText(QStringLiteral("Close"));
    BtnAudit->setText(QStringLiteral("Audit"));
    BtnDuplicates->setText(QStringLiteral("Duplicates"));
    BackupButton->setText(QStringLiteral("Backup and restore"));
}

void Tf_direct::VrShadowButton1Click()
{
    // The accounting window leaves the administration cursor open for the report
    // templates that read it. Until the accounting window exists, nothing opens.
    ignoreFailure("the window opened next reads the users itself", [] { modul->USERID->open(); });
    // Each step is guarded on its own, so a failed USERID open still lets the window try to open.
    // USERID is deliberately left open afterwards.
    ignoreFailure("a window the hub opens ends unseen on an error, as every hub button does",
                  [this] { openWindow(QStringLiteral("Tf_accounts"), this); });
}

void Tf_direct::VrShadowButton2Click()
{
    // The users dialog is built before USERID opens. USERID stays open for the modal and is closed
    // after it, whatever the modal's outcome.
    Tadd users(this);
    ignoreFailure("the window opened next reads the users itself", [] { modul->USERID->open(); });
    ignoreFailure("a window the hub opens ends unseen on an error, as every hub button does",
                  [&users] { showModal(users); });
    ignoreFailure("the users are read again at their next opening", [] { modul->USERID->close(); });
}

void Tf_direct::VrShadowButton3Click()
{
    data::Dataset* row = modul->myoptions;
    try {
        // Tf_options binds its edits to this same row, so the edit has to start first. Any
        // exception ends the click with the not-saved message, and the window is not shown.
        row->edit();
    } catch (...) {
        reportRefusedSave(this, notSavedText(QStringLiteral("لم تحفظ الخيارات."), QStringLiteral("The options were not saved.")));
        return;
    }
    // A refused save is told and the options come back with what was typed.
    editUntilSaved(
        this, notSavedText(QStringLiteral("لم تحفظ الخيارات."), QStringLiteral("The options were not saved.")),
        [this] {
            // A fresh Tf_options is built on each call, so its bound edits read the row as it
            // stands at that moment.
            Tf_options options(this);
            return showModal(options);
        },
        [row] { row->post(); }, [row] { row->cancel(); }, reloadEditedRow(row));
}

void Tf_direct::VrShadowButton4Click()
{
    // Back on its first row for the report templates that read it.
    ignoreFailure("the report templates read the users as they stand", [] {
        // Closing and then reopening puts the cursor back on its first row. accept() closes the
        // hub even when this step fails.
        modul->USERID->close();
        modul->USERID->open();
    });
    accept();
}

void Tf_direct::VrShadowButton5Click()
{
    // The doctors window lives for the whole run; its opener keeps it.
    ignoreFailure("the doctors window reads its rows itself", [] { modul->T_doctor->open(); });
    ignoreFailure("a window the hub opens ends unseen on an error, as every hub button does",
                  [this] { openWindow(QStringLiteral("Tf_doctor"), this); });
    // Closed once openWindow returns. The doctors window reads its own rows when it needs them.
    ignoreFailure("the doctors are read again at their next opening", [] { modul->T_doctor->close(); });
}

void Tf_direct::BtnAuditClick()
{
    // Lives on the stack for this click only. Each opening starts from the default filters, and
    // its first show lists the last week.
    Tf_audit audit(this);
    ignoreFailure("a window the hub opens ends unseen on an error, as every hub button does",
                  [&audit] { showModal(audit); });
}

void Tf_direct::BtnDuplicatesClick()
{
    Tf_duplicates duplicates(this);
    ignoreFailure("a window the hub opens ends unseen on an error, as every hub button does",
                  [&duplicates] { showModal(duplicates); });
    // Merges change the lists: show them as they now are.
    orTell(this, [] {
        // Only a patient list already open is reread. A closed one stays closed.
        if (modul->qpatients->isActive()) {
            modul->qpatients->close();
            modul->qpatients->open();
        }
    });
}

void Tf_direct::BackupButtonClick()
{
    Tf_backup backup(this);
    // Unlike the other hub windows it is shown without ignoreFailure, so an exception from it
    // leaves this slot.
    showModal(backup);
}

}  // namespace core
