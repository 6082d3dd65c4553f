// Weekday numbering, the next date on a weekday, times after an appointment, and the
// doctor lists' search condition.
#include "appointments/appointment_rules.h"
#include "core/patient_search/name_match.h"

#include <gtest/gtest.h>

using namespace appointments;

namespace {

TEST(AppointmentRules, WeekdaysCountFromSaturday)
{
    // 6 January 2024 is a Saturday.
    for (int i = 0; i < 7; ++i) {
        const QDate d = QDate(2024, 1, 6).addDays(i);
        EXPECT_EQ(scheduleWeekday(d), i) << d.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(startTimeField(i), QStringLiteral("F%1").arg(i));
    }
    EXPECT_TRUE(startTimeField(-1).isEmpty());
    EXPECT_TRUE(startTimeField(7).isEmpty());
}

TEST(AppointmentRules, NextDateOnTheChosenWeekday)
{
    struct Case { QDate today; int weekday; int daysAhead; };
    const QDate wednesday(2024, 1, 3), saturday(2024, 1, 6), friday(2024, 1, 5), sunday(2024, 1, 7);
    const Case cases[] = {
        {wednesday, 0, 3},  // Saturday
        {saturday, 0, 7},   // the same weekday: a week ahead
        {friday, 5, 6},     // Thursday
        {wednesday, 5, 1},  // Thursday, tomorrow
        {sunday, 0, 6},
        {friday, 6, 7},
        {saturday, 6, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextDateOnWeekday(c.today, c.weekday), c.today.addDays(c.daysAhead))
            << c.today.toString(Qt::ISODate).toStdString() << " -> " << c.weekday;
}

TEST(AppointmentRules, TimeAfterCarriesHoursAndStaysOnItsDate)
{
    struct Case { QTime base; int minutes; QTime expected; };
    const Case cases[] = {
        {QTime(9, 45), 30, QTime(10, 15)},
        {QTime(16, 0), 0, QTime(16, 0)},
        {QTime(8, 0, 30, 250), 90, QTime(9, 30, 30, 250)},  // seconds and milliseconds kept
        {QTime(10, 50), 130, QTime(13, 0)},
        {QTime(23, 29), 30, QTime(23, 59)},
        {QTime(23, 30), 30, QTime(23, 59)},  // would be midnight
        {QTime(23, 50), 20, QTime(23, 59)},  // would pass midnight
        {QTime(), 15, QTime(0, 15)},         // no base time counts as 00:00
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeAfter(c.base, c.minutes), c.expected) << c.base.toString().toStdString() << " + " << c.minutes;
}

TEST(AppointmentRules, SearchConditionKeepsTheTextInsideItsLiterals)
{
    // The name is compared in the search's form (the typed text folded, the column folded
    // by the statement); the code as typed.
    const QString name = core::sqlMatchForm(QStringLiteral("alln"));
    struct Case { QString text; QString line; };
    const Case cases[] = {
        {QStringLiteral("12"), QStringLiteral("where (N like '%12%' or fax like '12')")},
        {QStringLiteral(" Ali"), QStringLiteral("where (N like '% ali%' or fax like ' Ali')")},  // untrimmed
        {QStringLiteral("O'Neil"), QStringLiteral("where (N like '%o''neil%' or fax like 'O''Neil')")},
        {QStringLiteral("x') or (1=1"), QStringLiteral("where (N like '%x'') or (1=1%' or fax like 'x'') or (1=1')")},
        {QStringLiteral("أحمد"), QStringLiteral("where (N like '%احمد%' or fax like 'أحمد')")},
        {QStringLiteral("   "), QStringLiteral("  ")},
        {QString(), QStringLiteral("  ")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doctorSearchLine(c.text), QString(c.line).replace(QStringLiteral("(N like"), QStringLiteral("(") + name + QStringLiteral(" like")))
            << c.text.toStdString();
    EXPECT_TRUE(name.startsWith(QStringLiteral("replace("))) << name.toStdString();
}

}  // namespace
