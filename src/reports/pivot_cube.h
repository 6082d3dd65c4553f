// PivotCube: the decision cube of the statistics window — consultations by month, patient
// name and diagnosis, with the count and the amount paid — arranged on rows and columns
// with totals and a subtotal for every dimension.
#pragma once
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <vector>

namespace reports {

class PivotCube {
public:
    enum Dimension { Date = 0, Name = 1, Disease = 2 };
    enum Summary { Count = 0, Amount = 1 };
    static constexpr int DimensionCount = 3;

    // One row of the source query: a day, a name and a diagnosis with the number of
    // consultations and the total paid. The date counts by its month.
    void addRow(const QDate& date, const QString& name, const QString& disease, qint64 count, double paid);
    // Sorts the values of every dimension; call once after the rows are added.
    void finish();
    int recordCount() const { return int(m_records.size()); }

    // Arrangement. Dimensions on rows and on columns, in order; closed ones add no breakdown.
    QVector<int> rowDims = {Disease, Name};
    QVector<int> colDims = {Date};
    std::array<bool, DimensionCount> open = {true, false, true};  // date, name, diagnosis
    Summary summary = Count;

    // Moves a dimension to the rows or the columns at a position (-1: at the end).
    void moveDimension(int dim, bool toRows, int position = -1);

    // One line of an axis: the values of its first `level` open dimensions, or a total.
    struct Entry {
        QVector<int> values;  // value ids of the open dimensions of the axis, up to level
        bool total = false;   // a subtotal (level > 0) or the grand total (level 0)
        QStringList labels;
    };
    QVector<Entry> rowAxis() const;
    QVector<Entry> columnAxis() const;
    // The shown summary for a row and a column entry.
    double cell(const Entry& row, const Entry& column) const;
    double cell(const Entry& row, const Entry& column, Summary s) const;

    QString valueLabel(int dim, int id) const;
    static QString dimensionCaption(int dim);
    static QString summaryCaption(Summary s);

    // Recomputes the cells after a change of arrangement.
    void rebuild();

private:
    struct Record { std::array<int, DimensionCount> ids; qint64 count; qint64 units; };
    struct Cell { qint64 count = 0; qint64 units = 0; };
    QVector<int> openDims(const QVector<int>& dims) const;
    QVector<Entry> axis(const QVector<int>& dims) const;
    quint64 key(const QVector<int>& rowDims, const Entry& row, const QVector<int>& colDims, const Entry& col) const;

    // Gives the records their name ids (in alphabetical order) the first time a name is
    // needed: a million consultations show by month and diagnosis without indexing them.
    void indexNames() const;

    mutable std::vector<Record> m_records;
    mutable std::array<QHash<QString, int>, DimensionCount> m_index;  // names and diagnoses
    QHash<int, int> m_monthIndex;                                     // month number -> date id
    mutable std::array<QStringList, DimensionCount> m_labels;
    mutable std::vector<QString> m_pendingNames;  // names of the last records, not yet indexed
    QHash<quint64, Cell> m_cells;
    // Axes already listed, by their open dimensions (the rows do not change after finish).
    mutable QHash<QVector<int>, QVector<Entry>> m_axes;
};

}  // namespace reports
