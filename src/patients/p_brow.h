// Tf_brow: the patient browser, the practice's working list of patients over the shared
// query qpatients: search as you type, filters, the patient and consultation flows, the
// hand-over poll, renumbering, and the windows opened for the current patient.
#pragma once
#include "patients/filter_dialog.h"
#include "patients/handover_asker.h"

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;
class QAction;

namespace core { class DatasetSearch; }

namespace patients {

class DataGrid;
class IndexWait;
class ListState;

class Tf_brow : public QDialog {
    Q_OBJECT
public:
    explicit Tf_brow(QWidget* parent = nullptr);
    ~Tf_brow() override;

    QLineEdit* searchBox() const { return URLs; }
    DataGrid* grid() const { return cxGrid1DBTableView1; }
    QMenu* popupMenu() const { return PopupMenu1; }
    QTimer* incomingTimer() const { return Timer1; }
    core::DatasetSearch* searchComponent() const { return fff; }
    QPushButton* pregnancyButton() const { return SpeedButton5; }
    FilterCriteria& filterCriteria() { return m_sss; }
    ListState* listState() const { return m_listState; }
    // The count of listed patients shown in the footer (read again when asked); -1 while
    // the whole list's count waits for the name index, whose count it then is.
    int listedCount();
    // The note the window shows while its list waits for the name index (empty: none).
    QString note() const;
    // A hand-over accepted while a patient or consultation is being edited, not yet shown.
    QString pendingHandOver() const { return m_pendingHandOver; }
    HandOverAsker& handOvers() { return m_handOvers; }
    QPushButton* waitingButton() const { return BtnWaiting; }

    static constexpr int kPollInterval = 10000;

public slots:
    void RzBitBtn3Click();   // Exit
    void RzBitBtn1Click();   // New Patient
    void RzBitBtn2Click();   // Edit Patient
    void RzBitBtn4Click();   // New Consultation
    void RzBitBtn5Click();   // Find
    void RzBitBtn6Click();   // Filter
    void RzBitBtn7Click();   // Excel Import
    void BtnExportClick();   // Export... the list as shown
    void abcMouseLabel4Click();  // Appointments
    void abcMouseLabel8Click();  // Glasses
    void URLsChange();
    void SpeedButton5Click();    // pregnancy
    void N4Click();              // weight/height changes
    void N3Click();              // general listing
    void Rorder1Click();         // renumber
    // Asks about the next patient handed over, when the doctor is free.
    void Timer1Timer();
    // The patients waiting: take one into the list, or remove one.
    void BtnWaitingClick();
    // One run of the poll: a narrowing that waited for an editing window, then the check.
    void pollOnce();
    void cxGrid1DBTableView1DblClick();
    void cxDBHyperLinkEdit1Click();
    void FormCloseQuery();
    void updateFooter();
    // Lists every patient again: no search, no filter, no filter-bar cell.
    void ShowAllClick();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void done(int result) override;

private:
    void scheduleSearch();
    // The whole list, once the name index can list it: read by number, so that its end
    // and its count come at once.
    void listByIndex();
    void scheduleFooter();
    void showLink();
    bool editing() const;
    void applyHandOver();
    // Lists the patient alone once no editing window holds the list.
    void narrowTo(int pid);
    // The doctor works in another window over this one.
    bool anotherWindowOnTop() const;
    void showWaitingCount();
    // The search box shows the search the shared list stands for (another window may
    // have searched it meanwhile).
    void showListedSearch();

    QPushButton* RzBitBtn3;
    QPushButton* RzBitBtn1;
    QPushButton* RzBitBtn2;
    QPushButton* RzBitBtn4;
    QPushButton* RzBitBtn5;
    QPushButton* RzBitBtn6;
    QPushButton* RzBitBtn7;
    QPushButton* BtnExport;
    QPushButton* BtnWaiting;
    QPushButton* abcMouseLabel4;
    QLineEdit* URLs;
    QPushButton* SpeedButton5;
    QLabel* Label5;
    QPushButton* cxDBHyperLinkEdit1;
    DataGrid* cxGrid1DBTableView1;
    QStatusBar* RzStatusBar1;
    QMenu* PopupMenu1;
    QTimer* Timer1;
    QTimer* m_searchTimer;
    QTimer* m_footerTimer;
    core::DatasetSearch* fff;
    IndexWait* m_indexWait;
    FilterCriteria m_sss;
    QString m_pendingHandOver;
    HandOverAsker m_handOvers;
    ListState* m_listState;
    bool m_closed = false;
    bool m_asking = false;
};

}  // namespace patients
