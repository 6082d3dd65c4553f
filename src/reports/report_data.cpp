// Data views, value formats and expressions of the templates.
#include "reports/report_data.h"

#include "core/data_module/p_modul.h"
#include "data/amount.h"
#include "data/data_error.h"

#include <QRegularExpression>
#include <cmath>

namespace reports {

namespace {

// A value holding only a time is put on this day, and formatValue prints any date-time on this day
// as hh:mm only.
const QDate kTimeOnlyDate(1899, 12, 30);

// Only these numeric types use number formats. A string of digits stays text.
bool isNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Puts a comma before every position whose remaining length is a multiple of three: "1234567" (n =
// 7) gets commas before i = 1 and i = 4, giving "1,234,567".
QString groupThousands(const QString& digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

// "#,##0.00", "0", "0.00 L.L": the run of # 0 , . is the number, the rest stays as text.
QString formatNumber(double v, const QString& format)
{
    // The first run that starts with # or 0 is the number. "#,##0.00 L.L" gives the pattern
    // "#,##0.00" with 2 decimals and grouping, so 1234.5 prints as "1,234.50 L.L". A format with
    // no such run falls back to Amount.
    static const QRegularExpression run(QStringLiteral("[#0][#0,]*(\\.[0#]*)?"));
    const QRegularExpressionMatch m = run.match(format);
    if (!m.hasMatch())
        return data::Amount::fromDouble(v).toString();
    const QString pattern = m.captured(0);
    const int dot = int(pattern.indexOf(QLatin1Char('.')));
    const int decimals = dot < 0 ? 0 : int(pattern.size()) - dot - 1;
    const bool grouping = pattern.left(dot < 0 ? pattern.size() : dot).contains(QLatin1Char(','));
    // The sign is dropped here and added back only when the rounded digits contain a nonzero
    // digit, so -0.001 with "0.00" prints "0.00", not "-0.00".
    QString digits = QString::number(std::fabs(v), 'f', decimals);
    const bool negative = v < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    const QString frac = decimals > 0 ? digits.section(QLatin1Char('.'), 1) : QString();
    if (grouping)
        intPart = groupThousands(intPart);
    QString number = intPart;
    if (decimals > 0)
        number += QLatin1Char('.') + frac;
    if (negative)
        number.prepend(QLatin1Char('-'));
    return format.left(m.capturedStart()) + number + format.mid(m.capturedEnd());
}

QString qtDateFormat(QString format)
{
    // The AM/PM markers become Qt's AP/ap, and nn becomes mm; the rest of the format goes to Qt as
    // it stands.
    format.replace(QLatin1String("AM/PM"), QLatin1String("AP"));
    format.replace(QLatin1String("am/pm"), QLatin1String("ap"));
    format.replace(QLatin1String("nn"), QLatin1String("mm"));
    return format;
}

QString stripBrackets(QString e)
{
    // Only one outer pair of brackets is removed, and only when both ends carry one.
    e = e.trimmed();
    if (e.startsWith(QLatin1Char('[')) && e.endsWith(QLatin1Char(']')))
        e = e.mid(1, e.size() - 2).trimmed();
    return e;
}

// The parts of an expression: the expression and the format after its last "|".
void splitFormat(const QString& expression, const QString& objectFormat, QString& e, QString& fmt)
{
    e = expression;
    fmt = objectFormat;
    // The last bar splits the text, so a format given in the expression replaces the object's
    // format. Only e is trimmed; fmt keeps its spaces.
    const int bar = int(e.lastIndexOf(QLatin1Char('|')));
    if (bar >= 0) {
        fmt = e.mid(bar + 1);
        e = e.left(bar);
    }
    e = e.trimmed();
}

}  // namespace

// ---- views -------------------------------------------------------------------------

bool DataView::hasRow(int row) const
{
    if (!dataset || !dataset->isActive() || row < 0)
        return false;
    // A current-row view has exactly one row, 0, and only while the dataset is positioned on a
    // record.
    if (currentRowOnly)
        return row == 0 && dataset->recNo() >= 0;
    // Fetches in blocks of 512 until the row is loaded or nothing more can be fetched, so a check
    // near the top does not read the whole result.
    while (row >= dataset->fetchedRowCount() && dataset->canFetchMore())
        dataset->fetchMore(512);
    return row < dataset->fetchedRowCount();
}

int DataView::rowCount() const
{
    if (!dataset || !dataset->isActive())
        return 0;
    if (currentRowOnly)
        return dataset->recNo() >= 0 ? 1 : 0;
    // Counting needs every row, so the whole result is fetched.
    dataset->fetchAll();
    return dataset->fetchedRowCount();
}

int DataView::currentRow() const
{
    if (!dataset || !dataset->isActive())
        return -1;
    return currentRowOnly ? (dataset->recNo() >= 0 ? 0 : -1) : dataset->recNo();
}

QVariant DataView::value(int row, int column) const
{
    if (!dataset || !dataset->isActive() || row < 0)
        return {};
    // For a current-row view the only row reads from the dataset's current record, whatever the
    // row index of other views.
    if (currentRowOnly)
        return row == 0 ? dataset->currentValue(column) : QVariant();
    return dataset->value(row, column);
}

DataViews sharedDataViews()
{
    DataViews v;
    core::Tmodul* m = core::modul;
    // With no data module the set is empty, so every reference to these names fails to resolve.
    if (!m)
        return v;
    v.insert(QStringLiteral("frxpat"), m->qpatients);
    v.insert(QStringLiteral("frxpatdet"), m->PATIENTSD);
    v.insert(QStringLiteral("frxrendez"), m->rendezv);
    v.insert(QStringLiteral("frxuser"), m->USERID);
    v.insert(QStringLiteral("frxaccounts"), m->accounts);
    v.insert(QStringLiteral("frxoneaccount"), m->accounts, true);
    v.insert(QStringLiteral("frxtrans"), m->transac);
    return v;
}

// ---- formats -----------------------------------------------------------------------

QString formatValue(const QVariant& value, const QString& format)
{
    // Invalid and null values print as nothing, whatever the format.
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.metaType().id();
    if (type == QMetaType::QDateTime || type == QMetaType::QDate || type == QMetaType::QTime) {
        QDateTime dt;
        // A date alone is placed at midnight and a time alone on the marker day, so the defaults
        // below print a date, a time or both.
        if (type == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
        else if (type == QMetaType::QTime)
            dt = QDateTime(kTimeOnlyDate, value.toTime(), Qt::UTC);
        else
            dt = value.toDateTime();
        if (!format.isEmpty())
            return dt.toString(qtDateFormat(format));
        if (dt.date() == kTimeOnlyDate)
            return dt.time().toString(QStringLiteral("hh:mm"));
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    }
    if (isNumber(value)) {
        const double d = value.toDouble();
        if (!format.isEmpty())
            return formatNumber(d, format);
        // Floating values with no format go through Amount's text; integer types print plainly.
        if (type == QMetaType::Double || type == QMetaType::Float)
            return data::Amount::fromDouble(d).toString();
        return value.toString();
    }
    // Byte arrays such as images print as nothing.
    if (type == QMetaType::QByteArray)
        return {};
    return value.toString();
}

QString substitutePageTokens(const QString& text, int page, int totalPages)
{
    // Text with no '#' cannot hold either token and is returned as it is.
    if (!text.contains(QLatin1Char('#')))
        return text;
    QString out = text;
    out.replace(QLatin1String("[Page#]"), QString::number(page));
    // A total of zero or less means it is not known yet and prints "?".
    out.replace(QLatin1String("[TotalPages#]"), totalPages > 0 ? QString::number(totalPages) : QStringLiteral("?"));
    return out;
}

// ---- expressions -------------------------------------------------------------------

void Evaluator::setRow(const QString& dataset, int row, int line) { m_rows.insert(dataset.toLower(), {row, line}); }
void Evaluator::clearRow(const QString& dataset) { m_rows.remove(dataset.toLower()); }
// Restricts SUM and COUNT over this view to rows [begin, end) in place of the whole view; names
// are lower-cased like the cursors.
void Evaluator::setAggregateRange(const QString& dataset, int begin, int end)
{
    m_ranges.insert(dataset.toLower(), {begin, end});
}
void Evaluator::clearAggregateRange(const QString& dataset) { m_ranges.remove(dataset.toLower()); }

// "frxpat."ALLN"" or "frxpat.ALLN": the view, the column and the row it stands on now.
bool Evaluator::resolve(const QString& ref, DataView& view, int& column, int& row) const
{
    // A name must come before the dot; "frxpat" alone or ".ALLN" fails.
    const int dot = int(ref.indexOf(QLatin1Char('.')));
    if (dot <= 0)
        return false;
    const QString name = ref.left(dot).trimmed();
    QString field = ref.mid(dot + 1).trimmed();
    if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
        field = field.mid(1, field.size() - 2);
    if (!m_views.contains(name))
        return false;
    view = m_views.view(name);
    if (!view.dataset)
        return false;
    column = view.dataset->fieldIndex(field);
    const auto it = m_rows.constFind(name.toLower());
    // A cursor set by setRow wins; otherwise the view's current row is used.
    row = it != m_rows.constEnd() ? it->row : view.currentRow();
    // An unknown column gives -1 and false, even though view and row are already filled in.
    return column >= 0;
}

QVariant Evaluator::aggregate(const QString& fn, const QString& arg) const
{
    const bool count = fn == QLatin1String("COUNT");
    QString name = arg.trimmed();
    DataView view;
    int column = -1, row = -1;
    // COUNT also accepts a bare view name; SUM always needs view.column.
    if (!count || name.contains(QLatin1Char('.'))) {
        if (!resolve(name, view, column, row))
            return {};
        // Reduced to the view name so that the range lookup below finds it.
        name = name.left(name.indexOf(QLatin1Char('.'))).trimmed();
    } else {
        if (!m_views.contains(name))
            return {};
        view = m_views.view(name);
    }
    int begin = 0, end = -1;
    const auto range = m_ranges.constFind(name.toLower());
    if (range != m_ranges.constEnd()) {
        begin = range->first;
        end = range->second;
    } else {
        end = view.rowCount();
    }
    // COUNT is the size of the range, never below zero, and reads no values.
    if (count)
        return qMax(0, end - begin);
    data::Amount sum;
    // Sums as Amount, skipping nulls and stopping at the first row the view does not have.
    for (int r = begin; r < end && view.hasRow(r); ++r) {
        const QVariant v = view.value(r, column);
        if (v.isValid() && !v.isNull())
            sum = sum + data::Amount::fromDouble(v.toDouble());
    }
    return sum.toDouble();
}

QVariant Evaluator::value(const QString& expression) const
{
    const QString e = stripBrackets(expression);
    if (e.isEmpty())
        return {};
    if (e.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
        return QDateTime(now.date(), QTime(0, 0), Qt::UTC);
    if (e.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0)
        return QDateTime(kTimeOnlyDate, QTime(now.time().hour(), now.time().minute()), Qt::UTC);
    if (e.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0) {
        // Line# is the largest line among the set cursors, or 0 when none is set.
        int line = 0;
        for (const Cursor& c : m_rows)
            line = qMax(line, c.line);
        return line;
    }
    static const QRegularExpression audit(QStringLiteral("^AUDIT\\s*\\((.*),(.*)\\)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch a = audit.match(e); a.hasMatch()) {
        if (!m_auditKindsRead && core::modul && core::modul->master) {
            // The flag is set before the read, so a failed read leaves the kinds empty and is
            // never tried again.
            m_auditKindsRead = true;
            try {
                m_auditKinds = core::auditValueKinds(*core::modul->master);
            } catch (const data::DataError&) {
            }
        }
        // AUDIT(changes, kind) evaluates both arguments recursively. The greedy first group splits
        // at the last comma, and a null or invalid change value is returned as it is.
        const QVariant changes = value(a.captured(1).trimmed());
        if (!changes.isValid() || changes.isNull())
            return changes;
        return core::readableAuditChanges(changes.toString(), value(a.captured(2).trimmed()).toString().trimmed(),
                                          m_auditKinds);
    }
    static const QRegularExpression call(QStringLiteral("^(SUM|COUNT)\\s*\\((.*)\\)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = call.match(e);
    // The function name is upper-cased because aggregate compares against "COUNT" exactly.
    if (m.hasMatch())
        return aggregate(m.captured(1).toUpper(), m.captured(2));
    DataView view;
    int column = -1, row = -1;
    if (!resolve(e, view, column, row))
        return {};
    return view.value(row, column);
}

QString Evaluator::expandOne(const QString& expression, const QString& format) const
{
    QString e, fmt;
    splitFormat(expression, format, e, fmt);
    // Page tokens are returned in brackets for substitutePageTokens to fill once the pages are
    // known.
    if (e == QLatin1String("Page#") || e == QLatin1String("TotalPages#"))
        return QLatin1Char('[') + e + QLatin1Char(']');
    const QVariant v = value(e);
    if (!v.isValid()) {
        // A column the dataset lacks prints empty; anything else is left as written.
        const int dot = int(e.indexOf(QLatin1Char('.')));
        // An unknown column of a known view prints empty, while any other unresolved expression
        // comes back with its brackets as written.
        if (dot > 0 && m_views.contains(e.left(dot).trimmed()))
            return {};
        return QLatin1Char('[') + expression + QLatin1Char(']');
    }
    // With no format from the object or the expression, the column's display format is used.
    if (fmt.isEmpty()) {
        DataView view;
        int column = -1, row = -1;
        if (resolve(e, view, column, row))
            fmt = view.dataset->fieldDefs().at(column).displayFormat;
    }
    return formatValue(v, fmt);
}

Evaluator::CompiledText Evaluator::compile(const QString& text, const QString& format) const
{
    static const QRegularExpression call(QStringLiteral("^(SUM|COUNT|AUDIT)\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    CompiledText out;
    out.format = format;
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty()) {
            Piece p;
            p.literal = literal;
            out.pieces << p;
            literal.clear();
        }
    };
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // Find the matching bracket, skipping quoted names.
        int j = i + 1;
        bool quoted = false;
        int depth = 1;
        for (; j < n; ++j) {
            const QChar d = text[j];
            if (d == QLatin1Char('"'))
                quoted = !quoted;
            else if (!quoted && d == QLatin1Char('['))
                ++depth;
            else if (!quoted && d == QLatin1Char(']') && --depth == 0)
                break;
        }
        // An unclosed bracket makes the rest of the text literal.
        if (j >= n) {
            literal += text.mid(i);
            break;
        }
        flush();
        Piece p;
        p.expression = text.mid(i + 1, j - i - 1);
        QString e;
        splitFormat(p.expression, format, e, p.format);
        // A plain column reference; anything else (dates, line numbers, sums, page
        // numbers, nested brackets) is evaluated in full each time.
        int row = -1;
        // Only a plain view.column with no function call takes the fast path. Its view key and
        // column name are kept so that expandField can check them later.
        if (!e.isEmpty() && stripBrackets(e) == e && e.contains(QLatin1Char('.')) && !call.match(e).hasMatch() &&
            resolve(e, p.view, p.column, row)) {
            p.viewKey = e.left(e.indexOf(QLatin1Char('.'))).trimmed().toLower();
            p.columnName = p.view.dataset->fieldDefs().at(p.column).name;
        } else {
            p.view = DataView();
            p.column = -1;
        }
        out.pieces << p;
        i = j + 1;
    }
    flush();
    return out;
}

// One column reference of a compiled text, as expandOne gives it.
QString Evaluator::expandField(const Piece& piece, const QString& format) const
{
    data::Dataset* ds = piece.view.dataset.data();
    // The dataset may have been opened again on other columns since the text was compiled.
    if (!ds || piece.column >= ds->fieldCount() || ds->fieldDefs().at(piece.column).name != piece.columnName)
        return expandOne(piece.expression, format);
    const auto it = m_rows.constFind(piece.viewKey);
    const int row = it != m_rows.constEnd() ? it->row : piece.view.currentRow();
    const QVariant v = piece.view.value(row, piece.column);
    if (!v.isValid())
        return {};  // a column the dataset lacks prints empty
    // The expression's own format wins over the column's display format.
    return formatValue(v, piece.format.isEmpty() ? ds->fieldDefs().at(piece.column).displayFormat : piece.format);
}

QString Evaluator::expand(const QString& text, const QString& format) const
{
    // Text with no bracket is returned without compiling or caching.
    if (!text.contains(QLatin1Char('[')))
        return text;
    auto it = m_compiled.find(text);
    // The cache holds one compilation per text, and a call with another format compiles it again
    // and replaces it.
    if (it == m_compiled.end() || it->format != format)
        it = m_compiled.insert(text, compile(text, format));
    QString out;
    for (const Piece& p : it->pieces) {
        // Literal pieces are the only ones with an empty expression; fast-path pieces have a
        // column, and the rest are evaluated in full.
        if (p.expression.isEmpty() && !p.literal.isEmpty())
            out += p.literal;
        else if (p.column >= 0)
            out += expandField(p, format);
        else
            out += expandOne(p.expression, format);
    }
    return out;
}

QByteArray Evaluator::bytes(const QString& dataset, const QString& field) const
{
    DataView view;
    int column = -1, row = -1;
    if (!resolve(dataset + QLatin1Char('.') + field, view, column, row))
        return {};
    const QVariant v = view.value(row, column);
    // Only a byte-array value is returned; any other type gives an empty array.
    return v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

}  // namespace reports
