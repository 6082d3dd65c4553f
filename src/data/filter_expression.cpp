// FilterExpression: tokenizer, recursive-descent parser and evaluator for
// dataset filter conditions. The rules of the language are described in the
// header.

#include "filter_expression.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace data {
namespace {

using RowValues = std::function<QVariant(const QString&)>;

// Every syntax error, and every date or time that cannot be read during matching, ends here, so
// both the FilterExpression constructor and matches() can throw std::runtime_error carrying this
// prefix.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(("filter expression: " + message).toStdString());
}

// ---- values and comparison ---------------------------------------------------

using Stamp = std::pair<qint64, int>;  // Julian day (0 for a time of day), msecs since midnight

// Reads text as a date with an optional time, or (timeOfDay) as a time alone.
// Dates and times are read apart so that no time zone is involved.
std::optional<Stamp> readStamp(const QString& text, bool timeOfDay)
{
    struct Format { const char* date; const char* time; };
    static constexpr Format formats[] = {
        {"dd/MM/yyyy", nullptr}, {"dd/MM/yyyy", "hh:mm"}, {"dd/MM/yyyy", "hh:mm:ss"}, {"yyyy-MM-dd", nullptr},
        {"yyyy-MM-dd", "hh:mm:ss"}, {"dd.MM.yyyy", nullptr}, {nullptr, "hh:mm:ss"}, {nullptr, "hh:mm"}};
    const QString t = text.trimmed();
    // A time of day takes the whole text as its time part. Otherwise the first space splits date
    // from time, so "05/03/2024 14:30" gives the date "05/03/2024" and the time "14:30", and text
    // with no space is all date.
    const qsizetype space = timeOfDay ? 0 : t.indexOf(' ');
    const QString datePart = space < 0 ? t : t.left(space);
    const QString timePart = space < 0 ? QString() : t.mid(space).trimmed();
    for (const Format& f : formats) {
        // A format is skipped when its having a date disagrees with timeOfDay, or its having a
        // time disagrees with whether a time part was found. For "05/03/2024 14:30" only the three
        // date-and-time formats are tried, and the one with hh:mm accepts it. For a time of day
        // only the two time-alone formats qualify, so blank text reads as nothing.
        if (!f.date != timeOfDay || !f.time != timePart.isEmpty())
            continue;
        // A time alone gets Julian day 0, the same day stampOf gives a QTime, so two times compare
        // on their milliseconds alone.
        const QDate date = f.date ? QDate::fromString(datePart, QLatin1String(f.date)) : QDate::fromJulianDay(0);
        // A date alone gets midnight, so '05/03/2024' equals a QDateTime of that day at 00:00.
        const QTime time = f.time ? QTime::fromString(timePart, QLatin1String(f.time)) : QTime(0, 0);
        if (date.isValid() && time.isValid())
            return Stamp{date.toJulianDay(), time.msecsSinceStartOfDay()};
    }
    return std::nullopt;
}

// A literal, or a column's value in the current row. Text literals are read as
// a date and as a time when parsed, for comparisons with date and time values.
struct Value {
    QVariant data;
    // Filled once at parse time for text literals. Row values leave both empty, so stampOf reads
    // their text at each comparison.
    std::optional<Stamp> date, time;
};

bool isNumber(const QVariant& v)
{
    // Bool is not in this list, so a Boolean value meeting a number is compared through its text.
    static const QList<int> types = {QMetaType::Int, QMetaType::UInt, QMetaType::LongLong,
                                     QMetaType::ULongLong, QMetaType::Double, QMetaType::Float};
    return types.contains(v.typeId());
}

QString textOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A midnight QDateTime loses its time, so it matches date-only LIKE patterns and literals:
        // 5 March 2024 at 00:00 gives "05/03/2024", and at 14:30 gives "05/03/2024 14:30:00".
        return dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    default:
        return v.toString();
    }
}

// Only space characters are dropped, not tabs. The view points into s, so the string must outlive
// it; the callers here pass temporaries used within the same full expression.
QStringView withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return QStringView(s).left(n);
}

template <typename T>
int order(const T& a, const T& b) { return (a > b) - (a < b); }

// Date and time values as stamps. Text met by a date is read as one; anything
// else there is an error, since no order between the two would make sense.
Stamp stampOf(const Value& v, bool timeOfDay)
{
    switch (v.data.typeId()) {
    case QMetaType::QDate:
        return {v.data.toDate().toJulianDay(), 0};
    case QMetaType::QDateTime:
        return {v.data.toDateTime().date().toJulianDay(), v.data.toDateTime().time().msecsSinceStartOfDay()};
    case QMetaType::QTime:
        if (timeOfDay)
            return {0, v.data.toTime().msecsSinceStartOfDay()};
        break;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // Literals reuse the stamp read at parse time. Row text, which has none, is read afresh on
        // every call.
        const std::optional<Stamp>& preRead = timeOfDay ? v.time : v.date;
        if (const auto read = preRead ? preRead : readStamp(textOf(v.data), timeOfDay))
            return *read;
        break;
    }
    default:
        break;
    }
    // Reached for a number, a Boolean or unreadable text met by a date, and for a QTime met by a
    // date. It is thrown out of matches() at the first row that reaches this comparison.
    fail(QStringLiteral("'%1' is not a %2").arg(textOf(v.data), QLatin1String(timeOfDay ? "time" : "date")));
}

// <0, 0 or >0 as a is below, equal to or above b; nullopt when either is NULL.
std::optional<int> compare(const Value& a, const Value& b)
{
    if (a.data.isNull() || b.data.isNull())
        return std::nullopt;
    const auto either = [&](QMetaType::Type t) { return a.data.typeId() == t || b.data.typeId() == t; };
    // Any date on either side makes both sides dates; otherwise any QTime makes both times. A
    // QDate against '05/03/2024 14:30' is therefore below it, because the date alone counts as
    // midnight.
    const bool hasDate = either(QMetaType::QDate) || either(QMetaType::QDateTime);
    if (hasDate || either(QMetaType::QTime))
        return order(stampOf(a, !hasDate), stampOf(b, !hasDate));
    QVariant x = a.data, y = b.data;
    // Only when exactly one side is numeric. Int 42 against ' 42 ' trims the text, reads qint64 42
    // and compares equal; '4.5' becomes a double; 'abc' stays text and falls through to the text
    // comparison with "42".
    if (isNumber(x) != isNumber(y)) {  // read the text side as a number if it is one
        QVariant& text = isNumber(x) ? y : x;
        bool ok = false;
        const QString t = textOf(text).trimmed();
        if (const qint64 whole = t.toLongLong(&ok); ok)
            text = whole;
        else if (const double real = t.toDouble(&ok); ok)
            text = real;
    }
    if (isNumber(x) && isNumber(y)) {
        const auto integral = [](const QVariant& v) { return v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float; };
        // Two integral values compare exactly as 64-bit integers; if either is a Double or Float,
        // both are compared as doubles.
        return integral(x) && integral(y) ? order(x.toLongLong(), y.toLongLong()) : order(x.toDouble(), y.toDouble());
    }
    // Case-sensitive; only the sign is used by evaluate. "AB  " and "AB" compare equal.
    return withoutTrailingBlanks(textOf(x)).compare(withoutTrailingBlanks(textOf(y)));
}

std::function<QString(QStringView)>& containingForm()
{
    // One form shared by every expression in the process. Patterns take it at parse time and row
    // values at evaluation, so it must be set before any expression is parsed.
    static std::function<QString(QStringView)> form;
    return form;
}

QString inContainingForm(QStringView text)
{
    return containingForm() ? containingForm()(text) : text.toString().toCaseFolded();
}

// SQL LIKE with % (any run of characters) and _ (any one character).
bool likeMatch(QStringView s, QStringView p)
{
    // Greedy matching that backtracks to the last % seen. For "abcbd" against "a%bd", the % first
    // takes nothing, 'b' fails at 'c', the % takes "bc", then "bd" matches. There is no escape
    // character, and an empty pattern matches only empty text.
    qsizetype si = 0, pi = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == QLatin1Char('%')) {
            starP = pi++;
            starS = si;
        } else if (pi < p.size() && (p[pi] == QLatin1Char('_') || p[pi] == s[si])) {
            ++si;
            ++pi;
        } else if (starP >= 0) {  // let the last % take one more character
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Trailing % signs may match nothing, so "ab" matches "ab%".
    while (pi < p.size() && p[pi] == QLatin1Char('%'))
        ++pi;
    return pi == p.size();
}

// ---- syntax tree and evaluation ------------------------------------------------

// SQL's three-valued logic: a comparison with NULL is Unknown, and only True matches.
enum class Truth { False, True, Unknown };

Truth truth(bool b) { return b ? Truth::True : Truth::False; }

// A comparison operator as the set of orderings it accepts.
enum Op { Below = 1, Equal = 2, Above = 4 };

struct Operand {
    QString column;  // upper-cased; empty for a literal
    Value literal;
};

// IN, BETWEEN and the NOT forms are built from these when parsed:
// X IN (a, b) is X = a OR X = b, X BETWEEN a AND b is X >= a AND X <= b.
struct Expr {
    enum class Kind { Or, And, Not, Compare, Like, Containing, IsNull } kind = Kind::Compare;
    int op = Equal;                      // Compare: Op flags
    std::vector<Expr> children = {};     // Or, And, Not
    std::vector<Operand> operands = {};  // Compare: two; Like, IsNull: one
    QString pattern = {};                // Like; Containing: the text in its matching form
};

// A column's value is fetched through row on every resolve, so one column can be looked up several
// times per row.
Value resolve(const Operand& o, const RowValues& row)
{
    return o.column.isEmpty() ? o.literal : Value{row(o.column), {}, {}};
}

Truth evaluate(const Expr& e, const RowValues& row)
{
    switch (e.kind) {
    case Expr::Kind::Or:
    case Expr::Kind::And: {
        // OR stops at the first True and AND at the first False; otherwise one Unknown child makes
        // the result Unknown. Because children run left to right and stop early, a later child
        // that would throw is never reached for that row.
        const Truth decisive = truth(e.kind == Expr::Kind::Or);
        Truth result = truth(e.kind == Expr::Kind::And);
        for (const Expr& child : e.children) {
            const Truth t = evaluate(child, row);
            if (t == decisive)
                return t;
            if (t == Truth::Unknown)
                result = t;
        }
        return result;
    }
    case Expr::Kind::Not: {
        const Truth t = evaluate(e.children.front(), row);
        // NOT leaves Unknown as it is, so NOT (X = 1) still excludes rows where X is NULL.
        return t == Truth::Unknown ? t : truth(t == Truth::False);
    }
    case Expr::Kind::IsNull:
        // The only test that yields True or False for NULL and never Unknown.
        return truth(resolve(e.operands.front(), row).data.isNull());
    case Expr::Kind::Like: {
        const QVariant v = resolve(e.operands.front(), row).data;
        return v.isNull() ? Truth::Unknown : truth(likeMatch(withoutTrailingBlanks(textOf(v)), e.pattern));
    }
    case Expr::Kind::Containing: {
        const QVariant v = resolve(e.operands.front(), row).data;
        // The pattern is already in matching form; only the value is converted here. An empty
        // pattern matches every non-NULL value.
        return v.isNull() ? Truth::Unknown : truth(inContainingForm(textOf(v)).contains(e.pattern));
    }
    case Expr::Kind::Compare:
        break;
    }
    const std::optional<int> c = compare(resolve(e.operands[0], row), resolve(e.operands[1], row));
    // The sign becomes one Op flag tested against the accepted set. With c < 0, <= (Below|Equal)
    // gives True and > (Above) gives False.
    return c ? truth(e.op & (*c < 0 ? Below : *c == 0 ? Equal : Above)) : Truth::Unknown;
}

// Names are gathered in preorder without duplicates, so X BETWEEN A AND B lists X once, then A,
// then B.
void collectColumns(const Expr& e, QStringList& out)
{
    for (const Operand& o : e.operands)
        if (!o.column.isEmpty() && !out.contains(o.column))
            out.append(o.column);
    for (const Expr& child : e.children)
        collectColumns(child, out);
}

// ---- tokenizer -------------------------------------------------------------------

struct Token {
    enum class Kind { End, Name, QuotedName, Text, Number, Symbol } kind;
    QString text;   // the name, the literal's value, the number or symbol as written
    qsizetype pos;  // 1-based character position
};

// The list always ends with exactly one End token, which Parser::peek and take clamp to.
std::vector<Token> tokenize(const QString& s)
{
    using K = Token::Kind;
    std::vector<Token> tokens;
    // Past the end this yields a null QChar, which is neither space, letter nor digit, so
    // lookahead never reads out of range.
    const auto at = [&](qsizetype k) { return k < s.size() ? s[k] : QChar(); };
    for (qsizetype i = 0;;) {
        while (at(i).isSpace())
            ++i;
        const qsizetype start = i;
        const QChar c = at(i);
        const auto add = [&](K kind, const QString& text) { tokens.push_back({kind, text, start + 1}); };
        if (i >= s.size()) {
            add(K::End, {});
            return tokens;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            // A name may contain $, digits and _ after its first character, but cannot start with
            // $ or a digit.
            while (at(i).isLetterOrNumber() || at(i) == QLatin1Char('_') || at(i) == QLatin1Char('$'))
                ++i;
            add(K::Name, s.mid(start, i - start));
        } else if (c.isDigit() || (c == QLatin1Char('.') && at(i + 1).isDigit())) {
            while (at(i).isDigit())
                ++i;
            // A dot needs a digit after it: ".5" and "12.5" are numbers, while "12." leaves a dot
            // that fails as an unexpected character. The minus sign is a separate symbol that
            // parseOperand joins to the number.
            if (at(i) == QLatin1Char('.') && at(i + 1).isDigit())
                for (++i; at(i).isDigit(); ++i) {}
            add(K::Number, s.mid(start, i - start));
        } else if (c == QLatin1Char('\'')) {
            QString text;
            for (++i;; ++i) {
                if (i >= s.size())
                    fail(QStringLiteral("text starting at position %1 is not closed").arg(start + 1));
                // ++i moves past the quote. When another quote follows, the loop appends that
                // second quote and carries on, so 'O''Brien' gives O'Brien; otherwise i is already
                // past the closing quote.
                if (s[i] == QLatin1Char('\'') && at(++i) != QLatin1Char('\''))
                    break;  // a doubled quote stands for one quote
                text += s[i];
            }
            add(K::Text, text);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            // A bracket closes with ], a double quote with another double quote; there is no
            // escaping inside. An empty name is kept here and refused by parseOperand.
            const qsizetype end = s.indexOf(c == QLatin1Char('[') ? QLatin1Char(']') : c, i + 1);
            if (end < 0)
                fail(QStringLiteral("column name starting at position %1 is not closed").arg(start + 1));
            i = end + 1;
            add(K::QuotedName, s.mid(start + 1, end - start - 1).trimmed());
        } else {
            static const QStringList pairs = {"<>", "!=", "<=", ">="};
            // Two-character symbols are checked first so "<=" is not split into "<" and "=". A
            // lone "!" is refused.
            if (pairs.contains(s.mid(i, 2)))
                i += 2;
            else if (QStringLiteral("()=<>,-").contains(c))
                ++i;
            else
                fail(QStringLiteral("unexpected character '%1' at position %2").arg(c).arg(start + 1));
            add(K::Symbol, s.mid(start, i - start));
        }
    }
}

// ---- parser ------------------------------------------------------------------------

class Parser {
public:
    // Tokenizing in the constructor means lexical errors are thrown before any parsing starts.
    explicit Parser(const QString& text) : m_tokens(tokenize(text)) {}

    Expr parse()
    {
        Expr e = parseOr();
        // Leftover tokens are refused, as in "A = 1 B".
        if (peek().kind != K::End)
            error(QStringLiteral("expected AND, OR or the end"));
        return e;
    }

private:
    using K = Token::Kind;

    // Both clamp to the final End token, so reading past the end keeps returning End rather than
    // going out of range.
    const Token& peek(size_t ahead = 0) const { return m_tokens[std::min(m_next + ahead, m_tokens.size() - 1)]; }
    const Token& take() { return m_tokens[m_next < m_tokens.size() - 1 ? m_next++ : m_next]; }

    static bool isKeyword(const Token& t)
    {
        static const QStringList keywords = {"AND", "OR", "NOT", "LIKE", "CONTAINING", "IN", "BETWEEN", "IS", "NULL"};
        // A keyword cannot be used as a bare column name; it must be quoted, as in [IN] or "NULL".
        return t.kind == K::Name && keywords.contains(t.text, Qt::CaseInsensitive);
    }
    // Takes the next token if it is the given keyword or symbol.
    bool accept(const char* word)
    {
        const Token& t = peek();
        const bool found = (t.kind == K::Symbol && t.text == QLatin1String(word))
                        || (isKeyword(t) && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0);
        if (found)
            take();
        return found;
    }
    void expect(const char* word)
    {
        if (!accept(word))
            error(QStringLiteral("expected %1").arg(QLatin1String(word)));
    }
    [[noreturn]] void error(const QString& what) const
    {
        const Token& t = peek();
        fail(t.kind == K::End ? QStringLiteral("%1 at the end of the text").arg(what)
                              : QStringLiteral("%1 at position %2, found '%3'").arg(what).arg(t.pos).arg(t.text));
    }

    // operand { word operand }, as one node of the given kind when there are several.
    Expr parseList(const char* word, Expr::Kind kind, Expr (Parser::*item)())
    {
        std::vector<Expr> items;
        do
            items.push_back((this->*item)());
        while (accept(word));
        // A single item is returned unwrapped. "A=1 OR B=2 OR C=3" becomes one Or node with three
        // children.
        return items.size() == 1 ? std::move(items.front()) : Expr{.kind = kind, .children = std::move(items)};
    }
    Expr parseOr() { return parseList("OR", Expr::Kind::Or, &Parser::parseAnd); }
    // AND is parsed below OR, so it binds tighter: "A=1 OR B=2 AND C=3" is A=1 OR (B=2 AND C=3).
    Expr parseAnd() { return parseList("AND", Expr::Kind::And, &Parser::parseFactor); }

    Expr parseFactor()
    {
        // NOT applies to one factor, so "NOT A = 1 AND B = 2" is (NOT A = 1) AND B = 2.
        if (accept("NOT"))
            return Expr{.kind = Expr::Kind::Not, .children = {parseFactor()}};
        if (accept("(")) {
            Expr e = parseOr();
            expect(")");
            return e;
        }
        return parsePredicate();
    }

    Expr parsePredicate()
    {
        const Operand subject = parseOperand();
        const auto comparison = [&](int op, const Operand& other) {
            return Expr{.kind = Expr::Kind::Compare, .op = op, .operands = {subject, other}};
        };
        const auto negatedIf = [](bool negated, Expr e) {
            return negated ? Expr{.kind = Expr::Kind::Not, .children = {std::move(e)}} : e;
        };
        if (accept("IS")) {
            const bool negated = accept("NOT");
            expect("NULL");
            return negatedIf(negated, Expr{.kind = Expr::Kind::IsNull, .operands = {subject}});
        }
        // This NOT belongs to LIKE, CONTAINING, IN or BETWEEN, and wraps the whole predicate once
        // it is built.
        const bool negated = accept("NOT");
        Expr e;
        if (accept("LIKE")) {
            // The pattern must be a text literal; a column or number is refused.
            if (peek().kind != K::Text)
                error(QStringLiteral("expected a quoted pattern after LIKE"));
            e = Expr{.kind = Expr::Kind::Like, .operands = {subject}, .pattern = take().text};
        } else if (accept("CONTAINING")) {
            if (peek().kind != K::Text)
                error(QStringLiteral("expected a quoted text after CONTAINING"));
            e = Expr{.kind = Expr::Kind::Containing, .operands = {subject}, .pattern = inContainingForm(take().text)};
        } else if (accept("IN")) {
            expect("(");
            e.kind = Expr::Kind::Or;
            do
                e.children.push_back(comparison(Equal, parseOperand()));
            while (accept(","));
            expect(")");
        } else if (accept("BETWEEN")) {
            const Operand low = parseOperand();
            expect("AND");
            // "X BETWEEN 1 AND 5" becomes X >= 1 AND X <= 5, so both bounds are included: X = 5
            // gives c = 0, which is accepted as Equal.
            e = Expr{.kind = Expr::Kind::And,
                     .children = {comparison(Above | Equal, low), comparison(Below | Equal, parseOperand())}};
        } else if (negated) {
            error(QStringLiteral("expected LIKE, CONTAINING, IN or BETWEEN after NOT"));
        } else {
            static const std::pair<const char*, int> ops[] = {
                {"=", Equal}, {"<>", Below | Above}, {"!=", Below | Above}, {"<", Below},
                {">", Above}, {"<=", Below | Equal}, {">=", Above | Equal}};
            // accept consumes only on a match, and find_if stops there. Each operator is a single
            // token, so the order of this table does not matter.
            const auto op = std::find_if(std::begin(ops), std::end(ops), [this](const auto& o) { return accept(o.first); });
            if (op == std::end(ops))
                error(QStringLiteral("expected a comparison, LIKE, CONTAINING, IN, BETWEEN or IS"));
            e = comparison(op->second, parseOperand());
        }
        return negatedIf(negated, std::move(e));
    }

    Operand parseOperand()
    {
        const Token& t = peek();
        if ((t.kind == K::Name && !isKeyword(t)) || (t.kind == K::QuotedName && !t.text.isEmpty()))
            return {take().text.toUpper(), {}};
        if (t.kind == K::Text) {
            const QString text = take().text;
            // Both readings are made once here, so a literal can later meet a date or a time
            // without being re-read per row.
            return {{}, {text, readStamp(text, false), readStamp(text, true)}};
        }
        // A minus is taken only directly before a number; "- A" is refused.
        const bool minus = t.kind == K::Symbol && t.text == QLatin1String("-") && peek(1).kind == K::Number;
        if (minus)
            take();
        if (peek().kind != K::Number)
            error(QStringLiteral("expected a column name or a value"));
        const QString number = (minus ? QStringLiteral("-") : QString()) + take().text;
        bool whole = false;
        const qint64 n = number.toLongLong(&whole);
        // Text that does not fit a qint64, such as a decimal or a very long integer, is read as a
        // double.
        return {{}, {whole ? QVariant(n) : QVariant(number.toDouble()), {}, {}}};
    }

    std::vector<Token> m_tokens;
    size_t m_next = 0;
};

}  // namespace

// Wrapping Expr keeps the anonymous-namespace syntax tree out of the header.
struct FilterExpression::Node {
    Expr expr;
};

void setContainingForm(std::function<QString(QStringView)> form) { containingForm() = std::move(form); }

FilterExpression::FilterExpression(const QString& text)
{
    // Syntax errors from tokenize or parse propagate out of this constructor.
    if (!text.trimmed().isEmpty())
        m_root = std::make_unique<Node>(Node{Parser(text).parse()});
}

FilterExpression::~FilterExpression() = default;
// A moved-from expression has no root and so matches every row.
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;

QStringList FilterExpression::columns() const
{
    QStringList out;
    if (m_root)
        collectColumns(m_root->expr, out);
    return out;
}

bool FilterExpression::matches(const std::function<QVariant(const QString&)>& valueOf) const
{
    // False and Unknown both reject the row. An unreadable date or time met during evaluation
    // throws from here.
    return !m_root || evaluate(m_root->expr, valueOf) == Truth::True;
}

}  // namespace data
