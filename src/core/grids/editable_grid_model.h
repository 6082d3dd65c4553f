// EditableGridModel: a grid model over a dataset whose cells are typed into in place.
// Every cell is edited as the text it shows (numbers too, so no spin box limits them; an
// empty value is empty text), and a write that fails is reported through writeFailed.
// What a typed value writes is the subclass's: setData.
#pragma once
#include "data/dataset_model.h"

class QAbstractItemView;

namespace core {

class EditableGridModel : public data::DatasetModel {
    Q_OBJECT
public:
    using data::DatasetModel::DatasetModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // After a refused write the view edits that cell again with what was typed in it, so
    // the typing is not lost (the message is shown first, by the window).
    void keepRefusedTyping(QAbstractItemView* view);

signals:
    // A write refused; the cell and what was typed in it, when known.
    void writeFailed(const QString& message, const QModelIndex& index = {}, const QVariant& typed = {});

protected:
    // The dataset column an edit of this cell writes; -1 when the edit cannot be taken
    // (another role, no open dataset, a column the dataset lacks).
    int editedColumn(const QModelIndex& index, int role) const;
};

}  // namespace core
