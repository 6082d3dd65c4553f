// Tf_docch: the doctor schedule chooser. Lists every doctor with the weekly schedule and
// lets the booking user pick a doctor and the weekday the patient is to come; the chosen
// weekday is kept for the whole run.
#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace data {
class DataSource;
class DatasetModel;
class Query;
}  // namespace data

namespace core {
class FilterBar;
}

namespace appointments {

class Tf_docch : public QDialog {
    Q_OBJECT
public:
    explicit Tf_docch(QWidget* parent = nullptr);
    ~Tf_docch() override;

    // The doctor list (closed until the caller opens it).
    data::Query* doctors() const { return m_doctors; }
    void openDoctors();
    void closeDoctors();

    // The weekday chosen in this run: its number (Saturday 0 ... Friday 6, -1 before any
    // choice) and the name of its start-time column ("F0" ... "F6", empty before any).
    static int chosenDay();
    static QString chosenField();
    // Forgets the choice, as at the start of a run.
    static void forgetChosenDay();

    QComboBox* dayList() const { return m_days; }
    QLineEdit* searchBox() const { return m_search; }
    core::FilterBar* filterBar() const { return m_filterBar; }
    QTableView* grid() const { return m_grid; }

public slots:
    void DayChange(const QString& text);
    void SearchChange(const QString& text);
    void OKClick();
    void CancelClick();

private:
    data::Query* m_doctors;
    data::DataSource* m_source;
    data::DatasetModel* m_model;
    QComboBox* m_days;
    QLineEdit* m_search;
    core::FilterBar* m_filterBar;
    QTableView* m_grid;
    QPushButton* m_ok;
};

}  // namespace appointments
