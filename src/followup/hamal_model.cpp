// The pregnancy grid's editable model.
#include "followup/hamal_model.h"

#include "data/data_error.h"
#include "data/dataset.h"
#include "data/field.h"

namespace followup {

bool HamalModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // A negative column means the edit is refused and nothing is written.
    const int column = editedColumn(index, role);
    if (column < 0)
        return false;
    data::Dataset* ds = dataset();
    const QString typed = value.toString().trimmed();
    // The trimmed text is compared with what the cell already shows. An unchanged commit writes
    // nothing and leaves newRowTouched as it was.
    if (typed == data(index, Qt::EditRole).toString())
        return true;
    try {
        if (ds->recNo() != index.row())
            ds->moveTo(index.row());
        // An empty cell writes a null value, not an empty string.
        ds->field(column).setValue(typed.isEmpty() ? QVariant() : QVariant(typed));
        newRowTouched = true;
    } catch (const data::DataError& e) {
        emit writeFailed(e.message(), index, value);
        return false;
    }
    return true;
}

}  // namespace followup
