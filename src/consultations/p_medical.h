// Tf_medic: the catalogue picker over one of the shared catalogue tables (laboratory
// tests, medicines, x-ray examinations). The catalogue can be maintained in place; OK
// hands the NAME of the current row to the consultation.
#pragma once
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QTableView;

namespace data {
class DataSource;
class Dataset;
}  // namespace data

namespace consultations {

class CatalogueModel;

// The consultation text after a catalogue name is appended: the name alone when the text
// holds nothing but blanks, else the text as it stands, a carriage return, a line feed
// and the name.
QString appendCatalogueName(const QString& text, const QString& name);

class Tf_medic : public QDialog {
    Q_OBJECT
public:
    explicit Tf_medic(QWidget* parent = nullptr);

    // The catalogue the picker works on (T_lab, T_medical or T_xray of modul).
    void setDataset(data::Dataset* catalogue);
    data::Dataset* catalogue() const;

    // NAME of the catalogue's current row (empty when the catalogue is empty).
    QString chosenName() const;
    bool gridEditable() const;

    data::DataSource* DataSource1;
    QTableView* DBGrid1;
    QLineEdit* SearchEdit;
    QPushButton* EditButton;
    QPushButton* OkButton;
    QPushButton* CloseButton;

public slots:
    void FormShow();
    void EditClick();   // makes the grid editable until the window closes
    void OkClick();
    void CloseClick();
    // Navigator bar.
    void NavFirst();
    void NavPrior();
    void NavNext();
    void NavLast();
    void NavInsert();
    void NavDelete();   // asks first
    void NavEdit();
    void NavPost();
    void NavCancel();
    void NavRefresh();
    // Finds the text in any text column, from the row after the current one round to it.
    bool NavSearch(const QString& text);

    // Stores an entry still being typed first; a refused one keeps the window open.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    static QString notSavedHeading();
    void guarded(const std::function<void()>& action);
    void syncGrid();
    CatalogueModel* m_model;
};

}  // namespace consultations
