// Tpassdlg: the password dialog of the login.
#pragma once
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {

class Tpassdlg : public QDialog {
    Q_OBJECT
public:
    explicit Tpassdlg(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Notice;  // why the next attempt waits, shown only then
    QLineEdit* Password;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

// The login prompt of the program: shows Tpassdlg through the modal seam, with the
// notice (when there is one) above the edit.
std::optional<QString> askPassword(const QString& previous, const QString& notice = {});

}  // namespace core
