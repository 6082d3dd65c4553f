// FirstUserDialog: asks for the first user's name and password on the first start of a
// new database.
#pragma once
#include <QDialog>

class QLineEdit;
class QLabel;

namespace core {

class FirstUserDialog : public QDialog {
    Q_OBJECT
public:
    explicit FirstUserDialog(const QString& location, QWidget* parent = nullptr);
    QString userName() const;
    QString password() const;

    QLineEdit* UserName;
    QLineEdit* Password;
    QLineEdit* Confirm;
    QLabel* Problem;

    // Accepts only a name and two equal, non-empty passwords.
    void done(int result) override;
};

}  // namespace core
