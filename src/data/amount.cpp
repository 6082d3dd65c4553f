// Fixed-point money conversions.
#include "data/amount.h"

#include "data/stored_text.h"

#include <cmath>

namespace data {

Amount Amount::fromDouble(double value)
{
    if (!std::isfinite(value))
        return {};
    // 1.25 becomes 12500 units, rounded half away from zero; NaN and infinities give zero.
    return fromUnits(qint64(std::llround(value * Scale)));
}

Amount Amount::fromText(const QString& text, bool* ok)
{
    const std::optional<double> v = readDecimal(text);
    if (ok)
        *ok = v.has_value();
    return v ? fromDouble(*v) : Amount{};
}

QString Amount::toString() const
{
    const qint64 whole = m_units / Scale;
    qint64 frac = m_units % Scale;
    // C++ division truncates toward zero, so -5000 units has whole 0 and would lose its sign; the
    // "-0" keeps it, giving "-0.5".
    QString s = (m_units < 0 && whole == 0) ? QStringLiteral("-0") : QString::number(whole);
    if (frac < 0)
        frac = -frac;
    if (frac == 0)
        return s;
    // Padding keeps leading zeros: 125000 units give frac 5000, "5000", chopped to "12.5"; 5 units
    // give "0005", so "0.0005".
    QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
    while (f.endsWith(QLatin1Char('0')))
        f.chop(1);
    return s + QLatin1Char('.') + f;
}

}  // namespace data
