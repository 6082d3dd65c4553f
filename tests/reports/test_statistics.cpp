// The statistics window and the report chooser over a practice database: counts per
// day, payments rather than fees, months as the date dimension, rearranging.

#include "build_paths.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "core/foundation/window_registry.h"
#include "data/field.h"
#include "reports/p_repch.h"
#include "reports/p_repmodul.h"
#include "reports/p_statist.h"
#include "support/test_database.h"

#include <QTableWidget>
#include <QChartView>
#include <QChart>
#include <QValueAxis>
#include <QLegendMarker>
#include <QLegend>
#include <gtest/gtest.h>

namespace reports { void registerWindows(); }

using namespace reports;

namespace {

class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override { m_modul = testsupport::startModul(testsupport::freshPracticeDatabase()); }
    void TearDown() override { core::setModalRunner({}); }

    void consult(int did, const QString& name, const QDate& day, const QString& marad, double fee, double pay)
    {
        m_modul->master->execute(
            QStringLiteral("INSERT INTO PATIENTSD (DID, PID, ALLN, DDATE, MARAD, FEE, PAY) VALUES (?, 1, ?, ?, ?, ?, ?)"),
            {did, name, data::wallClock(day), marad, fee, pay});
    }

    // The figure of the grid at a row label and a column header.
    static QString figure(QTableWidget* grid, const QString& rowLabel, const QString& column)
    {
        int col = -1;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->horizontalHeaderItem(c)->text() == column)
                col = c;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text() == rowLabel && col >= 0)
                return grid->item(r, col)->text();
        return QStringLiteral("<none>");
    }

    std::unique_ptr<core::Tmodul> m_modul;
};

}  // namespace

TEST_F(StatisticsTest, CountsPerMonthAndDiagnosisWithPaymentsNotFees)
{
    consult(1, QStringLiteral("Adam Khoury"), QDate(2024, 3, 9), QStringLiteral("Flu"), 100, 60);
    consult(2, QStringLiteral("Adam Khoury"), QDate(2024, 3, 9), QStringLiteral("Flu"), 100, 40);  // same day: counts 2
    consult(3, QStringLiteral("Amal Saad"), QDate(2024, 3, 28), QStringLiteral("Flu"), 80, 80);
    consult(4, QStringLiteral("Amal Saad"), QDate(2024, 4, 2), QStringLiteral("Otitis"), 90, 0);

    Tf_statist w;
    w.openCube();
    EXPECT_EQ(w.cube().recordCount(), 3);  // the source query groups the same day
    QTableWidget* grid = w.grid();
    // Initial arrangement: months on the columns, diagnosis open on the rows, name closed.
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("المرض"));
    EXPECT_EQ(figure(grid, QStringLiteral("Flu"), QStringLiteral("03/2024")), QStringLiteral("3"));
    EXPECT_EQ(figure(grid, QStringLiteral("Flu"), QStringLiteral("04/2024")), QStringLiteral("0"));
    EXPECT_EQ(figure(grid, QStringLiteral("Otitis"), QStringLiteral("04/2024")), QStringLiteral("1"));
    EXPECT_EQ(figure(grid, QStringLiteral("Total"), QStringLiteral("Total")), QStringLiteral("4"));

    w.setSummary(PivotCube::Amount);
    EXPECT_EQ(figure(grid, QStringLiteral("Flu"), QStringLiteral("03/2024")), QStringLiteral("180.00"));
    EXPECT_EQ(figure(grid, QStringLiteral("Total"), QStringLiteral("Total")), QStringLiteral("180.00"));

    // Opening the name dimension adds the patients under each diagnosis, with subtotals.
    w.setSummary(PivotCube::Count);
    w.toggleDimension(PivotCube::Name);
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r)
        rows << (grid->item(r, 0) ? grid->item(r, 0)->text() : QString()) + QLatin1Char('|') +
                    (grid->item(r, 1) ? grid->item(r, 1)->text() : QString());
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Flu|Adam Khoury"), QStringLiteral("Flu|Amal Saad"),
                                 QStringLiteral("Flu|Total"), QStringLiteral("Otitis|Amal Saad"),
                                 QStringLiteral("Otitis|Total"), QStringLiteral("Total|")}));
    const PivotCube::Entry adam{{0, 0}, false, {}};
    const PivotCube::Entry march{{0}, false, {}};
    EXPECT_EQ(w.cube().cell(adam, march), 2);

    // Moving the date to the rows leaves only the grand total on the columns.
    w.moveDimension(PivotCube::Date, true, 0);
    EXPECT_EQ(grid->columnCount(), 3 + 1);
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("Total"));
    EXPECT_GT(w.chartCategoryCount(), 0);
}

TEST_F(StatisticsTest, ChooserPrintsListsAndOpensStatistics)
{
    registerWindows();
    Trepmodul::setProgramFolder(QStringLiteral(VANDOR_SOURCE_DIR "/templates"));
    QStringList shown;
    core::setModalRunner([&shown](QDialog& d) {
        shown << d.objectName();
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(core::hasWindow(QStringLiteral("Tf_repch")));
    Tf_repch chooser;
    chooser.btnPatientsClick();
    EXPECT_TRUE(repmodul->frxReport1->fileName.endsWith(QStringLiteral("/allpatients.fr3")));
    chooser.btnConsultationsClick();
    EXPECT_TRUE(repmodul->frxReport1->fileName.endsWith(QStringLiteral("/alldetail.fr3")));
    chooser.btnStatistClick();
    chooser.btnDesignClick();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Tf_preview"), QStringLiteral("Tf_preview"), QStringLiteral("Tf_statist"),
                                  QStringLiteral("Tf_design")}));
    Trepmodul::setProgramFolder({});
}

TEST(StatisticsChart, SmallestEntriesShareTheLastBar)
{
    using G = QVector<QVector<int>>;
    EXPECT_EQ(Tf_statist::chartGroups({1, 2}, 3), (G{{0}, {1}}));
    EXPECT_EQ(Tf_statist::chartGroups({5, 1, 7}, 3), (G{{0}, {1}, {2}}));
    // The largest keep their bars in the axis' order; the others share one.
    EXPECT_EQ(Tf_statist::chartGroups({5, 1, 7, 2}, 3), (G{{0}, {2}, {1, 3}}));
    EXPECT_EQ(Tf_statist::chartGroups({1, 1, 1, 1, 1}, 2), (G{{0}, {1, 2, 3, 4}}));
}

TEST_F(StatisticsTest, ChartOfManyDiagnosesKeepsEveryOneReachable)
{
    for (int i = 0; i < 65; ++i)
        consult(i + 1, QStringLiteral("Amal Saad"), QDate(2024, 3, 1 + i % 28), QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')), 10, 10);
    Tf_statist w;
    w.openCube();
    EXPECT_EQ(w.chartCategoryCount(), 60);
    // The note counts the diagnoses drawn on their own (59) of all (65), not the bars.
    EXPECT_TRUE(w.chartNote().contains(QStringLiteral("59"))) << w.chartNote().toStdString();
    EXPECT_TRUE(w.chartNote().contains(QStringLiteral("65"))) << w.chartNote().toStdString();
    // The six shared diagnoses are drawn against an axis of their own, the rest to scale.
    const QList<QChartView*> views = w.findChildren<QChartView*>();
    ASSERT_EQ(views.size(), 1);
    QChart* chart = views.first()->chart();
    const QList<QAbstractAxis*> right = chart->axes(Qt::Vertical);
    ASSERT_EQ(right.size(), 2);
    double most[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        most[i] = static_cast<QValueAxis*>(right[i])->max();
    EXPECT_LT(std::min(most[0], most[1]), 6);   // one consultation per diagnosis
    EXPECT_GE(std::max(most[0], most[1]), 6);   // six together
    // Every legend entry names its series.
    for (QLegendMarker* marker : chart->legend()->markers())
        if (marker->isVisible())
            EXPECT_FALSE(marker->label().trimmed().isEmpty());
}
