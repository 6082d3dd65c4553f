#pragma once

// FilterExpression: the condition language a dataset's filter is written in,
// parsed once and then evaluated against one row at a time.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace data {

// Grammar (keywords and column names are case-insensitive):
//   expr      := term { OR term }
//   term      := factor { AND factor }
//   factor    := NOT factor | '(' expr ')' | predicate
//   predicate := operand ( '=' | '<>' | '!=' | '<' | '>' | '<=' | '>=' ) operand
//              | operand [NOT] LIKE 'pattern'          -- % any run, _ one character
//              | operand [NOT] CONTAINING 'text'       -- a part of the value, forms folded
//              | operand [NOT] IN ( operand { , operand } )
//              | operand [NOT] BETWEEN operand AND operand   -- bounds included
//              | operand IS [NOT] NULL
//   operand   := column | 'text' | number
//   column    := NAME | "NAME" | [NAME]
// Text literals double a quote to contain one ('O''Brien'); numbers are
// integers or decimals with a dot, optionally negative.
//
// Evaluation:
// - A NULL operand makes a predicate unknown, and unknown never matches.
//   AND, OR and NOT follow SQL's three-valued logic, so NOT (X = 1),
//   X <> 1, X NOT IN (...) and X NOT LIKE '...' all leave out rows where X
//   is NULL; only IS NULL / IS NOT NULL test for NULL.
// - Two numbers compare numerically. A number against text reads the text
//   as a number; text that is not a number is compared as text instead.
// - Text compares exactly (case-sensitive), ignoring trailing blanks on
//   either side. QByteArray values are Latin-1 text. LIKE is case-sensitive
//   and matches the value without its trailing blanks.
// - A QDate/QDateTime compared with text reads the text as a date in one of
//   dd/MM/yyyy, dd/MM/yyyy hh:mm, dd/MM/yyyy hh:mm:ss, yyyy-MM-dd,
//   yyyy-MM-dd hh:mm:ss, dd.MM.yyyy; a date alone means midnight. A QTime
//   reads the text as hh:mm:ss or hh:mm. Whether a literal has to be a date
//   is only known once it meets a row's value, so an unreadable date (or a
//   date compared with a number) throws std::runtime_error from matches().
// - LIKE on a date or number matches its text: dates as dd/MM/yyyy
//   (plus " hh:mm:ss" when the time is not midnight), times as hh:mm:ss.
// - CONTAINING matches when the value's text (read as LIKE reads it) holds the
//   text anywhere, both taken in the matching form setContainingForm() hands
//   in (by default case-folded), so a search matches whichever way it is typed.
// The form CONTAINING compares texts in; the program hands in its search rules once.
void setContainingForm(std::function<QString(QStringView)> form);

class FilterExpression {
public:
    // Parses the expression; throws std::runtime_error (message says what is
    // wrong and at which character position) on a syntax error. Empty or blank
    // text means "no filter": it matches every row.
    explicit FilterExpression(const QString& text);
    ~FilterExpression();
    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;

    // Column names referred to, upper-cased, each once, in order of first use.
    QStringList columns() const;

    // Evaluates for one row; valueOf returns the column's value (a null
    // QVariant is SQL NULL). valueOf is called with upper-cased names only,
    // possibly more than once for the same column.
    bool matches(const std::function<QVariant(const QString& upperColumn)>& valueOf) const;

private:
    struct Node;
    std::unique_ptr<Node> m_root;  // null when there is no filter
};

}  // namespace data
