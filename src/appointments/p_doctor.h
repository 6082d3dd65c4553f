// TF_doctor: the doctors registry. An editable grid over the shared query T_doctor
// (cached updates) with each doctor's code, name, telephone, address, weekly start
// times, minutes per patient and patients per day. Created once and kept for the run.
#pragma once
#include <QDialog>
#include <QList>

class QLineEdit;
class QPushButton;
class QTableView;

namespace core {
class FilterBar;
}

namespace appointments {

class DoctorGridModel;

class TF_doctor : public QDialog {
    Q_OBJECT
public:
    explicit TF_doctor(QWidget* parent = nullptr);
    ~TF_doctor() override;

    QTableView* grid() const { return m_grid; }
    DoctorGridModel* model() const { return m_model; }
    QLineEdit* searchBox() const { return m_search; }
    core::FilterBar* filterBar() const { return m_filterBar; }

    // The one window of the run, created on first use and released with the data module.
    static TF_doctor* instance();

public slots:
    void SearchChange(const QString& text);
    void OKClick();
    void CancelClick();
    void InsertRow();
    void AppendRow();
    void DeleteRow();

protected:
    void done(int result) override;

private:
    void addRow(bool atEnd);
    // Removes the rows added in this visit that were never typed into, before they are saved.
    void dropBlankRows();

    QLineEdit* m_search;
    QTableView* m_grid;
    DoctorGridModel* m_model;
    core::FilterBar* m_filterBar;
    QList<int> m_added;  // numbers of the rows added since the last OK or Cancel
};

}  // namespace appointments
