/*
 * Adapts the dataset model so that cells are typed into in place: every cell is flagged editable,
 * and its edit value is the text the cell shows, or empty text for a null. keepRefusedTyping
 * reacts to writeFailed by reopening the refused cell's editor with what was typed, once the
 * current event is done. Subclasses write typed values in setData and use editedColumn to find the
 * dataset column, or -1 when the edit cannot be taken.
 */
#include "core/grids/editable_grid_model.h"

#include "data/dataset.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

namespace core {

QVariant EditableGridModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && role == Qt::EditRole) {
        const QVariant v = data::DatasetModel::data(index, Qt::EditRole);
        // The edit value is read first only to detect a null; a stored number therefore reaches
        // the editor as its formatted display string, not as a number.
        return v.isNull() ? QString() : data::DatasetModel::data(index, Qt::DisplayRole).toString();
    }
    return data::DatasetModel::data(index, role);
}

Qt::ItemFlags EditableGridModel::flags(const QModelIndex& index) const
{
    return data::DatasetModel::flags(index) | Qt::ItemIsEditable;
}

void EditableGridModel::keepRefusedTyping(QAbstractItemView* view)
{
    connect(this, &EditableGridModel::writeFailed, view,
            [view = QPointer<QAbstractItemView>(view)](const QString&, const QModelIndex& index, const QVariant& typed) {
                // Nothing is restored without a cell or typed text, so a failure reported without
                // them leaves the view alone.
                if (!index.isValid() || typed.isNull())
                    return;
                // Once the editor that was refused has closed and the message is read.
                QTimer::singleShot(0, view, [view, cell = QPersistentModelIndex(index), typed] {
                    if (!view || !cell.isValid())
                        return;
                    view->setCurrentIndex(cell);
                    view->edit(cell);
                    const QRect place = view->visualRect(cell);
                    // The grid's editor is found as a visible line edit inside the viewport whose
                    // geometry overlaps the cell's rectangle.
                    for (QLineEdit* editor : view->viewport()->findChildren<QLineEdit*>())
                        if (editor->isVisible() && editor->geometry().intersects(place))
                            editor->setText(typed.toString());
                });
            });
}

int EditableGridModel::editedColumn(const QModelIndex& index, int role) const
{
    const data::Dataset* ds = dataset();
    // Each refusal case returns -1: an invalid index, a role other than EditRole, or a missing or
    // closed dataset.
    if (!index.isValid() || role != Qt::EditRole || !ds || !ds->isActive())
        return -1;
    return datasetColumn(index.column());
}

}  // namespace core
