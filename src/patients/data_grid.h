// DataGrid: the read-only grid of the registry's windows over a shared dataset: chosen
// columns with their headers, columns the user may hide or show again, several cells
// selectable, a filter bar that is always shown, with per-column value lists at most ten
// items tall, acting on the dataset as its filter expression, and a footer that shows a
// summary under one column, and a navigator of movement and bookmark buttons. The
// dataset's current row and the grid's follow each other.
#pragma once
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QTableView;
class QComboBox;

#include "data/dataset.h"

namespace data { class DatasetModel; }
namespace core {
class DbNavigator;
class FilterBar;
}  // namespace core

namespace patients {

class GridFooter;

class DataGrid : public QWidget {
    Q_OBJECT
public:
    DataGrid(data::Dataset* dataset, const QStringList& columns, const QStringList& headers, QWidget* parent = nullptr);

    QTableView* view() const { return m_view; }
    data::DatasetModel* model() const { return m_model; }
    data::Dataset* dataset() const { return m_ds; }
    // Movement and bookmark buttons over the dataset.
    core::DbNavigator* navigator() const { return m_navigator; }

    // Filter bar: the text of a column's cell ("a..b" a range, "a;b;c" a list of values,
    // anything else one value); setting it applies the filter at once.
    void setFilterText(const QString& column, const QString& text);
    QString filterText(const QString& column) const;
    void clearFilterBar();
    // The filter expression the bar's cells make.
    QString barExpression() const;
    // The condition one cell makes for a column; empty when the cell is empty.
    static QString cellCondition(const QString& column, const QString& text);
    // Distinct values of a column among the rows read so far, as the value list offers them.
    QStringList valueList(const QString& column, int limit = 500) const;

    void setColumnShown(const QString& column, bool shown);
    bool isColumnShown(const QString& column) const;

    // The column read most (the patient's name): sized widest when the grid first shows rows.
    void setMainColumn(const QString& column) { m_mainColumn = column; }

    void setFooterColumn(const QString& column) { m_footerColumn = column; }
    void setFooterText(const QString& text);
    QString footerText() const { return m_footerText; }
    QString footerColumn() const { return m_footerColumn; }

signals:
    void doubleClicked();
    void filterApplied();

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class GridFooter;
    void sizeColumns();
    void sizeColumnsSoon();
    void fitFooter();
    void applyBar();
    void syncFromDataset(int row);
    void syncToDataset();
    void headerMenu(const QPoint& pos);

    QPointer<data::Dataset> m_ds;
    data::DatasetModel* m_model;
    QTableView* m_view;
    core::FilterBar* m_bar;
    core::DbNavigator* m_navigator;
    GridFooter* m_footer;
    QStringList m_columns;
    QString m_footerColumn;
    QString m_footerText;
    QString m_mainColumn;
    bool m_syncing = false;
    bool m_sized = false;
    bool m_sizedOnce = false;
};

}  // namespace patients
