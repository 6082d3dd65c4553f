// Tf_weigth: the query and the two charts.
#include "followup/p_weigth.h"

#include "core/foundation/language.h"
#include "core/data_module/p_modul.h"
#include "data/field.h"
#include "data/query.h"

#include <algorithm>

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

namespace followup {

namespace {

// The chart of one value: its title names the value and its unit; with no recorded value
// it says so instead of drawing empty axes.
void fillChart(QChart* chart, const QString& title, const QString& unit, const QList<QList<QPointF>>& runs)
{
    // Series and axes from the previous fill are removed, so refilling replaces the lines instead
    // of stacking them.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    chart->setTitle(QStringLiteral("%1 (%2)").arg(title, unit));
    chart->setBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);

    // Dates are plotted as milliseconds since the epoch, the x of every point from chartRuns.
    auto* x = new QDateTimeAxis(chart);
    x->setFormat(QStringLiteral("dd/MM/yy"));
    auto* y = new QValueAxis(chart);
    y->setTitleText(unit);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    bool any = false;
    qreal minX = 0, maxX = 0, minY = 0, maxY = 0;
    // Each run is a separate series, so the line breaks wherever chartRuns found a gap. All runs
    // share one colour and name.
    for (const QList<QPointF>& run : runs) {
        auto* s = new QLineSeries(chart);
        s->setName(title);
        s->setColor(Qt::red);
        s->setPointsVisible(true);  // a lone consultation still shows as a point
        s->setPointLabelsVisible(false);
        s->append(run);
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
        // One entry in the legend for the whole line, however many gaps it has.
        if (any)
            for (QLegendMarker* marker : chart->legend()->markers(s))
                marker->setVisible(false);
        // The bounds cover the points of all runs together.
        for (const QPointF& p : run) {
            if (!any) {
                minX = maxX = p.x();
                minY = maxY = p.y();
                any = true;
            }
            minX = qMin(minX, p.x());
            maxX = qMax(maxX, p.x());
            minY = qMin(minY, p.y());
            maxY = qMax(maxY, p.y());
        }
    }
    // One day in milliseconds; the date range is padded by a day on each side.
    const qreal day = 24.0 * 3600 * 1000;
    // With no point at all, both axes are hidden and given a valid range around today, 0 to 1.
    if (!any) {
        chart->setTitle(QStringLiteral("%1 (%2): %3").arg(title, unit, core::Tr::tr("no data")));
        x->setVisible(false);
        y->setVisible(false);
        const qreal today = qreal(QDateTime(QDate::currentDate(), QTime(0, 0)).toMSecsSinceEpoch());
        minX = maxX = today;
        minY = 0;
        maxY = 1;
    }
    const qreal spanY = maxY - minY;
    x->setRange(QDateTime::fromMSecsSinceEpoch(qint64(minX - day)), QDateTime::fromMSecsSinceEpoch(qint64(maxX + day)));
    // No more date ticks than days shown, so no date is written twice.
    const int days = int((maxX - minX) / day) + 2;
    x->setTickCount(std::clamp(days + 1, 2, 6));
    // Pads the values by a tenth of their span on each side, or by 1 when every value is equal.
    // Example: 60 to 80 becomes 58 to 82 before the nice-number rounding.
    y->setRange(minY - (spanY > 0 ? spanY * 0.1 : 1), maxY + (spanY > 0 ? spanY * 0.1 : 1));
    y->applyNiceNumbers();
}

QChartView* makeChart(const QString& name, QWidget* parent)
{
    auto* view = new QChartView(new QChart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

}  // namespace

// Every row is fetched first. Inactive data, or a missing DDATE or value column, yields no runs. A
// row lacking its date or its value closes the current run. Example: values 70, null, 72, 73 give
// the runs [70] and [72, 73].
QList<QList<QPointF>> chartRuns(data::Dataset& rows, const QString& column)
{
    QList<QList<QPointF>> runs;
    if (!rows.isActive())
        return runs;
    rows.fetchAll();
    const int date = rows.fieldIndex(QStringLiteral("DDATE"));
    const int value = rows.fieldIndex(column);
    if (date < 0 || value < 0)
        return runs;
    QList<QPointF> run;
    for (int r = 0; r < rows.fetchedRowCount(); ++r) {
        const QVariant d = rows.value(r, date);
        const QVariant v = rows.value(r, value);
        if (d.isNull() || v.isNull()) {
            if (!run.isEmpty())
                runs << run;
            run.clear();
            continue;
        }
        const QDateTime wall = d.toDateTime();
        // The date and time are rebuilt as local wall-clock time, whatever time spec the value
        // carried.
        run << QPointF(qreal(QDateTime(wall.date(), wall.time()).toMSecsSinceEpoch()), v.toDouble());
    }
    if (!run.isEmpty())
        runs << run;
    return runs;
}

Tf_weigth::Tf_weigth(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_weigth"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    Query1 = new data::Query(core::modul->master, this);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->setSql({QStringLiteral("select  ddate,dweigth,dheigth from patientsd"), QStringLiteral("where pid=:pid "),
                    QStringLiteral("order by ddate")});
    Query1->setMasterSource(core::modul->dqpatients, {});
    Query1->declareField(QStringLiteral("DDATE"), QString(), QStringLiteral("dd/MM/yy"));
    // Every open of the query redraws both charts.
    Query1->afterOpen = [this](data::Dataset&) { fillCharts(); };

    DBChart1 = makeChart(QStringLiteral("DBChart1"), this);
    DBChart2 = makeChart(QStringLiteral("DBChart2"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBChart1, 1);
    layout->addWidget(DBChart2, 1);
    // Drawn once before the query opens, so the charts say "no data" until rows arrive.
    fillCharts();
    resize(900, 700);
}

// Only line series are returned; any other kind of series in the chart is skipped.
QList<QLineSeries*> Tf_weigth::series(QChartView* chart) const
{
    QList<QLineSeries*> out;
    for (QAbstractSeries* s : chart->chart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(s))
            out << line;
    return out;
}

void Tf_weigth::fillCharts()
{
    // The title names the patient the charts are of.
    const QString patient = core::modul->qpatients->isActive()
                                ? core::modul->qpatients->field(QStringLiteral("ALLN")).asString()
                                : QString();
    const QString caption = core::Tr::tr("Weight and height");
    // The patient's name is added only when qpatients is active and ALLN is not empty.
    setWindowTitle(patient.isEmpty() ? caption : caption + QStringLiteral(": ") + patient);
    fillChart(DBChart1->chart(), core::Tr::tr("Weight"), core::Tr::tr("kg"),
              chartRuns(*Query1, QStringLiteral("DWEIGTH")));
    fillChart(DBChart2->chart(), core::Tr::tr("Height"), core::Tr::tr("cm"),
              chartRuns(*Query1, QStringLiteral("DHEIGTH")));
}

}  // namespace followup
