// The statistics window.
#include "reports/p_statist.h"

#include "core/grids/grid_export.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "data/query.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

#if __has_include(<QtCharts/QChartView>)
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QValueAxis>
// Defined only when the QtCharts headers are found. Without it, fillChart leaves the chart tab
// empty and its counters at 0.
#define VANDOR_STATIST_CHART 1
#endif

namespace reports {

namespace {
// The chart shows at most 60 bar groups and 24 series. Beyond these limits, chartGroups keeps the
// heaviest entries on their own and sums the rest into one.
constexpr int kMaxChartCategories = 60;
constexpr int kMaxChartSets = 24;
}

Tf_statist::Tf_statist(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tf_statist"));
    setWindowTitle(core::Tr::tr("Statistics"));
    setLayoutDirection(core::userDirection());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1000, 700);

    // Runs on the data module's master connection, or with none when no data module exists.
    DecisionQuery1 = new data::Query(core::modul ? core::modul->master : nullptr, this);
    DecisionQuery1->setObjectName(QStringLiteral("DecisionQuery1"));
    // Returns one row per combination of DDATE, ALLN and MARAD. openCube reads the columns by
    // position: 0 date, 1 and 2 texts, 3 the count, 4 the sum.
    DecisionQuery1->setSql({QStringLiteral("SELECT DDATE, ALLN, MARAD, COUNT( PID ), SUM( PAY )"),
                            QStringLiteral("FROM PATIENTSD"), QStringLiteral("GROUP BY DDATE, ALLN, MARAD")});

    // Created without a parent; it becomes part of the window once it is added to the top layout.
    m_bar = new QHBoxLayout;
    m_tabs = new QTabWidget(this);
    m_grid = new QTableWidget(this);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabs->addTab(m_grid, core::Tr::tr("Table"));
    m_chartPage = new QWidget(this);
    // Parented to the chart page so that fillChart can reach it through layout().
    new QVBoxLayout(m_chartPage);
    m_tabs->addTab(m_chartPage, core::Tr::tr("Chart"));

    // The pivot bar is built anew with each arrangement; the export stays beside it.
    auto* top = new QHBoxLayout;
    top->addLayout(m_bar, 1);
    // The export is bound to the grid, so it exports the table tab, whichever tab is showing.
    QPushButton* exportFigures = core::exportButton(this, m_grid, core::Tr::tr("statistics"));
    exportFigures->setAutoDefault(false);
    top->addWidget(exportFigures);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
}

Tf_statist::~Tf_statist() = default;

void Tf_statist::openCube()
{
    // An empty cancel text gives no cancel button, and a range of 0 to 0 shows a busy indicator
    // instead of a percentage.
    QProgressDialog progress(core::Tr::tr("Statistics"), QString(), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // Resets the cube so that opening it again does not add the rows twice.
    m_cube = PivotCube();
    QElapsedTimer building;
    building.start();
    int rows = 0;
    // Every source row is needed once: they go into the cube as they arrive, none kept.
    DecisionQuery1->forEachRow([&](const data::RowView& row) {
        m_cube.addRow(row.date(0), row.text(1), row.text(2), row.integer(3), row.number(4));
        // A busy box once the build takes a while, kept alive as the rows come.
        if ((++rows & 4095) == 0 && building.elapsed() >= 300) {
            if (!progress.isVisible())
                progress.show();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        // Returning true asks for the next row.
        return true;
    });
    // The cube is finished before anything reads its axes.
    m_cube.finish();
    progress.close();
    refresh();
}

void Tf_statist::refresh()
{
    fillBar();
    fillGrid();
    fillChart();
}

void Tf_statist::fillBar()
{
    // Empties the bar by taking items until none is left, deleting each widget and its layout
    // item, before the buttons are rebuilt.
    while (QLayoutItem* item = m_bar->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The bar is mirrored with the window, so its captions are in the window's language
    // and each stands at the head of its own group.
    const auto group = [this](const QString& caption, const QVector<int>& dims, bool rows) {
        m_bar->addWidget(new QLabel(caption, this));
        for (int d : dims) {
            auto* b = new QToolButton(this);
            b->setObjectName(QStringLiteral("dim%1").arg(d));
            // An open dimension's caption ends in " -", a collapsed one's in " +".
            b->setText(PivotCube::dimensionCaption(d) + (m_cube.open[d] ? QStringLiteral(" -") : QStringLiteral(" +")));
            b->setCheckable(true);
            b->setChecked(m_cube.open[d]);
            // Clicking the body of the button toggles the dimension; the arrow of the
            // MenuButtonPopup opens the menu.
            connect(b, &QToolButton::clicked, this, [this, d] { toggleDimension(d); });
            auto* menu = new QMenu(b);
            // The first action moves the dimension to the other axis. The second moves it to the
            // front of its own axis.
            menu->addAction(rows ? core::Tr::tr("Move to the columns")
                                 : core::Tr::tr("Move to the rows"), this,
                            [this, d, rows] { moveDimension(d, !rows); });
            menu->addAction(core::Tr::tr("Move to the front"), this, [this, d, rows] { moveDimension(d, rows, 0); });
            b->setMenu(menu);
            b->setPopupMode(QToolButton::MenuButtonPopup);
            m_bar->addWidget(b);
        }
    };
    group(core::Tr::tr("Rows:"), m_cube.rowDims, true);
    group(core::Tr::tr("Columns:"), m_cube.colDims, false);
    m_bar->addWidget(new QLabel(core::Tr::tr("Summary:"), this));
    // Two summary buttons, 0 and 1. The one equal to the cube's current summary is checked.
    for (int s = 0; s < 2; ++s) {
        auto* b = new QToolButton(this);
        b->setText(PivotCube::summaryCaption(PivotCube::Summary(s)));
        b->setCheckable(true);
        b->setChecked(m_cube.summary == s);
        connect(b, &QToolButton::clicked, this, [this, s] { setSummary(s); });
        m_bar->addWidget(b);
    }
    m_bar->addStretch();
}

void Tf_statist::fillGrid()
{
    const QVector<PivotCube::Entry> rows = m_cube.rowAxis();
    const QVector<PivotCube::Entry> cols = m_cube.columnAxis();
    // One header column per open row dimension, but never fewer than one. With rowDims {0,2} and
    // only 2 open, there is 1 header column; with none open, there is one column with an empty
    // caption.
    int headerCols = 0;
    for (int d : m_cube.rowDims)
        headerCols += m_cube.open[d] ? 1 : 0;
    headerCols = qMax(1, headerCols);
    m_grid->clear();
    m_grid->setRowCount(int(rows.size()));
    m_grid->setColumnCount(headerCols + int(cols.size()));
    QStringList headers;
    for (int d : m_cube.rowDims)
        if (m_cube.open[d])
            headers << PivotCube::dimensionCaption(d);
    while (headers.size() < headerCols)
        headers << QString();
    for (const PivotCube::Entry& c : cols)
        headers << c.labels.join(QStringLiteral(" / "));
    m_grid->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < rows.size(); ++r) {
        const PivotCube::Entry& e = rows[r];
        // Row labels beyond the header columns are not shown.
        for (int i = 0; i < e.labels.size() && i < headerCols; ++i)
            m_grid->setItem(r, i, new QTableWidgetItem(e.labels[i]));
        for (int c = 0; c < cols.size(); ++c) {
            const double v = m_cube.cell(e, cols[c]);
            // A count is shown as a whole number and an amount with two decimals. The numeric
            // value is also stored under core::CellValueRole beside the text.
            auto* item = new QTableWidgetItem(m_cube.summary == PivotCube::Count ? QString::number(qint64(v))
                                                                                 : QString::number(v, 'f', 2));
            item->setData(core::CellValueRole, m_cube.summary == PivotCube::Count ? QVariant(qint64(v)) : QVariant(v));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Any cell in a total row or a total column is bold.
            if (e.total || cols[c].total) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            m_grid->setItem(r, headerCols + c, item);
        }
    }
}

void Tf_statist::fillChart()
{
    // Reset before the chart test, so without QtCharts they stay 0 and the note stays empty.
    m_chartSets = m_chartCategories = 0;
    m_chartNote.clear();
#ifdef VANDOR_STATIST_CHART
    QLayout* layout = m_chartPage->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QVector<PivotCube::Entry> rowEntries, colEntries;
    // Totals are left off the chart. When every entry of an axis is a total, as when no dimension
    // on it is open, that axis' last entry stands alone.
    for (const PivotCube::Entry& e : m_cube.rowAxis())
        if (!e.total)
            rowEntries << e;
    for (const PivotCube::Entry& e : m_cube.columnAxis())
        if (!e.total)
            colEntries << e;
    if (rowEntries.isEmpty())
        rowEntries << m_cube.rowAxis().last();
    if (colEntries.isEmpty())
        colEntries << m_cube.columnAxis().last();

    // Each bar group and each series is one or more entries of the axis: the largest keep a
    // bar of their own, the rest share one "others" bar, so every value is on the chart.
    const auto weights = [this](const QVector<PivotCube::Entry>& entries, const QVector<PivotCube::Entry>& across,
                                bool entriesAreRows) {
        // The weight of an entry is the sum of the absolute values of its cells across the other
        // axis. The arguments of cell() are swapped when the entries are columns.
        QVector<double> w;
        for (const PivotCube::Entry& e : entries) {
            double sum = 0;
            for (const PivotCube::Entry& a : across)
                sum += std::abs(entriesAreRows ? m_cube.cell(e, a) : m_cube.cell(a, e));
            w << sum;
        }
        return w;
    };
    const QVector<QVector<int>> rowGroups = chartGroups(weights(rowEntries, colEntries, true), kMaxChartCategories);
    const QVector<QVector<int>> colGroups = chartGroups(weights(colEntries, rowEntries, false), kMaxChartSets);
    const QString others = core::Tr::tr("Others");
    const QString summary = PivotCube::summaryCaption(m_cube.summary);
    const auto caption = [&](const QVector<PivotCube::Entry>& entries, const QVector<int>& group) {
        // A group of several entries is captioned "Others (n)", with n its size.
        if (group.size() != 1)
            return others + QStringLiteral(" (%1)").arg(group.size());
        // The grand total, the one series when no dimension is in the columns, has no label
        // of its own: the legend names it by what it sums.
        const QString label = entries[group.first()].labels.join(QStringLiteral(" / "));
        return label.trimmed().isEmpty() ? summary : label;
    };

    // The bar group that sums the smallest categories stands against an axis of its own on
    // the right, so its height does not flatten the others.
    const bool rowsShared = rowGroups.size() > 1 && rowGroups.last().size() > 1;
    auto* series = new QBarSeries;
    // The second series exists only when the last row group sums several entries.
    auto* sharedSeries = rowsShared ? new QBarSeries : nullptr;
    double top = 0, sharedTop = 0;
    for (const QVector<int>& cg : colGroups) {
        auto* set = new QBarSet(caption(colEntries, cg));
        auto* sharedSet = rowsShared ? new QBarSet(set->label()) : nullptr;
        if (sharedSet)
            sharedSet->setColor(set->color());
        // Each set gets one value per row group. The shared group's value goes into sharedSet,
        // with 0 in set, and the reverse for every other group. With rowGroups {{0},{1},{2,3}},
        // set gets v0, v1, 0 and sharedSet gets 0, 0, v2+v3.
        for (int g = 0; g < rowGroups.size(); ++g) {
            double v = 0;
            for (int r : rowGroups[g])
                for (int c : cg)
                    v += m_cube.cell(rowEntries[r], colEntries[c]);
            const bool shared = rowsShared && g == rowGroups.size() - 1;
            *set << (shared ? 0.0 : v);
            if (sharedSet)
                *sharedSet << (shared ? v : 0.0);
            (shared ? sharedTop : top) = std::max(shared ? sharedTop : top, v);
        }
        series->append(set);
        if (sharedSet)
            sharedSeries->append(sharedSet);
    }
    QStringList categories;
    for (const QVector<int>& rg : rowGroups)
        categories << caption(rowEntries, rg);
    auto* chart = new QChart;
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    // For counts the step is ceil(max(most,1)/8), at least 1, and the range runs up to the next
    // multiple of the step. For example, most = 37 gives a step of 5 and a range of 0 to 40.
    // Amounts keep the axis' default range.
    const auto valueAxis = [&](QBarSeries* s, double most, Qt::Alignment side) {
        auto* axis = new QValueAxis;
        chart->addAxis(axis, side);
        s->attachAxis(axis);
        if (m_cube.summary == PivotCube::Count) {
            // Counts step by whole numbers.
            const double step = std::max(1.0, std::ceil(std::max(most, 1.0) / 8.0));
            axis->setTickType(QValueAxis::TicksDynamic);
            axis->setTickAnchor(0);
            axis->setTickInterval(step);
            axis->setRange(0, std::ceil(std::max(most, 1.0) / step) * step);
            axis->setLabelFormat(QStringLiteral("%d"));
        }
        return axis;
    };
    valueAxis(series, top, Qt::AlignLeft);
    if (sharedSeries) {
        chart->addSeries(sharedSeries);
        sharedSeries->attachAxis(axisX);
        // The right-hand axis is titled with the "Others (n)" caption of the shared group.
        valueAxis(sharedSeries, sharedTop, Qt::AlignRight)->setTitleText(categories.last());
        // One legend entry per series name.
        for (QLegendMarker* marker : chart->legend()->markers(sharedSeries))
            marker->setVisible(false);
    }
    chart->setTitle(summary);
    chart->legend()->setVisible(true);
    const int keptCols = int(colGroups.size());
    int ownRows = 0;
    for (const QVector<int>& rg : rowGroups)
        ownRows += rg.size() == 1 ? 1 : 0;
    // The note appears only when something was grouped. keptCols counts the groups, including
    // "Others", so it falls below the column count only when columns were summed.
    if (ownRows < rowEntries.size() || keptCols < colEntries.size()) {
        int ownCols = 0;
        for (const QVector<int>& cg : colGroups)
            ownCols += cg.size() == 1 ? 1 : 0;
        m_chartNote = core::Tr::tr("The chart shows %1 of %2 categories and %3 of %4 series on their own; the "
                                   "rest are summed in \"%5\" (its bar against the right-hand axis).")
                          .arg(ownRows)
                          .arg(rowEntries.size())
                          .arg(ownCols)
                          .arg(colEntries.size())
                          .arg(others);
        auto* note = new QLabel(m_chartNote, m_chartPage);
        note->setObjectName(QStringLiteral("chartNote"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    auto* view = new QChartView(chart, m_chartPage);
    layout->addWidget(view);
    // The numbers of series and bar groups actually drawn.
    m_chartSets = keptCols;
    m_chartCategories = int(rowGroups.size());
#endif
}

// Returns exactly `most` groups when there are more weights than that. With weights {5,1,9,3} and
// most 3, the order by weight is 2,0,3,1; entries 2 and 0 are kept, giving groups {0},{2},{1,3}.
// The stable sort keeps the earlier index on a tie.
QVector<QVector<int>> Tf_statist::chartGroups(const QVector<double>& weights, int most)
{
    QVector<QVector<int>> groups;
    const int n = int(weights.size());
    if (n <= most) {
        for (int i = 0; i < n; ++i)
            groups << QVector<int>{i};
        return groups;
    }
    // The most - 1 largest keep their place in the axis' order; the others share the last bar.
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&weights](int a, int b) { return weights[a] > weights[b]; });
    QVector<bool> kept(n, false);
    for (int i = 0; i < most - 1; ++i)
        kept[order[i]] = true;
    QVector<int> rest;
    for (int i = 0; i < n; ++i) {
        if (kept[i])
            groups << QVector<int>{i};
        else
            rest << i;
    }
    groups << rest;
    return groups;
}

void Tf_statist::toggleDimension(int dim)
{
    // An index outside the cube's dimensions is ignored.
    if (dim < 0 || dim >= PivotCube::DimensionCount)
        return;
    m_cube.open[dim] = !m_cube.open[dim];
    // The cube is rebuilt after the flip, before the grid and chart read it again.
    m_cube.rebuild();
    refresh();
}

void Tf_statist::moveDimension(int dim, bool toRows, int position)
{
    if (dim < 0 || dim >= PivotCube::DimensionCount)
        return;
    m_cube.moveDimension(dim, toRows, position);
    refresh();
}

void Tf_statist::setSummary(int summary)
{
    // Any value other than Amount selects Count.
    m_cube.summary = summary == PivotCube::Amount ? PivotCube::Amount : PivotCube::Count;
    refresh();
}

void openStatistics(QWidget* parent)
{
    // Every exception is swallowed. If openCube throws, the window is never shown.
    try {
        Tf_statist window(parent);
        window.openCube();
        core::showModal(window);
    } catch (...) {
    }
}

}  // namespace reports
