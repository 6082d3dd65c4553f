// Cell text as a spreadsheet shows it: numbers in the general format or through their
// number format code, date serials as dates; the used range; the format by content.
#include "patients/workbook/workbook_read.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace patients::workbook {

// Shows up to 15 significant digits. Zero, negative zero included, gives "0", and a value that is
// not finite gives an empty string. Trace for 1.5e17: 'g' writes "1.5e+17", e is 3, sign is "+",
// the digits "17" pad to "017", and the result is "1.5E+017".
QString numberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15);
    // A spreadsheet writes the exponent with a capital E and three digits: 1.5E+017.
    const int e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    // Qt's 'g' form always writes the exponent's sign right after the 'e', so the sign is that one
    // character and the digits start two places after the 'e'.
    const QString sign = text.mid(e + 1, 1);
    return text.left(e) + QLatin1Char('E') + sign + text.mid(e + 2).rightJustified(3, QLatin1Char('0'));
}

// Without a date it shows only the time, or nothing. A time of exactly midnight is left out, so a
// whole-day serial shows just dd/MM/yyyy.
QString dateText(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : QString();
    if (!time.isValid() || time == QTime(0, 0))
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    return date.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
}

namespace {

// Serials that are negative, infinite or past this bound are shown as plain numbers by both
// serialDateText and dateFormatted.
bool serialInRange(double serial) { return std::isfinite(serial) && serial >= 0 && serial <= 2958466; }  // to 31/12/9999

// In the 1900 system, serial 1 is 31/12/1899 plus one day, 01/01/1900, and serial 61 is 30/12/1899
// plus 61, 01/03/1900. Serial 60 also lands on 01/03/1900. In the 1904 system, day 0 is
// 01/01/1904.
QDate serialDate(qint64 days, bool base1904)
{
    QDate epoch = base1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The 1900 system counts a 29/02/1900 that never was: serials before it start a day later.
    if (!base1904 && days < 61)
        epoch = QDate(1899, 12, 31);
    return epoch.addDays(days);
}

}  // namespace

QString serialDateText(double serial, bool base1904)
{
    if (!serialInRange(serial))
        return numberText(serial);
    // The fraction of a day is rounded to whole seconds, and a round-up to 86400 carries into the
    // next day. For example, a fraction of 0.999999 gives 86399.91 seconds, which rounds to 86400,
    // so the result is the next day at 00:00:00.
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    // Only in the 1900 system is day 0 a pure time of day, for example 0.5 giving "12:00:00". In
    // the 1904 system it stays a date.
    if (days == 0 && !base1904)
        return time.toString(QStringLiteral("hh:mm:ss"));  // a time of day
    return dateText(serialDate(days, base1904), time);
}

namespace {

// The section of a format code that applies to the value, and whether it shows the sign
// itself (a second section, for negative numbers, does).
QString sectionFor(const QString& code, double value, bool& signShown)
{
    // Semicolons split the code into sections unless they are inside quotes or escaped with a
    // backslash; the quote marks stay in the section text for tokens() to read. Section 0 is for
    // positive values, 1 for negative and 2 for zero. For example, "#,##0;(#,##0)" with -5 picks
    // "(#,##0)" and sets signShown.
    QStringList sections;
    QString current;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('\\') && i + 1 < code.size()) {
            current += c;
            current += code[++i];
            continue;
        }
        if (!quoted && c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    sections.append(current);
    signShown = false;
    // With a single section, a negative value uses section 0, and numberFormatted puts the minus
    // sign in front.
    if (value < 0 && sections.size() > 1) {
        signShown = true;
        return sections[1];
    }
    if (value == 0 && sections.size() > 2)
        return sections[2];
    return sections[0];
}

// The pieces of a section: literal text and codes (runs of one letter, or placeholders).
struct Token {
    // A literal token is shown as it stands. A code token holds a lowercased letter run, "[" plus
    // an elapsed unit, "AM/PM", "A/P", or "." plus the zeros that follow it.
    bool literal;
    QString text;
};

// Quoted text becomes one literal, running to the end of the section when unclosed. "_x" becomes
// one space, the fill after "*" is dropped, and bracketed colours, conditions and locales produce
// nothing. Tokens keep order, so dateFormatted and serialDay can look at neighbours.
QVector<Token> tokens(const QString& section)
{
    QVector<Token> out;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('"')) {
            const int end = section.indexOf(QLatin1Char('"'), i + 1);
            out.append({true, section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1)});
            i = end < 0 ? section.size() : end;
        } else if (c == QLatin1Char('\\') && i + 1 < section.size()) {
            out.append({true, QString(section[++i])});
        } else if (c == QLatin1Char('_') && i + 1 < section.size()) {
            ++i;
            out.append({true, QStringLiteral(" ")});
        } else if (c == QLatin1Char('*') && i + 1 < section.size()) {
            ++i;  // a fill character
        } else if (c == QLatin1Char('[')) {
            const int end = section.indexOf(QLatin1Char(']'), i + 1);
            const QString inside = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1).toLower();
            // Elapsed hours, minutes or seconds ([h]); colours, conditions and locales are skipped.
            if (!inside.isEmpty() && QStringLiteral("hms").contains(inside[0]) && inside.count(inside[0]) == inside.size())
                out.append({false, QLatin1Char('[') + inside});
            i = end < 0 ? section.size() : end;
        } else if (section.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            out.append({false, QStringLiteral("AM/PM")});
            // Skipping the rest of "AM/PM" keeps its M from being read as a month or minute code.
            i += 4;
        } else if (section.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            out.append({false, QStringLiteral("A/P")});
            i += 2;
        } else if (QStringLiteral("yYmMdDhHsSeE").contains(c)) {
            int j = i;
            while (j < section.size() && section[j].toLower() == c.toLower())
                ++j;
            out.append({false, section.mid(i, j - i).toLower()});
            i = j - 1;
        } else if (c == QLatin1Char('0') && !out.isEmpty() && !out.last().literal && out.last().text.startsWith(QLatin1Char('.'))) {
            out.last().text += c;  // fractions of a second
        } else if (c == QLatin1Char('.') && i + 1 < section.size() && section[i + 1] == QLatin1Char('0')) {
            out.append({false, QStringLiteral(".")});
        } else {
            out.append({true, QString(c)});
        }
    }
    return out;
}

QString dateFormatted(double serial, const QString& section, bool base1904)
{
    if (!serialInRange(serial))
        return numberText(serial);
    const QVector<Token> parts = tokens(section);
    bool twelveHour = false;
    // Any code holding '/', that is AM/PM or A/P, switches hours to the 12-hour clock.
    for (const Token& t : parts)
        twelveHour = twelveHour || (!t.literal && t.text.contains(QLatin1Char('/')));
    // Time is kept to the microsecond and shown cut, not rounded, as a spreadsheet does.
    qint64 days = qint64(std::floor(serial));
    const qint64 micro = qint64(std::llround((serial - double(days)) * 86400e6));
    qint64 secondsOfDay = micro / 1000000;
    const int fraction = int(micro % 1000000);
    // A fraction that rounds to a full day at microsecond precision moves to the next day at
    // midnight.
    if (secondsOfDay >= 86400) {
        ++days;
        secondsOfDay -= 86400;
    }
    const QDate date = serialDate(days, base1904);
    const int hour = int(secondsOfDay / 3600), minute = int(secondsOfDay / 60 % 60), second = int(secondsOfDay % 60);
    const QLocale c = QLocale::c();
    QString out;
    for (int k = 0; k < parts.size(); ++k) {
        const Token& t = parts[k];
        if (t.literal) {
            out += t.text;
            continue;
        }
        const QChar code = t.text[0];
        const int n = int(t.text.size());
        auto padded = [](qint64 v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
        if (code == QLatin1Char('[')) {
            // The elapsed form counts from serial 0 and takes in whole days. The width is n - 1
            // because the token includes the '['. For example, "[h]" with serial 1.5 gives 36.
            const qint64 seconds = days * 86400 + secondsOfDay;
            const QChar unit = t.text[1];
            const qint64 v = unit == QLatin1Char('h') ? seconds / 3600 : unit == QLatin1Char('m') ? seconds / 60 : seconds;
            out += padded(v, n - 1);
        } else if (code == QLatin1Char('y') || code == QLatin1Char('e')) {
            // One or two letters give the last two digits of the year, and three or more give the
            // full year.
            out += n <= 2 ? padded(date.year() % 100, 2) : QString::number(date.year());
        } else if (code == QLatin1Char('d')) {
            // Names of days and months come from the C locale, so they are English whatever the
            // user's language.
            out += n == 1   ? QString::number(date.day())
                   : n == 2 ? padded(date.day(), 2)
                   : c.dayName(date.dayOfWeek(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else if (code == QLatin1Char('m')) {
            // Minutes after an hour or before seconds, months otherwise.
            bool minutes = false;
            // Only the nearest code on each side counts. "h:mm" and "mm:ss" give minutes, "[h]:mm"
            // does too because its token holds 'h', and "dd/mm" gives the month.
            for (int b = k - 1; b >= 0; --b)
                if (!parts[b].literal) {
                    minutes = parts[b].text.contains(QLatin1Char('h'));
                    break;
                }
            for (int a = k + 1; !minutes && a < parts.size(); ++a)
                if (!parts[a].literal) {
                    minutes = parts[a].text.contains(QLatin1Char('s'));
                    break;
                }
            if (minutes && n <= 2)
                out += n == 1 ? QString::number(minute) : padded(minute, 2);
            else
                out += n == 1   ? QString::number(date.month())
                       : n == 2 ? padded(date.month(), 2)
                       : n == 3 ? c.monthName(date.month(), QLocale::ShortFormat)
                       : n == 4 ? c.monthName(date.month(), QLocale::LongFormat)
                                : c.monthName(date.month(), QLocale::LongFormat).left(1);
        } else if (code == QLatin1Char('h')) {
            // For example, hour 0 shows as 12 and hour 13 as 1.
            const int h = twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            out += n == 1 ? QString::number(h) : padded(h, 2);
        } else if (code == QLatin1Char('s')) {
            out += n == 1 ? QString::number(second) : padded(second, 2);
        } else if (code == QLatin1Char('.')) {
            // The microseconds are cut to the token's zero count, not rounded. For example, a
            // fraction of 987654 under ".00" shows ".98".
            out += QLatin1Char('.') + padded(fraction, 6).left(int(t.text.size()) - 1);
        } else if (t.text == QLatin1String("AM/PM")) {
            out += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        } else if (t.text == QLatin1String("A/P")) {
            out += hour < 12 ? QStringLiteral("A") : QStringLiteral("P");
        }
    }
    return out;
}

// Digit placeholders (0 # ?), the decimal point, grouping commas and percent; literal
// text around them. Scientific and fraction formats show the general form.
QString numberFormatted(double value, const QString& section, bool signShown)
{
    // Scientific forms need an E followed by + or -. The mantissa's placeholders after its point
    // set the decimals, and the exponent's zeros set its minimum width. For example, "0.00E+00"
    // with 12345 gives "1.23e+04" from Qt, then "1.23E+04".
    const int e = int(section.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive));
    if (e > 0 && e + 1 < section.size() && (section[e + 1] == QLatin1Char('+') || section[e + 1] == QLatin1Char('-'))) {
        // Scientific: the mantissa's decimals and the exponent's digits as the code gives them.
        const QString mantissa = section.left(e);
        const int point = int(mantissa.indexOf(QLatin1Char('.')));
        const int decimals = point < 0 ? 0 : int(mantissa.mid(point + 1).count(QRegularExpression(QStringLiteral("[0#?]"))));
        const int digits = std::max(1, int(section.mid(e + 2).count(QLatin1Char('0'))));
        const QString text = QString::number(value, 'e', decimals);
        const int at = int(text.indexOf(QLatin1Char('e')));
        const int exponent = text.mid(at + 1).toInt();
        // The exponent shows '+' only when the code has "E+". A negative exponent always shows
        // '-'.
        const QString sign = exponent < 0 ? QStringLiteral("-") : section[e + 1] == QLatin1Char('+') ? QStringLiteral("+") : QString();
        return text.left(at) + QLatin1Char('E') + sign + QString::number(std::abs(exponent)).rightJustified(digits, QLatin1Char('0'));
    }
    if (section.contains(QLatin1Char('/')))
        return numberText(value);  // fractions
    QString prefix, suffix, pattern;
    bool percent = false;
    // Literals before the first placeholder form the prefix. Once a literal follows the pattern,
    // everything after it goes to the suffix. For example, "#,##0 " splits into the pattern
    // "#,##0" and the suffix " ". A "%" anywhere scales the value by 100.
    for (const Token& t : tokens(section)) {
        const bool placeholder = !t.literal || (t.text.size() == 1 && QStringLiteral("0#?.,").contains(t.text[0]));
        if (t.text == QLatin1String("%"))
            percent = true;
        if (placeholder && !t.literal && !t.text.startsWith(QLatin1Char('.')))
            return numberText(value);  // letters outside quotes: not a number format
        if (placeholder)
            (suffix.isEmpty() ? pattern : suffix) += t.text;
        else
            (pattern.isEmpty() ? prefix : suffix) += t.text;
    }
    // A section without placeholders shows only its literal text, not the number.
    if (pattern.isEmpty())
        return prefix + suffix;
    const int point = int(pattern.indexOf(QLatin1Char('.')));
    const QString integerPart = point < 0 ? pattern : pattern.left(point);
    const QString decimalPart = point < 0 ? QString() : pattern.mid(point + 1);
    // Trace for "#,##0.0#" with -1234.5: minInteger is 1, decimals 2, minDecimals 1. The digits
    // "1234.50" drop to the fraction "5", the whole part becomes "1,234", and the result is
    // "-1,234.5".
    const int minInteger = int(integerPart.count(QLatin1Char('0')));
    const int decimals = int(decimalPart.count(QLatin1Char('0')) + decimalPart.count(QLatin1Char('#')) + decimalPart.count(QLatin1Char('?')));
    const int minDecimals = int(decimalPart.count(QLatin1Char('0')));
    const bool grouping = integerPart.contains(QLatin1Char(','));
    double v = std::fabs(value) * (percent ? 100 : 1);
    QString digits = QString::number(v, 'f', decimals);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    QString fraction = digits.section(QLatin1Char('.'), 1);
    while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // A lone zero before the point disappears when the integer part has no 0 placeholder. For
    // example, "#.00" with 0.5 gives ".50".
    if (whole == QLatin1String("0") && minInteger == 0)
        whole.clear();
    whole = whole.rightJustified(minInteger, QLatin1Char('0'));
    if (grouping)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    QString text = whole;
    // The point is dropped when the optional decimals were all trimmed. For example, "0.##" with 3
    // gives "3".
    if (!fraction.isEmpty() || (point >= 0 && minDecimals > 0))
        text += QLatin1Char('.') + fraction;
    // The minus sign is shown only when the rounded digits are not all zero. For example, -0.001
    // under "0.00" gives "0.00".
    const bool negative = value < 0 && !signShown && (digits.contains(QRegularExpression(QStringLiteral("[1-9]"))));
    return (negative ? QStringLiteral("-") : QString()) + prefix + text + suffix;
}

}  // namespace

// A date comes back only when the applying section shows a year, day or month; pure times, serials
// below 1 and empty codes give an invalid QDate. Unlike dateFormatted, a short "m" here counts as
// minutes when an hour appears anywhere before it or seconds anywhere after it.
QDate serialDay(double serial, const QString& formatCode, bool base1904)
{
    if (!serialInRange(serial) || serial < 1 || formatCode.isEmpty())
        return {};
    bool signShown = false;
    bool day = false;
    const QVector<Token> parts = tokens(sectionFor(formatCode, serial, signShown));
    for (int k = 0; k < parts.size(); ++k) {
        const Token& t = parts[k];
        if (t.literal)
            continue;
        if (t.text[0] == QLatin1Char('y') || t.text[0] == QLatin1Char('e') || t.text[0] == QLatin1Char('d'))
            day = true;
        // "m" is a month unless it stands by an hour or seconds.
        if (t.text[0] == QLatin1Char('m') && t.text.size() > 2)
            day = true;
        else if (t.text[0] == QLatin1Char('m')) {
            const bool afterHour = k > 0 && std::any_of(parts.begin(), parts.begin() + k, [](const Token& b) {
                return !b.literal && b.text.contains(QLatin1Char('h'));
            });
            const bool beforeSeconds = std::any_of(parts.begin() + k + 1, parts.end(), [](const Token& a) {
                return !a.literal && a.text.contains(QLatin1Char('s'));
            });
            day = day || (!afterHour && !beforeSeconds);
        }
    }
    if (!day)
        return {};
    // Within a second of midnight rounds to the next day, as the shown date does.
    qint64 days = qint64(std::floor(serial));
    if (std::llround((serial - double(days)) * 86400e6) >= qint64(86400e6))
        ++days;
    return serialDate(days, base1904);
}

bool isTextFormula(const QString& formula)
{
    // The "of:" prefix and the leading "=" are both stripped, so stored formulas of either kind
    // are read alike.
    QString f = formula.trimmed();
    if (f.startsWith(QLatin1String("of:"), Qt::CaseInsensitive))
        f = f.mid(3);
    if (f.startsWith(QLatin1Char('=')))
        f = f.mid(1);
    // An "&" outside quotes and brackets joins text, whatever it joins.
    int depth = 0;
    bool quoted = false;
    for (const QChar c : std::as_const(f)) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('(') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char(']'))
            --depth;
        else if (c == QLatin1Char('&') && depth == 0)
            return true;
    }
    // One call of a function that gives text, the whole formula.
    static const QRegularExpression call(QStringLiteral("^(?:_xlfn\\.|of:)?([A-Za-z.]+)\\s*\\((.*)\\)$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = call.match(f);
    if (!m.hasMatch())
        return false;
    static const QStringList textFunctions = {
        QStringLiteral("TEXT"),  QStringLiteral("CONCATENATE"), QStringLiteral("CONCAT"), QStringLiteral("TEXTJOIN"),
        QStringLiteral("LEFT"),  QStringLiteral("RIGHT"),       QStringLiteral("MID"),    QStringLiteral("UPPER"),
        QStringLiteral("LOWER"), QStringLiteral("PROPER"),      QStringLiteral("TRIM"),   QStringLiteral("SUBSTITUTE"),
        QStringLiteral("REPT"),  QStringLiteral("CHAR"),        QStringLiteral("FIXED"),  QStringLiteral("DOLLAR"),
        QStringLiteral("T"),     QStringLiteral("REPLACE"),
    };
    // The brackets must be the call's own: "LEFT(A1) + LEN(B1)" is no single call.
    int level = 0;
    quoted = false;
    const QString inner = m.captured(2);
    for (const QChar c : inner) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++level;
        else if (!quoted && c == QLatin1Char(')') && --level < 0)
            return false;
    }
    // The function name is compared in upper case, and an optional "_xlfn." or "of:" before it is
    // left out by the pattern. For example, "=_xlfn.CONCAT(A1,B1)" matches as CONCAT.
    return textFunctions.contains(m.captured(1).toUpper());
}

// Only the positive section is examined. Codes starting with y, m, d, h or s, or an elapsed
// bracket, make it a date format, while quoted or escaped letters are literals and do not.
bool isDateFormat(const QString& code)
{
    bool signShown = false;
    for (const Token& t : tokens(sectionFor(code, 1, signShown)))
        if (!t.literal && QStringLiteral("ymdhs[").contains(t.text[0]))
            return true;
    return false;
}

// Any id without a code gives an empty string, which formattedNumber shows in the general form.
QString builtInFormat(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/??");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("dd/mm/yyyy hh:mm");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;(#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: break;
    }
    // The system's short date, and the eastern calendars' date forms.
    if (id == 14 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return QStringLiteral("dd/mm/yyyy");
    return {};
}

// The date test looks at the code's first section, while the section actually used depends on the
// value. A section that is exactly General shows the general form, losing the sign when it is the
// negative section.
QString formattedNumber(double value, const QString& formatCode, bool base1904)
{
    if (!std::isfinite(value))
        return QString();
    if (formatCode.isEmpty() || formatCode.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ||
        formatCode == QLatin1String("@"))
        return numberText(value);
    bool signShown = false;
    const QString section = sectionFor(formatCode, value, signShown);
    if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return numberText(signShown ? std::fabs(value) : value);
    if (isDateFormat(formatCode))
        return dateFormatted(value, section, base1904);
    return numberFormatted(value, section, signShown);
}

// The range grows as the bounding box of every placed cell, and the first cell sets all four
// edges. The limit checks use the box's span, not the absolute position, so a small block far from
// the origin passes.
void RangeBuilder::extend(int row, int column)
{
    if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns)
        incorrect();
    if (m_top < 0) {
        m_top = m_bottom = row;
        m_left = m_right = column;
    } else {
        m_top = std::min(m_top, row);
        m_bottom = std::max(m_bottom, row);
        m_left = std::min(m_left, column);
        m_right = std::max(m_right, column);
    }
    if (m_bottom - m_top + 1 > kMaxGridRows)
        throw ReadError(ReadStatus::TooManyRows);
    if (m_right - m_left + 1 > kMaxGridColumns)
        throw ReadError(ReadStatus::TooManyColumns);
}

void RangeBuilder::set(int row, int column, const QString& text)
{
    // Empty text neither stores a cell nor widens the range.
    if (text.isEmpty())
        return;
    extend(row, column);
    m_cells.append({row, column, text});
}

void RangeBuilder::setMissingResult(int row, int column)
{
    extend(row, column);
    // The point is stored as (column, row), x being the column, as in the dates list.
    m_missing.append(QPoint(column, row));
}

void RangeBuilder::setDate(int row, int column, const QDate& date)
{
    if (!date.isValid())
        return;
    extend(row, column);
    m_dates.append({QPoint(column, row), date});
}

// Coordinates are shifted so the box's top-left becomes (0, 0). Each row is only as long as its
// last set cell, and a later set of the same cell overwrites an earlier one. The builder is reset
// to empty, so an empty builder returns a default Sheet.
Sheet RangeBuilder::take()
{
    Sheet sheet;
    if (m_top < 0)
        return sheet;
    sheet.columns = m_right - m_left + 1;
    sheet.rows.resize(m_bottom - m_top + 1);
    for (const Cell& c : std::as_const(m_cells)) {
        QStringList& row = sheet.rows[c.row - m_top];
        const int col = c.column - m_left;
        while (row.size() <= col)
            row.append(QString());
        row[col] = c.text;
    }
    for (const QPoint& p : std::as_const(m_missing))
        sheet.missingResults.append(QPoint(p.x() - m_left, p.y() - m_top));
    for (const CellDate& d : std::as_const(m_dates))
        sheet.dates.append({QPoint(d.first.x() - m_left, d.first.y() - m_top), d.second});
    m_cells.clear();
    m_missing.clear();
    m_dates.clear();
    m_top = m_left = m_bottom = m_right = -1;
    return sheet;
}

Sheet readSheet(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        incorrect();
    // Only the first eight bytes are read, so a shorter file can match neither signature and is
    // judged by its name.
    const QByteArray head = file.read(8);
    file.close();
    static const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head == ole)
        return readXls(path);
    // Both spreadsheet kinds that start like a zip archive go through isOds, which picks the
    // reader.
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return isOds(path) ? readOds(path) : readXlsx(path);
    // Text has no signature: a list of values is one by its name.
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ||
        path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return readCsv(path);
    incorrect();
}

}  // namespace patients::workbook
