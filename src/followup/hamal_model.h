// HamalModel: the pregnancy grid's model over HAMAL, editable in place: every cell is
// typed as text (dates as dd/MM/yyyy), an empty cell empties the column, and a cell
// committed unchanged writes nothing. It remembers whether the row being inserted has
// been typed into.
#pragma once
#include "core/grids/editable_grid_model.h"

namespace followup {

class HamalModel : public core::EditableGridModel {
    Q_OBJECT
public:
    using core::EditableGridModel::EditableGridModel;

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // False from the moment a row is inserted until a cell of it is written.
    bool newRowTouched = true;
};

}  // namespace followup
