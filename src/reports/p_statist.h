// Tf_statist: statistics of the consultations ("احصاء") — a pivot of the count and the
// amount paid by month, patient name and diagnosis, rearranged from the pivot bar, in
// figures and as a bar chart.
#pragma once
#include "reports/pivot_cube.h"

#include <QDialog>

class QTableWidget;
class QTabWidget;
class QToolButton;
class QHBoxLayout;

namespace data { class Query; }

namespace reports {

class Tf_statist : public QDialog {
    Q_OBJECT
public:
    explicit Tf_statist(QWidget* parent = nullptr);
    ~Tf_statist() override;

    // The source query over the connection "master", three lines.
    data::Query* DecisionQuery1;

    // Runs the source query anew and builds the cube, with a progress box.
    void openCube();
    const PivotCube& cube() const { return m_cube; }
    QTableWidget* grid() const { return m_grid; }
    // Bars and categories of the chart as shown.
    int chartSetCount() const { return m_chartSets; }
    int chartCategoryCount() const { return m_chartCategories; }
    // The note shown above a chart that groups its smallest entries under "others"; empty
    // when every entry has a bar of its own.
    QString chartNote() const { return m_chartNote; }
    // Entry indexes grouped into at most `most` bars: each of the most - 1 largest weights
    // alone, in their order, and the rest together last (only when there are more than `most`).
    static QVector<QVector<int>> chartGroups(const QVector<double>& weights, int most);

public slots:
    // Clicking a dimension button opens or closes the dimension.
    void toggleDimension(int dim);
    void moveDimension(int dim, bool toRows, int position = -1);
    void setSummary(int summary);

private:
    void refresh();
    void fillGrid();
    void fillChart();
    void fillBar();

    PivotCube m_cube;
    QHBoxLayout* m_bar;
    QTabWidget* m_tabs;
    QTableWidget* m_grid;
    QWidget* m_chartPage;
    int m_chartSets = 0, m_chartCategories = 0;
    QString m_chartNote;
};

// "احصاء": creates the window, opens its source query and shows it modally; a failure in
// either step is swallowed (a failed query shows nothing).
void openStatistics(QWidget* parent);

}  // namespace reports
