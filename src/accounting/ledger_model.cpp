// The ledger's running balance.
#include "accounting/ledger_model.h"

#include "core/foundation/language.h"
#include "data/amount.h"
#include "data/dataset.h"

namespace accounting {

// One column more than the dataset's, the balance, placed last; a valid parent has no columns.
int LedgerModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : data::DatasetModel::columnCount() + 1;
}

// The balance of a row is the sum of debit minus credit from the first row through this one, kept
// in Amount: rows (100, 0) and (0, 30) give 70 on the second row; the cost grows with the row
// number, and without DEBIT or CREDIT the cell stays empty.
QVariant LedgerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != balanceColumn())
        return data::DatasetModel::data(index, role);
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    data::Dataset* ds = dataset();
    const int debit = ds ? ds->fieldIndex(QStringLiteral("DEBIT")) : -1;
    const int credit = ds ? ds->fieldIndex(QStringLiteral("CREDIT")) : -1;
    if (debit < 0 || credit < 0)
        return {};
    data::Amount balance;
    for (int r = 0; r <= index.row(); ++r)
        balance = balance + data::Amount::fromDouble(ds->value(r, debit).toDouble()) -
                  data::Amount::fromDouble(ds->value(r, credit).toDouble());
    return role == Qt::EditRole ? QVariant(balance.toDouble()) : QVariant(balance.toString());
}

// Only the balance column's display header is replaced; every other header comes from the dataset
// model.
QVariant LedgerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == balanceColumn() && role == Qt::DisplayRole)
        return core::Tr::tr("Balance");
    return data::DatasetModel::headerData(section, orientation, role);
}

}  // namespace accounting
