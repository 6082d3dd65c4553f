// The ".xls" reader. A BIFF8 workbook (Excel 97 and later) is read record by record out
// of its compound file: the active sheet (WINDOW1), every cell with its number format,
// and formula cells with the result stored beside them (FORMULA, STRING). Older BIFF
// goes to freexl. Every offset and length is checked against the bytes there are.
#include "patients/workbook/xls_read.h"

#include <QFile>
#include <QHash>
#include <cmath>
#include <cstring>

namespace patients::workbook {

namespace {

quint8 u8(const QByteArray& b, qint64 at)
{
    if (at < 0 || at >= b.size())
        incorrect();
    return quint8(b[at]);
}

quint16 u16(const QByteArray& b, qint64 at)
{
    if (at < 0 || at + 2 > b.size())
        incorrect();
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

quint32 u32(const QByteArray& b, qint64 at) { return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16; }

double f64(const QByteArray& b, qint64 at)
{
    const quint64 bits = quint64(u32(b, at)) | quint64(u32(b, at + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The compound file (a little file system in the file): its streams by name.
class CompoundFile {
public:
    explicit CompoundFile(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        if (m_bytes.size() < 512 || u16(m_bytes, 0x1E) < 7 || u16(m_bytes, 0x1E) > 16 || u16(m_bytes, 0x20) > 15)
            incorrect();
        m_sector = 1 << u16(m_bytes, 0x1E);
        m_miniSector = 1 << u16(m_bytes, 0x20);
        m_miniCutoff = u32(m_bytes, 0x38);
        // The allocation table, from the sector list in the header and its continuation.
        QVector<quint32> fatSectors;
        const quint32 fatCount = u32(m_bytes, 0x2C);
        if (fatCount > quint32(sectorCount()))
            incorrect();
        for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors.append(u32(m_bytes, 0x4C + 4 * i));
        quint32 difat = u32(m_bytes, 0x44);
        for (int guard = 0; quint32(fatSectors.size()) < fatCount && difat < kEnd; ++guard) {
            if (guard > sectorCount())
                incorrect();
            const qint64 at = offset(difat);
            for (int i = 0; i < m_sector / 4 - 1 && quint32(fatSectors.size()) < fatCount; ++i)
                fatSectors.append(u32(m_bytes, at + 4 * i));
            difat = u32(m_bytes, at + m_sector - 4);
        }
        for (quint32 s : fatSectors) {
            const qint64 at = offset(s);
            for (int i = 0; i < m_sector / 4; ++i)
                m_fat.append(u32(m_bytes, at + 4 * i));
        }
        const QByteArray directory = chain(u32(m_bytes, 0x30), -1);
        for (qint64 at = 0; at + 128 <= directory.size(); at += 128) {
            const int nameBytes = std::min<int>(u16(directory, at + 0x40), 64);
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(directory.constData() + at),
                                                    std::max(0, nameBytes / 2 - 1));
            m_entries.append({name, quint8(directory[at + 0x42]), u32(directory, at + 0x74), u32(directory, at + 0x78)});
        }
        if (m_entries.isEmpty())
            incorrect();
        const QByteArray miniFat = chain(u32(m_bytes, 0x3C), -1);
        for (qint64 at = 0; at + 4 <= miniFat.size(); at += 4)
            m_miniFat.append(u32(miniFat, at));
        m_miniStream = chain(m_entries[0].start, m_entries[0].size);
    }

    bool has(const QString& name) const { return find(name) >= 0; }

    QByteArray stream(const QString& name) const
    {
        const int i = find(name);
        if (i < 0)
            incorrect();
        const Entry& e = m_entries[i];
        if (e.size >= m_miniCutoff)
            return chain(e.start, e.size);
        // A small stream lives in the mini stream, in mini sectors.
        QByteArray out;
        quint32 s = e.start;
        for (int guard = 0; s < kEnd && out.size() < qint64(e.size); ++guard) {
            if (guard > m_miniFat.size() || qint64(s) * m_miniSector + m_miniSector > m_miniStream.size())
                incorrect();
            out.append(m_miniStream.mid(qint64(s) * m_miniSector, m_miniSector));
            s = m_miniFat.value(s, kEnd);
        }
        if (out.size() < qint64(e.size))
            incorrect();
        return out.left(e.size);
    }

private:
    static constexpr quint32 kEnd = 0xFFFFFFFA;  // the markers for free, end of chain and so on
    struct Entry {
        QString name;
        quint8 type;
        quint32 start, size;
    };

    int sectorCount() const { return int((m_bytes.size() - 512) / m_sector + 1); }

    qint64 offset(quint32 sector) const
    {
        const qint64 at = 512 + qint64(sector) * m_sector;  // sector 0 follows the 512-byte header
        if (at >= m_bytes.size())
            incorrect();
        return at;
    }

    // The sectors of a chain; size < 0: all of them.
    QByteArray chain(quint32 start, qint64 size) const
    {
        QByteArray out;
        quint32 s = start;
        for (int guard = 0; s < kEnd && (size < 0 || out.size() < size); ++guard) {
            if (guard > m_fat.size() || s >= quint32(m_fat.size()))
                incorrect();
            out.append(m_bytes.mid(offset(s), m_sector));
            s = m_fat[s];
        }
        if (size >= 0) {
            if (out.size() < size)
                incorrect();
            out.truncate(size);
        }
        return out;
    }

    int find(const QString& name) const
    {
        for (int i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].type == 2 && m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    QByteArray m_bytes;
    int m_sector = 512, m_miniSector = 64;
    quint32 m_miniCutoff = 4096;
    QVector<quint32> m_fat, m_miniFat;
    QVector<Entry> m_entries;
    QByteArray m_miniStream;
};

// One record's data followed by its CONTINUE records: a string may run on from one into
// the next, starting again with its own flags byte there.
class RecordData {
public:
    QVector<QByteArray> parts;

    quint8 byte()
    {
        settle();
        return quint8(parts[m_part][m_at++]);
    }
    quint16 word()
    {
        const quint16 lo = byte();
        return quint16(lo | byte() << 8);
    }
    quint32 dword()
    {
        const quint32 lo = word();
        return lo | quint32(word()) << 16;
    }
    void skip(qint64 n)
    {
        while (n > 0) {
            settle();
            const qint64 step = std::min<qint64>(n, parts[m_part].size() - m_at);
            m_at += step;
            n -= step;
        }
    }
    // A string of count characters, one or two bytes each, the width told again at the
    // start of each continuation.
    QString chars(int count, bool wide)
    {
        QString out;
        out.reserve(count);
        while (out.size() < count) {
            if (m_at >= parts[m_part].size()) {
                ++m_part;
                m_at = 0;
                if (m_part >= parts.size())
                    incorrect();
                wide = byte() & 1;
            }
            const QByteArray& p = parts[m_part];
            if (wide) {
                if (m_at + 2 > p.size())
                    incorrect();
                out += QChar(char16_t(quint8(p[m_at]) | quint8(p[m_at + 1]) << 8));
                m_at += 2;
            } else {
                out += QChar(char16_t(quint8(p[m_at])));
                ++m_at;
            }
        }
        return out;
    }
    // XLUnicodeString / the strings of the shared table: count, flags, runs, characters.
    QString string(bool longCount)
    {
        const int count = longCount ? word() : byte();
        const quint8 flags = byte();
        const int runs = flags & 0x08 ? word() : 0;
        const quint32 extra = flags & 0x04 ? dword() : 0;
        const QString text = chars(count, flags & 1);
        skip(qint64(runs) * 4 + extra);
        return text;
    }

private:
    void settle()
    {
        while (m_part < parts.size() && m_at >= parts[m_part].size()) {
            ++m_part;
            m_at = 0;
        }
        if (m_part >= parts.size())
            incorrect();
    }
    int m_part = 0;
    qint64 m_at = 0;
};

struct Record {
    quint16 type;
    QByteArray data;
    qint64 next;  // where the record after it (and its continuations) starts
};

constexpr quint16 kContinue = 0x3C;

Record recordAt(const QByteArray& stream, qint64 at)
{
    const quint16 type = u16(stream, at), length = u16(stream, at + 2);
    if (at + 4 + length > stream.size())
        incorrect();
    return {type, stream.mid(at + 4, length), at + 4 + length};
}

RecordData withContinuations(const QByteArray& stream, const Record& r)
{
    RecordData d;
    d.parts.append(r.data);
    qint64 at = r.next;
    while (at + 4 <= stream.size() && u16(stream, at) == kContinue) {
        const Record c = recordAt(stream, at);
        d.parts.append(c.data);
        at = c.next;
    }
    return d;
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
    }
}

double rkValue(quint32 rk)
{
    double v;
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return rk & 1 ? v / 100 : v;
}

// A formula made of constants only ("07"&"95551234", 1000+4) is worked out here, as a
// spreadsheet recalculating it would: some writers store no result or a stale one.
struct Value {
    bool text = false;
    double number = 0;
    QString string;
};

bool evaluateConstant(const QByteArray& rgce, Value& result)
{
    QVector<Value> stack;
    auto pop2 = [&stack](Value& a, Value& b) {
        if (stack.size() < 2)
            return false;
        b = stack.takeLast();
        a = stack.takeLast();
        return true;
    };
    auto asNumber = [](const Value& v, double& n) {
        bool ok = !v.text;
        n = v.text ? v.string.toDouble(&ok) : v.number;
        return ok;
    };
    qint64 i = 0;
    while (i < rgce.size()) {
        const quint8 ptg = quint8(rgce[i++]);
        if (ptg >= 0x03 && ptg <= 0x07) {  // + - * / ^
            Value a, b;
            double x, y;
            if (!pop2(a, b) || !asNumber(a, x) || !asNumber(b, y))
                return false;
            const double r = ptg == 0x03 ? x + y : ptg == 0x04 ? x - y : ptg == 0x05 ? x * y : ptg == 0x06 ? (y == 0 ? NAN : x / y) : std::pow(x, y);
            if (!std::isfinite(r))
                return false;
            stack.append({false, r, {}});
        } else if (ptg == 0x08) {  // &
            Value a, b;
            if (!pop2(a, b))
                return false;
            stack.append({true, 0, (a.text ? a.string : numberText(a.number)) + (b.text ? b.string : numberText(b.number))});
        } else if (ptg == 0x12 || ptg == 0x13) {  // unary + and -
            double x;
            if (stack.isEmpty() || !asNumber(stack.last(), x))
                return false;
            stack.last() = {false, ptg == 0x13 ? -x : x, {}};
        } else if (ptg == 0x15) {  // parentheses
        } else if (ptg == 0x17) {  // a text constant
            const quint8 count = u8(rgce, i), flags = u8(rgce, i + 1);
            i += 2;
            QString text;
            for (int k = 0; k < count; ++k) {
                text += QChar(char16_t(flags & 1 ? u16(rgce, i) : u8(rgce, i)));
                i += flags & 1 ? 2 : 1;
            }
            stack.append({true, 0, text});
        } else if (ptg == 0x1E) {
            stack.append({false, double(u16(rgce, i)), {}});
            i += 2;
        } else if (ptg == 0x1F) {
            stack.append({false, f64(rgce, i), {}});
            i += 8;
        } else if (ptg == 0x19 && u8(rgce, i) == 0x40) {  // spaces
            i += 3;
        } else {
            return false;  // references, functions and the rest: the stored result counts
        }
    }
    if (stack.size() != 1)
        return false;
    result = stack.first();
    return true;
}

// An operand or function token's type whatever its class (reference, value, array):
// ptgFunc is 0x21, 0x41 or 0x61, all 0x21 here.
quint8 operandBase(quint8 ptg) { return quint8((ptg & 0x1F) | 0x20); }

// The size of each token after its first byte, by its base type; -1: one this reader does
// not walk.
int tokenSize(const QByteArray& rgce, qint64 at)
{
    const quint8 ptg = u8(rgce, at);
    if (ptg >= 0x03 && ptg <= 0x16)
        return 0;  // operators, parentheses, a missing argument
    switch (ptg) {
    case 0x01: case 0x02: return 4;   // ptgExp, ptgTbl
    case 0x17: {                      // a text constant
        const quint8 count = u8(rgce, at + 1), flags = u8(rgce, at + 2);
        return 2 + count * (flags & 1 ? 2 : 1);
    }
    case 0x19: {                      // ptgAttr: a choose carries its jump table
        const quint8 type = u8(rgce, at + 1);
        return type & 0x04 ? 3 + 2 * (u16(rgce, at + 2) + 1) : 3;
    }
    case 0x1C: case 0x1D: return 1;
    case 0x1E: return 2;
    case 0x1F: return 8;
    default: break;
    }
    if (ptg < 0x20)
        return -1;
    switch (operandBase(ptg)) {
    case 0x20: return 7;   // ptgArray
    case 0x21: return 2;   // ptgFunc
    case 0x22: return 3;   // ptgFuncVar
    case 0x23: return 4;   // ptgName
    case 0x24: return 4;   // ptgRef
    case 0x25: return 8;   // ptgArea
    case 0x26: case 0x27: case 0x28: return 6;  // ptgMem...
    case 0x29: return 2;
    case 0x2A: return 4;
    case 0x2B: return 8;
    case 0x2C: return 4;
    case 0x2D: return 8;
    case 0x39: return 6;
    case 0x3A: return 6;
    case 0x3B: return 10;
    case 0x3C: return 6;
    case 0x3D: return 10;
    default: return -1;
    }
}

// Whether a formula's tokens make text: the last operation is "&" or a function giving
// text (TEXT, CONCATENATE, LEFT and the like).
bool makesText(const QByteArray& rgce)
{
    static const QList<int> textFunctions = {13, 14, 30, 31, 48, 111, 112, 113, 114, 115, 116, 118, 119, 120, 130, 336};
    qint64 last = -1;
    for (qint64 i = 0; i < rgce.size();) {
        const int size = tokenSize(rgce, i);
        if (size < 0)
            return false;
        const quint8 ptg = u8(rgce, i);
        if (ptg != 0x15 && ptg != 0x19)  // parentheses and attributes do no work of their own
            last = i;
        i += 1 + size;
    }
    if (last < 0)
        return false;
    const quint8 ptg = u8(rgce, last);
    if (ptg == 0x08)
        return true;
    if (ptg >= 0x20 && operandBase(ptg) == 0x21)
        return textFunctions.contains(u16(rgce, last + 1));
    if (ptg >= 0x20 && operandBase(ptg) == 0x22)
        return textFunctions.contains(u16(rgce, last + 2) & 0x7FFF);
    return false;
}

struct Globals {
    struct Sheet {
        quint32 offset;
        quint8 kind;  // 0: a worksheet
    };
    QVector<Sheet> sheets;
    int activeTab = 0;
    bool base1904 = false;
    QHash<int, QString> formats;  // by format index
    QVector<int> xfFormats;       // by cell format (XF) index: the format index
    QStringList shared;
};

Globals readGlobals(const QByteArray& stream)
{
    Globals g;
    qint64 at = 0;
    for (bool first = true; at + 4 <= stream.size(); first = false) {
        const Record r = recordAt(stream, at);
        at = r.next;
        if (first && (r.type != 0x809 || u16(r.data, 0) != 0x600))
            incorrect();
        switch (r.type) {
        case 0x0A: return g;  // EOF
        case 0x85: g.sheets.append({u32(r.data, 0), u8(r.data, 5)}); break;  // BOUNDSHEET
        case 0x3D: g.activeTab = u16(r.data, 10); break;                              // WINDOW1
        case 0x22: g.base1904 = u16(r.data, 0) == 1; break;                           // DATEMODE
        case 0x41E: {                                                                  // FORMAT
            RecordData d = withContinuations(stream, r);
            const int index = d.word();
            g.formats.insert(index, d.string(true));
            break;
        }
        case 0xE0: g.xfFormats.append(u16(r.data, 2)); break;  // XF
        case 0xFC: {                                           // SST
            RecordData d = withContinuations(stream, r);
            d.skip(4);
            const quint32 count = d.dword();
            if (count > quint32(stream.size()))  // each string takes at least three bytes
                incorrect();
            for (quint32 i = 0; i < count; ++i)
                g.shared.append(d.string(true));
            break;
        }
        default: break;
        }
    }
    incorrect();  // no end of the globals
}

Sheet readSheetStream(const QByteArray& stream, const Globals& g, qint64 at)
{
    RangeBuilder range;
    // A number as its format shows it, and the day it holds when the format shows a date.
    auto number = [&g, &range](int row, int column, int xf, double value) {
        const int format = g.xfFormats.value(xf, 0);
        const QString code = g.formats.contains(format) ? g.formats.value(format) : builtInFormat(format);
        range.set(row, column, formattedNumber(value, code, g.base1904));
        range.setDate(row, column, serialDay(value, code, g.base1904));
    };
    // Shared formulas by the cell they are anchored at (row << 16 | column).
    QHash<quint32, QByteArray> sharedFormulas;
    // A formula's own tokens: a shared formula's are in the SHRFMLA record by its first cell.
    auto tokensOf = [&](const QByteArray& rgce, qint64 next) {
        if (rgce.size() != 5 || u8(rgce, 0) != 0x01)
            return rgce;
        const quint32 anchor = quint32(u16(rgce, 1)) << 16 | u16(rgce, 3);
        if (!sharedFormulas.contains(anchor) && next + 4 <= stream.size()) {
            const Record s = recordAt(stream, next);
            if (s.type == 0x4BC)
                sharedFormulas.insert(anchor, s.data.mid(10, u16(s.data, 8)));
        }
        return sharedFormulas.value(anchor);
    };
    const Record bof = recordAt(stream, at);
    if (bof.type != 0x809)
        incorrect();
    at = bof.next;
    while (at + 4 <= stream.size()) {
        const Record r = recordAt(stream, at);
        at = r.next;
        if (r.type == 0x0A)  // EOF
            return range.take();
        if (r.type == 0x809)
            incorrect();  // a substream inside the sheet's
        switch (r.type) {
        case 0xFD: {  // LABELSST
            const quint32 index = u32(r.data, 6);
            if (index >= quint32(g.shared.size()))
                incorrect();
            range.set(u16(r.data, 0), u16(r.data, 2), g.shared[int(index)]);
            break;
        }
        case 0x204: {  // LABEL
            RecordData d = withContinuations(stream, r);
            d.skip(6);
            range.set(u16(r.data, 0), u16(r.data, 2), d.string(true));
            break;
        }
        case 0x27E: number(u16(r.data, 0), u16(r.data, 2), u16(r.data, 4), rkValue(u32(r.data, 6))); break;
        case 0xBD: {  // MULRK
            const int row = u16(r.data, 0), first = u16(r.data, 2);
            const int count = int((r.data.size() - 6) / 6);
            for (int k = 0; k < count; ++k)
                number(row, first + k, u16(r.data, 4 + 6 * k), rkValue(u32(r.data, 6 + 6 * k)));
            break;
        }
        case 0x203: number(u16(r.data, 0), u16(r.data, 2), u16(r.data, 4), f64(r.data, 6)); break;
        case 0x205: {  // BOOLERR
            // A spreadsheet opening the file shows a stored truth value as a number.
            const quint8 value = u8(r.data, 6), isError = u8(r.data, 7);
            range.set(u16(r.data, 0), u16(r.data, 2), isError ? errorText(value) : QString::number(value ? 1 : 0));
            break;
        }
        case 0x06: {  // FORMULA, its result stored in it or, for text, in the STRING after it
            const int row = u16(r.data, 0), column = u16(r.data, 2);
            const QByteArray rgce = r.data.mid(22, u16(r.data, 20));
            Value constant;
            if (evaluateConstant(rgce, constant)) {
                if (constant.text)
                    range.set(row, column, constant.string);
                else
                    number(row, column, u16(r.data, 4), constant.number);
                break;
            }
            if (u16(r.data, 12) != 0xFFFF) {
                // A number saved for a formula making text is no result of it.
                if (makesText(tokensOf(rgce, at)))
                    range.setMissingResult(row, column);
                else
                    number(row, column, u16(r.data, 4), f64(r.data, 6));
                break;
            }
            const quint8 kind = u8(r.data, 6), value = u8(r.data, 8);
            if (kind == 1) {
                range.set(row, column, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            } else if (kind == 2) {
                range.set(row, column, errorText(value));
            } else if (kind == 0) {
                // The STRING record follows, after any records of a shared or array formula.
                qint64 next = at;
                while (next + 4 <= stream.size()) {
                    const Record s = recordAt(stream, next);
                    if (s.type == 0x207) {
                        RecordData d = withContinuations(stream, s);
                        range.set(row, column, d.string(true));
                        break;
                    }
                    if (s.type != 0x4BC && s.type != 0x221 && s.type != 0x236 && s.type != kContinue) {
                        range.setMissingResult(row, column);
                        break;
                    }
                    next = s.next;
                }
            } else if (kind == 3) {
                // An empty text is what writers that never calculate save for every formula.
                range.setMissingResult(row, column);
            }
            break;
        }
        default: break;
        }
    }
    incorrect();  // no end of the sheet
}

}  // namespace

Sheet readXls(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxUncompressedBytes)
        incorrect();
    const CompoundFile cf(file.readAll());
    file.close();
    if (!cf.has(QStringLiteral("Workbook"))) {
        if (cf.has(QStringLiteral("Book")))
            return readOldXls(path);  // Excel 5 and older
        incorrect();
    }
    const QByteArray stream = cf.stream(QStringLiteral("Workbook"));
    if (stream.size() >= 6 && u16(stream, 0) == 0x809 && u16(stream, 4) != 0x600)
        return readOldXls(path);
    const Globals g = readGlobals(stream);
    if (g.sheets.isEmpty())
        incorrect();
    // The sheet active when the file was saved; the first worksheet when that is a chart.
    int tab = g.activeTab >= 0 && g.activeTab < g.sheets.size() && g.sheets[g.activeTab].kind == 0 ? g.activeTab : -1;
    for (int i = 0; tab < 0 && i < g.sheets.size(); ++i)
        if (g.sheets[i].kind == 0)
            tab = i;
    if (tab < 0)
        incorrect();
    return readSheetStream(stream, g, g.sheets[tab].offset);
}

}  // namespace patients::workbook
