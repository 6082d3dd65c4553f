// FilterBar: the row of filter cells kept over a grid's header sections, one per column.
// A cell's text is a condition ("a..b" a range, "a;b;c" a list of values, anything else
// a part of the value, matched as the patient search matches); the cells together are the
// dataset's filter expression, applied when a cell is left, Enter is pressed in it or a
// value is picked from its list. A cell's list offers the column's values
// among the rows read so far, at most ten items tall.
#pragma once
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QTableView;

namespace data {
class DatasetModel;
}

namespace core {

class FilterBar : public QWidget {
    Q_OBJECT
public:
    // One cell per model column; `columns` names the dataset column of each, or is empty
    // to take them from the model.
    FilterBar(QTableView* view, data::DatasetModel* model, const QStringList& columns = {}, QWidget* parent = nullptr);

    // A cell's text; setting it applies the filter at once.
    void setFilterText(const QString& column, const QString& text);
    QString filterText(const QString& column) const;
    void clear();
    // The filter expression the cells make.
    QString expression() const;
    // The condition one cell makes for a column; empty when the cell is empty.
    static QString cellCondition(const QString& column, const QString& text);
    // Distinct values of a column among the rows read so far, as a cell's list offers them.
    QStringList valueList(const QString& column, int limit = 500) const;
    QComboBox* box(const QString& column) const;
    // Lays the cells over the header's sections again (after a column is hidden or shown).
    void place();

public slots:
    // Sets the dataset's filter to the cells' expression.
    void apply();

signals:
    void applied();

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(const QStringList& columns);
    QStringList modelColumns() const;

    QTableView* m_view;
    QPointer<data::DatasetModel> m_model;
    QList<QComboBox*> m_boxes;
};

}  // namespace core
