// Texts with [expressions] over a query: literal runs, columns with their formats, page
// tokens and names that are not datasets, evaluated again after the query is reopened
// on other columns.

#include "core/data_module/p_modul.h"
#include "data/query.h"
#include "reports/report_data.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Each test gets a module on a fresh practice database and one open query, registered in m_views
// under the name "q" that the bracketed expressions use.
class ExpressionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_modul = testsupport::startModul(testsupport::freshPracticeDatabase());
        m_query = std::make_unique<data::Query>(m_modul->master);
        // RDB$DATABASE has a single row, so the query yields one row with NAME 'Adam' and FEE
        // 1234.5.
        openOn({QStringLiteral("SELECT CAST('Adam' AS VARCHAR(10)) AS NAME, CAST(1234.5 AS DOUBLE PRECISION) AS FEE"),
                QStringLiteral("FROM RDB$DATABASE")});
        // m_query keeps ownership and m_views holds only the pointer, so reopening the query in
        // openOn changes what the registered "q" shows without registering it again.
        m_views.insert(QStringLiteral("q"), m_query.get());
    }

    // The query is closed before its SQL is replaced and opened again on the same object, so an
    // Evaluator built earlier reads the new columns.
    void openOn(const QStringList& sql)
    {
        m_query->close();
        m_query->setSql(sql);
        m_query->open();
    }

    std::unique_ptr<core::Tmodul> m_modul;
    std::unique_ptr<data::Query> m_query;
    DataViews m_views;
};

}  // namespace

TEST_F(ExpressionsTest, TextsExpandTheirColumnsFormatsAndTokens)
{
    Evaluator ev(m_views);
    ev.setRow(QStringLiteral("q"), 0, 1);
    // The format argument applies only when the bracket names none after '|'. FEE 1234.5 gives
    // "1,234.50" with "#,##0.00" and "1235" with "0", but "|0.0" keeps "1234.5". An unknown column
    // expands to empty, an unquoted name still resolves, and tokens, datasets not in the views,
    // empty brackets and an unclosed bracket stay as written.
    const struct { QString text, format, expected; } cases[] = {
        {QStringLiteral("Name: [q.\"NAME\"]!"), QString(), QStringLiteral("Name: Adam!")},
        {QStringLiteral("[q.\"FEE\"]"), QStringLiteral("#,##0.00"), QStringLiteral("1,234.50")},
        {QStringLiteral("[q.\"FEE\"]"), QStringLiteral("0"), QStringLiteral("1235")},  // same text, other format
        {QStringLiteral("[q.\"FEE\"|0.0] L.L"), QStringLiteral("#,##0.00"), QStringLiteral("1234.5 L.L")},
        {QStringLiteral("[q.NAME] [q.\"NOSUCH\"]."), QString(), QStringLiteral("Adam .")},
        {QStringLiteral("[Page#] of [zz.\"NAME\"]"), QString(), QStringLiteral("[Page#] of [zz.\"NAME\"]")},
        {QStringLiteral("[] [q.\"NAME\""), QString(), QStringLiteral("[] [q.\"NAME\"")},
    };
    for (int round = 0; round < 2; ++round)  // the second round reads the texts as compiled
        for (const auto& c : cases)
            EXPECT_EQ(ev.expand(c.text, c.format).toStdString(), c.expected.toStdString()) << c.text.toStdString() << " round " << round;
}

TEST_F(ExpressionsTest, AQueryReopenedOnOtherColumnsIsReadByName)
{
    Evaluator ev(m_views);
    ev.setRow(QStringLiteral("q"), 0, 1);
    const QString text = QStringLiteral("[q.\"NAME\"] paid [q.\"FEE\"|0.00]");
    ASSERT_EQ(ev.expand(text, {}).toStdString(), "Adam paid 1234.50");

    // The columns now come in the other order, so finding them by position would swap the values.
    // By name, FEE 80 with "0.00" gives "80.00".
    openOn({QStringLiteral("SELECT CAST(80 AS DOUBLE PRECISION) AS FEE, CAST('Amal' AS VARCHAR(10)) AS NAME"),
            QStringLiteral("FROM RDB$DATABASE")});
    EXPECT_EQ(ev.expand(text, {}).toStdString(), "Amal paid 80.00");

    // FEE no longer exists, so its bracket expands to nothing and only the trailing space is left.
    openOn({QStringLiteral("SELECT CAST('Nour' AS VARCHAR(10)) AS NAME FROM RDB$DATABASE")});
    EXPECT_EQ(ev.expand(text, {}).toStdString(), "Nour paid ");
}
