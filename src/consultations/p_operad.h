// Tf_operad: the operations picker. Lists the operations of the insurance or the
// ministry tariff that belong to the practice's category, narrows them as the user
// types, and hands the chosen code, name and coefficient back to the consultation.
#pragma once
#include <QDialog>

class QLineEdit;
class QRadioButton;
class QTableView;

namespace data {
class DataSource;
class DatasetModel;
class Query;
}  // namespace data

namespace consultations {

// The condition line of a tariff query for a typed text: the plain category condition
// followed by the code and name match. The text's apostrophes are doubled, so it always
// stays inside its literals; its "%" and "_" still act as wildcards.
QString insuranceSearchLine(const QString& typed);
QString ministrySearchLine(const QString& typed);

// The ministry surgeon coefficient as the consultation stores it: rounded to four
// decimals, then to a whole number with halves going to the even neighbour.
int roundSurgeon(double surgeon);

class Tf_operad : public QDialog {
    Q_OBJECT
public:
    explicit Tf_operad(QWidget* parent = nullptr);

    data::Query* Query1;   // insurance tariff, ALLOPERA
    data::Query* Query2;   // ministry tariff, ALLOPERAW
    data::DataSource* DataSource1;
    QLineEdit* Edit1;
    QRadioButton* RadioButton1;  // "ضمان"
    QRadioButton* RadioButton2;  // "وزارة"
    QTableView* DBGrid1;

    bool insuranceSelected() const;
    // The query the grid shows now.
    data::Query* shownQuery() const;
    // Sets the category parameter of both queries.
    void setCategory(const QString& category);

    // Copies code, name and coefficient of the row under the cursor into the current
    // consultation row of PATIENTSD (put into edit mode, not posted).
    void copyToConsultation();

public slots:
    void Edit1Change(const QString& text);
    void RadioButton1Click();
    void RadioButton2Click();
    void OkClick();
    void CancelClick();

private:
    void showQuery(data::Query* q);
    data::DatasetModel* m_model;
    QString m_category;
};

}  // namespace consultations
