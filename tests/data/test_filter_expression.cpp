// Tests for data::FilterExpression: parsing, the columns it reports, and how
// it evaluates rows of mixed value types, NULLs and dates.

#include "data/filter_expression.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

using data::FilterExpression;

// Evaluates expr against a row keyed by upper-case column names. Asking for a
// column the row does not have is a test failure.
bool eval(const QString& expr, const QVariantMap& row)
{
    // Construction parses the text, so a malformed expr throws std::runtime_error out of eval
    // (errorOf relies on that) instead of giving false.
    const FilterExpression filter(expr);
    // matches pulls each value it needs through this callback, by upper-cased column name, instead
    // of being handed the whole row.
    return filter.matches([&](const QString& column) {
        // EXPECT rather than ASSERT so the lambda still returns; a missing key then yields an
        // invalid QVariant from row.value, which the filter treats as NULL.
        EXPECT_TRUE(row.contains(column)) << "asked for column " << column.toStdString();
        return row.value(column);
    });
}

// One expression, the row it is evaluated against, and the result matches must give.
struct Case {
    const char* expr;
    QVariantMap row;
    bool expected;
};

void runCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // All cases share one test, so each failure is labelled with its expression text.
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(eval(QString::fromUtf8(c.expr), c.row), c.expected);
    }
}

// Returns the message of the std::runtime_error thrown while parsing, or an empty string when the
// text parses; any other exception type is not caught here.
std::string errorOf(const QString& expr)
{
    try {
        FilterExpression filter(expr);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

}  // namespace

TEST(FilterExpression, EmptyTextMatchesEveryRowWithoutReadingIt)
{
    // Blank text counts as empty however it is made up: nothing, spaces, or tab and newline.
    for (const char* text : {"", "   ", "\t\n"}) {
        const FilterExpression filter{QString::fromLatin1(text)};
        EXPECT_TRUE(filter.columns().isEmpty());
        // The callback fails the test if it is ever called, proving an empty filter answers true
        // without reading a single column.
        EXPECT_TRUE(filter.matches([](const QString& column) {
            ADD_FAILURE() << "read column " << column.toStdString();
            return QVariant();
        }));
    }
}

TEST(FilterExpression, ReportsEachColumnOnceUpperCasedInOrderOfUse)
{
    // Mixes bare, double-quoted and bracketed names, different letter cases, spaces inside
    // brackets, a column inside an IN list and a quoted literal on the left of '='.
    const FilterExpression filter(QStringLiteral(
        "alln LIKE 'A%' AND (\"Pid\" > 3 OR [ sex ] IN ('M', tel)) AND NOT Alln IS NULL AND 'x' = [pid]"));
    // ALLN comes from LIKE, PID from "Pid", SEX from [ sex ] with its spaces trimmed, TEL from the
    // IN list; the later Alln and [pid] add nothing, and 'x' is a value, not a column.
    EXPECT_EQ(filter.columns(), (QStringList{"ALLN", "PID", "SEX", "TEL"}));
}

TEST(FilterExpression, ComparesNumbersNumerically)
{
    // "N > 9" with 10 is true only if compared as numbers, since "10" sorts before "9" as text;
    // 9007199254740993 against 9007199254740992 must differ, which a double could not tell apart;
    // text that reads as a number ("042", " 100 ", "4.50") compares numerically, and "abc" falls
    // back to text.
    runCases({
        {"N = 5", {{"N", 5}}, true},
        {"N = 5.0", {{"N", 5}}, true},
        {"N <> 5", {{"N", 5}}, false},
        {"N != 4", {{"N", 5}}, true},
        {"N > 9", {{"N", 10}}, true},  // not "10" < "9" as text
        {"N < 5.5", {{"N", 5}}, true},
        {"N >= 2.5", {{"N", 2.5}}, true},
        {"N <= 2.4", {{"N", 2.5}}, false},
        {"N = -3", {{"N", -3}}, true},
        {"N > -0.5", {{"N", 0}}, true},
        {"N = .5", {{"N", 0.5}}, true},
        {"N > 4000000000", {{"N", qint64(4000000001)}}, true},
        {"N = 9007199254740993", {{"N", qint64(9007199254740992)}}, false},  // beyond a double's precision
        {"A = B", {{"A", 7}, {"B", 7.0}}, true},
        // a number against text reads the text as a number, or else compares as text
        {"N = '42'", {{"N", 42}}, true},
        {"N < ' 100 '", {{"N", 42}}, true},
        {"S = 42", {{"S", QStringLiteral("042")}}, true},
        {"S = 42", {{"S", QStringLiteral("abc")}}, false},
        {"S = 4.5", {{"S", QStringLiteral("4.50")}}, true},
    });
}

TEST(FilterExpression, ComparesTextExactlyButIgnoresTrailingBlanks)
{
    // Trailing blanks on either side are dropped, leading ones are not; case matters, and 'smith'
    // > 'Smith' because lower-case letters come after upper-case ones; a doubled quote is one
    // quote; a byte array holding 0xE9 equals 'café', so its bytes are read as Latin-1 characters.
    runCases({
        {"S = 'Smith'", {{"S", QStringLiteral("Smith   ")}}, true},
        {"S = 'Smith  '", {{"S", QStringLiteral("Smith")}}, true},
        {"S <> 'Smith'", {{"S", QStringLiteral("Smith ")}}, false},
        {"S = ' Smith'", {{"S", QStringLiteral("Smith")}}, false},
        {"S = 'smith'", {{"S", QStringLiteral("Smith")}}, false},
        {"S < 'Smithy'", {{"S", QStringLiteral("Smith")}}, true},
        {"S > 'Smith'", {{"S", QStringLiteral("smith")}}, true},
        {"S = 'O''Brien'", {{"S", QStringLiteral("O'Brien")}}, true},
        {"S = ''''", {{"S", QStringLiteral("'")}}, true},
        {"S = ''", {{"S", QStringLiteral("  ")}}, true},
        {"S = 'سمير'", {{"S", QStringLiteral("سمير")}}, true},
        {"B = 'café'", {{"B", QByteArray("caf\xe9")}}, true},
        {"B = 'cafe'", {{"B", QByteArray("caf\xe9")}}, false},
        {"A = B", {{"A", QStringLiteral("x ")}, {"B", QByteArray("x")}}, true},
    });
}

TEST(FilterExpression, LikeMatchesWildcardsCaseSensitively)
{
    const QVariantMap smith{{"S", QStringLiteral("Smith")}};
    // % takes any run, including none, and _ exactly one character; "%a%b" on "xaxbab" is true
    // only if the matcher retries after the first b at index 3 leaves "ab" over; numbers are
    // matched as their digits, and the date 2024-03-05 as text ending "/03/2024".
    runCases({
        {"S LIKE 'Sm%'", smith, true},
        {"S LIKE 'sm%'", smith, false},
        {"S LIKE '%ith'", smith, true},
        {"S LIKE 'S%h'", smith, true},
        {"S LIKE '%m%t%'", smith, true},
        {"S LIKE 'Sm_th'", smith, true},
        {"S LIKE 'Sm_h'", smith, false},
        {"S LIKE '_mith_'", smith, false},
        {"S LIKE 'Smith%'", smith, true},
        {"S LIKE 'Smit'", smith, false},
        {"S LIKE '%%'", smith, true},
        {"S NOT LIKE 'Sm%'", smith, false},
        {"S not like 'X%'", smith, true},
        {"S LIKE '%'", {{"S", QString("")}}, true},
        {"S LIKE '_'", {{"S", QString("")}}, false},
        {"S LIKE 'Smith'", {{"S", QStringLiteral("Smith   ")}}, true},  // CHAR padding
        {"S LIKE '%a%b'", {{"S", QStringLiteral("xaxbab")}}, true},  // needs backtracking
        {"S LIKE '%a%b'", {{"S", QStringLiteral("xaxbax")}}, false},
        {"S LIKE '100%'", {{"S", QStringLiteral("100% sure")}}, true},
        {"N LIKE '12%'", {{"N", 1234}}, true},
        {"B LIKE 'caf_'", {{"B", QByteArray("caf\xe9")}}, true},
        {"D LIKE '%/03/2024'", {{"D", QDate(2024, 3, 5)}}, true},
    });
}

// CONTAINING: a part of the value's text, whatever the letter case; numbers and dates by
// the text LIKE reads; NULL matches neither it nor its negation.
TEST(FilterExpression, ContainingMatchesAPartOfTheTextIgnoringCase)
{
    const QVariantMap tel{{"T", QStringLiteral("+1 555 0101")}};
    const QVariantMap name{{"T", QStringLiteral("Smith Jones")}};
    // The date 2023-11-23 contains both '/2023' and '23/11', so dates read day first; '%' is
    // looked for as a plain character.
    runCases({
        {"T CONTAINING '+1 555'", tel, true},
        {"T CONTAINING '0101'", tel, true},
        {"T CONTAINING '5550'", tel, false},
        {"T CONTAINING 'JONES'", name, true},
        {"T CONTAINING 'th jo'", name, true},
        {"T NOT CONTAINING 'smith'", name, false},
        {"T CONTAINING ''", name, true},
        {"T CONTAINING '%'", name, false},  // no wildcards: the text as typed
        {"N CONTAINING '12'", {{"N", 3120}}, true},
        {"N CONTAINING '13'", {{"N", 3120}}, false},
        {"D CONTAINING '/2023'", {{"D", QDate(2023, 11, 23)}}, true},
        {"D CONTAINING '23/11'", {{"D", QDate(2023, 11, 23)}}, true},
        {"T CONTAINING 'a'", {{"T", QVariant()}}, false},
        {"T NOT CONTAINING 'a'", {{"T", QVariant()}}, false},
    });
    // A number after CONTAINING is refused at parse time, and the message names the operator.
    EXPECT_NE(errorOf(QStringLiteral("T CONTAINING 5")).find("CONTAINING"), std::string::npos);
}

TEST(FilterExpression, InAndBetween)
{
    // BETWEEN includes both ends and does not swap reversed bounds, so 5 AND 1 matches nothing;
    // the first AND after BETWEEN is taken as its bound separator, the next one joins conditions.
    runCases({
        {"S IN ('M', 'F')", {{"S", QStringLiteral("F")}}, true},
        {"S IN ('M', 'F')", {{"S", QStringLiteral("f")}}, false},
        {"S NOT IN ('M', 'F')", {{"S", QStringLiteral("X")}}, true},
        {"S NOT IN ('M', 'F')", {{"S", QStringLiteral("M")}}, false},
        {"N IN (1, 2.5, 3)", {{"N", 2.5}}, true},
        {"N IN (3)", {{"N", 2}}, false},
        {"N IN (M, 9)", {{"N", 4}, {"M", 4}}, true},
        {"N BETWEEN 1 AND 5", {{"N", 1}}, true},
        {"N BETWEEN 1 AND 5", {{"N", 5}}, true},
        {"N BETWEEN 1 AND 5", {{"N", 6}}, false},
        {"N BETWEEN 5 AND 1", {{"N", 3}}, false},
        {"N NOT BETWEEN 1 AND 5", {{"N", 0}}, true},
        {"S BETWEEN 'B' AND 'D'", {{"S", QStringLiteral("Cole")}}, true},
        // the AND inside BETWEEN belongs to it; the next one joins conditions
        {"N BETWEEN 1 AND 5 AND S = 'x'", {{"N", 3}, {"S", QStringLiteral("x")}}, true},
        {"N BETWEEN 1 AND 5 AND S = 'x'", {{"N", 3}, {"S", QStringLiteral("y")}}, false},
    });
}

TEST(FilterExpression, AndBindsTighterThanOrAndNotTighterThanAnd)
{
    // With A=1, B=0, C=0: "A = 1 OR B = 1 AND C = 1" is true OR (false AND false), which is true,
    // while the bracketed form is (true) AND false, which is false.
    const QVariantMap row{{"A", 1}, {"B", 0}, {"C", 0}};
    runCases({
        {"A = 1 OR B = 1 AND C = 1", row, true},
        {"(A = 1 OR B = 1) AND C = 1", row, false},
        {"B = 1 AND C = 1 OR A = 1", row, true},
        {"NOT A = 1 AND B = 1", row, false},  // (NOT A = 1) AND B = 1
        {"NOT (A = 1 AND B = 1)", row, true},
        {"NOT NOT A = 1", row, true},
        {"((A = 1)) and (b = 0) AND [c] = 0", row, true},
        {"a = 1 Or B = 5", row, true},
        {"A = 2 OR B = 2 OR C = 0", row, true},
        {"A = 1 AND B = 0 AND C = 1", row, false},
    });
}

TEST(FilterExpression, NullMakesEveryComparisonFail)
{
    const QVariantMap row{{"X", QVariant()}, {"Y", QVariant()}, {"N", 1},
                          // a null of a known type, as database layers hand back
                          {"T", QVariant(QMetaType::fromType<QString>())}};
    // NULL makes a comparison unknown and an unknown outcome is false, and NOT keeps it unknown;
    // "N NOT IN (2, X)" stays unknown since 1 might equal X, whereas "N IN (1, X)" is settled by 1
    // = 1; T, a typed null string, is NULL and not the empty string.
    runCases({
        {"X = 1", row, false},
        {"X <> 1", row, false},
        {"X = Y", row, false},
        {"X <> Y", row, false},
        {"N = X", row, false},
        {"X < 'a'", row, false},
        {"NOT X = 1", row, false},
        {"NOT (X = 1 OR N = 2)", row, false},
        {"X LIKE '%'", row, false},
        {"X NOT LIKE 'a%'", row, false},
        {"NOT X LIKE 'a%'", row, false},
        {"X IN (1, 2)", row, false},
        {"X NOT IN (1, 2)", row, false},
        {"N NOT IN (2, X)", row, false},  // 1 might be the unknown value
        {"N IN (1, X)", row, true},
        {"X BETWEEN 1 AND 5", row, false},
        {"X NOT BETWEEN 1 AND 5", row, false},
        {"N BETWEEN X AND 5", row, false},
        {"N NOT BETWEEN X AND 0", row, true},  // above 0 settles it
        {"X IS NULL", row, true},
        {"X IS NOT NULL", row, false},
        {"N is null", row, false},
        {"N IS NOT NULL", row, true},
        {"T IS NULL", row, true},
        {"T = ''", row, false},
        {"X = 1 OR N = 1", row, true},
        {"X = 1 AND N = 1", row, false},
        {"NOT (X = 1 AND N = 2)", row, true},  // N = 2 is false whatever X is
    });
}

TEST(FilterExpression, ReadsDateLiteralsAgainstDateValues)
{
    const QVariantMap day{{"D", QDate(2024, 3, 5)}};
    const QVariantMap afternoon{{"D", QDateTime(QDate(2024, 3, 5), QTime(14, 30))}};
    // The literal is read as day/month/year, ISO or day.month.year, trimmed; '03/05/2024' is 3
    // May, so it misses; a plain date acts as midnight, so it is below 00:00:01 and equal to
    // "00:00"; the 14:30 value is not equal to its bare day but lies within that day up to 23:59.
    runCases({
        {"D = '05/03/2024'", day, true},
        {"D = '2024-03-05'", day, true},
        {"D = '05.03.2024'", day, true},
        {"D = ' 05/03/2024 '", day, true},
        {"D = '03/05/2024'", day, false},
        {"D > '04/03/2024'", day, true},
        {"D < '2023-12-31'", day, false},
        {"D < '2024-03-05 00:00:01'", day, true},
        {"D = '05/03/2024 00:00'", day, true},
        {"D IN ('01/01/2024', '05/03/2024')", day, true},
        {"D = '05/03/2024'", afternoon, false},
        {"D BETWEEN '05/03/2024' AND '05/03/2024 23:59'", afternoon, true},
        {"D >= '05/03/2024 14:30'", afternoon, true},
        {"D > '05/03/2024 14:30:00'", afternoon, false},
        {"D = '2024-03-05 14:30:00'", afternoon, true},
        {"D > '06/03/2024'", afternoon, false},
        {"D = E", {{"D", QDate(2024, 3, 5)}, {"E", QDateTime(QDate(2024, 3, 5), QTime(0, 0))}}, true},
        {"D = E", {{"D", QDate(2024, 3, 5)}, {"E", QStringLiteral("05/03/2024")}}, true},
        {"T < '09:00'", {{"T", QTime(8, 15)}}, true},
        {"T = '08:15:30'", {{"T", QTime(8, 15, 30)}}, true},
        {"D IS NOT NULL", {{"D", QDate(2024, 3, 5)}}, true},
        // dates read as dates only when they meet one
        {"S = '05/03/2024'", {{"S", QStringLiteral("2024-03-05")}}, false},
    });
}

TEST(FilterExpression, UnreadableDateFailsWhenItMeetsADateValue)
{
    const FilterExpression filter(QStringLiteral("D = '31/02/2024'"));  // no such day
    // Against a string value the impossible date is only compared as text and gives false; only
    // against a QDate is it read as a date, and that throws at match time, not at parse time.
    EXPECT_FALSE(filter.matches([](const QString&) { return QVariant(QStringLiteral("31/02/2024x")); }));
    EXPECT_THROW(filter.matches([](const QString&) { return QVariant(QDate(2024, 3, 1)); }),
                 std::runtime_error);
    // NULL is decided before the literal is looked at
    EXPECT_FALSE(filter.matches([](const QString&) { return QVariant(); }));

    // A number, a word, year-first slashes and '8h15' all fail to read as a date or time; the
    // callback gives T a QTime and every other column a QDate.
    for (const char* expr : {"D = 5", "D = 'yesterday'", "D > '2024/03/05'", "T = '8h15'"}) {
        SCOPED_TRACE(expr);
        const FilterExpression f{QString::fromLatin1(expr)};
        EXPECT_THROW(f.matches([](const QString& column) {
            return column == QLatin1String("T") ? QVariant(QTime(8, 15)) : QVariant(QDate(2024, 3, 5));
        }), std::runtime_error);
    }
}

TEST(FilterExpression, SyntaxErrorsSayWhatAndWhere)
{
    // Each case gives two fragments the message must both contain: what was expected and where, as
    // a 1-based "position N" or "end"; in "A = 1 B = 2" the stray B is the 7th character.
    const struct {
        const char* expr;
        const char* fragments[2];
    } cases[] = {
        {"ALLN =", {"expected a column name or a value", "end"}},
        {"ALLN = 'abc", {"not closed", "position 8"}},
        {"[ALLN = 1", {"not closed", "position 1"}},
        {"(A = 1", {"expected )", "end"}},
        {"A = 1 B = 2", {"expected AND, OR", "position 7"}},
        {"A = 1)", {"expected AND, OR", "position 6"}},
        {"A LIKE 5", {"quoted pattern", "position 8"}},
        {"A LIKE B", {"quoted pattern", "position 8"}},
        {"A NOT = 1", {"after NOT", "position 7"}},
        {"A IN ()", {"expected a column name or a value", "position 7"}},
        {"A IN (1, 2", {"expected )", "end"}},
        {"A BETWEEN 1 OR 2", {"expected AND", "position 13"}},
        {"A IS NOT 5", {"expected NULL", "position 10"}},
        {"A # 1", {"unexpected character '#'", "position 3"}},
        {"A", {"expected a comparison", "end"}},
        {"A == 1", {"expected a column name or a value", "position 4"}},
        {"AND = 1", {"expected a column name or a value", "position 1"}},
        {"A = 1 AND", {"expected a column name or a value", "end"}},
        {"\"\" = 1", {"expected a column name or a value", "position 1"}},
        {"A = - 'x'", {"expected a column name or a value", "position 5"}},
        {"()", {"expected a column name or a value", "position 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        const std::string message = errorOf(QString::fromLatin1(c.expr));
        // ASSERT returns from the whole test, so an expression that parses stops the remaining
        // cases from being checked.
        ASSERT_FALSE(message.empty()) << "no error";
        for (const char* fragment : c.fragments)
            EXPECT_NE(message.find(fragment), std::string::npos) << message;
    }
}

TEST(FilterExpression, MovedFilterKeepsItsCondition)
{
    FilterExpression filter(QStringLiteral("N = 1"));
    // Move assignment replaces the parsed "N = 1" condition; the move construction below must then
    // carry "N = 2" and its column list.
    filter = FilterExpression(QStringLiteral("N = 2"));
    FilterExpression moved(std::move(filter));
    EXPECT_TRUE(moved.matches([](const QString&) { return QVariant(2); }));
    EXPECT_FALSE(moved.matches([](const QString&) { return QVariant(1); }));
    EXPECT_EQ(moved.columns(), QStringList{"N"});
}
