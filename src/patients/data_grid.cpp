// DataGrid: grid, filter bar, value lists, footer.
#include "patients/data_grid.h"

#include "core/grids/cell_text_delegate.h"
#include "core/grids/db_navigator.h"
#include "core/grids/filter_bar.h"
#include "core/foundation/modal.h"
#include "core/grids/one_pass_grid.h"
#include "data/data_error.h"
#include "data/dataset.h"
#include "data/dataset_model.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace patients {

namespace {
// Rows up to which the columns follow the content as rows come in.
constexpr int kSizedRows = 200;
// Room left and right of the footer's text within its column.
constexpr int kFooterMargins = 6;
}  // namespace

// The summary line under one column.
class GridFooter : public QWidget {
public:
    GridFooter(DataGrid* grid, QTableView* view) : QWidget(grid), m_grid(grid), m_view(view)
    {
        setObjectName(QStringLiteral("footer"));
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const int col = m_grid->model()->columnOf(m_grid->footerColumn());
        if (col < 0 || m_view->horizontalHeader()->isSectionHidden(col))
            return;
        QHeaderView* h = m_view->horizontalHeader();
        // The footer and the view are siblings: measure both against the screen.
        const int x = m_view->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x() +
                      h->sectionViewportPosition(col);
        p.drawText(QRect(x + kFooterMargins / 2, 0, h->sectionSize(col) - kFooterMargins, height()), Qt::AlignVCenter | Qt::AlignLeading,
                   m_grid->footerText());
    }

private:
    DataGrid* m_grid;
    QTableView* m_view;
};

DataGrid::DataGrid(data::Dataset* dataset, const QStringList& columns, const QStringList& headers, QWidget* parent)
    : QWidget(parent), m_ds(dataset), m_columns(columns)
{
    m_model = new data::DatasetModel(dataset, this);
    m_model->setColumns(columns, headers);
    m_view = new QTableView(this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new core::CellTextDelegate(m_view));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->verticalHeader()->hide();  // the rows carry their own numbers
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view->horizontalHeader(), &QWidget::customContextMenuRequested, this, &DataGrid::headerMenu);

    m_bar = new core::FilterBar(m_view, m_model, columns, this);
    connect(m_bar, &core::FilterBar::applied, this, &DataGrid::filterApplied);
    m_footer = new GridFooter(this, m_view);
    // The grid takes no edits: its navigator moves and keeps a bookmark.
    m_navigator = new core::DbNavigator(this);
    m_navigator->setButtons({core::DbNavigator::Button::First, core::DbNavigator::Button::Prior,
                             core::DbNavigator::Button::Next, core::DbNavigator::Button::Last,
                             core::DbNavigator::Button::SetBookmark, core::DbNavigator::Button::GotoBookmark});
    m_navigator->setMaximumWidth(6 * 34);
    m_navigator->setDataset(dataset);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    auto* navRow = new QHBoxLayout;
    navRow->setContentsMargins(0, 2, 0, 0);
    navRow->addWidget(m_navigator);
    navRow->addStretch(1);
    layout->addLayout(navRow);

    connect(m_model, &data::DatasetModel::currentRowChanged, this, &DataGrid::syncFromDataset);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_ds)
            syncFromDataset(m_ds->recNo());
        if (!m_sized && m_model->rowCount() > 0 && isVisible())
            sizeColumnsSoon();
    });
    core::showListsInOnePass(m_view, m_model);
    // Rows that come in after the first ones (a list read a screen at a time) may need
    // wider columns: measured again while the list is short.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_sized && m_model->rowCount() <= kSizedRows && isVisible()) {
            m_sized = false;
            sizeColumnsSoon();
        }
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &DataGrid::syncToDataset);
    connect(m_view, &QTableView::doubleClicked, this, &DataGrid::doubleClicked);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    if (m_ds)
        syncFromDataset(m_ds->recNo());
}

void DataGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_sized && m_model->rowCount() > 0)
        sizeColumnsSoon();
}

void DataGrid::sizeColumnsSoon()
{
    // Once the layout has given the view its height, so that every row on screen is measured.
    QTimer::singleShot(0, this, [this] {
        if (!m_sized && m_model->rowCount() > 0 && isVisible())
            sizeColumns();
    });
}

void DataGrid::sizeColumns()
{
    // Once, when the grid first shows rows: each column as wide as its shown content (read
    // from the rows on screen), within bounds, and the main column the widest.
    const bool again = m_sizedOnce;
    m_sized = m_sizedOnce = true;
    QHeaderView* h = m_view->horizontalHeader();
    constexpr int kNarrowest = 40, kWidest = 320;
    int widest = 0;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        int w = qBound(kNarrowest, qMax(static_cast<QAbstractItemView*>(m_view)->sizeHintForColumn(c), h->sectionSizeHint(c)), kWidest);
        if (again)
            w = qMax(w, h->sectionSize(c));  // measured again: columns only grow
        h->resizeSection(c, w);
        if (m_model->columnOf(m_mainColumn) != c)
            widest = qMax(widest, w);
    }
    fitFooter();
    const int main = m_model->columnOf(m_mainColumn);
    if (main >= 0 && h->sectionSize(main) <= widest)
        h->resizeSection(main, qMin(widest + 24, kWidest + 80));
    // Room the columns leave in the view goes to the main column, so the grid fills it.
    const int spare = m_view->viewport()->width() - h->length();
    if (main >= 0 && spare > 0)
        h->resizeSection(main, h->sectionSize(main) + spare);
    m_bar->place();
}

void DataGrid::syncFromDataset(int row)
{
    if (m_syncing)
        return;
    m_syncing = true;
    const int r = m_model->rowOf(row);
    if (r >= 0) {
        const int col = qMax(0, m_view->currentIndex().column());
        m_view->setCurrentIndex(m_model->index(r, col));
    } else {
        m_view->selectionModel()->clearCurrentIndex();
    }
    m_syncing = false;
}

void DataGrid::syncToDataset()
{
    if (m_syncing || !m_ds || !m_ds->isActive())
        return;
    const int row = m_view->currentIndex().row();
    if (row < 0 || row == m_ds->recNo())
        return;
    m_syncing = true;
    try {
        m_ds->moveTo(row);
    } catch (const data::DataError& e) {
        core::message(this, QMessageBox::Critical, QStringLiteral("Karvel"), e.message());
    }
    m_syncing = false;
}

QString DataGrid::cellCondition(const QString& column, const QString& text)
{
    return core::FilterBar::cellCondition(column, text);
}

QString DataGrid::barExpression() const { return m_bar->expression(); }

void DataGrid::applyBar() { m_bar->apply(); }

void DataGrid::setFilterText(const QString& column, const QString& text) { m_bar->setFilterText(column, text); }

QString DataGrid::filterText(const QString& column) const { return m_bar->filterText(column); }

void DataGrid::clearFilterBar() { m_bar->clear(); }

QStringList DataGrid::valueList(const QString& column, int limit) const { return m_bar->valueList(column, limit); }

void DataGrid::setColumnShown(const QString& column, bool shown)
{
    const int c = m_model->columnOf(column);
    if (c < 0)
        return;
    m_view->horizontalHeader()->setSectionHidden(c, !shown);
    m_bar->place();
    m_footer->update();
}

bool DataGrid::isColumnShown(const QString& column) const
{
    const int c = m_model->columnOf(column);
    return c >= 0 && !m_view->horizontalHeader()->isSectionHidden(c);
}

void DataGrid::setFooterText(const QString& text)
{
    m_footerText = text;
    fitFooter();
    m_footer->update();
}

void DataGrid::fitFooter()
{
    // The summary is never cut: its column widens to hold it.
    const int col = m_model->columnOf(m_footerColumn);
    if (col < 0 || m_footerText.isEmpty())
        return;
    QHeaderView* h = m_view->horizontalHeader();
    const int needed = m_footer->fontMetrics().horizontalAdvance(m_footerText) + kFooterMargins;
    if (h->sectionSize(col) < needed)
        h->resizeSection(col, needed);
}

void DataGrid::headerMenu(const QPoint& pos)
{
    // Hide the column under the mouse, or pick the column set.
    QMenu menu(this);
    const int at = m_view->horizontalHeader()->logicalIndexAt(pos);
    if (at >= 0) {
        const QString name = m_columns.value(at);
        menu.addAction(QStringLiteral("Hide \"%1\"").arg(m_model->headerData(at, Qt::Horizontal).toString()), this,
                       [this, name] { setColumnShown(name, false); });
        menu.addSeparator();
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        QAction* a = menu.addAction(m_model->headerData(i, Qt::Horizontal).toString());
        a->setCheckable(true);
        a->setChecked(!m_view->horizontalHeader()->isSectionHidden(i));
        const QString name = m_columns[i];
        connect(a, &QAction::toggled, this, [this, name](bool on) { setColumnShown(name, on); });
    }
    menu.exec(m_view->horizontalHeader()->mapToGlobal(pos));
}

}  // namespace patients
