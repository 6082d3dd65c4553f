// Account totals: the trigger on UPDTRANS and the one-time recompute share one update,
// which sums an account's whole ledger, so a total can never drift from its rows.
#include "core/schema/account_totals.h"

#include "data/connection.h"

namespace core {

namespace {

// Sets the totals of the accounts that the condition selects (alias A) from their ledgers.
QString totalsUpdate(const QString& condition)
{
    QString sql = QStringLiteral(
        "UPDATE ACCOUNTS A SET "
        "A.DEBIT = (SELECT COALESCE(SUM(T.DEBIT), 0) FROM UPDTRANS T WHERE T.ACCNO = A.ACCNO), "
        "A.CREDIT = (SELECT COALESCE(SUM(T.CREDIT), 0) FROM UPDTRANS T WHERE T.ACCNO = A.ACCNO), "
        "A.BALANCE = (SELECT COALESCE(SUM(T.DEBIT), 0) - COALESCE(SUM(T.CREDIT), 0) FROM UPDTRANS T "
        "WHERE T.ACCNO = A.ACCNO)");
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    return sql;
}

}  // namespace

QStringList accountTotalsTriggerStatements()
{
    // After the row is written: the sums then include (or no longer include) it. A
    // change of ACCNO updates the account the transaction left as well.
    return {
        QStringLiteral("CREATE TRIGGER UPDTRANS_TOTALS FOR UPDTRANS ACTIVE AFTER INSERT OR UPDATE OR DELETE "
                       "POSITION 0 AS\n"
                       "BEGIN\n"
                       "  IF (NOT INSERTING) THEN\n    ") +
            totalsUpdate(QStringLiteral("A.ACCNO = OLD.ACCNO")) +
            QStringLiteral(";\n"
                           "  IF (INSERTING OR (UPDATING AND NEW.ACCNO IS DISTINCT FROM OLD.ACCNO)) THEN\n    ") +
            totalsUpdate(QStringLiteral("A.ACCNO = NEW.ACCNO")) +
            QStringLiteral(";\n"
                           "END"),
    };
}

void recomputeAccountTotals(data::Connection& db) { db.execute(totalsUpdate(QString())); }

}  // namespace core
