// Tpassdlg: the login dialog (user name and password).
#pragma once
#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {

// What the user typed at login.
struct Credentials {
    QString userName;
    QString password;
    bool operator==(const Credentials&) const = default;
};

class Tpassdlg : public QDialog {
    Q_OBJECT
public:
    explicit Tpassdlg(QWidget* parent = nullptr);

    QLabel* UserLabel;
    QLineEdit* UserName;
    QLabel* Label1;
    QLabel* Notice;  // why the next attempt waits, shown only then
    QLineEdit* Password;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

// The login prompt of the program: shows Tpassdlg through the modal seam with what was
// typed before (the password field takes the focus when a name is there), and the notice
// (when there is one) above the edits.
std::optional<Credentials> askLogin(const Credentials& previous, const QString& notice = {});

}  // namespace core
