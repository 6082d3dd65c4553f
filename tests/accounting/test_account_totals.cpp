// Totals kept by the database: DEBIT, CREDIT and BALANCE of an account follow its ledger
// on insert, update (amount and account) and delete, and an older database has them
// computed once by the start that creates the trigger.
#include "accounting_fixture.h"

#include "core/schema/account_totals.h"

using namespace acctest;

namespace {

TEST_F(AccountingFixture, TotalsFollowEveryChangeOfTheLedger)
{
    addAccount(QStringLiteral("A"), 1, QStringLiteral("Rent"));
    addAccount(QStringLiteral("B"), 2, QStringLiteral("Bank"));
    addAccount(QStringLiteral("C"), 1, QStringLiteral("Untouched"));

    // Totals read "debit / credit / balance"; "-" is empty.
    struct Step { const char* what; const char* sql; const char* a; const char* b; };
    const Step steps[] = {
        {"debit", "insert into UPDTRANS (ID, ACCNO, DEBIT) values (1, 'A', 100)", "100 / 0 / 100", "- / - / -"},
        {"credit", "insert into UPDTRANS (ID, ACCNO, CREDIT) values (2, 'A', 30.25)", "100 / 30.25 / 69.75",
         "- / - / -"},
        {"no amount", "insert into UPDTRANS (ID, ACCNO, DESCR) values (3, 'A', 'none')", "100 / 30.25 / 69.75",
         "- / - / -"},
        {"amount changed", "update UPDTRANS set DEBIT = 250 where ID = 1", "250 / 30.25 / 219.75", "- / - / -"},
        {"debit becomes credit", "update UPDTRANS set DEBIT = null, CREDIT = 50 where ID = 1",
         "0 / 80.25 / -80.25", "- / - / -"},
        {"account changed", "update UPDTRANS set ACCNO = 'B' where ID = 2", "0 / 50 / -50", "0 / 30.25 / -30.25"},
        {"account and amount changed", "update UPDTRANS set ACCNO = 'B', CREDIT = 5 where ID = 1", "0 / 0 / 0",
         "0 / 35.25 / -35.25"},
        {"deleted", "delete from UPDTRANS where ID = 2", "0 / 0 / 0", "0 / 5 / -5"},
        {"moved back and deleted with the rest", "update UPDTRANS set ACCNO = 'A' where ID = 1", "0 / 5 / -5",
         "0 / 0 / 0"},
        {"unknown account", "insert into UPDTRANS (ID, ACCNO, DEBIT) values (4, 'ZZ', 9)", "0 / 5 / -5",
         "0 / 0 / 0"},
        {"all deleted", "delete from UPDTRANS", "0 / 0 / 0", "0 / 0 / 0"},
    };
    for (const Step& s : steps) {
        m->master->execute(QLatin1String(s.sql));
        EXPECT_EQ(shown(QStringLiteral("A")), s.a) << s.what;
        EXPECT_EQ(shown(QStringLiteral("B")), s.b) << s.what;
        // An account the ledger never touched keeps what it had.
        EXPECT_EQ(shown(QStringLiteral("C")), "- / - / -") << s.what;
    }
}

TEST_F(AccountingFixture, NewDatabasesHaveTheTrigger)
{
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'UPDTRANS_TOTALS'"))
                  .toInt(),
              1);
}

// An older database: the ledger was written without the trigger, the totals are stale.
TEST_F(AccountingFixture, TheStartThatCreatesTheTriggerComputesEveryAccountOnce)
{
    addAccount(QStringLiteral("A"), 1, QStringLiteral("Rent"));
    addAccount(QStringLiteral("B"), 2, QStringLiteral("Bank"));
    addAccount(QStringLiteral("E"), 3, QStringLiteral("Empty"));
    m->master->execute(QStringLiteral("drop trigger UPDTRANS_TOTALS"));
    addTransaction(QStringLiteral("A"), 40, QVariant());
    addTransaction(QStringLiteral("A"), QVariant(), 15.5);
    addTransaction(QStringLiteral("B"), 7, QVariant());
    addTransaction(QStringLiteral("B"), 0, 0);
    m->master->execute(QStringLiteral("update ACCOUNTS set DEBIT = 999, CREDIT = null, BALANCE = 1"));
    m.reset();

    start(dbPath);
    EXPECT_EQ(shown(QStringLiteral("A")), "40 / 15.5 / 24.5");
    EXPECT_EQ(shown(QStringLiteral("B")), "7 / 0 / 7");
    EXPECT_EQ(shown(QStringLiteral("E")), "0 / 0 / 0");

    // Later starts leave the totals to the trigger: a value put there by hand stays
    // until the ledger of that account changes.
    m->master->execute(QStringLiteral("update ACCOUNTS set DEBIT = 1 where ACCNO = 'A'"));
    m.reset();
    start(dbPath);
    EXPECT_EQ(shown(QStringLiteral("A")), "1 / 15.5 / 24.5");
    addTransaction(QStringLiteral("A"), 10, QVariant());
    EXPECT_EQ(shown(QStringLiteral("A")), "50 / 15.5 / 34.5");
}

TEST_F(AccountingFixture, RecomputeSetsEveryAccountFromItsLedger)
{
    addAccount(QStringLiteral("A"), 1, QStringLiteral("Rent"));
    addAccount(QStringLiteral("B"), 1, QStringLiteral("Other"));
    addTransaction(QStringLiteral("A"), 12, QVariant());
    addTransaction(QStringLiteral("A"), QVariant(), 2);
    m->master->execute(QStringLiteral("update ACCOUNTS set DEBIT = -1, CREDIT = -1, BALANCE = -1"));
    core::recomputeAccountTotals(*m->master);
    EXPECT_EQ(shown(QStringLiteral("A")), "12 / 2 / 10");
    EXPECT_EQ(shown(QStringLiteral("B")), "0 / 0 / 0");
}

}  // namespace
