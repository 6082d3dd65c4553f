// The accounting window: groups, the account list with its details and ledger, the
// account and transaction flows through the two dialogs, and what the database holds
// afterwards.
#include "accounting_fixture.h"
#include "core/widgets/date_time_fields.h"

#include "accounting/ledger_model.h"
#include "data/dataset_model.h"
#include "support/typing.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

using namespace acctest;
using accounting::Tf_accounts;

namespace {

// There are four accounts: E1 to E3 in group 1 and B1 in group 2, which leaves group 3 with none.
// The window is made only after they are written, so its first read lists them.
class AccountsWindow : public AccountingFixture {
protected:
    void SetUp() override
    {
        AccountingFixture::SetUp();
        addAccount(QStringLiteral("E1"), 1, QStringLiteral("Rent"));
        addAccount(QStringLiteral("E2"), 1, QStringLiteral("Power"));
        addAccount(QStringLiteral("E3"), 1, QStringLiteral("Water"));
        addAccount(QStringLiteral("B1"), 2, QStringLiteral("City bank"));
        window = std::make_unique<Tf_accounts>();
        window->FormShow();
    }
    void TearDown() override
    {
        // The window goes first, while the recording modal and report runners are still installed;
        // the base TearDown then clears them.
        window.reset();
        AccountingFixture::TearDown();
    }

    // Reads the data module's current account row, not the grid's selection.
    QString currentAccount() { return m->accounts->field(QStringLiteral("ACCNO")).asString(); }
    // An ASSERT inside a void helper returns only from the helper; the calling test goes on after
    // a failed locate.
    void selectAccount(const char* accno) { ASSERT_TRUE(m->accounts->locate(QStringLiteral("ACCNO"), QString::fromLatin1(accno))); }
    QString ledgerText(int row, const char* column)
    {
        // The column is found by field name, so the checks do not rest on the ledger's column
        // order.
        return window->ledgerModel()->index(row, window->ledgerModel()->columnOf(QLatin1String(column))).data().toString();
    }

    std::unique_ptr<Tf_accounts> window;
};

TEST_F(AccountsWindow, OpensOnExpensesWithTheMovementsTabAndTheLedgerOpen)
{
    EXPECT_EQ(m->session.CurrentAccountGroup, 1);
    EXPECT_EQ(m->accounts->param(QStringLiteral("mymid")).toInt(), 1);
    EXPECT_EQ(allRows(window->accountModel()), 3);
    EXPECT_EQ(window->tabs()->currentIndex(), 1);
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("الحركة"));
    EXPECT_TRUE(m->transac->isActive());
    EXPECT_TRUE(window->creditButton()->isEnabled());
    // Either form of the maximized state is accepted.
    EXPECT_TRUE(window->isMaximized() || window->windowState().testFlag(Qt::WindowMaximized));
}

TEST_F(AccountsWindow, GroupsListTheirAccountsAndOnlyBanksTakeCredits)
{
    // Each step clicks a group through a member-function pointer and gives the group it should
    // list, whether credits are allowed, and how many accounts it holds. Hospital is clicked twice
    // in a row, to show that a repeated click of the same group keeps it the same.
    struct Step { void (Tf_accounts::*click)(); int group; bool credit; int rows; };
    const Step steps[] = {
        {&Tf_accounts::BanksClick, 2, true, 1},     {&Tf_accounts::ExpensesClick, 1, false, 3},
        {&Tf_accounts::BanksClick, 2, true, 1},     {&Tf_accounts::HospitalClick, 3, false, 0},
        {&Tf_accounts::HospitalClick, 3, false, 0}, {&Tf_accounts::BanksClick, 2, true, 1},
    };
    // Each step checks that the session, the dataset's mymid parameter, the dataset's record count
    // and the grid's model all agree.
    for (const Step& s : steps) {
        (window.get()->*s.click)();
        EXPECT_EQ(window->creditButton()->isEnabled(), s.credit) << s.group;
        EXPECT_EQ(m->session.CurrentAccountGroup, s.group);
        EXPECT_EQ(m->accounts->param(QStringLiteral("mymid")).toInt(), s.group);
        EXPECT_EQ(m->accounts->recordCount(), s.rows) << s.group;
        EXPECT_EQ(allRows(window->accountModel()), s.rows) << s.group;
    }
}

TEST_F(AccountsWindow, AnEmptyGroupShowsNoAccountNoDetailsAndNoLedger)
{
    // The row is written straight to the table, so ExpensesClick is needed to re-read it before
    // the ledger shows it.
    addTransaction(QStringLiteral("E1"), 10, QVariant());
    window->ExpensesClick();
    ASSERT_EQ(allRows(window->ledgerModel()), 1);
    ASSERT_EQ(window->detail(1)->text(), QStringLiteral("Rent"));

    window->HospitalClick();
    EXPECT_EQ(allRows(window->accountModel()), 0);
    EXPECT_EQ(allRows(window->ledgerModel()), 0);
    // The eight detail fields, indexes 0 to 7, are all cleared when no account is listed.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(window->detail(i)->text().isEmpty()) << i;

    // Debit, credit and edit have no account to write to: nothing is written.
    answerTransaction(QStringLiteral("5"));
    // The script would post 5 on any dialog opened, yet the count stays at the one row written
    // above, so none of the three writes anything.
    window->DebitClick();
    window->CreditClick();
    window->EditTransactionClick();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UPDTRANS")).toInt(), 1);
}

TEST_F(AccountsWindow, DetailsAndLedgerFollowTheAccountList)
{
    addTransaction(QStringLiteral("E2"), 10, QVariant(), QStringLiteral("bill"));
    addTransaction(QStringLiteral("E2"), QVariant(), 4, QStringLiteral("refund"));
    window->ExpensesClick();  // re-read: the totals the trigger wrote
    ASSERT_EQ(allRows(window->accountModel()), 3);
    // In the model, E1, E2 and E3 sit at rows 0, 1 and 2, so row 1 is E2.
    window->accountList()->setCurrentIndex(window->accountModel()->index(1, 0));
    EXPECT_EQ(currentAccount(), QStringLiteral("E2"));
    EXPECT_EQ(window->detail(0)->text(), QStringLiteral("E2"));
    EXPECT_EQ(window->detail(1)->text(), QStringLiteral("Power"));
    // Details 5, 6 and 7 hold the totals the trigger wrote: debit 10, credit 4, balance 10 - 4 =
    // 6. The balance field is shown but disabled.
    EXPECT_EQ(window->detail(5)->text(), QStringLiteral("10"));
    EXPECT_EQ(window->detail(6)->text(), QStringLiteral("4"));
    EXPECT_EQ(window->detail(7)->text(), QStringLiteral("6"));
    EXPECT_FALSE(window->detail(7)->isEnabled());
    ASSERT_EQ(allRows(window->ledgerModel()), 2);
    // The descriptions are sorted first, so this check holds whatever the order of the two rows
    // with the same default date.
    QStringList descriptions{ledgerText(0, "DESCR"), ledgerText(1, "DESCR")};
    descriptions.sort();
    EXPECT_EQ(descriptions, (QStringList{QStringLiteral("bill"), QStringLiteral("refund")}));
}

// The ledger reads as a ledger does: by date, then by number within a day, each row with
// the balance so far (debits less credits), and the total balance on the last.
TEST_F(AccountsWindow, LedgerIsInDateOrderWithARunningBalance)
{
    // Entered out of order: the later date first, and on one day the higher number first.
    const int first = addTransaction(QStringLiteral("E3"), 100, QVariant(), QStringLiteral("late"), QDate(2024, 3, 1));
    // first is 5001 and is dated March. Setting lastId to 5006 makes the next row 5007, dated 5
    // January.
    lastId = first + 5;
    addTransaction(QStringLiteral("E3"), QVariant(), 15.5, QStringLiteral("same day, later number"), QDate(2024, 1, 5));
    // Resetting lastId makes the next row 5002, also dated 5 January. Read by date and then by
    // number, the ledger is: 5002 with debit 40 and balance 40, then 5007 with credit 15.5 and
    // balance 24.5, then 5001 with debit 100 and balance 124.5.
    lastId = first;
    addTransaction(QStringLiteral("E3"), 40, QVariant(), QStringLiteral("early"), QDate(2024, 1, 5));
    window->ExpensesClick();
    selectAccount("E3");
    ASSERT_EQ(allRows(window->ledgerModel()), 3);
    auto* ledger = qobject_cast<accounting::LedgerModel*>(window->ledgerModel());
    ASSERT_NE(ledger, nullptr);
    // The balance column is asked of the LedgerModel itself rather than looked up by field name
    // through columnOf.
    const int balance = ledger->balanceColumn();
    const struct { const char* descr; const char* balance; } rows[] = {
        {"early", "40"}, {"same day, later number", "24.5"}, {"late", "124.5"}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(ledgerText(r, "DESCR"), QLatin1String(rows[r].descr)) << r;
        EXPECT_EQ(ledger->index(r, balance).data().toString(), QLatin1String(rows[r].balance)) << r;
    }
    EXPECT_EQ(ledger->headerData(balance, Qt::Horizontal).toString(), QStringLiteral("الرصيد"));
    // The account's balance detail equals the last running balance, 124.5.
    EXPECT_EQ(window->detail(7)->text(), QStringLiteral("124.5"));
}

TEST_F(AccountsWindow, TheEntryDialogsAskBeforeTypedChangesAreDiscarded)
{
    struct Case {
        const char* dialog;
        void (Tf_accounts::*open)();
        std::function<QLineEdit*(QDialog&)> field;
    };
    // The cast in each lambda matches the dialog that its open slot shows: NewAccountClick shows
    // the account dialog and DebitClick the transaction dialog.
    const Case cases[] = {
        {"account", &Tf_accounts::NewAccountClick,
         [](QDialog& d) { return static_cast<accounting::Tf_newacc&>(d).nameEdit(); }},
        {"transaction", &Tf_accounts::DebitClick,
         [](QDialog& d) { return static_cast<accounting::Tf_newtran&>(d).amountEdit(); }},
    };
    selectAccount("E2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        for (const bool typed : {true, false}) {
            messages.clear();
            bool keptOpen = false, closed = false;
            QString kept;
            // When typed is true, act types 42 and presses Escape while the answer is Cancel,
            // which gives the first message and keeps the dialog open. It then closes with the
            // answer Discard, which gives the second message. When typed is false, closing asks
            // nothing.
            const auto act = [&](QDialog& d) {
                d.show();
                QLineEdit* field = c.field(d);
                if (typed) {
                    testsupport::typeKeys(field, QStringLiteral("42"));
                    // The fixture's runner answers every QMessageBox with messageAnswer, so the
                    // value is set before each key that may ask.
                    messageAnswer = QMessageBox::Cancel;
                    testsupport::pressKey(&d, Qt::Key_Escape);
                    keptOpen = d.isVisible();
                    kept = field->text();
                    // Discard is left in place afterwards. The untyped pass shows no box, as the
                    // zero message count checks, so that value is never read there.
                    messageAnswer = QMessageBox::Discard;
                }
                d.close();
                closed = !d.isVisible();
                return d.result();
            };
            onAccount = [&](accounting::Tf_newacc& a) { return act(a); };
            onTransaction = [&](accounting::Tf_newtran& t) { return act(t); };
            (window.get()->*c.open)();
            EXPECT_TRUE(closed);
            EXPECT_EQ(messages.size(), typed ? 2 : 0) << messages.join(QLatin1Char('|')).toStdString();
            if (typed) {
                EXPECT_TRUE(keptOpen);
                // Only the typed tail is checked, whatever the field held before typing.
                EXPECT_TRUE(kept.endsWith(QStringLiteral("42"))) << kept.toStdString();
            }
            // Neither dialog saved anything: the ledger is still empty and the four accounts from
            // SetUp are unchanged in number.
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from UPDTRANS")).toInt(), 0);
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from ACCOUNTS")).toInt(), 4);
        }
    }
}

TEST_F(AccountsWindow, ADebitIsPostedAndTheSameAccountComesBackWithTheDatabasesTotals)
{
    selectAccount("E2");
    answerTransaction(QStringLiteral("150.5"), QDialog::Accepted, [](accounting::Tf_newtran& t) {
        t.descriptionBox()->setEditText(QStringLiteral("electricity"));
        t.patientEdit()->setText(QStringLiteral("Sami"));
    });
    window->DebitClick();
    EXPECT_EQ(seenAmountColumn, QStringLiteral("DEBIT"));
    EXPECT_EQ(seenTitle, QStringLiteral("عملية محاسبية: مدين"));  // the dialog says which side it writes
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    // The ledger row carries the account's name and group (ACCNAME and MID) besides its number,
    // and it is dated today.
    const auto row = m->master->execute(QStringLiteral(
        "select ACCNO, ACCNAME, MID, DEBIT, CREDIT, DESCR, PATIENT, TDATE from UPDTRANS"), {});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->at(0).toString(), QStringLiteral("E2"));
    EXPECT_EQ(row->at(1).toString(), QStringLiteral("Power"));
    EXPECT_EQ(row->at(2).toInt(), 1);
    EXPECT_DOUBLE_EQ(row->at(3).toDouble(), 150.5);
    EXPECT_TRUE(row->at(4).isNull());
    EXPECT_EQ(row->at(5).toString(), QStringLiteral("electricity"));
    EXPECT_EQ(row->at(6).toString(), QStringLiteral("Sami"));
    EXPECT_EQ(row->at(7).toDateTime().date(), QDate::currentDate());

    // After posting, the same account is current again at row 1, with the trigger's totals re-read
    // into the dataset and the balance detail.
    EXPECT_EQ(currentAccount(), QStringLiteral("E2"));
    EXPECT_EQ(shown(QStringLiteral("E2")), "150.5 / 0 / 150.5");
    EXPECT_DOUBLE_EQ(m->accounts->field(QStringLiteral("DEBIT")).asFloat(), 150.5);
    EXPECT_EQ(window->detail(7)->text(), QStringLiteral("150.5"));
    EXPECT_EQ(window->accountList()->currentIndex().row(), 1);
    EXPECT_EQ(allRows(window->ledgerModel()), 1);

    // A credit on a bank account, then the totals another station wrote meanwhile show too.
    window->BanksClick();
    answerTransaction(QStringLiteral("20"));
    window->CreditClick();
    EXPECT_EQ(seenAmountColumn, QStringLiteral("CREDIT"));
    EXPECT_EQ(seenTitle, QStringLiteral("عملية محاسبية: دائن"));
    // The balance is debit less credit: 0 - 20 = -20.
    EXPECT_EQ(shown(QStringLiteral("B1")), "0 / 20 / -20");
    EXPECT_EQ(currentAccount(), QStringLiteral("B1"));
    EXPECT_DOUBLE_EQ(m->accounts->field(QStringLiteral("BALANCE")).asFloat(), -20);
}

TEST_F(AccountsWindow, ACancelledTransactionWritesNothing)
{
    selectAccount("E3");
    answerTransaction(QStringLiteral("99"), QDialog::Rejected);
    // Rejected by the script, so the new ledger row is neither stored nor left in edit mode.
    window->DebitClick();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UPDTRANS")).toInt(), 0);
    EXPECT_EQ(currentAccount(), QStringLiteral("E3"));
    EXPECT_FALSE(m->transac->isEditing());
}

TEST_F(AccountsWindow, AnEmptyAmountIsPostedWithNeitherColumnSet)
{
    selectAccount("E1");
    // Both sides are posted with an empty amount: two rows are stored, with DEBIT and CREDIT both
    // null.
    for (void (Tf_accounts::*click)() : {&Tf_accounts::DebitClick, &Tf_accounts::CreditClick}) {
        answerTransaction(QString());
        (window.get()->*click)();
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UPDTRANS where ACCNO = 'E1'")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UPDTRANS where DEBIT is not null or CREDIT is not null")).toInt(), 0);
    // The totals read 0, not empty, once the ledger has touched the account, even with no amounts.
    EXPECT_EQ(shown(QStringLiteral("E1")), "0 / 0 / 0");
}

TEST_F(AccountsWindow, EditingOpensTheAmountBoxOnTheColumnThatHoldsTheAmount)
{
    // The amount box opens on DEBIT only when the debit is non-zero: 5 and -3 give DEBIT. A zero
    // debit, a null debit, or a credit alone gives CREDIT; for example, {0, 0} opens on CREDIT.
    struct Case { QVariant debit, credit; const char* column; };
    const Case cases[] = {
        {0, 0, "CREDIT"}, {QVariant(), QVariant(), "CREDIT"}, {5, QVariant(), "DEBIT"},
        {QVariant(), 7, "CREDIT"}, {-3, QVariant(), "DEBIT"},
    };
    for (const Case& c : cases) {
        // The ledger is emptied so that E1 has exactly this one row, and ExpensesClick re-reads it
        // before the account is selected.
        m->master->execute(QStringLiteral("delete from UPDTRANS"));
        addTransaction(QStringLiteral("E1"), c.debit, c.credit);
        window->ExpensesClick();
        selectAccount("E1");
        // The amount is left untouched and the dialog is rejected, so nothing is written. The
        // column is cleared so that a value from the previous case cannot pass.
        answerTransaction(std::nullopt, QDialog::Rejected);
        seenAmountColumn.clear();
        window->EditTransactionClick();
        EXPECT_EQ(seenAmountColumn, QLatin1String(c.column)) << c.debit.toString().toStdString() << "/"
                                                             << c.credit.toString().toStdString();
    }
}

TEST_F(AccountsWindow, EditingATransactionKeepsItsDateAndChangesItsAmount)
{
    const QDate lastMonth = QDate::currentDate().addMonths(-1);
    const int id = addTransaction(QStringLiteral("E1"), 80, QVariant(), QStringLiteral("old"), lastMonth);
    window->ExpensesClick();
    // The script types 95 before running this lambda, so the amount check sees the typed value,
    // while the date is still the stored one.
    answerTransaction(QStringLiteral("95"), QDialog::Accepted, [&](accounting::Tf_newtran& t) {
        EXPECT_EQ(t.dateEdit()->date(), lastMonth);
        EXPECT_EQ(t.amountEdit()->text(), QStringLiteral("95"));
    });
    // This edit goes through the window's action instead of the slot.
    window->editAction()->trigger();
    const auto row = m->master->execute(QStringLiteral("select TDATE, DEBIT, DESCR from UPDTRANS where ID = ?"), {id});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->at(0).toDateTime().date(), lastMonth);
    EXPECT_DOUBLE_EQ(row->at(1).toDouble(), 95);
    EXPECT_EQ(row->at(2).toString(), QStringLiteral("old"));
    // The trigger moved the totals from 80 to 95, and the debit detail re-read them.
    EXPECT_EQ(shown(QStringLiteral("E1")), "95 / 0 / 95");
    EXPECT_EQ(window->detail(5)->text(), QStringLiteral("95"));

    // A date the user picks is kept.
    const QDate picked = lastMonth.addDays(3);
    // Here the amount is left as it is and only the date is changed.
    answerTransaction(std::nullopt, QDialog::Accepted, [&](accounting::Tf_newtran& t) { t.dateEdit()->setDate(picked); });
    window->EditTransactionClick();
    EXPECT_EQ(scalar(QStringLiteral("select TDATE from UPDTRANS where ID = ?"), {id}).toDateTime().date(), picked);
}

// Every save path of the window, as its buttons take it, against a database that refuses
// the first save: the refusal is told in the user's language, the dialog comes back with
// what was typed while the database still holds what it held, and the second save, once
// the database takes it, stores the typing.
TEST_F(AccountsWindow, ARefusedSaveIsToldAndTheDialogComesBackWithTheTyping)
{
    // lastId starts at 5000 in a fresh database, so this row is 5001. The edited-transaction
    // case's query names ID 5001, which the ASSERT below checks.
    const int id = addTransaction(QStringLiteral("E1"), 80, QVariant(), QStringLiteral("old"));
    // The exception's text, raised by the REFUSE trigger, is what the error box must contain.
    m->master->execute(QStringLiteral("create exception NO_SAVE 'refused by the test'"));
    struct Case {
        const char* name;
        const char* table;
        std::function<void()> press;
        const char* heading;
        const char* stored;  // what the database holds of the row, before and after
    };
    // The cases are the new account, the edited account, the debit and the edited transaction.
    // Each names its table, the slots it presses, the heading the refusal message must start with,
    // and a query that reads the row as stored.
    const Case cases[] = {
        {"new account", "ACCOUNTS", [&] { window->ExpensesClick(); window->NewAccountClick(); }, "تعذر حفظ الحساب.",
         "select count(*) || '/' || max(ACCNAME) from ACCOUNTS where ACCNO = 'E7'"},
        {"edited account", "ACCOUNTS", [&] { window->ExpensesClick(); selectAccount("E2"); window->EditAccountClick(); },
         "تعذر حفظ الحساب.", "select ACCNAME from ACCOUNTS where ACCNO = 'E2'"},
        {"debit", "UPDTRANS", [&] { window->ExpensesClick(); selectAccount("E3"); window->DebitClick(); },
         "تعذر حفظ العملية المحاسبية.", "select count(*) || '/' || max(DESCR) from UPDTRANS where ACCNO = 'E3'"},
        {"edited transaction", "UPDTRANS", [&] { window->ExpensesClick(); selectAccount("E1"); window->EditTransactionClick(); },
         "تعذر حفظ العملية المحاسبية.", "select DESCR || '/' || DEBIT from UPDTRANS where ID = 5001"},
    };
    ASSERT_EQ(id, 5001);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // REFUSE is made for this case's table. The second show drops it, so each pass begins
        // without the trigger and the retry is taken.
        m->master->execute(QStringLiteral("create trigger REFUSE for %1 before insert or update as begin exception NO_SAVE; end")
                               .arg(QLatin1String(c.table)));
        // The stored value is read after the trigger exists and before any save.
        const QString before = scalar(QLatin1String(c.stored)).toString();
        messages.clear();
        int shows = 0;
        QString storedWhileRefused, nameShownAgain, descrShownAgain, amountShownAgain;
        // On the first show, a new account's empty code is set to E7 (an edited one already holds
        // E2), a name is typed and OK is pressed. On the second show, the dialog reads back what
        // it shows and what the database still holds, drops the trigger and saves.
        onAccount = [&](accounting::Tf_newacc& a) {
            if (++shows == 1) {
                if (a.codeEdit()->text().isEmpty())
                    a.codeEdit()->setText(QStringLiteral("E7"));
                a.nameEdit()->setText(QStringLiteral("Typed name"));
            } else {
                nameShownAgain = a.nameEdit()->text();
                storedWhileRefused = scalar(QLatin1String(c.stored)).toString();
                m->master->execute(QStringLiteral("drop trigger REFUSE"));
            }
            a.OkClick();
            return a.result();
        };
        // FormShow is called on every show, the second one included, before the check of what the
        // dialog shows.
        onTransaction = [&](accounting::Tf_newtran& t) {
            t.FormShow();
            if (++shows == 1) {
                t.amountEdit()->setText(QStringLiteral("42"));
                emit t.amountEdit()->amountEdited();
                t.descriptionBox()->setEditText(QStringLiteral("typed"));
            } else {
                descrShownAgain = t.descriptionBox()->currentText();
                amountShownAgain = t.amountEdit()->text();
                storedWhileRefused = scalar(QLatin1String(c.stored)).toString();
                m->master->execute(QStringLiteral("drop trigger REFUSE"));
            }
            t.OkClick();
            return t.result();
        };
        c.press();
        // The refusal gives exactly one message and one more show of the dialog; the retry
        // succeeds silently.
        EXPECT_EQ(shows, 2);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(c.heading))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("refused by the test"))) << messages[0].toStdString();
        EXPECT_EQ(storedWhileRefused, before);
        if (QLatin1String(c.table) == QLatin1String("ACCOUNTS")) {
            EXPECT_EQ(nameShownAgain, QStringLiteral("Typed name"));
            // For the new account the query reads "1/Typed name", so only the end of the text is
            // checked.
            EXPECT_TRUE(scalar(QLatin1String(c.stored)).toString().endsWith(QStringLiteral("Typed name")));
        } else {
            EXPECT_EQ(descrShownAgain, QStringLiteral("typed"));
            EXPECT_EQ(amountShownAgain, QStringLiteral("42"));
            // The stored text is "1/typed" for the debit and "typed/42" for the edited row, so
            // only containment is checked.
            EXPECT_TRUE(scalar(QLatin1String(c.stored)).toString().contains(QStringLiteral("typed"))) << scalar(QLatin1String(c.stored)).toString().toStdString();
        }
        // After the retry, neither dataset is left in edit mode.
        EXPECT_FALSE(m->accounts->isEditing());
        EXPECT_FALSE(m->transac->isEditing());
    }

    // Closed after a refusal: nothing is written and the row is left alone.
    m->master->execute(QStringLiteral("create trigger REFUSE for ACCOUNTS before update as begin exception NO_SAVE; end"));
    int shows = 0;
    onAccount = [&](accounting::Tf_newacc& a) {
        if (++shows == 1) {
            a.nameEdit()->setText(QStringLiteral("Never stored"));
            a.OkClick();
        } else {
            EXPECT_EQ(a.nameEdit()->text(), QStringLiteral("Never stored"));
            // Closing on the second show drops the typed name, and E2 keeps what it held.
            a.CloseClick();
        }
        return a.result();
    };
    window->ExpensesClick();
    selectAccount("E2");
    window->EditAccountClick();
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(scalar(QStringLiteral("select ACCNAME from ACCOUNTS where ACCNO = 'E2'")).toString(), QStringLiteral("Typed name"));
    EXPECT_FALSE(m->accounts->isEditing());
}

TEST_F(AccountsWindow, AReloadAfterAnotherStationsChangeComesBackToTheSameAccount)
{
    // Another station adds an account listed before E2 and renames E2 while this one edits
    // it: the refused save offers to read E2 again, and the dialog comes back on E2, not on
    // the account now at its place in the list.
    data::Connection other;
    // A second connection to the same database, with the same user, acts as another station.
    other.setLocation(m->master->location());
    other.setParam(QStringLiteral("USER NAME"), m->master->param(QStringLiteral("USER NAME")));
    other.setParam(QStringLiteral("PASSWORD"), m->master->param(QStringLiteral("PASSWORD")));
    other.open();
    window->ExpensesClick();
    selectAccount("E2");
    // E0 is listed before E2, so E1 moves to E2's former row.
    other.execute(QStringLiteral("insert into ACCOUNTS (ACCNO, MID, ACCNAME) values ('E0', 1, 'Cleaning')"));
    other.execute(QStringLiteral("update ACCOUNTS set ACCNAME = 'Power and light' where ACCNO = 'E2'"));
    // Yes accepts the offer to read E2 again.
    messageAnswer = QMessageBox::Yes;
    int shows = 0;
    QString codeShownAgain, nameShownAgain;
    onAccount = [&](accounting::Tf_newacc& a) {
        if (++shows == 1) {
            a.noteEdit()->setText(QStringLiteral("typed here"));
            a.OkClick();
            return a.result();
        }
        codeShownAgain = a.codeEdit()->text();
        nameShownAgain = a.nameEdit()->text();
        a.CloseClick();
        return a.result();
    };
    window->EditAccountClick();
    EXPECT_EQ(shows, 2);
    ASSERT_FALSE(messages.isEmpty());
    // The code and the other station's new name show that the re-read landed on E2 itself.
    EXPECT_EQ(codeShownAgain, QStringLiteral("E2"));
    EXPECT_EQ(nameShownAgain, QStringLiteral("Power and light"));
    EXPECT_FALSE(m->accounts->isEditing());
    // The typed note was never stored, and E1, now at E2's former row, was not written either.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ACCOUNTS where NOTE is not null")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select ACCNAME from ACCOUNTS where ACCNO = 'E1'")).toString(), QStringLiteral("Rent"));
}

TEST_F(AccountsWindow, NewAccountsJoinTheListedGroupAndEditsArePosted)
{
    window->BanksClick();
    onAccount = [](accounting::Tf_newacc& a) {
        a.codeEdit()->setText(QStringLiteral("B2"));
        a.nameEdit()->setText(QStringLiteral("Post office"));
        a.telEdit()->setText(QStringLiteral("555"));
        a.OkClick();
        return a.result();
    };
    // The new account takes the group listed, so MID is 2 in the Banks group.
    window->NewAccountClick();
    EXPECT_EQ(scalar(QStringLiteral("select MID || '/' || ACCNAME || '/' || TEL from ACCOUNTS where ACCNO = 'B2'")).toString(),
              QStringLiteral("2/Post office/555"));
    EXPECT_FALSE(m->accounts->isEditing());

    onAccount = [](accounting::Tf_newacc& a) {
        a.noteEdit()->setText(QStringLiteral("closed"));
        // Closing after typing stores nothing, as the null NOTE below shows.
        a.CloseClick();
        return a.result();
    };
    window->EditAccountClick();
    EXPECT_TRUE(scalar(QStringLiteral("select NOTE from ACCOUNTS where ACCNO = 'B2'")).isNull());
    EXPECT_FALSE(m->accounts->isEditing());

    onAccount = [](accounting::Tf_newacc& a) {
        // The account just added is current, so editing opens on B2.
        EXPECT_EQ(a.codeEdit()->text(), QStringLiteral("B2"));
        a.noteEdit()->setText(QStringLiteral("main branch"));
        a.OkClick();
        return a.result();
    };
    window->EditAccountClick();
    EXPECT_EQ(scalar(QStringLiteral("select NOTE from ACCOUNTS where ACCNO = 'B2'")).toString(), QStringLiteral("main branch"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(AccountsWindow, ClosingClosesTheLedgerAndLeavesTheAccountsOnTheLastGroup)
{
    window->HospitalClick();
    window->CloseClick();
    EXPECT_FALSE(m->transac->isActive());
    EXPECT_TRUE(m->accounts->isActive());
    // Closing leaves the accounts dataset open on the last group chosen, while the ledger is
    // closed.
    EXPECT_EQ(m->accounts->param(QStringLiteral("mymid")).toInt(), 3);
    EXPECT_EQ(m->session.CurrentAccountGroup, 3);
    EXPECT_EQ(window->result(), QDialog::Rejected);
}

TEST_F(AccountsWindow, StatementsAndTheDesignerUseTheirTemplates)
{
    window->PrintClick();
    window->GeneralReportClick();
    window->designAction()->trigger();
    // The fixture records each report run as file:action. The design entry records an empty file
    // name. The fixture's modal runner rejects any dialog other than a message box or the two
    // entry dialogs.
    EXPECT_EQ(reports, (QStringList{QStringLiteral("transactions.fr3:%1").arg(int(core::ReportAction::Preview)),
                                    QStringLiteral("Accounts.fr3:%1").arg(int(core::ReportAction::Preview)),
                                    QStringLiteral(":%1").arg(int(core::ReportAction::Design))}));
}

}  // namespace
