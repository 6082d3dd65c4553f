// Tf_patlist: the patient picker, a small modal list of the shared patients with search
// as you type and a new patient on the spot. The patient picked is the current row of
// qpatients when it closes with OK.
#pragma once
#include <QDialog>

class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;

namespace data { class DatasetModel; }

namespace core { class DatasetSearch; }

namespace patients {


class Tf_patlist : public QDialog {
    Q_OBJECT
public:
    explicit Tf_patlist(QWidget* parent = nullptr);

    QLineEdit* searchBox() const { return urls; }
    QTableView* list() const { return DBGrid1; }
    QPushButton* newButton() const { return SpeedButton2; }
    QPushButton* searchButton() const { return SpeedButton1; }
    QPushButton* okButton() const { return BitBtn1; }
    QPushButton* closeButton() const { return BitBtn2; }
    data::DatasetModel* model() const { return m_model; }

    // What a key typed on the list does to the search box (code 30 or more appends the
    // character, anything below empties the box).
    void DBGrid1KeyPress(QChar key);

public slots:
    void urlsChange();
    void SpeedButton2Click();
    void SpeedButton1Click();
    void FormActivate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QLineEdit* urls;
    QTableView* DBGrid1;
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QMenu* PopupMenu1;
    core::DatasetSearch* fff;
    data::DatasetModel* m_model;
    QTimer* m_searchTimer;
    bool m_syncing = false;
};

}  // namespace patients
