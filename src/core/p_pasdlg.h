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
    QLineEdit* Password;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

// The login prompt of the program: shows Tpassdlg through the modal seam.
std::optional<QString> askPassword(const QString& previous);

}  // namespace core
