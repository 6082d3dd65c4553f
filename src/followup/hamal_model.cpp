// The pregnancy grid's editable model.
#include "followup/hamal_model.h"

#include "data/data_error.h"
#include "data/dataset.h"
#include "data/field.h"

namespace followup {

QVariant HamalModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && role == Qt::EditRole) {
        const QVariant v = data::DatasetModel::data(index, Qt::EditRole);
        return v.isNull() ? QString() : data::DatasetModel::data(index, Qt::DisplayRole).toString();
    }
    return data::DatasetModel::data(index, role);
}

Qt::ItemFlags HamalModel::flags(const QModelIndex& index) const
{
    return data::DatasetModel::flags(index) | Qt::ItemIsEditable;
}

bool HamalModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    data::Dataset* ds = dataset();
    if (!index.isValid() || role != Qt::EditRole || !ds || !ds->isActive())
        return false;
    const int column = datasetColumn(index.column());
    if (column < 0)
        return false;
    const QString typed = value.toString().trimmed();
    if (typed == data(index, Qt::EditRole).toString())
        return true;
    try {
        if (ds->recNo() != index.row())
            ds->moveTo(index.row());
        ds->field(column).setValue(typed.isEmpty() ? QVariant() : QVariant(typed));
        newRowTouched = true;
    } catch (const data::DataError& e) {
        emit writeFailed(e.message());
        return false;
    }
    return true;
}

}  // namespace followup
