// Tadd: the users window. It works on the administration cursor USERID, which the
// administration hub opens before showing it and closes after it has closed: user
// number, name, password, doctor, language and the three rights of each user.
//
// A stored password is never shown (it is a hash, not a password). The password edit
// starts empty; text typed into it replaces the user's password when the row is posted,
// stored as a hash; left empty, the stored password stays.
#pragma once
#include "data/dataset.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace data {
class Bindings;
}

namespace core {

class DbNavigator;
class FlagBinding;
class LookupComboBox;

class Tadd : public QDialog {
    Q_OBJECT
public:
    explicit Tadd(QWidget* parent = nullptr);
    ~Tadd() override;

    DbNavigator* DBNavigator1;
    QLabel* Label1;  // user number
    QLabel* Label2;  // user name
    QLabel* Label3;  // password
    QLabel* Label4;  // doctor
    QLabel* Label5;  // language
    QLineEdit* DBEdit3;  // USERID
    QLineEdit* DBEdit1;  // USERNAME
    QLineEdit* DBEdit2;  // the new password, masked; never the stored one
    LookupComboBox* RzDBLookupComboBox1;  // DOCTOR
    QComboBox* DBComboBox1;  // ENG
    QCheckBox* DBCheckBox3;  // PATIENTS
    QCheckBox* DBCheckBox4;  // RENDEZV
    QCheckBox* DBCheckBox5;  // EDARA
    QPushButton* BitBtn1;

    // Closing through the title-bar close box or Escape skips BitBtn1Click's rules.
    void done(int result) override;

public slots:
    // Fills the doctor list from T_doctor and sets the captions of the user's language.
    void FormShow();
    // Posts an edited row; with a single user, gives it the administration right; closes.
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setEnglishCaptions();
    void passwordTyped();
    void rowLeftOrSettled();

    data::Dataset* m_users;
    data::Bindings* m_bindings;
    data::Dataset::Hook m_previousBeforePost;
    data::Dataset::Hook m_previousBeforeDelete;
};

}  // namespace core
