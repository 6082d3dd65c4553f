// Tf_glass: the eyeglass and contact-lens prescriptions of the patient browser's current
// patient, with frame and lens prices, over the window's own `glasses` table (a detail of
// the shared patients list, every change held in its cache until "Apply All Changes"),
// and the glasses and contact-lens orders printed from "GLASSES.RTM" and "LENSE.RTM".
#pragma once
#include <QDialog>
#include <QHash>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace core {
class DateField;
class DbNavigator;
}  // namespace core
namespace data {
class Bindings;
class DataSource;
class Dataset;
class Field;
class Table;
}  // namespace data
namespace reports { class Report; }

namespace followup {

// TOTAL := PRFRAME + PRLENSE, then NET := TOTAL + PRLENS, as four-decimal fixed-point
// sums, an empty price counting as 0. Runs on every change of the three prices.
void Table1PRFRAMEChange(data::Field price);

class Tf_glass : public QDialog {
    Q_OBJECT
public:
    explicit Tf_glass(QWidget* parent = nullptr);
    ~Tf_glass() override;

    data::Table* glasses;
    data::DataSource* DataSource1;
    reports::Report* ppReport1;
    core::DbNavigator* DBNavigator1;  // the prescriptions
    QWidget* DBNavigator2;            // the patients of the browser's list

    // The edit bound to a column of the prescription (or of the patient, for the header).
    QLineEdit* editFor(const QString& column) const { return m_edits.value(column.toUpper()); }
    core::DateField* dateEdit() const { return m_idate; }

    // The pipelines the templates read: PPONEPAT, PPGLASSE, PPALLPAT.
    void setPipelines(reports::Report& report) const;

public slots:
    void glassesAfterInsert();  // the hook on `glasses`, also callable on its current row
    void SpeedButton1Click();   // "Searsh"
    void SpeedButton2Click();   // "Apply All Changes"
    void SpeedButton3Click();   // "Cancel All Changes"
    void SpeedButton5Click();   // "PRINT" of the contact-lens group
    void SpeedButton6Click();   // "PRINT" of the glasses group
    void SpeedButton7Click();   // "DESIGN"
    void DBNavigator2First();
    void DBNavigator2Prior();
    void DBNavigator2Next();
    void DBNavigator2Last();
    void FormShow();
    void FormCloseQuery();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QLineEdit* makeEdit(const QString& column, QWidget* parent);
    void printTemplate(const QString& templateFile);
    // Before the patient changes: pending prescriptions are applied or discarded as the
    // user answers, or the move is called off (false).
    bool leavePatient();
    void stepPatient(void (data::Dataset::*move)());
    void showDate();
    void showError(const QString& text);
    static QString notSavedHeading();

    data::Bindings* m_bindings;
    data::Bindings* m_patientBindings;
    QHash<QString, QLineEdit*> m_edits;
    core::DateField* m_idate;
    QPushButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton5, *SpeedButton6, *SpeedButton7, *BitBtn1;
};

}  // namespace followup
