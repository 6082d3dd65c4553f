// Tf_newrend: the appointment entry dialog over the current row of rendezv, which the
// appointment book has put into insert or edit mode. It picks the patient and the doctor
// (moving the appointment to the doctor's next working date and free time), warns when
// the doctor's day is full, and never posts or cancels the row itself.
#pragma once
#include <QDate>
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace core {
class DateField;
class TimeField;
}  // namespace core

namespace data {
class Bindings;
class Dataset;
}  // namespace data

namespace appointments {

class Tf_docch;

class Tf_newrend : public QDialog {
    Q_OBJECT
public:
    explicit Tf_newrend(QWidget* parent = nullptr);
    ~Tf_newrend() override;

    // Today's date as the doctor choice sees it (tests fix it; empty restores the clock).
    static void setToday(std::function<QDate()> today);
    static QDate today();

    QLineEdit* nameEdit() const { return m_alln; }
    QToolButton* patientButton() const { return m_pickPatient; }
    QComboBox* statusBox() const { return m_status; }
    QLineEdit* telEdit() const { return m_clinic; }
    QLineEdit* doctorEdit() const { return m_doctor; }
    core::DateField* dateEdit() const { return m_date; }
    core::TimeField* timePicker() const { return m_time; }
    QLineEdit* minutesEdit() const { return m_plan; }
    QCheckBox* riskBox() const { return m_risk; }
    QPlainTextEdit* noteEdit() const { return m_note; }

public slots:
    void PatientClick();  // "..": the patient picker
    void DoctorClick();   // "..": the doctor schedule chooser
    void SaveClick();
    void CancelClick();
    void FormShow();
    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;

private:
    void applyDoctorChoice(Tf_docch& chooser);
    void warnWhenFull(Tf_docch& chooser);

    data::Dataset* m_row;
    data::Bindings* m_bindings;
    QLabel *m_lName, *m_lStatus, *m_lTel, *m_lDoctor, *m_lDate, *m_lPlan, *m_lNote;
    QLineEdit* m_alln;
    QToolButton* m_pickPatient;
    QComboBox* m_status;
    QLineEdit* m_clinic;
    QLineEdit* m_doctor;
    QToolButton* m_pickDoctor;
    core::DateField* m_date;
    core::TimeField* m_time;
    QLineEdit* m_plan;
    QCheckBox* m_risk;
    QPlainTextEdit* m_note;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

}  // namespace appointments
