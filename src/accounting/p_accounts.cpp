// Tf_accounts: the group buttons, the account list with its details and ledger, the
// account and transaction flows over the shared datasets accounts and transac, and the
// statements.
#include "accounting/p_accounts.h"

#include "accounting/accounting_support.h"
#include "accounting/ledger_model.h"
#include "accounting/p_newacc.h"
#include "accounting/p_newtran.h"
#include "core/grids/grid_export.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/save_failure.h"
#include "core/foundation/services.h"
#include "data/dataset_model.h"
#include "data/field.h"
#include "data/field_binding.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

namespace accounting {

namespace {

// Dataset columns for the eight detail edits, in the same order as the captions in the constructor
// and in switchToEnglish; the last three (DEBIT, CREDIT, BALANCE) are the ones the constructor
// shows disabled.
const char* const kDetailColumns[8] = {"ACCNO", "ACCNAME", "ADDRESS", "TEL", "NOTE", "DEBIT", "CREDIT", "BALANCE"};
// The seven ledger columns are shared by both setColumns calls, so the Arabic and the English
// caption lists must each keep exactly this order; LedgerModel puts the running balance after
// them.
const QStringList kLedgerColumns = {QStringLiteral("ID"),    QStringLiteral("TDATE"), QStringLiteral("DEBIT"),
                                    QStringLiteral("CREDIT"), QStringLiteral("DESCR"), QStringLiteral("PATIENT"),
                                    QStringLiteral("GARANTER")};

// Builds a grid that only displays: nothing is edited in place, and a click selects one whole row,
// so the grid's current row stays a single dataset record for followCurrentRow to track.
QTableView* readOnlyGrid(QWidget* parent, data::DatasetModel* model)
{
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

// Runs a handler's work; what escapes it is shown as the program's general handler
// shows an error, and ends the action.
void handled(QWidget* parent, const std::function<void()>& action)
{
    // The error text is read inside the catch block, where the caught exception is still being
    // handled, and the message box is shown only after that block has ended; an action that
    // returns normally shows nothing.
    QString failure;
    try {
        action();
        return;
    } catch (...) {
        failure = currentErrorText();
    }
    core::message(parent, QMessageBox::Critical, messageTitle(), failure);
}

}  // namespace

// Builds and wires the whole window but opens no dataset; FormShow lists group 1 and opens the
// ledger when the program shows the dialog.
Tf_accounts::Tf_accounts(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_accounts"));
    setWindowTitle(core::Tr::tr("Accounting"));
    setLayoutDirection(core::userDirection());
    setWindowState(windowState() | Qt::WindowMaximized);
    core::Tmodul* m = core::modul;

    // Top bar: the groups, finish, and the menu.
    auto* top = new QHBoxLayout;
    // Button i stands for group i + 1, so m_group[0] is group 1 (expenses), matching chooseGroup
    // and groupButton, which count from 1.
    const char* groups[3] = {"المصاريف", "البنوك", "خاص"};
    for (int i = 0; i < 3; ++i) {
        m_group[i] = new QPushButton(QString::fromUtf8(groups[i]), this);
        m_group[i]->setAutoDefault(false);
        top->addWidget(m_group[i]);
    }
    top->addStretch(1);
    m_finish = new QPushButton(QStringLiteral("انهاء"), this);
    m_finish->setAutoDefault(false);
    top->addWidget(m_finish);

    // Both actions live in the window's right-click menu; "edit" runs the same slot as the
    // transaction edit button.
    m_designAction = new QAction(QStringLiteral("Design"), this);
    m_editAction = new QAction(QStringLiteral("edit"), this);
    addAction(m_designAction);
    addAction(m_editAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // Action bar.
    auto* actions = new QHBoxLayout;
    m_newAccount = new QPushButton(QStringLiteral(" حساب جديد"), this);
    m_editAccount = new QPushButton(QStringLiteral("تعديل"), this);
    m_debit = new QPushButton(QStringLiteral("مدين"), this);
    m_credit = new QPushButton(QStringLiteral("دائن"), this);
    m_editTransaction = new QPushButton(QStringLiteral("تعديل"), this);
    m_generalReport = new QPushButton(QStringLiteral("كشف عام"), this);
    for (QPushButton* b : {m_newAccount, m_editAccount, m_debit, m_credit, m_editTransaction, m_generalReport}) {
        b->setAutoDefault(false);
        actions->addWidget(b);
    }
    actions->addStretch(1);

    // The account list.
    m_accountModel = new data::DatasetModel(m->daccounts, this);
    // The list shows only the account name; the model and the detail edits read daccounts, while
    // followCurrentRow is handed accounts, the dataset that listGroup reopens and accountEntry
    // edits.
    m_accountModel->setColumns({QStringLiteral("ACCNAME")}, {QStringLiteral("الاسم")});
    m_accountList = readOnlyGrid(this, m_accountModel);
    m_accountList->setObjectName(QStringLiteral("AccountList"));
    followCurrentRow(m_accountList, m_accountModel, m->accounts);
    m_exportAccounts = core::exportButton(this, m_accountList, core::Tr::tr("accounts"));
    m_exportAccounts->setObjectName(QStringLiteral("BtnExportAccounts"));
    m_exportAccounts->setAutoDefault(false);
    auto* accountColumn = new QVBoxLayout;
    accountColumn->addWidget(m_accountList, 1);
    accountColumn->addWidget(m_exportAccounts);

    // Details of the current account, shown only.
    auto* info = new QWidget(this);
    auto* form = new QFormLayout(info);
    const char* detailCaptions[8] = {"الرمز", "الاسم", "العنوان", "هاتف", "ملاحظات", "مدين", "دائن", "رصيد"};
    // Read-only bindings: the details tab only mirrors the current account, and changes go through
    // Tf_newacc.
    m_bindings = new data::Bindings(this);
    m_bindings->setReadOnly(true);
    for (int i = 0; i < 8; ++i) {
        m_detailLabels[i] = new QLabel(QString::fromUtf8(detailCaptions[i]), info);
        m_details[i] = new QLineEdit(info);
        m_details[i]->setReadOnly(true);
        // Debit, credit and balance (indices 5 to 7) are the totals the database keeps, so besides
        // being read-only they are shown disabled.
        if (i >= 5)
            m_details[i]->setEnabled(false);
        form->addRow(m_detailLabels[i], m_details[i]);
        m_bindings->bind(m_details[i], m->daccounts, QLatin1String(kDetailColumns[i]));
    }

    // The ledger of the current account.
    auto* history = new QWidget(this);
    auto* hv = new QVBoxLayout(history);
    m_print = new QPushButton(QStringLiteral("Print"), history);
    m_print->setAutoDefault(false);
    auto* printRow = new QHBoxLayout;
    printRow->addWidget(m_print);
    printRow->addStretch(1);
    // The ledger reads dtransac and follows transac, the dataset transactionEntry edits;
    // LedgerModel adds the running balance after the seven columns set here.
    m_ledgerModel = new LedgerModel(m->dtransac, this);
    m_ledgerModel->setColumns(kLedgerColumns, {QStringLiteral("رمز"), QStringLiteral("تاريخ"), QStringLiteral("مدين"),
                                               QStringLiteral("دائن"), QStringLiteral("الطبيب/شرح"),
                                               QStringLiteral("المريض"), QStringLiteral("الجهة")});
    m_ledger = readOnlyGrid(history, m_ledgerModel);
    followCurrentRow(m_ledger, m_ledgerModel, m->transac);
    QPushButton* exportLedger = core::exportButton(this, m_ledger, core::Tr::tr("ledger"));
    exportLedger->setAutoDefault(false);
    // Index 1 falls between the Print button and the stretch, so the row reads Print, export, then
    // the stretch.
    printRow->insertWidget(1, exportLedger);
    hv->addLayout(printRow);
    hv->addWidget(m_ledger, 1);

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(info, QStringLiteral("المواصفات"));
    m_tabs->addTab(history, QStringLiteral("الحركة"));
    // The window opens on the ledger tab (index 1) rather than on the details.
    m_tabs->setCurrentIndex(1);

    auto* body = new QHBoxLayout;
    body->addLayout(accountColumn, 1);  // right, in a right-to-left window
    body->addWidget(m_tabs, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(actions);
    layout->addLayout(body, 1);

    connect(m_group[0], &QPushButton::clicked, this, &Tf_accounts::ExpensesClick);
    connect(m_group[1], &QPushButton::clicked, this, &Tf_accounts::BanksClick);
    connect(m_group[2], &QPushButton::clicked, this, &Tf_accounts::HospitalClick);
    connect(m_finish, &QPushButton::clicked, this, &Tf_accounts::CloseClick);
    connect(m_newAccount, &QPushButton::clicked, this, &Tf_accounts::NewAccountClick);
    connect(m_editAccount, &QPushButton::clicked, this, &Tf_accounts::EditAccountClick);
    connect(m_debit, &QPushButton::clicked, this, &Tf_accounts::DebitClick);
    connect(m_credit, &QPushButton::clicked, this, &Tf_accounts::CreditClick);
    connect(m_editTransaction, &QPushButton::clicked, this, &Tf_accounts::EditTransactionClick);
    connect(m_generalReport, &QPushButton::clicked, this, &Tf_accounts::GeneralReportClick);
    connect(m_print, &QPushButton::clicked, this, &Tf_accounts::PrintClick);
    connect(m_designAction, &QAction::triggered, this, &Tf_accounts::DesignClick);
    connect(m_editAction, &QAction::triggered, this, &Tf_accounts::EditTransactionClick);
}

Tf_accounts::~Tf_accounts() = default;

// A spontaneous show comes from the window system, such as restoring a minimized window; only a
// show the program asks for runs FormShow, so restoring does not relist group 1 and drop the group
// the user picked.
void Tf_accounts::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void Tf_accounts::FormShow()
{
    // Group 1 is listed before the ledger opens; if listing throws, the ledger is not opened and
    // handled shows the error, yet focus and the language switch below still run.
    handled(this, [this] {
        listGroup(1);
        core::modul->transac->open();
    });
    m_accountList->setFocus(Qt::OtherFocusReason);  // an account is chosen first
    if (core::isEnglishUser())
        switchToEnglish();
}

// Relabels every caption for an English user; each caption list passed to setColumns must keep the
// order of the column list beside it.
void Tf_accounts::switchToEnglish()
{
    m_group[0]->setText(QStringLiteral("Expences "));
    m_group[1]->setText(QStringLiteral("Banks "));
    m_group[2]->setText(QStringLiteral("Hospital"));
    m_finish->setText(QStringLiteral("Close"));
    m_newAccount->setText(QStringLiteral("New"));
    m_editAccount->setText(QStringLiteral("Edit"));
    m_editTransaction->setText(QStringLiteral("Edit transaction"));
    m_debit->setText(QStringLiteral("Debit"));
    m_credit->setText(QStringLiteral("Credit"));
    m_generalReport->setText(QStringLiteral("General Report"));
    m_tabs->setTabText(0, QStringLiteral("Info."));
    m_tabs->setTabText(1, QStringLiteral("History"));
    const char* captions[8] = {"Id", "Name", "Address", "Tel", "Not", "Debit", "Credit", "Balance"};
    for (int i = 0; i < 8; ++i)
        m_detailLabels[i]->setText(QLatin1String(captions[i]));
    m_accountModel->setColumns({QStringLiteral("ACCNAME")}, {QStringLiteral("Name")});
    m_ledgerModel->setColumns(kLedgerColumns, {QStringLiteral("Id"), QStringLiteral("Date"), QStringLiteral("Debit"),
                                               QStringLiteral("Credit"), QStringLiteral("Not"),
                                               QStringLiteral("Patient"), QStringLiteral("Insurer")});
    // Only the two grids are turned left to right; the rest of the window keeps the direction set
    // in the constructor.
    m_accountList->setLayoutDirection(Qt::LeftToRight);
    m_ledger->setLayoutDirection(Qt::LeftToRight);
}

// ---- groups ----------------------------------------------------------------------

void Tf_accounts::ExpensesClick() { chooseGroup(1); }
void Tf_accounts::BanksClick() { chooseGroup(2); }
void Tf_accounts::HospitalClick() { chooseGroup(3); }

// Credit is enabled for group 2 (banks) alone, so in the other groups only debits are entered; it
// is set before listing, so it follows the chosen group even when listing fails. Example:
// HospitalClick gives chooseGroup(3), credit disabled and accounts reopened with mymid 3.
void Tf_accounts::chooseGroup(int group)
{
    m_credit->setEnabled(group == 2);
    handled(this, [this, group] { listGroup(group); });
}

// The group's accounts; new accounts join the group listed.
void Tf_accounts::listGroup(int group)
{
    // The dataset is closed before its parameter changes and reopened after, so the new group
    // takes effect on open; the session keeps the same group number in CurrentAccountGroup.
    core::Tmodul* m = core::modul;
    m->accounts->close();
    m->accounts->setParamInteger(QStringLiteral("mymid"), group);
    m->session.CurrentAccountGroup = group;
    m->accounts->open();
}

void Tf_accounts::CloseClick() { done(QDialog::Rejected); }

// CloseClick calls this directly and QDialog routes Esc and the title-bar close through reject
// into it, so the ledger is closed however the window ends; a failure while closing it is ignored
// so the window still closes.
void Tf_accounts::done(int result)
{
    // The ledger closes with the window; the accounts stay open on the group listed last.
    core::ignoreFailure("the window is closing; the ledger opens afresh with the next account",
                        [&] { core::modul->transac->close(); });
    QDialog::done(result);
}

// ---- accounts --------------------------------------------------------------------

void Tf_accounts::NewAccountClick() { accountEntry(false); }
void Tf_accounts::EditAccountClick() { accountEntry(true); }

void Tf_accounts::accountEntry(bool editing)
{
    // The row is put into edit or insert mode before Tf_newacc opens, because that dialog only
    // binds to the current row and never posts or cancels it; if the mode cannot be entered, the
    // failure is reported and no dialog opens.
    data::Dataset* accounts = core::modul->accounts;
    try {
        if (editing)
            accounts->edit();
        else
            accounts->insert();
    } catch (...) {
        reportSaveFailure(this, SavedRow::Account, currentErrorText());
        return;
    }
    // A refused save is told and the dialog comes back with what was typed.
    core::editUntilSaved(
        this, saveFailedText(SavedRow::Account, QString()),
        [this] {
            // A new Tf_newacc is built for each showing, over the same row still in edit or insert
            // mode.
            Tf_newacc dialog(this);
            return core::showModal(dialog);
        },
        [accounts] { accounts->post(); }, [accounts] { accounts->cancel(); }, core::reloadEditedRow(accounts));
}

// ---- transactions ----------------------------------------------------------------

void Tf_accounts::DebitClick() { transactionEntry(QStringLiteral("DEBIT"), false); }
void Tf_accounts::CreditClick() { transactionEntry(QStringLiteral("CREDIT"), false); }

void Tf_accounts::EditTransactionClick()
{
    // Amounts are kept in one of the two columns; a transaction with no debit is edited
    // on its credit.
    const double debit = core::modul->transac->field(QStringLiteral("DEBIT")).asFloat();
    transactionEntry(debit != 0 ? QStringLiteral("DEBIT") : QStringLiteral("CREDIT"), true);
}

void Tf_accounts::transactionEntry(const QString& amountColumn, bool editing)
{
    core::Tmodul* m = core::modul;
    data::Dataset* transac = m->transac;
    // A ledger row belongs to an account: without one it would be written where no
    // ledger ever shows it.
    if (!m->accounts->isActive() || m->accounts->isEmpty() || !transac->isActive())
        return;
    // The account number is taken before the ledger row changes mode, because reread closes and
    // reopens accounts and needs it to return to this account; a null ACCNO is not located.
    const QVariant accno = m->accounts->field(QStringLiteral("ACCNO")).value();
    // As with accounts, a row that cannot enter insert or edit mode is reported and the dialog
    // never opens.
    try {
        if (editing)
            transac->edit();
        else
            transac->insert();
    } catch (...) {
        reportSaveFailure(this, SavedRow::Transaction, currentErrorText());
        return;
    }
    // A refused save is told and the dialog comes back with what was typed; nothing is
    // written until the database takes the whole row.
    core::editUntilSaved(
        this, saveFailedText(SavedRow::Transaction, QString()),
        [this, &amountColumn] {
            // Each showing builds a fresh Tf_newtran and binds its amount edit to DEBIT or CREDIT
            // before it is shown; the amount edit has no column until bindAmount runs.
            Tf_newtran dialog(this);
            dialog.bindAmount(amountColumn);
            return core::showModal(dialog);
        },
        [transac] { transac->post(); }, [transac] { transac->cancel(); }, core::reloadEditedRow(transac));
    // Runs after the save loop whether the row was saved or cancelled, so the ledger and the
    // totals are read again either way; a failure while rereading is shown by handled.
    handled(this, [this, accno] { reread(accno); });
}

// Reads the ledger and the accounts again, so the totals the database keeps show as they
// are now, and returns to the account.
void Tf_accounts::reread(const QVariant& accno)
{
    // The ledger is reopened first, then accounts; after accounts reopens, locate moves it back to
    // the row with the saved ACCNO.
    core::Tmodul* m = core::modul;
    m->transac->close();
    m->transac->open();
    m->accounts->close();
    m->accounts->open();
    if (!accno.isNull())
        m->accounts->locate(QStringLiteral("ACCNO"), accno);
}

// ---- printing --------------------------------------------------------------------

void Tf_accounts::print(const QString& templateFile)
{
    core::ignoreFailure("printing failures are not told; the report engine shows its own",
                        [&] { core::runReport(templateFile, core::ReportAction::Preview, this); });
}

// The ledger's Print previews transactions.fr3 and the general statement button previews
// Accounts.fr3; both go through print, so failures in either are ignored alike.
void Tf_accounts::PrintClick() { print(QStringLiteral("transactions.fr3")); }
void Tf_accounts::GeneralReportClick() { print(QStringLiteral("Accounts.fr3")); }

// Runs the report in design mode with an empty template name, as Tf_newtran's Design does.
void Tf_accounts::DesignClick()
{
    core::ignoreFailure("printing failures are not told; the report engine shows its own",
                        [&] { core::runReport(QString(), core::ReportAction::Design, this); });
}

}  // namespace accounting
