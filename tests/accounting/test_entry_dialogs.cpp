// The account and transaction dialogs on their own: the description list, the date of a
// new transaction, amounts that cannot be read, printing, and the captions of both
// languages in all three windows.
#include "accounting_fixture.h"
#include "core/widgets/date_time_fields.h"

#include "data/dataset_model.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

using namespace acctest;
using accounting::Tf_newtran;

namespace {

// Builds on the accounting fixture with two accounts, E1 "Rent" in group 1 and B1 "Bank" in group
// 2, so each test can open one ledger and one of the accounting dialogs against it.
class EntryDialogs : public AccountingFixture {
protected:
    void SetUp() override
    {
        AccountingFixture::SetUp();
        // The group number given here is the one openLedgerOf must pass as mymid: E1 is found only
        // with group 1, B1 only with group 2.
        addAccount(QStringLiteral("E1"), 1, QStringLiteral("Rent"));
        addAccount(QStringLiteral("B1"), 2, QStringLiteral("Bank"));
    }
    // transac open on the account, as the accounting window leaves it.
    void openLedgerOf(const QString& accno, int group)
    {
        // The accounts dataset is closed before its group parameter changes so that reopening
        // reads the chosen group; the ASSERT ends the test at once if the account is not in that
        // group.
        m->accounts->close();
        m->accounts->setParamInteger(QStringLiteral("mymid"), group);
        m->accounts->open();
        ASSERT_TRUE(m->accounts->locate(QStringLiteral("ACCNO"), accno));
        m->transac->open();
    }
    // Collects every entry of a combo box in order, empty ones included, so a test can count
    // repeats and see the empty description.
    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Stores the English choice in the database, then destroys the running module before starting
    // a new one on the same file, so dialogs built afterwards read the new language.
    void setEnglish()
    {
        m->master->execute(QStringLiteral("update USERSID set ENG = 'English'"));
        m.reset();
        start(dbPath);
    }
};

TEST_F(EntryDialogs, TheDescriptionListOffersEveryDescriptionOfEveryAccountOnce)
{
    // Five rows over both accounts: "water" twice in different accounts and one row without a
    // description, so the list must merge the accounts, drop the repeat and keep one empty entry.
    // Five rows give four items.
    addTransaction(QStringLiteral("E1"), 1, QVariant(), QStringLiteral("water"));
    addTransaction(QStringLiteral("E1"), 2, QVariant(), QStringLiteral("Dr. Haddad"));
    addTransaction(QStringLiteral("B1"), 3, QVariant(), QStringLiteral("water"));
    addTransaction(QStringLiteral("B1"), 4, QVariant(), QStringLiteral("تحويل"));
    addTransaction(QStringLiteral("B1"), 5, QVariant(), QString());  // no description
    openLedgerOf(QStringLiteral("E1"), 1);
    m->transac->first();
    // The first row's description is read before the dialog fills its list, so the checks below
    // show the fill did not overwrite the current row.
    const QString own = m->transac->field(QStringLiteral("DESCR")).asString();

    Tf_newtran dialog;
    dialog.bindAmount(QStringLiteral("DEBIT"));
    // The row is put in edit state before FormShow because the dialog works on the current transac
    // row.
    m->transac->edit();
    dialog.FormShow();
    QStringList offered = items(dialog.descriptionBox());
    // On failure the offered items are printed joined by '|' so a missing or doubled entry is
    // visible.
    EXPECT_EQ(offered.size(), 4) << offered.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(offered.contains(QString())) << "the empty description";
    for (const char* d : {"water", "Dr. Haddad"})
        EXPECT_TRUE(offered.contains(QLatin1String(d))) << d;
    EXPECT_TRUE(offered.contains(QStringLiteral("تحويل")));
    // Filling the list leaves the row's own description alone.
    EXPECT_EQ(dialog.descriptionBox()->currentText(), own);
    EXPECT_EQ(m->transac->field(QStringLiteral("DESCR")).asString(), own);
    m->transac->cancel();
}

TEST_F(EntryDialogs, ANewTransactionStartsOnTodayWithTheAccountsCopies)
{
    openLedgerOf(QStringLiteral("B1"), 2);
    Tf_newtran dialog;
    dialog.bindAmount(QStringLiteral("credit"));
    // The column is given in lower case; the dialog keeps its name in upper case.
    EXPECT_EQ(dialog.amountColumn(), QStringLiteral("CREDIT"));
    m->transac->insert();
    dialog.FormShow();
    // A row in insert state gets today's date on FormShow, and the account field shows the
    // account's name, not its code, and cannot be edited.
    EXPECT_EQ(dialog.dateEdit()->date(), QDate::currentDate());
    EXPECT_EQ(dialog.accountEdit()->text(), QStringLiteral("Bank"));
    EXPECT_TRUE(dialog.accountEdit()->isReadOnly());
    // A comma works as the decimal separator: "12,5" is stored in CREDIT as 12.5.
    dialog.amountEdit()->setText(QStringLiteral("12,5"));
    dialog.OkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The test posts transac itself after the dialog accepts, then reads the value back from
    // UPDTRANS.
    m->transac->post();
    EXPECT_EQ(scalar(QStringLiteral("select CREDIT from UPDTRANS where ACCNO = 'B1'")).toDouble(), 12.5);
}

TEST_F(EntryDialogs, AnAmountThatIsNoNumberKeepsTheDialogOpenWithTheFocusOnIt)
{
    openLedgerOf(QStringLiteral("E1"), 1);
    Tf_newtran dialog;
    dialog.bindAmount(QStringLiteral("DEBIT"));
    m->transac->insert();
    // show() is used without FormShow so the first check sees where focus lands when the window
    // opens.
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), dialog.amountEdit());  // opens on the amount, typed first
    dialog.amountEdit()->setText(QStringLiteral("12a"));
    // Focus is moved away first, so the later check proves the refusal puts it back on the amount.
    dialog.patientEdit()->setFocus();
    dialog.OkClick();
    // A result of 0 means the dialog was not accepted; the bad text stays selected for retyping,
    // and exactly one message quotes it.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.focusWidget(), dialog.amountEdit());
    EXPECT_EQ(dialog.amountEdit()->selectedText(), QStringLiteral("12a"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("12a"))) << messages[0].toStdString();
    // Put right, it goes through.
    dialog.amountEdit()->setText(QStringLiteral("12"));
    dialog.OkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Once corrected, OK writes the amount into the DEBIT field of the current row; the cancel
    // afterwards discards that row.
    EXPECT_DOUBLE_EQ(m->transac->field(QStringLiteral("DEBIT")).asFloat(), 12);
    m->transac->cancel();
}

// The date of a transaction is required: OK refuses an empty date and text that is no date,
// naming the field and keeping the typing; a date typed is what is stored.
TEST_F(EntryDialogs, OkRefusesAnEmptyDateAndTextThatIsNoDate)
{
    openLedgerOf(QStringLiteral("E1"), 1);
    Tf_newtran dialog;
    dialog.bindAmount(QStringLiteral("DEBIT"));
    m->transac->insert();
    dialog.FormShow();
    // Each case types a date together with a valid amount, so only the date decides: empty, a day
    // that does not exist, garbled text, and a real day.
    const struct { const char* typed; bool refused; } cases[] = {
        {"", true}, {"31/02/2025", true}, {"12/13/x", true}, {"14/02/2025", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        dialog.dateEdit()->setText(QString::fromLatin1(c.typed));
        dialog.amountEdit()->setText(QStringLiteral("7"));
        dialog.OkClick();
        EXPECT_EQ(dialog.result(), c.refused ? 0 : int(QDialog::Accepted));
        // Whether refused or accepted, the date field keeps exactly what was typed.
        EXPECT_EQ(dialog.dateEdit()->text(), QString::fromLatin1(c.typed));
        if (c.refused) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QStringLiteral("التاريخ"))) << messages[0].toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
    }
    // Only the last case is accepted, so the posted row carries 14 February 2025 and is found by
    // its debit of 7.
    m->transac->post();
    EXPECT_EQ(scalar(QStringLiteral("select TDATE from UPDTRANS where ACCNO = 'E1' and DEBIT = 7")).toDateTime().date(),
              QDate(2025, 2, 14));
}

TEST_F(EntryDialogs, PrintingHandsTheTypedAmountToTheTransactionTemplate)
{
    openLedgerOf(QStringLiteral("E1"), 1);
    Tf_newtran dialog;
    dialog.bindAmount(QStringLiteral("DEBIT"));
    m->transac->insert();
    dialog.amountEdit()->setText(QStringLiteral("33"));
    // Printing first copies the typed amount into the DEBIT field, as the next check reads it from
    // the row before any post.
    dialog.PrintClick();
    EXPECT_DOUBLE_EQ(m->transac->field(QStringLiteral("DEBIT")).asFloat(), 33);
    dialog.DesignClick();
    // Each report request is recorded as template name and action number: printing asks for a
    // preview of the transaction template, design asks with an empty name.
    EXPECT_EQ(reports, (QStringList{QStringLiteral("transaction.fr3:%1").arg(int(core::ReportAction::Preview)),
                                    QStringLiteral(":%1").arg(int(core::ReportAction::Design))}));
    m->transac->cancel();
}

TEST_F(EntryDialogs, CaptionsInBothLanguages)
{
    struct Expect { const char* arabic; const char* english; };
    // check runs all caption expectations for one language; it reopens the ledger every time
    // because setEnglish restarts the module.
    const auto check = [&](bool english) {
        openLedgerOf(QStringLiteral("E1"), 1);
        accounting::Tf_newacc account;
        account.FormActivate();
        const Expect accountLabels[] = {{"الرمز", "Ref."}, {"الاسم", "Name"}, {"العنوان", "Adr."}, {"هاتف", "Tel"},
                                        {"ملاحظات", "Not"}};
        // Label indexes 0 to 4 follow the order of accountLabels.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(account.label(i)->text(),
                      QString::fromUtf8(english ? accountLabels[i].english : accountLabels[i].arabic));
        EXPECT_EQ(account.okButton()->text(), english ? QStringLiteral("New") : QStringLiteral("موافق"));
        EXPECT_EQ(account.closeButton()->text(), english ? QStringLiteral("Close") : QStringLiteral("إغـــلاق"));
        EXPECT_EQ(account.windowTitle(), english ? QStringLiteral("New / edit account") : QStringLiteral("حساب جديد / تعديل"));

        Tf_newtran tran;
        tran.FormActivate();
        const Expect tranLabels[] = {{"الحساب", "Account"}, {"المبلغ", "Amount"}, {"طبيب", "Not"},
                                     {"التاريخ", "Date"},   {"مريض", "Patient"},  {"جهة ضامنة", "Insurer"}};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(tran.label(i)->text(), QString::fromUtf8(english ? tranLabels[i].english : tranLabels[i].arabic));
        EXPECT_EQ(tran.okButton()->text(), english ? QStringLiteral("Ok") : QStringLiteral("موافـــــق"));
        EXPECT_EQ(tran.closeButton()->text(), english ? QStringLiteral("Close") : QStringLiteral("إغـــــلاق"));
        EXPECT_EQ(tran.windowTitle(), english ? QStringLiteral("Transaction") : QStringLiteral("عملية محاسبية"));

        accounting::Tf_accounts window;
        window.FormShow();
        const Expect groups[] = {{"المصاريف", "Expences "}, {"البنوك", "Banks "}, {"خاص", "Hospital"}};
        // Group buttons are numbered from 1 to 3, so g - 1 indexes the table.
        for (int g = 1; g <= 3; ++g)
            EXPECT_EQ(window.groupButton(g)->text(),
                      QString::fromUtf8(english ? groups[g - 1].english : groups[g - 1].arabic));
        EXPECT_EQ(window.newAccountButton()->text(), english ? QStringLiteral("New") : QStringLiteral(" حساب جديد"));
        EXPECT_EQ(window.generalReportButton()->text(), english ? QStringLiteral("General Report") : QStringLiteral("كشف عام"));
        EXPECT_EQ(window.editTransactionButton()->text(), english ? QStringLiteral("Edit transaction") : QStringLiteral("تعديل"));
        EXPECT_EQ(window.tabs()->tabText(0), english ? QStringLiteral("Info.") : QStringLiteral("المواصفات"));
        EXPECT_EQ(window.detailLabel(7)->text(), english ? QStringLiteral("Balance") : QStringLiteral("رصيد"));
        // Looks a ledger column up by its name, so the heading checks hold whatever order the
        // columns have.
        const auto header = [&](const char* column) {
            return window.ledgerModel()->headerData(window.ledgerModel()->columnOf(QLatin1String(column)), Qt::Horizontal).toString();
        };
        EXPECT_EQ(header("DESCR"), english ? QStringLiteral("Not") : QStringLiteral("الطبيب/شرح"));
        EXPECT_EQ(header("PATIENT"), english ? QStringLiteral("Patient") : QStringLiteral("المريض"));
        // The window, and below its ledger grid, run right to left in Arabic and left to right in
        // English.
        EXPECT_EQ(window.layoutDirection(), english ? Qt::LeftToRight : Qt::RightToLeft);
        EXPECT_EQ(window.accountModel()->headerData(0, Qt::Horizontal).toString(),
                  english ? QStringLiteral("Name") : QStringLiteral("الاسم"));
        EXPECT_EQ(window.ledger()->layoutDirection(), english ? Qt::LeftToRight : Qt::RightToLeft);
    };
    // The fixture starts in Arabic, so that pass comes first; setEnglish restarts the module for
    // the second.
    check(false);
    setEnglish();
    check(true);
}

}  // namespace
