// Tpassdlg: caption, user name, masked password, OK and close, in the language of the
// user about to log in, with the wait after wrong passwords shown in place.
#include "core/access/p_pasdlg.h"

#include "core/foundation/language.h"
#include "core/access/login_throttle.h"
#include "core/foundation/modal.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace core {

namespace {
// Four refreshes a second keep the countdown within a quarter second of the whole seconds that
// remaining() rounds up.
constexpr int kTickMs = 250;  // how often the wait's countdown is refreshed
}  // namespace

// All widgets are created before retranslate runs at the end, since it sets each caption; with no
// throttle followed yet, its updateWait leaves the notice hidden and both buttons enabled.
Tpassdlg::Tpassdlg(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    UserLabel = new QLabel(this);
    UserName = new QLineEdit(this);
    UserName->setObjectName(QStringLiteral("UserName"));
    Label1 = new QLabel(this);
    Notice = new QLabel(this);
    Notice->setObjectName(QStringLiteral("Notice"));
    Notice->setWordWrap(true);
    Notice->hide();
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    OKBtn = new QPushButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // OK only closes the dialog as accepted; nothing is checked here, and askLogin reads the two
    // fields after the dialog ends.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects as well
    // The timer belongs to the dialog and stays stopped until updateWait finds a wait in progress.
    m_tick = new QTimer(this);
    m_tick->setInterval(kTickMs);
    connect(m_tick, &QTimer::timeout, this, &Tpassdlg::updateWait);
    // Every edit of the name resolves the language again, so typing a known user's name switches
    // captions and direction while typing.
    connect(UserName, &QLineEdit::textChanged, this, &Tpassdlg::retranslate);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Notice);
    auto* form = new QFormLayout;
    form->addRow(UserLabel, UserName);
    form->addRow(Label1, Password);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    retranslate();
    UserName->setFocus();
}

// Replacing the languages retranslates at once, so a dialog that is already built speaks the new
// choice.
void Tpassdlg::setLanguages(LoginLanguages languages)
{
    m_languages = std::move(languages);
    retranslate();
}

// Only the pointer is kept and read on each tick, so the throttle has to stay alive while the
// dialog is open; updating at once makes a dialog opened during a wait start disabled.
void Tpassdlg::followThrottle(const LoginThrottle* throttle)
{
    m_throttle = throttle;
    updateWait();
}

void Tpassdlg::retranslate()
{
    // The typed user's own language wins when ofUser is set and returns a name; an unknown name,
    // or no ofUser at all, falls back to the station's remembered language.
    QString named = m_languages.ofUser ? m_languages.ofUser(UserName->text()) : QString();
    if (named.isEmpty())
        named = m_languages.remembered;
    m_language = languageNamed(named);
    // The override stays in force for the rest of the method, so each Tr::tr below returns text in
    // m_language.
    const LanguageOverride speaking(m_language);
    setLayoutDirection(userDirection());
    setWindowTitle(QString(26, QLatin1Char(' ')) + Tr::tr("Password"));
    UserLabel->setText(Tr::tr("User name"));
    Label1->setText(Tr::tr("Password"));
    OKBtn->setText(Tr::tr("OK"));
    // The "login" context keeps this "Close" apart from other translations of the same word.
    CancelBtn->setText(Tr::tr("Close", "login"));
    // The notice's wording depends on the language as well, so it is rebuilt whenever the captions
    // are.
    updateWait();
}

void Tpassdlg::updateWait()
{
    // A delay that has already run out counts as no wait, because only remaining() is asked, not
    // delay().
    const bool waiting = m_throttle && m_throttle->remaining().count() > 0;
    if (m_throttle) {
        const LanguageOverride speaking(m_language);
        // The throttle words its notice in the language of the texts asked at that moment, so the
        // dialog's language is set around the call.
        Notice->setText(m_throttle->notice());
    }
    // With no throttle the notice keeps its earlier text, which is empty in a fresh dialog, so it
    // stays hidden.
    Notice->setVisible(!Notice->text().isEmpty());
    OKBtn->setEnabled(!waiting);
    CancelBtn->setEnabled(!waiting);
    // While waiting, each timeout calls updateWait again; the first call that finds nothing
    // remaining stops the timer and re-enables both buttons. For example, with 3 s left the
    // buttons stay off for about twelve ticks.
    if (waiting && !m_tick->isActive())
        m_tick->start();
    else if (!waiting)
        m_tick->stop();
}

void Tpassdlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Notices are gathered only after the base show, once the dialog itself is on the screen.
    bringNoticesToFront();
}

// A message box shown before the login (a start-up warning) would be hidden behind this
// modal dialog and could not be answered: it becomes the dialog's own window while the
// dialog is up, which keeps it in front and answerable.
void Tpassdlg::bringNoticesToFront()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Only visible, non-modal, parentless message boxes qualify, so boxes that already have an
        // owner or run their own modal loop are left alone.
        if (!box || !box->isVisible() || box->isModal() || box->parentWidget())
            continue;
        // Passing the box's own window flags keeps it a separate window while it becomes the
        // dialog's child.
        box->setParent(this, box->windowFlags());
        box->show();
        box->raise();
        // QPointer turns null if a box is deleted while the dialog is up, which releaseNotices
        // checks.
        m_notices << box;
    }
}

void Tpassdlg::releaseNotices()
{
    for (const QPointer<QWidget>& notice : std::as_const(m_notices)) {
        if (!notice)
            continue;
        const bool open = notice->isVisible();
        // Qt hides a widget whose parent changes, so a box that was open is shown again after it
        // is detached.
        notice->setParent(nullptr, notice->windowFlags());
        if (open)
            notice->show();
    }
    // Clearing the list makes a second call do nothing.
    m_notices.clear();
}

std::optional<Credentials> askLogin(const Credentials& previous, const LoginThrottle* throttle,
                                    const LoginLanguages& languages)
{
    Tpassdlg dlg;
    dlg.UserName->setText(previous.userName);
    dlg.Password->setText(previous.password);
    // The languages are set after the name is filled in, because retranslate looks up the language
    // of the name in UserName.
    dlg.setLanguages(languages);
    dlg.followThrottle(throttle);
    // A name of blanks only counts as no name, and then the name field takes the focus instead of
    // the password.
    QLineEdit* first = previous.userName.trimmed().isEmpty() ? dlg.UserName : dlg.Password;
    first->selectAll();
    first->setFocus();
    const int result = showModal(dlg);
    // Detaching comes before dlg goes out of scope, since Qt deletes a widget's children along
    // with it.
    dlg.releaseNotices();  // they outlive the dialog
    if (result != QDialog::Accepted)
        return std::nullopt;
    // Both texts are returned exactly as typed, untrimmed.
    return Credentials{dlg.UserName->text(), dlg.Password->text()};
}

}  // namespace core
