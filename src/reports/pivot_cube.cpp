// The decision cube.
#include "reports/pivot_cube.h"

#include "core/foundation/language.h"
#include "data/amount.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace reports {

namespace {
// A cell key gives each dimension a 21-bit slot at bit position kBits * dimension and stores id +
// 1 there. Date id 4 on rows with Disease id 2 on columns gives (5 << 0) | (3 << 42); the key 0 is
// the grand total.
constexpr int kBits = 21;  // value ids per dimension slot; 0 stands for "all values"
}

void PivotCube::addRow(const QDate& date, const QString& name, const QString& disease, qint64 count, double paid)
{
    // New records make every listed axis stale.
    if (!m_axes.isEmpty())
        m_axes.clear();
    Record r;
    // The month by its number: a label is written once per month, not once per row.
    const int month = date.isValid() ? date.year() * 12 + date.month() - 1 : std::numeric_limits<int>::min();
    auto m = m_monthIndex.constFind(month);
    if (m == m_monthIndex.constEnd()) {
        // Labels are the ISO first day of the month, so the string sort in finish is also a
        // chronological sort.
        m = m_monthIndex.insert(month, int(m_labels[Date].size()));
        m_labels[Date] << (date.isValid() ? QDate(date.year(), date.month(), 1).toString(Qt::ISODate) : QString());
    }
    r.ids[Date] = *m;
    auto it = m_index[Disease].constFind(disease);
    if (it == m_index[Disease].constEnd()) {
        it = m_index[Disease].insert(disease, int(m_labels[Disease].size()));
        m_labels[Disease] << disease;
    }
    r.ids[Disease] = *it;
    // Names (one per patient, the largest dimension) are indexed when first shown.
    r.ids[Name] = -1;
    m_pendingNames.push_back(name);
    r.count = count;
    // The amount is kept as integer units of data::Amount, so the cell sums add integers.
    r.units = data::Amount::fromDouble(paid).units();
    m_records.push_back(r);
}

namespace {

// Sorts the labels of a dimension; returns the new id of every old one.
QVector<int> sortLabels(QStringList& labels)
{
    // order lists the old ids sorted by label, and remap inverts it. Labels ["b","a","c"] give
    // order [1,0,2], remap [1,0,2] and labels ["a","b","c"]. Labels are unique because each enters
    // only through the index.
    QVector<int> order(labels.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&labels](int a, int b) { return labels[a] < labels[b]; });
    QVector<int> remap(labels.size());
    QStringList sorted;
    sorted.reserve(labels.size());
    for (int i = 0; i < order.size(); ++i) {
        remap[order[i]] = i;
        sorted << labels[order[i]];
    }
    labels = sorted;
    return remap;
}

}  // namespace

// Only months and diagnoses are sorted here; names wait for indexNames.
void PivotCube::finish()
{
    // Ids in sorted order, so axes list months in time and diagnoses alphabetically.
    for (int d : {int(Date), int(Disease)}) {
        const QVector<int> remap = sortLabels(m_labels[d]);
        for (Record& r : m_records)
            r.ids[d] = remap[r.ids[d]];
        // The month index is remapped too, so a later addRow finds the new ids of months already
        // seen.
        if (d == Date) {
            for (auto it = m_monthIndex.begin(); it != m_monthIndex.end(); ++it)
                it.value() = remap[it.value()];
        } else {
            // The diagnosis index is rebuilt from the sorted labels as label → new id.
            m_index[d].clear();
            for (int i = 0; i < m_labels[d].size(); ++i)
                m_index[d].insert(m_labels[d][i], i);
        }
    }
    m_axes.clear();
    // Builds the cells for the current arrangement; axes are listed on demand.
    rebuild();
}

void PivotCube::indexNames() const
{
    if (m_pendingNames.empty())
        return;
    QHash<QString, int>& index = m_index[Name];
    QStringList& labels = m_labels[Name];
    // addRow pushes one pending name per record, so the pending names belong to the last
    // m_pendingNames.size() records, in order.
    const size_t from = m_records.size() - m_pendingNames.size();
    for (size_t i = 0; i < m_pendingNames.size(); ++i) {
        const QString& name = m_pendingNames[i];
        auto it = index.constFind(name);
        if (it == index.constEnd()) {
            it = index.insert(name, int(labels.size()));
            labels << name;
        }
        m_records[from + i].ids[Name] = *it;
    }
    // Swapping with an empty vector releases the storage, which a clear() would keep.
    std::vector<QString>().swap(m_pendingNames);
    // Names in alphabetical order.
    const QVector<int> remap = sortLabels(labels);
    for (Record& r : m_records)
        r.ids[Name] = remap[r.ids[Name]];
    index.clear();
    for (int i = 0; i < labels.size(); ++i)
        index.insert(labels[i], i);
}

QString PivotCube::valueLabel(int dim, int id) const
{
    // Asking for a name label indexes names first, because the id refers to the sorted name list.
    if (dim == Name)
        indexNames();
    // An id outside the label list gives an empty label, which for Date prints as an empty string.
    const QString v = m_labels[dim].value(id);
    if (dim == Date) {
        const QDate d = QDate::fromString(v, Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("MM/yyyy")) : QString();
    }
    return v;
}

QString PivotCube::dimensionCaption(int dim)
{
    switch (dim) {
    case Date: return core::Tr::tr("Date", "statistics dimension");
    case Name: return core::Tr::tr("Name");
    default: return core::Tr::tr("Diagnosis");
    }
}

QString PivotCube::summaryCaption(Summary s) { return s == Count ? core::Tr::tr("Count") : core::Tr::tr("Amount"); }

void PivotCube::moveDimension(int dim, bool toRows, int position)
{
    // Removing the dimension from both lists first means it never appears twice; an out-of-range
    // position appends it.
    rowDims.removeAll(dim);
    colDims.removeAll(dim);
    QVector<int>& target = toRows ? rowDims : colDims;
    if (position < 0 || position > target.size())
        position = int(target.size());
    target.insert(position, dim);
    rebuild();
}

QVector<int> PivotCube::openDims(const QVector<int>& dims) const
{
    QVector<int> out;
    for (int d : dims)
        if (open[d])
            out << d;
    return out;
}

void PivotCube::rebuild()
{
    m_cells.clear();
    const QVector<int> rows = openDims(rowDims), cols = openDims(colDims);
    if (rows.contains(Name) || cols.contains(Name))
        indexNames();
    // Each record adds to every prefix of the open row dimensions crossed with every prefix of the
    // open column dimensions. With two open row dimensions and one open column dimension that
    // makes 3 × 2 = 6 cells, and the empty prefixes give the subtotals and the grand total.
    for (const Record& r : m_records) {
        for (int lr = 0; lr <= rows.size(); ++lr) {
            quint64 rowKey = 0;
            for (int i = 0; i < lr; ++i)
                rowKey |= quint64(r.ids[rows[i]] + 1) << (kBits * rows[i]);
            for (int lc = 0; lc <= cols.size(); ++lc) {
                quint64 k = rowKey;
                for (int i = 0; i < lc; ++i)
                    k |= quint64(r.ids[cols[i]] + 1) << (kBits * cols[i]);
                Cell& c = m_cells[k];
                c.count += r.count;
                c.units += r.units;
            }
        }
    }
}

// Every combination of the open dimensions that occurs, each group followed by its
// subtotal, and the grand total last.
QVector<PivotCube::Entry> PivotCube::axis(const QVector<int>& dims) const
{
    // Closed dimensions are left out, so the axis and the cache key depend only on the open ones.
    const QVector<int> od = openDims(dims);
    if (od.contains(Name))
        indexNames();
    // Cached axes are valid until addRow or finish clears m_axes.
    const auto cached = m_axes.constFind(od);
    if (cached != m_axes.constEnd())
        return *cached;
    // The combinations that occur, each packed into one number whose order is the order
    // of its values, dimension by dimension.
    std::vector<quint64> packed;
    if (!od.isEmpty()) {
        packed.reserve(m_records.size());
        for (const Record& r : m_records) {
            quint64 k = 0;
            for (int d : od)
                k = (k << kBits) | quint64(r.ids[d]);
            packed.push_back(k);
        }
        std::sort(packed.begin(), packed.end());
        packed.erase(std::unique(packed.begin(), packed.end()), packed.end());
    }
    QVector<QVector<int>> combos;
    combos.reserve(qsizetype(packed.size()));
    for (quint64 k : packed) {
        QVector<int> v(od.size());
        // Unpacking runs from the last dimension back, taking the low 21 bits each time.
        for (int i = int(od.size()) - 1; i >= 0; --i) {
            v[i] = int(k & ((quint64(1) << kBits) - 1));
            k >>= kBits;
        }
        combos << v;
    }
    QVector<Entry> out;
    QVector<int> previous;
    const auto labelsOf = [&](const QVector<int>& values) {
        QStringList l;
        for (int i = 0; i < values.size(); ++i)
            l << valueLabel(od[i], values[i]);
        return l;
    };
    // On the step from previous to next, a subtotal is emitted for every level of one or more
    // whose prefix changes. With od = [Disease, Name] and combinations (0,0), (0,1), (1,0),
    // subtotal [0] comes before (1,0), subtotal [1] comes at the end, and then the grand total.
    const auto closeGroups = [&](const QVector<int>& next, bool atEnd) {
        // Subtotals of the levels whose value changes, innermost first.
        for (int level = int(od.size()) - 1; level >= 1; --level) {
            if (previous.isEmpty())
                break;
            const bool changed = atEnd || previous.mid(0, level) != next.mid(0, level);
            if (changed) {
                Entry e;
                e.values = previous.mid(0, level);
                e.total = true;
                e.labels = labelsOf(e.values);
                e.labels << QStringLiteral("Total");
                out << e;
            }
        }
    };
    for (const QVector<int>& v : combos) {
        if (!od.isEmpty() && od.size() > 1)
            closeGroups(v, false);
        Entry e;
        e.values = v;
        e.labels = labelsOf(v);
        if (!od.isEmpty())
            out << e;
        previous = v;
    }
    // Subtotals exist only with two or more open dimensions; with one, the rows are followed
    // directly by the grand total.
    if (od.size() > 1)
        closeGroups({}, true);
    Entry grand;
    grand.total = true;
    grand.labels << QStringLiteral("Total");
    out << grand;
    m_axes.insert(od, out);
    return out;
}

QVector<PivotCube::Entry> PivotCube::rowAxis() const { return axis(rowDims); }
QVector<PivotCube::Entry> PivotCube::columnAxis() const { return axis(colDims); }

quint64 PivotCube::key(const QVector<int>& rd, const Entry& row, const QVector<int>& cd, const Entry& col) const
{
    // This is the same packing as rebuild: value + 1 goes in the slot of the dimension at the same
    // position in the open list. Subtotal entries have fewer values, and the slots they leave at 0
    // mean all values.
    quint64 k = 0;
    for (int i = 0; i < row.values.size(); ++i)
        k |= quint64(row.values[i] + 1) << (kBits * rd[i]);
    for (int i = 0; i < col.values.size(); ++i)
        k |= quint64(col.values[i] + 1) << (kBits * cd[i]);
    return k;
}

double PivotCube::cell(const Entry& row, const Entry& column, Summary s) const
{
    // A key that never occurred reads as a default Cell, so it shows zero.
    const Cell c = m_cells.value(key(openDims(rowDims), row, openDims(colDims), column));
    return s == Count ? double(c.count) : data::Amount::fromUnits(c.units).toDouble();
}

double PivotCube::cell(const Entry& row, const Entry& column) const { return cell(row, column, summary); }

}  // namespace reports
