// DoctorGridModel: the doctors registry's grid model. It shows the doctors' columns
// with their headings, the weekday start times as hours and minutes, and writes a
// changed cell into T_doctor's cache (the row is posted to the cache at once).
#pragma once
#include "core/grids/editable_grid_model.h"

#include <QSet>

namespace appointments {

class DoctorGridModel : public core::EditableGridModel {
    Q_OBJECT
public:
    explicit DoctorGridModel(data::DataSource* source, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Model column of a dataset column, -1 when it is not shown.
    int column(const QString& name) const { return columnOf(name); }

private:
    bool isTimeColumn(int modelColumn) const;
};

}  // namespace appointments
