// Tadd: controls, their bindings to USERID, the password rule and the close button.
#include "core/administration/addp.h"

#include "core/grids/db_navigator.h"
#include "core/widgets/discard_question.h"
#include "core/access/engine_users.h"
#include "core/widgets/flag_binding.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/widgets/whole_number_validator.h"
#include "core/widgets/lookup_combo.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/access/password_hash.h"
#include "core/foundation/save_failure.h"
#include "core/access/user_logins.h"
#include "data/data_error.h"
#include "data/field_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace core {

namespace {

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

}  // namespace

// m_users is the shared users dataset; the dialog adds its own post and delete hooks to it and
// puts the earlier ones back in the destructor.
Tadd::Tadd(QWidget* parent) : QDialog(parent), m_users(modul->USERID), m_bindings(new data::Bindings(this))
{
    setObjectName(QStringLiteral("add"));
    setWindowTitle(core::Tr::tr("Permissions"));
    // Right to left is the default; setEnglishCaptions switches to left to right.
    setLayoutDirection(Qt::RightToLeft);

    DBNavigator1 = new DbNavigator(this);
    DBNavigator1->setDataset(m_users);
    DBNavigator1->setDeleteQuestion(QStringLiteral("هل تريد حذف هذا المستخدم؟"));

    Label1 = named(new QLabel(QStringLiteral("رقم المستخدم"), this), "Label1");
    Label2 = named(new QLabel(QStringLiteral("اسم المستخدم"), this), "Label2");
    Label3 = named(new QLabel(QStringLiteral("الرمـــز السري"), this), "Label3");
    Label4 = named(new QLabel(QStringLiteral("Doctor"), this), "Label4");
    Label5 = named(new QLabel(core::Tr::tr("Language"), this), "Label5");

    DBEdit3 = named(new QLineEdit(this), "DBEdit3");
    DBEdit3->setValidator(wholeNumberValidator(DBEdit3));
    DBEdit1 = named(new QLineEdit(this), "DBEdit1");
    // Names are limited to 10 characters, and the language combo's edit at 827 has the same limit.
    DBEdit1->setMaxLength(10);
    DBEdit2 = named(new QLineEdit(this), "DBEdit2");
    DBEdit2->setEchoMode(QLineEdit::Password);
    DBEdit2->setToolTip(QStringLiteral("اكتب كلمة سر جديدة لتغييرها، واتركه فارغاً لإبقاء كلمة السر الحالية"));
    RzDBLookupComboBox1 = named(new LookupComboBox(this), "RzDBLookupComboBox1");
    DBComboBox1 = named(new QComboBox(this), "DBComboBox1");
    DBComboBox1->setEditable(true);
    // The language can be typed, but typed text is not added to the list.
    DBComboBox1->setInsertPolicy(QComboBox::NoInsert);
    DBComboBox1->addItems(core::languageNames());
    DBComboBox1->lineEdit()->setMaxLength(10);

    DBCheckBox3 = named(new QCheckBox(QStringLiteral("المرضى"), this), "DBCheckBox3");
    DBCheckBox4 = named(new QCheckBox(QStringLiteral("المواعيد"), this), "DBCheckBox4");
    DBCheckBox5 = named(new QCheckBox(QStringLiteral("الدخول الى الادارة"), this), "DBCheckBox5");

    BitBtn1 = named(new QPushButton(QStringLiteral("&انهاء"), this), "BitBtn1");
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &Tadd::BitBtn1Click);

    m_bindings->bind(DBEdit3, m_users, QStringLiteral("USERID"));
    m_bindings->bind(DBEdit1, m_users, QStringLiteral("USERNAME"));
    m_bindings->bind(RzDBLookupComboBox1, m_users, QStringLiteral("DOCTOR"));
    m_bindings->bind(DBComboBox1, m_users, QStringLiteral("ENG"));
    new FlagBinding(DBCheckBox3, m_users, QStringLiteral("PATIENTS"));
    new FlagBinding(DBCheckBox4, m_users, QStringLiteral("RENDEZV"));
    new FlagBinding(DBCheckBox5, m_users, QStringLiteral("EDARA"));

    // The typed password goes into the row as a hash when the row is posted, whoever
    // posts it: the navigator, a move to another row, or the close button.
    connect(DBEdit2, &QLineEdit::textEdited, this, &Tadd::passwordTyped);
    // These three signals clear the password field once the row is settled, changed or reloaded.
    connect(m_users, &data::Dataset::stateChanged, this, &Tadd::rowLeftOrSettled);
    connect(m_users, &data::Dataset::currentChanged, this, &Tadd::rowLeftOrSettled);
    connect(m_users, &data::Dataset::reset, this, &Tadd::rowLeftOrSettled);
    // The earlier hook is kept so it runs first and can be restored when the dialog goes.
    m_previousBeforePost = m_users->beforePost;
    m_users->beforePost = [this](data::Dataset& ds) {
        if (m_previousBeforePost)
            m_previousBeforePost(ds);
        // The login compares the typed text without its outer blanks.
        const QString typed = DBEdit2->text().trimmed();
        // A throw here, from storeEngineLogin or an earlier hook, refuses the post before any hash
        // is written.
        storeEngineLogin(*modul->master, ds, typed);
        // Only the embedded database stores a hash; an empty field keeps the current hash, and on
        // a server storeEngineLogin has already cleared PASS.
        if (!usesEngineLogins(modul->master->location()) && !typed.isEmpty())
            ds.field(QStringLiteral("PASS")).setString(hashPassword(typed));
    };
    m_previousBeforeDelete = m_users->beforeDelete;
    m_users->beforeDelete = [this](data::Dataset& ds) {
        if (m_previousBeforeDelete)
            m_previousBeforeDelete(ds);
        // A throw from removeEngineLogin refuses the delete.
        removeEngineLogin(*modul->master, ds);
    };

    auto* form = new QGridLayout;
    form->addWidget(Label1, 0, 0);
    form->addWidget(DBEdit3, 0, 1);
    form->addWidget(Label2, 1, 0);
    form->addWidget(DBEdit1, 1, 1);
    form->addWidget(Label3, 2, 0);
    form->addWidget(DBEdit2, 2, 1);
    form->addWidget(Label4, 3, 0);
    form->addWidget(RzDBLookupComboBox1, 3, 1);
    form->addWidget(Label5, 4, 0);
    form->addWidget(DBComboBox1, 4, 1);
    // The buddy makes the label's shortcut move the focus to the combo.
    Label5->setBuddy(DBComboBox1);
    form->setColumnStretch(1, 1);

    auto* rights = new QVBoxLayout;
    rights->addWidget(DBCheckBox3);
    rights->addWidget(DBCheckBox4);
    rights->addWidget(DBCheckBox5);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBNavigator1);
    layout->addLayout(form);
    layout->addLayout(rights);
    layout->addStretch(1);
    layout->addLayout(bottom);
    // Each user's row is stored as it is posted; the question guards the row typed into.
    auto* question = new DiscardQuestion(this, [this] { BitBtn1Click(); });
    question->leaveOut(DBNavigator1);
    question->follow(m_users);
    resize(420, 330);
}

Tadd::~Tadd()
{
    // The hooks are put back only while the module still exists and still holds the same dataset.
    if (modul && modul->USERID == m_users) {
        m_users->beforePost = m_previousBeforePost;
        m_users->beforeDelete = m_previousBeforeDelete;
    }
}

void Tadd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows that come from the window system, such as restoring a minimised window, do not read
    // the doctors again.
    if (!event->spontaneous())
        FormShow();
}

void Tadd::FormShow()
{
    QStringList doctors;
    try {
        data::Dataset* d = modul->T_doctor;
        d->open();
        for (d->first(); !d->eof(); d->next()) {
            const QString name = d->field(QStringLiteral("ALLN")).asString();
            // Doctors with no name are left out of the list.
            if (!name.isEmpty())
                doctors << name;
        }
        // The doctors' dataset is moved back to its first row after it has been read.
        d->first();
    } catch (const data::DataError& e) {
        // After a read error the combo still gets the names collected up to that point.
        message(this, QMessageBox::Critical, windowTitle(), e.message());
    }
    RzDBLookupComboBox1->setEntries(doctors);
    // Only English users get new captions; the Arabic ones were set in the constructor, and Label5
    // keeps its translated text.
    if (isEnglishUser())
        setEnglishCaptions();
}

void Tadd::setEnglishCaptions()
{
    setLayoutDirection(Qt::LeftToRight);
    Label1->setText(QStringLiteral("No"));
    Label2->setText(QStringLiteral("Name"));
    Label3->setText(QStringLiteral("Password"));
    Label4->setText(QStringLiteral("Doctor"));
    DBCheckBox3->setText(QStringLiteral("Enter To Patients"));
    DBCheckBox4->setText(QStringLiteral("Enter To Appointment"));
    DBCheckBox5->setText(QStringLiteral("Enter To Advanced"));
    BitBtn1->setText(QStringLiteral("Close"));
    DBEdit2->setToolTip(QStringLiteral("Type a new password to change it; leave it empty to keep the current one"));
    DBNavigator1->setDeleteQuestion(QStringLiteral("Delete this user?"));
}

// Typing into a row that is only being browsed starts an edit, so the post hook runs and the
// password is stored even when nothing else in the row changes.
void Tadd::passwordTyped()
{
    try {
        if (m_users->isActive() && !m_users->isEditing())
            m_users->edit();
    } catch (const data::DataError& e) {
        message(this, QMessageBox::Critical, windowTitle(), e.message());
    }
}

void Tadd::rowLeftOrSettled()
{
    // Once the row is posted, cancelled or left, the typed text belongs to no row.
    if (!m_users->isEditing())
        DBEdit2->clear();
}

void Tadd::BitBtn1Click()
{
    // A refused save is told and the window stays open with what was typed.
    const bool stored = saveOrTell(
        this, notSavedText(QStringLiteral("لم يتم حفظ المستخدم."), QStringLiteral("The user was not saved.")),
        [this] {
            if (m_users->isEditing())
                m_users->post();
            // The only user must keep the way into the administration.
            if (m_users->recordCount() == 1) {
                // With one user left, EDARA is forced on and the row is posted again, which runs
                // the post hook a second time with whatever DBEdit2 holds then.
                m_users->edit();
                m_users->field(QStringLiteral("EDARA")).setBoolean(true);
                m_users->post();
            }
        },
        reloadEditedRow(m_users));
    // The window closes only when every step above succeeded.
    if (stored)
        accept();
}

void Tadd::done(int result)
{
    // Only a close that is not an accept asks the discard question; the close button has already
    // stored the row.
    if (result != QDialog::Accepted && !DiscardQuestion::allowsClosing(this))
        return;
    // The doctors' dataset is closed on every close, and a failure there does not stop the window
    // from closing.
    ignoreFailure("the window is closing; the doctors are read again at the next opening",
                  [] { modul->T_doctor->close(); });
    QDialog::done(result);
}

}  // namespace core
