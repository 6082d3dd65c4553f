// DatasetModel: a read-only table model over a dataset, for the grids. It shows the
// rows the dataset has fetched so far and asks it for more as the view scrolls; the
// values themselves are always read from the dataset, so edits show at once.
#pragma once
#include "data/field_def.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QVector>

namespace data {

class Dataset;
class DataSource;

// The text a grid shows for a value of a column: dates and times by the column's display
// format (default "dd/MM/yyyy", with " hh:mm" when the time is not 00:00), numbers by
// "0.00"-style formats (default: up to four decimals, no trailing zeros), memos by their
// first line. A date format may say "AM/PM" for Qt's "AP".
QString displayText(const QVariant& value, const FieldDef& def);

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(QObject* parent = nullptr);
    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);
    explicit DatasetModel(DataSource* source, QObject* parent = nullptr);

    void setDataset(Dataset* dataset);
    void setDataSource(DataSource* source);
    Dataset* dataset() const;

    // Shows these columns, in this order, with these headers (an empty or missing header
    // falls back to the column's label, then its name). An empty list shows every visible
    // column of the dataset, which is the default.
    void setColumns(const QStringList& names, const QStringList& headers = {});

    // Dataset column shown in a model column, -1 when the dataset lacks it.
    int datasetColumn(int modelColumn) const;
    // Model column showing a dataset column (by name), -1 when not shown.
    int columnOf(const QString& name) const;
    // Model row of a dataset row; -1 when the model has not taken that row in yet.
    int rowOf(int datasetRow) const { return datasetRow >= 0 && datasetRow < m_rowCount ? datasetRow : -1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: formatted text; EditRole: the value as read; ToolTipRole: the whole text
    // (every line of a memo); Qt::UserRole: the row.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Lines of a memo a cell shows (the first line only unless set higher).
    void setMemoLines(int lines) { m_memoLines = qMax(lines, 1); }

    static constexpr int FetchBatch = 256;
    // A grid that knows how many rows fit on its screen sets this: a fresh list then reads
    // that many rows while the model takes it in, so its views lay it out and paint it
    // once, and reads FetchBatch rows at a time after that as the views scroll.
    void setFirstBatch(int rows) { m_firstBatch = qMax(rows, 0); }
    int firstBatch() const { return m_firstBatch > 0 ? m_firstBatch : FetchBatch; }

signals:
    // The dataset's current row moved (-1: no row).
    void currentRowChanged(int row);

private:
    struct Column {
        QString name;
        QString header;  // explicit header, empty when none
        int index = -1;  // in the dataset
    };

    void attach(Dataset* dataset);
    void resolveColumns();
    void resync();
    void onReset();
    void onRowsAppended(int first, int last);
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);

    QPointer<Dataset> m_ds;
    QStringList m_names;    // explicit columns, empty for the visible ones
    QStringList m_headers;
    QVector<Column> m_columns;
    int m_firstBatch = 0;  // set by a grid: a reset reads this many rows
    int m_memoLines = 1;
    bool m_resetting = false;
    int m_rowCount = 0;     // rows the model has announced to its views
};

}  // namespace data
