/*
 * Makes the dataset grid editable: every cell gets the editable flag, and the editor starts from
 * the displayed text (empty for a null value) rather than the raw value.
 */
#include "core/editable_grid_model.h"

#include "data/dataset.h"

namespace core {

QVariant EditableGridModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && role == Qt::EditRole) {
        const QVariant v = data::DatasetModel::data(index, Qt::EditRole);
        return v.isNull() ? QString() : data::DatasetModel::data(index, Qt::DisplayRole).toString();
    }
    return data::DatasetModel::data(index, role);
}

Qt::ItemFlags EditableGridModel::flags(const QModelIndex& index) const
{
    return data::DatasetModel::flags(index) | Qt::ItemIsEditable;
}

int EditableGridModel::editedColumn(const QModelIndex& index, int role) const
{
    const data::Dataset* ds = dataset();
    // -1 means the edit reaches no dataset column: the index is invalid, the role is not the edit
    // role, or there is no active dataset.
    if (!index.isValid() || role != Qt::EditRole || !ds || !ds->isActive())
        return -1;
    return datasetColumn(index.column());
}

}  // namespace core
