// TF_allsik: the consultation history of the current patient: the patient's name, the
// read-only list of PATIENTSD, a navigator over the browser's patients, the browser's
// search, opening a past consultation and starting a new one.
#pragma once
#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QToolButton;

namespace core { class DatasetSearch; }

namespace patients {

class DataGrid;

class TF_allsik : public QDialog {
    Q_OBJECT
public:
    // search: the browser's search component; without one the window has its own.
    explicit TF_allsik(QWidget* parent = nullptr, core::DatasetSearch* search = nullptr);

    DataGrid* grid() const { return cxGrid1DBTableView1; }
    QString header() const;

public slots:
    void FormShow();
    void cxGrid1DBTableView1DblClick();
    void SpeedButton1Click();
    void RzBitBtn4Click();
    void VrShadowButton1Click();
    void navigateFirst();
    void navigatePrior();
    void navigateNext();
    void navigateLast();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showHeader();

    QLabel* DBText1;
    DataGrid* cxGrid1DBTableView1;
    QToolButton* SpeedButton1;
    QPushButton* RzBitBtn4;
    QPushButton* VrShadowButton1;
    QPointer<core::DatasetSearch> m_search;
    bool m_shown = false;
};

}  // namespace patients
