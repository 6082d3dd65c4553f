// Amount: money as a fixed-point value with four decimals, the way the program copies
// and adds fees and prices (stored as floating point in the database).
#pragma once
#include <QString>
#include <QtGlobal>

namespace data {

class Amount {
public:
    static constexpr qint64 Scale = 10000;
    Amount() = default;
    static Amount fromUnits(qint64 tenThousandths) { Amount a; a.m_units = tenThousandths; return a; }
    static Amount fromDouble(double value);
    // Reads "12.5", "12,50", " 7 "; empty or unreadable text is 0 and sets *ok to false.
    static Amount fromText(const QString& text, bool* ok = nullptr);

    qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    // Shortest text with up to four decimals: "12.5", "100", "-0.0001".
    QString toString() const;

    Amount operator+(Amount o) const { return fromUnits(m_units + o.m_units); }
    Amount operator-(Amount o) const { return fromUnits(m_units - o.m_units); }
    bool operator==(const Amount&) const = default;
    auto operator<=>(const Amount&) const = default;

private:
    qint64 m_units = 0;
};

}  // namespace data
