// Grid and dataset rows in step.
#include "core/grids/grid_follow.h"

#include "data/dataset.h"
#include "data/dataset_model.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace core {

// Both handlers share one heap flag, freed when the view is destroyed; while one side moves the
// other, the signal that move sends back finds the flag set and is ignored, so a move does not
// bounce back and forth.
void followCurrentRow(QTableView* view, data::DatasetModel* model, data::Dataset* dataset)
{
    auto* busy = new bool(false);
    QObject::connect(view, &QObject::destroyed, [busy] { delete busy; });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [dataset, busy](const QModelIndex& current) {
                         // Nothing is done for an invalid index, an inactive dataset, or the row
                         // the dataset is already on.
                         if (*busy || !current.isValid() || !dataset->isActive() || dataset->recNo() == current.row())
                             return;
                         *busy = true;
                         // A move the dataset refuses is swallowed, and the grid keeps the row the
                         // user picked.
                         try {
                             dataset->moveTo(current.row());
                         } catch (...) {
                         }
                         *busy = false;
                     });
    QObject::connect(model, &data::DatasetModel::currentRowChanged, view, [view, model, busy](int row) {
        if (*busy)
            return;
        *busy = true;
        // A negative result means the model does not list that dataset row, and the grid is left
        // where it is.
        const int r = model->rowOf(row);
        if (r >= 0)
            view->setCurrentIndex(model->index(r, qMax(0, view->currentIndex().column())));
        *busy = false;
    });
}

}  // namespace core
