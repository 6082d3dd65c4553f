// Tf_options: the practice's options, bound to the one row of myoptions. The
// administration hub puts the row into edit mode before showing the window and posts
// it when the window closes with OK, or cancels the edit otherwise; the window itself
// validates nothing and writes nothing to the database.
//
// Beside the doctor's details the window holds the two station addresses that station
// messages go to (SERVERIP, the doctor's station; CLIENTIP, the reception), "NA" when
// there is no such station.
#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace data {
class Bindings;
}

namespace core {

class Tf_options : public QDialog {
    Q_OBJECT
public:
    explicit Tf_options(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* StationsNote;
    QLabel* ServerLabel;
    QLabel* ClientLabel;
    QLineEdit* DBEdit1;  // DOCTORNAME, in capitals
    QLineEdit* DBEdit2;  // DOCTORTEL
    QLineEdit* DBEdit3;  // DOCTORSPES
    QLineEdit* DBEdit4;  // ADOCNAME, right to left
    QLineEdit* DBEdit5;  // ADOCSPES, right to left
    QLineEdit* DBEdit6;  // DFEE
    QLineEdit* DBEdit7;  // M_NO
    QLineEdit* ServerIp;  // SERVERIP
    QLineEdit* ClientIp;  // CLIENTIP
    QPushButton* BitBtn1;  // OK, the default button
    QPushButton* BitBtn2;  // close: Cancel, as Escape and the close box
    QPushButton* ReminderTexts;  // the appointment reminders' texts, in a window of their own

    // On OK, a station address left empty is stored as "NA" (no such station).
    void done(int result) override;

public slots:
    // Sets the captions of the user's language; runs on every activation.
    void FormActivate();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    data::Bindings* m_bindings;
};

}  // namespace core
