// Tf_accounts: the accounting window. It lists the accounts of one of the three groups
// (expenses, banks, the group captioned "خاص"), shows the details and the ledger of the
// selected account, adds and edits accounts and transactions through Tf_newacc and
// Tf_newtran, and prints the account statement and the general statement.
#pragma once
#include <QDialog>
#include <QVariant>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace data {
class Bindings;
class DatasetModel;
}  // namespace data

namespace accounting {

class Tf_accounts : public QDialog {
    Q_OBJECT
public:
    explicit Tf_accounts(QWidget* parent = nullptr);
    ~Tf_accounts() override;

    QPushButton* groupButton(int group) const { return m_group[group - 1]; }  // 1 to 3
    QPushButton* finishButton() const { return m_finish; }
    QPushButton* newAccountButton() const { return m_newAccount; }
    QPushButton* editAccountButton() const { return m_editAccount; }
    QPushButton* debitButton() const { return m_debit; }
    QPushButton* creditButton() const { return m_credit; }
    QPushButton* editTransactionButton() const { return m_editTransaction; }
    QPushButton* generalReportButton() const { return m_generalReport; }
    QPushButton* printButton() const { return m_print; }
    QTabWidget* tabs() const { return m_tabs; }
    QTableView* accountList() const { return m_accountList; }
    QPushButton* exportAccountsButton() const { return m_exportAccounts; }
    QTableView* ledger() const { return m_ledger; }
    data::DatasetModel* accountModel() const { return m_accountModel; }
    data::DatasetModel* ledgerModel() const { return m_ledgerModel; }
    QLineEdit* detail(int i) const { return m_details[i]; }  // ACCNO .. BALANCE, as on the tab
    QLabel* detailLabel(int i) const { return m_detailLabels[i]; }
    QAction* designAction() const { return m_designAction; }
    QAction* editAction() const { return m_editAction; }

public slots:
    void FormShow();
    void ExpensesClick();         // "المصاريف"
    void BanksClick();            // "البنوك"
    void HospitalClick();         // "خاص"
    void CloseClick();            // "انهاء"
    void NewAccountClick();       // " حساب جديد"
    void EditAccountClick();      // "تعديل" (account)
    void DebitClick();            // "مدين"
    void CreditClick();           // "دائن"
    void EditTransactionClick();  // "تعديل" (transaction) and "edit" in the menu
    void GeneralReportClick();    // "كشف عام"
    void PrintClick();            // "Print" on the movements tab
    void DesignClick();           // "Design" in the menu

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void chooseGroup(int group);
    void listGroup(int group);
    void accountEntry(bool editing);
    void transactionEntry(const QString& amountColumn, bool editing);
    void reread(const QVariant& accno);
    void switchToEnglish();
    void print(const QString& templateFile);

    QPushButton* m_group[3];
    QPushButton* m_finish;
    QPushButton *m_newAccount, *m_editAccount, *m_debit, *m_credit, *m_editTransaction, *m_generalReport;
    QPushButton* m_print;
    QAction* m_designAction;
    QAction* m_editAction;
    QTableView* m_accountList;
    QPushButton* m_exportAccounts;
    QTableView* m_ledger;
    data::DatasetModel* m_accountModel;
    data::DatasetModel* m_ledgerModel;
    QTabWidget* m_tabs;
    QLabel* m_detailLabels[8];
    QLineEdit* m_details[8];
    data::Bindings* m_bindings;
};

}  // namespace accounting
