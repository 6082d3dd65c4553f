// Tf_weigth: how the current patient's weight and height changed from consultation to
// consultation, two charts over `Query1` (the patient's consultations by date), weight
// above and height below. The window reads the rows once, when Query1 opens, and edits
// nothing.
#pragma once
#include <QDialog>
#include <QList>
#include <QPointF>

namespace data {
class Dataset;
class Query;
}  // namespace data

QT_BEGIN_NAMESPACE
class QChartView;
class QLineSeries;
QT_END_NAMESPACE

namespace followup {

// The points of one value column over DDATE, in row order: x is the date as local
// milliseconds since the epoch (what a date axis shows), y the value. A row without a
// value ends a run, so the line has a gap there instead of falling to zero.
QList<QList<QPointF>> chartRuns(data::Dataset& rows, const QString& column);

class Tf_weigth : public QDialog {
    Q_OBJECT
public:
    explicit Tf_weigth(QWidget* parent = nullptr);

    data::Query* Query1;
    QChartView* DBChart1;  // "الوزن"
    QChartView* DBChart2;  // "الطول"

    // The line series a chart draws (one per run of recorded values).
    QList<QLineSeries*> series(QChartView* chart) const;

private:
    void fillCharts();
};

}  // namespace followup
