// DataGrid: grid, filter bar, value lists, footer.
#include "patients/data_grid.h"

#include "core/cell_text_delegate.h"
#include "core/modal.h"
#include "core/one_pass_grid.h"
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
#include <QVBoxLayout>

namespace patients {

namespace {

QString quoted(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// A filter-bar cell: typed conditions, and the column's values when it drops down.
class ValueListBox : public QComboBox {
public:
    ValueListBox(DataGrid* grid, QString column, QWidget* parent)
        : QComboBox(parent), m_grid(grid), m_column(std::move(column))
    {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setMaxVisibleItems(10);
        setObjectName(QStringLiteral("filter_") + m_column);
    }
    void showPopup() override
    {
        const QString typed = currentText();
        clear();
        addItems(m_grid->valueList(m_column));
        setCurrentIndex(-1);
        setEditText(typed);
        QComboBox::showPopup();
    }
    QString column() const { return m_column; }

private:
    DataGrid* m_grid;
    QString m_column;
};

}  // namespace

// The row of filter cells, kept over the header's sections.
class FilterBar : public QWidget {
public:
    FilterBar(DataGrid* grid, QTableView* view, const QStringList& columns) : QWidget(grid), m_view(view)
    {
        setObjectName(QStringLiteral("filterBar"));
        for (const QString& c : columns) {
            auto* box = new ValueListBox(grid, c, this);
            m_boxes << box;
            connect(box->lineEdit(), &QLineEdit::editingFinished, grid, &DataGrid::applyBar);
            connect(box, &QComboBox::textActivated, grid, [grid](const QString&) { grid->applyBar(); });
        }
        setFixedHeight(m_boxes.isEmpty() ? 0 : m_boxes.first()->sizeHint().height());
        QHeaderView* h = view->horizontalHeader();
        connect(h, &QHeaderView::sectionResized, this, &FilterBar::place);
        connect(h, &QHeaderView::sectionMoved, this, &FilterBar::place);
        connect(h, &QHeaderView::geometriesChanged, this, &FilterBar::place);
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FilterBar::place);
    }
    void place()
    {
        QHeaderView* h = m_view->horizontalHeader();
        // The bar and the view are siblings: measure both against the screen.
        const int offset = m_view->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
        for (int i = 0; i < m_boxes.size(); ++i) {
            if (h->isSectionHidden(i)) {
                m_boxes[i]->hide();
                continue;
            }
            m_boxes[i]->setGeometry(offset + h->sectionViewportPosition(i), 0, h->sectionSize(i), height());
            m_boxes[i]->show();
        }
    }
    QComboBox* box(const QString& column) const
    {
        for (QComboBox* b : m_boxes)
            if (static_cast<ValueListBox*>(b)->column().compare(column, Qt::CaseInsensitive) == 0)
                return b;
        return nullptr;
    }
    QList<QComboBox*> boxes() const { return m_boxes; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    QTableView* m_view;
    QList<QComboBox*> m_boxes;
};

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
        p.drawText(QRect(x + 3, 0, h->sectionSize(col) - 6, height()), Qt::AlignVCenter | Qt::AlignLeading,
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

    m_bar = new FilterBar(this, m_view, columns);
    m_footer = new GridFooter(this, m_view);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    connect(m_model, &data::DatasetModel::currentRowChanged, this, &DataGrid::syncFromDataset);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_ds)
            syncFromDataset(m_ds->recNo());
    });
    core::showListsInOnePass(m_view, m_model);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &DataGrid::syncToDataset);
    connect(m_view, &QTableView::doubleClicked, this, &DataGrid::doubleClicked);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    if (m_ds)
        syncFromDataset(m_ds->recNo());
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
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const qsizetype range = t.indexOf(QLatin1String(".."));
    if (range >= 0) {
        const QString from = t.left(range).trimmed(), to = t.mid(range + 2).trimmed();
        if (!from.isEmpty() && !to.isEmpty())
            return column + QStringLiteral(" BETWEEN ") + quoted(from) + QStringLiteral(" AND ") + quoted(to);
        if (!from.isEmpty())
            return column + QStringLiteral(" >= ") + quoted(from);
        if (!to.isEmpty())
            return column + QStringLiteral(" <= ") + quoted(to);
        return {};
    }
    if (t.contains(QLatin1Char(';'))) {
        QStringList values;
        for (const QString& v : t.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!v.trimmed().isEmpty())
                values << quoted(v.trimmed());
        if (values.isEmpty())
            return {};
        return column + QStringLiteral(" IN (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return column + QStringLiteral(" = ") + quoted(t);
}

QString DataGrid::barExpression() const
{
    QStringList conds;
    for (QComboBox* b : m_bar->boxes()) {
        const QString c = cellCondition(static_cast<ValueListBox*>(b)->column(), b->currentText());
        if (!c.isEmpty())
            conds << QLatin1Char('(') + c + QLatin1Char(')');
    }
    return conds.join(QStringLiteral(" AND "));
}

void DataGrid::applyBar()
{
    if (!m_ds)
        return;
    const QString expr = barExpression();
    if (expr == m_ds->filter() && m_ds->filtered() == !expr.isEmpty())
        return;
    try {
        m_ds->setFilter(expr);
        m_ds->setFiltered(!expr.isEmpty());
    } catch (const std::exception& e) {
        core::message(this, QMessageBox::Warning, QStringLiteral("Karvel"), QString::fromLocal8Bit(e.what()));
        return;
    }
    emit filterApplied();
}

void DataGrid::setFilterText(const QString& column, const QString& text)
{
    if (QComboBox* b = m_bar->box(column)) {
        b->setEditText(text);
        applyBar();
    }
}

QString DataGrid::filterText(const QString& column) const
{
    QComboBox* b = m_bar->box(column);
    return b ? b->currentText() : QString();
}

void DataGrid::clearFilterBar()
{
    for (QComboBox* b : m_bar->boxes())
        b->setEditText(QString());
}

QStringList DataGrid::valueList(const QString& column, int limit) const
{
    QStringList out;
    if (!m_ds || !m_ds->isActive())
        return out;
    const int col = m_ds->fieldIndex(column);
    if (col < 0)
        return out;
    QSet<QString> seen;
    const int rows = m_ds->fetchedRowCount();
    const data::FieldDef def = m_ds->fieldDefs().at(col);
    for (int r = 0; r < rows && out.size() < limit; ++r) {
        const QVariant v = m_ds->value(r, col);
        if (v.isNull())
            continue;
        const QString text = data::displayText(v, def);
        if (!seen.contains(text)) {
            seen.insert(text);
            out << text;
        }
    }
    out.sort();
    return out;
}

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
    m_footer->update();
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
