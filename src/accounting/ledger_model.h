// LedgerModel: the ledger grid's model, the account's transactions with one more column
// after them, the running balance (the debits less the credits up to and including each
// row, in the ledger's order of date then number).
#pragma once
#include "data/dataset_model.h"

namespace accounting {

class LedgerModel : public data::DatasetModel {
    Q_OBJECT
public:
    using data::DatasetModel::DatasetModel;

    // The model column of the running balance (the last one).
    int balanceColumn() const { return data::DatasetModel::columnCount(); }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

}  // namespace accounting
