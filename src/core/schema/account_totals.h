// Account totals kept by the database: a trigger on UPDTRANS keeps DEBIT, CREDIT and
// BALANCE (= DEBIT - CREDIT, empty amounts counting as 0) of ACCOUNTS current with the
// ledger, and a statement brings every account up to date once.
#pragma once
#include <QStringList>

namespace data { class Connection; }

namespace core {

// The statements that create the trigger(s); executed as they stand on the connection.
QStringList accountTotalsTriggerStatements();

// Sets DEBIT, CREDIT and BALANCE of every account from its ledger.
void recomputeAccountTotals(data::Connection& db);

}  // namespace core
