// The weight and height charts: one point per consultation with a recorded value.
#include "followup/p_weigth.h"
#include "followup_fixture.h"

#include "data/query.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QAbstractAxis>

namespace followup_test {
namespace {

class WeightChartTest : public FollowupTest {
protected:
    // Each insert takes the next DID starting at 800, so consultations in one test never share a
    // key.
    int m_did = 800;
    void addConsultation(int pid, const QDate& date, const QVariant& weight, const QVariant& height)
    {
        db()->execute(QStringLiteral("INSERT INTO PATIENTSD (DID, PID, DDATE, DWEIGTH, DHEIGTH) VALUES (?, ?, ?, ?, ?)"),
                      {m_did++, pid, data::wallClock(date), weight, height});
    }
    // The expected x of a point is the date at local midnight in milliseconds since the epoch; a
    // consultation on 2024-01-10 maps to that day's midnight value.
    static qreal x(const QDate& d) { return qreal(QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch()); }

    // What each chart draws, run by run, for the current patient.
    struct Drawn {
        // Each inner list is one drawn series, so a chart broken by a missing value shows up as
        // several runs.
        QList<QList<QPointF>> weight, height;
        QString weightTitle, heightTitle, weightName, windowTitle;
        bool axesShown = true;
        // Stays true only if every series of both charts is drawn in plain red.
        bool allRed = true;
    };
    Drawn openChart()
    {
        Drawn drawn;
        // The callback runs while openWindow is showing the window, before openChart returns; that
        // is why it can fill drawn by reference.
        script.push_back([&](QDialog& d) {
            auto& w = static_cast<followup::Tf_weigth&>(d);
            EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
            const auto collect = [&](QChartView* chart, QList<QList<QPointF>>& runs) {
                for (QLineSeries* s : w.series(chart)) {
                    runs << s->points();
                    drawn.allRed = drawn.allRed && s->color() == QColor(Qt::red);
                    // Only the first series of the weight chart gives the name that is checked.
                    if (drawn.weightName.isEmpty() && chart == w.DBChart1)
                        drawn.weightName = s->name();
                }
            };
            collect(w.DBChart1, drawn.weight);
            collect(w.DBChart2, drawn.height);
            drawn.weightTitle = w.DBChart1->chart()->title();
            drawn.heightTitle = w.DBChart2->chart()->title();
            drawn.windowTitle = w.windowTitle();
            // Axes count as shown only when every axis of the weight chart is visible.
            for (QAbstractAxis* axis : w.DBChart1->chart()->axes())
                drawn.axesShown = drawn.axesShown && axis->isVisible();
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(core::openWindow(QStringLiteral("Tf_weigth"), nullptr), QDialog::Rejected);
        return drawn;
    }
};

TEST_F(WeightChartTest, OnePointPerConsultationInDateOrder)
{
    // The consultations are inserted out of date order, so the expected points show the chart
    // sorting them by date. Patient 9002's row must not appear for the current patient 9001.
    addConsultation(9001, QDate(2024, 3, 1), 61.5, 160);
    addConsultation(9001, QDate(2024, 1, 10), 60.0, 159);
    addConsultation(9001, QDate(2024, 5, 20), 63.25, 160.5);
    addConsultation(9002, QDate(2024, 2, 2), 90.0, 180);  // another patient
    const Drawn d = openChart();
    using Run = QList<QPointF>;
    EXPECT_EQ(d.weight, (QList<Run>{{QPointF(x(QDate(2024, 1, 10)), 60.0), QPointF(x(QDate(2024, 3, 1)), 61.5),
                                     QPointF(x(QDate(2024, 5, 20)), 63.25)}}));
    EXPECT_EQ(d.height, (QList<Run>{{QPointF(x(QDate(2024, 1, 10)), 159), QPointF(x(QDate(2024, 3, 1)), 160),
                                     QPointF(x(QDate(2024, 5, 20)), 160.5)}}));
    // Each chart names its value and unit; the window names the patient.
    EXPECT_EQ(d.weightTitle, QStringLiteral("الوزن (كغ)"));
    EXPECT_EQ(d.weightName, QStringLiteral("الوزن"));
    EXPECT_EQ(d.heightTitle, QStringLiteral("الطول (سم)"));
    EXPECT_TRUE(d.windowTitle.endsWith(QStringLiteral("Huda Salem"))) << d.windowTitle.toStdString();
    EXPECT_TRUE(d.axesShown);
    EXPECT_TRUE(d.allRed);
}

TEST_F(WeightChartTest, PointCountsByCase)
{
    // patient 9001: one visit; 9002: none; 9003: two on one day.
    addConsultation(9001, QDate(2024, 4, 4), 58.0, 158);
    addConsultation(9003, QDate(2024, 6, 1), 80.0, 175);
    addConsultation(9003, QDate(2024, 6, 1), 79.5, 175);
    const struct { int pid; int points; } cases[] = {{9001, 1}, {9002, 0}, {9003, 2}};
    for (const auto& c : cases) {
        // Switches the current patient before each opening, so every chart shows only that
        // patient's consultations.
        showPatient(c.pid);
        const Drawn d = openChart();
        for (const auto* runs : {&d.weight, &d.height}) {
            int points = 0;
            for (const auto& run : *runs)
                points += run.size();
            EXPECT_EQ(points, c.points) << "patient " << c.pid;
        }
        // A patient without a recorded value is told so, not shown empty axes.
        EXPECT_EQ(d.weightTitle.contains(QStringLiteral("لا توجد قيم")), c.points == 0) << "patient " << c.pid;
        EXPECT_EQ(d.axesShown, c.points > 0) << "patient " << c.pid;
        if (c.pid == 9003) {
            ASSERT_EQ(d.weight.value(0).size(), 2);
            // Two consultations on one day give two separate points with the same x; they are not
            // merged.
            EXPECT_EQ(d.weight[0][0].x(), d.weight[0][1].x());
        }
    }
}

TEST_F(WeightChartTest, AConsultationWithoutAValueLeavesAGap)
{
    addConsultation(9001, QDate(2024, 1, 1), 60.0, 160);
    // A null weight cuts the weight line into two runs of one point each, while the height,
    // recorded on all three dates, stays one run of three points.
    addConsultation(9001, QDate(2024, 2, 1), QVariant(), 161);  // weight not recorded
    addConsultation(9001, QDate(2024, 3, 1), 62.0, 162);
    const Drawn d = openChart();
    using Run = QList<QPointF>;
    EXPECT_EQ(d.weight, (QList<Run>{{QPointF(x(QDate(2024, 1, 1)), 60.0)}, {QPointF(x(QDate(2024, 3, 1)), 62.0)}}));
    ASSERT_EQ(d.height.size(), 1);
    EXPECT_EQ(d.height[0].size(), 3);
}

}  // namespace
}  // namespace followup_test
