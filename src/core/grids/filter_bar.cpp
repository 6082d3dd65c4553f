// The filter bar over a grid: cells, their value lists, the expression they make.
#include "core/grids/filter_bar.h"

#include "core/foundation/modal.h"
#include "data/dataset.h"
#include "data/dataset_model.h"
#include "data/sql_params.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTableView>

namespace core {

namespace {

// A filter cell: typed conditions, and the column's values when it drops down.
class ValueListBox : public QComboBox {
public:
    // The box is editable, and NoInsert keeps typed conditions out of the value list. Its object
    // name is "filter_" plus the column.
    ValueListBox(FilterBar* bar, QString column) : QComboBox(bar), m_bar(bar), m_column(std::move(column))
    {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setMaxVisibleItems(10);
        setObjectName(QStringLiteral("filter_") + m_column);
    }
    void showPopup() override
    {
        // clear wipes the edit text, so the typed condition is saved and put back after refilling.
        const QString typed = currentText();
        clear();
        // The list is rebuilt on each drop-down, so it reflects the rows fetched at that moment.
        addItems(m_bar->valueList(m_column));
        // No item is selected, so the drop-down does not replace the typed text.
        setCurrentIndex(-1);
        setEditText(typed);
        QComboBox::showPopup();
    }
    QString column() const { return m_column; }

private:
    FilterBar* m_bar;
    QString m_column;
};

// The static_cast holds because build creates every box in m_boxes as a ValueListBox.
QString columnOf(const QComboBox* box) { return static_cast<const ValueListBox*>(box)->column(); }

}  // namespace

FilterBar::FilterBar(QTableView* view, data::DatasetModel* model, const QStringList& columns, QWidget* parent)
    : QWidget(parent), m_view(view), m_model(model)
{
    setObjectName(QStringLiteral("filterBar"));
    // With no columns given, one cell is made per model column, named after its dataset field.
    build(columns.isEmpty() ? modelColumns() : columns);
    if (columns.isEmpty() && model) {
        // A dataset opened later names its columns then.
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            const QStringList names = modelColumns();
            QStringList current;
            for (QComboBox* b : std::as_const(m_boxes))
                current << columnOf(b);
            // Boxes are rebuilt only when the names differ, so typed filters survive a reset that
            // keeps the same columns.
            if (names != current) {
                qDeleteAll(m_boxes);
                m_boxes.clear();
                build(names);
                place();
            }
        });
    }
    // Any resize, move or geometry change of a header section, and horizontal scrolling,
    // repositions the cells.
    QHeaderView* h = view->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, &FilterBar::place);
    connect(h, &QHeaderView::sectionMoved, this, &FilterBar::place);
    connect(h, &QHeaderView::geometriesChanged, this, &FilterBar::place);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FilterBar::place);
}

QStringList FilterBar::modelColumns() const
{
    QStringList names;
    if (!m_model || !m_model->dataset())
        return names;
    const auto& defs = m_model->dataset()->fieldDefs();
    for (int i = 0; i < m_model->columnCount(); ++i) {
        const int c = m_model->datasetColumn(i);
        // A view column with no dataset field gets an empty name; build then disables its box.
        names << (c >= 0 && c < defs.size() ? defs[c].name : QString());
    }
    return names;
}

void FilterBar::build(const QStringList& columns)
{
    for (const QString& c : columns) {
        auto* box = new ValueListBox(this, c);
        box->setEnabled(!c.isEmpty());
        m_boxes << box;
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, &FilterBar::apply);
        box->lineEdit()->installEventFilter(this);
        connect(box, &QComboBox::textActivated, this, [this](const QString&) { apply(); });
    }
    // The bar is as tall as one box; with no columns it takes no height.
    setFixedHeight(m_boxes.isEmpty() ? 0 : m_boxes.first()->sizeHint().height());
}

void FilterBar::place()
{
    QHeaderView* h = m_view->horizontalHeader();
    // The bar and the view need not share a parent: measure both against the screen.
    const int offset = m_view->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
    for (int i = 0; i < m_boxes.size(); ++i) {
        // Boxes past the header's section count, or over hidden sections, are hidden.
        if (i >= h->count() || h->isSectionHidden(i)) {
            m_boxes[i]->hide();
            continue;
        }
        // sectionViewportPosition already accounts for horizontal scrolling, so each box stays
        // over its column.
        m_boxes[i]->setGeometry(offset + h->sectionViewportPosition(i), 0, h->sectionSize(i), height());
        m_boxes[i]->show();
    }
}

QComboBox* FilterBar::box(const QString& column) const
{
    // Boxes with empty names are skipped, and names are compared ignoring case.
    for (QComboBox* b : m_boxes)
        if (!columnOf(b).isEmpty() && columnOf(b).compare(column, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

// The text "10..20" gives BETWEEN, "10.." gives >=, "..20" gives <=, and "a;b" gives IN. Any other
// text gives CONTAINING. Each value passes through data::quotedLiteral; empty text or an unnamed
// column gives no condition.
QString FilterBar::cellCondition(const QString& column, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || column.isEmpty())
        return {};
    // The range is checked before the semicolon, so "1;2..5" is a range whose lower end is "1;2".
    const qsizetype range = t.indexOf(QLatin1String(".."));
    if (range >= 0) {
        const QString from = t.left(range).trimmed(), to = t.mid(range + 2).trimmed();
        if (!from.isEmpty() && !to.isEmpty())
            return column + QStringLiteral(" BETWEEN ") + data::quotedLiteral(from) + QStringLiteral(" AND ") + data::quotedLiteral(to);
        if (!from.isEmpty())
            return column + QStringLiteral(" >= ") + data::quotedLiteral(from);
        if (!to.isEmpty())
            return column + QStringLiteral(" <= ") + data::quotedLiteral(to);
        return {};
    }
    if (t.contains(QLatin1Char(';'))) {
        QStringList values;
        // Both empty and whitespace-only parts are dropped, so "a; ;b" gives two values.
        for (const QString& v : t.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!v.trimmed().isEmpty())
                values << data::quotedLiteral(v.trimmed());
        if (values.isEmpty())
            return {};
        return column + QStringLiteral(" IN (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // One value matches a part of the column's text, as the patient search does.
    return column + QStringLiteral(" CONTAINING ") + data::quotedLiteral(t);
}

QString FilterBar::expression() const
{
    QStringList conds;
    for (QComboBox* b : m_boxes) {
        const QString c = cellCondition(columnOf(b), b->currentText());
        if (!c.isEmpty())
            conds << QLatin1Char('(') + c + QLatin1Char(')');
    }
    // Each condition is parenthesised and joined with AND; with no condition the result is empty.
    return conds.join(QStringLiteral(" AND "));
}

void FilterBar::apply()
{
    data::Dataset* ds = m_model ? m_model->dataset() : nullptr;
    if (!ds)
        return;
    const QString expr = expression();
    // When the filter text and flag already match, nothing is reset and applied is not emitted.
    if (expr == ds->filter() && ds->filtered() == !expr.isEmpty())
        return;
    try {
        ds->setFilter(expr);
        // An empty expression turns filtering off instead of setting an empty filter.
        ds->setFiltered(!expr.isEmpty());
    } catch (const std::exception& e) {
        // A refused expression is shown, the dataset keeps whatever was set, and applied is not
        // emitted.
        core::message(this, QMessageBox::Warning, QStringLiteral("Karvel"), QString::fromLocal8Bit(e.what()));
        return;
    }
    emit applied();
}

bool FilterBar::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in a cell filters; it does not press the window's default button.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            apply();
            // The key is consumed, so it never reaches the dialog.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FilterBar::setFilterText(const QString& column, const QString& text)
{
    // An unknown column does nothing. A known one is filtered at once.
    if (QComboBox* b = box(column)) {
        b->setEditText(text);
        apply();
    }
}

QString FilterBar::filterText(const QString& column) const
{
    QComboBox* b = box(column);
    return b ? b->currentText() : QString();
}

void FilterBar::clear()
{
    // Clearing only empties the cells. The dataset's filter stays until apply runs.
    for (QComboBox* b : m_boxes)
        b->setEditText(QString());
}

// Only rows already fetched are read, and nulls are skipped. Values are deduplicated by their
// display text, and limit counts distinct texts, not rows. The first limit distinct texts in row
// order are then sorted.
QStringList FilterBar::valueList(const QString& column, int limit) const
{
    QStringList out;
    data::Dataset* ds = m_model ? m_model->dataset() : nullptr;
    if (!ds || !ds->isActive())
        return out;
    const int col = ds->fieldIndex(column);
    if (col < 0)
        return out;
    QSet<QString> seen;
    const int rows = ds->fetchedRowCount();
    const data::FieldDef def = ds->fieldDefs().at(col);
    for (int r = 0; r < rows && out.size() < limit; ++r) {
        const QVariant v = ds->value(r, col);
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

}  // namespace core
