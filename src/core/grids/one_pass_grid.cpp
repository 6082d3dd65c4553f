/*
 * Hooks a helper onto a table view, owned by the view. It sizes the dataset model's first batch to
 * the viewport and recomputes it on each viewport resize. After the model resets or gains rows, it
 * forces the header and view to lay out at once.
 */
#include "core/grids/one_pass_grid.h"

#include "data/dataset_model.h"

#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>

namespace core {

namespace {

class OnePass : public QObject {
public:
    OnePass(QTableView* view, data::DatasetModel* model) : QObject(view), m_view(view), m_model(model)
    {
        view->viewport()->installEventFilter(this);
        connect(model, &QAbstractItemModel::modelReset, this, &OnePass::layOutNow);
        connect(model, &QAbstractItemModel::rowsInserted, this, &OnePass::layOutNow);
        fitBatch();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == m_view->viewport())
            fitBatch();
        return false;
    }

private:
    void fitBatch()
    {
        if (!m_model)
            return;
        // Example: a 400-pixel viewport with 30-pixel rows asks for 400 / 30 + 2 = 15 rows. qMax
        // keeps a zero row height from dividing by zero.
        const int rowHeight = qMax(1, m_view->verticalHeader()->defaultSectionSize());
        m_model->setFirstBatch(m_view->viewport()->height() / rowHeight + 2);
    }
    void layOutNow()
    {
        // If the view has since been given another model, no layout is forced.
        if (m_view->model() != m_model)
            return;
        m_view->horizontalHeader()->doItemsLayout();
        m_view->doItemsLayout();
    }

    QTableView* m_view;
    QPointer<data::DatasetModel> m_model;
};

}  // namespace

void showListsInOnePass(QTableView* view, data::DatasetModel* model)
{
    if (view && model)
        new OnePass(view, model);
}

}  // namespace core
