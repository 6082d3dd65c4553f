// Tpassdlg: the login dialog (user name and password).
#pragma once
#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace core {

class LoginThrottle;

// What the user typed at login.
struct Credentials {
    QString userName;
    QString password;
    bool operator==(const Credentials&) const = default;
};

// The language the login dialog speaks before anyone is logged in: that of the user whose
// name is typed when the practice can tell it, else that of the station's last user.
struct LoginLanguages {
    QString remembered;                                   // an ENG column's value
    std::function<QString(const QString& name)> ofUser;   // empty when the name is not known
};

class Tpassdlg : public QDialog {
    Q_OBJECT
public:
    explicit Tpassdlg(QWidget* parent = nullptr);

    // The dialog follows the typed name's language from now on.
    void setLanguages(LoginLanguages languages);
    // While the throttle makes the next attempt wait, the dialog says how long and its
    // buttons are disabled; it counts down and enables them when the wait is over.
    void followThrottle(const LoginThrottle* throttle);
    QLocale::Language language() const { return m_language; }
    // The start-up notices kept in front go back to being windows of their own.
    void releaseNotices();

    QLabel* UserLabel;
    QLineEdit* UserName;
    QLabel* Label1;
    QLabel* Notice;  // why the next attempt waits, shown only then
    QLineEdit* Password;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();
    void updateWait();
    void bringNoticesToFront();

    LoginLanguages m_languages;
    QLocale::Language m_language = QLocale::Arabic;
    const LoginThrottle* m_throttle = nullptr;
    QTimer* m_tick;
    QList<QPointer<QWidget>> m_notices;  // message boxes shown before the login, kept in front
};

// The login prompt of the program: shows Tpassdlg through the modal seam with what was
// typed before (the password field takes the focus when a name is there), in the
// language the languages tell, waiting as the throttle (when there is one) says. Message
// boxes already on the screen (a start-up warning) stay in front of it.
std::optional<Credentials> askLogin(const Credentials& previous, const LoginThrottle* throttle = nullptr,
                                    const LoginLanguages& languages = {});

}  // namespace core
