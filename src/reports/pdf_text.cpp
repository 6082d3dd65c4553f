// Mapping the presentation forms of a PDF's ToUnicode character maps back to letters.
#include "reports/pdf_text.h"

#include <QRegularExpression>
#include <QString>
#include <QVector>

#include <algorithm>

namespace reports {

namespace {

bool isPresentationForm(char32_t c)
{
    // Every test in this file goes through this one check, applied to one UTF-16 unit at a time
    // (c.unicode()), so only forms that fit in a single unit are ever recognised.
    return (c >= 0xFB00 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Reads a destination's hex as big-endian UTF-16 units, two bytes per unit, and drops a trailing
// odd byte: "00410042" gives "AB".
QString fromHex(const QByteArray& hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString s;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        s += QChar(ushort((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
    return s;
}

// The reverse of fromHex: each UTF-16 unit becomes four uppercase hex digits, and the whole is
// wrapped in angle brackets, so "AB" gives <00410042>.
QByteArray toHex(const QString& s)
{
    QByteArray out;
    for (const QChar c : s)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return '<' + out + '>';
}

// The letters a mapped text stands for. Readers spread the letters of one glyph over its
// width from left to right and then read right-to-left text from the right, so the letters
// of a right-to-left ligature (lam-alef) are given in the order they are seen.
QString letters(const QString& mapped)
{
    QString out;
    for (const QChar c : mapped) {
        if (!isPresentationForm(c.unicode())) {
            out += c;
            continue;
        }
        // Compatibility decomposition turns one presentation form into its base letters. A lone
        // letter is kept as it is; a right-to-left sequence of two or more letters is reversed to
        // the order described above.
        QString decomposed = QString(c).normalized(QString::NormalizationForm_KC);
        if (decomposed.size() > 1 && decomposed.isRightToLeft())
            std::reverse(decomposed.begin(), decomposed.end());
        out += decomposed;
    }
    return out;
}

bool needsLetters(const QString& mapped)
{
    return std::any_of(mapped.begin(), mapped.end(), [](QChar c) { return isPresentationForm(c.unicode()); });
}

// One ToUnicode map with its destinations mapped to letters; ranges whose consecutive
// destinations include presentation forms are written out glyph by glyph.
QByteArray mapToLetters(const QByteArray& cmap)
{
    // Matches each beginbfchar…endbfchar or beginbfrange…endbfrange block. The backreference makes
    // the closing keyword match the opening one, and the lazy body stops two consecutive sections
    // from merging.
    static const QRegularExpression section(QStringLiteral("begin(bfrange|bfchar)(.*?)end\\1"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // A range entry is <lo> <hi> followed by either an array of destinations or one hex
    // destination; captures 1, 2 and 3 hold these parts.
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)"));
    static const QRegularExpression single(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    // Latin-1 keeps each byte as one character, so offsets in text equal offsets in cmap and
    // toLatin1 at the end gives back unchanged bytes exactly.
    const QString text = QString::fromLatin1(cmap);
    QString out;
    // Only section bodies (capture 2) are rebuilt; everything before, between and after them is
    // copied unchanged through done.
    qsizetype done = 0;
    auto it = section.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch sec = it.next();
        const bool isRange = sec.captured(1) == QLatin1String("bfrange");
        const QString body = sec.captured(2);
        QString newBody;
        qsizetype bodyDone = 0;
        auto entries = (isRange ? range : single).globalMatch(body);
        while (entries.hasNext()) {
            const QRegularExpressionMatch e = entries.next();
            // Whitespace and anything between entries is copied as it stands, so only the matched
            // entries change.
            newBody += body.mid(bodyDone, e.capturedStart() - bodyDone);
            bodyDone = e.capturedEnd();
            QString entry = e.captured(0);
            // A bfchar entry is rewritten only when its destination holds a presentation form, and
            // its source code is kept verbatim.
            if (!isRange) {
                const QString dst = fromHex(e.captured(2).toLatin1());
                if (needsLetters(dst))
                    entry = QLatin1Char('<') + e.captured(1) + QStringLiteral("> ") + QString::fromLatin1(toHex(letters(dst)));
            } else if (e.captured(3).startsWith(QLatin1Char('['))) {
                // Array destinations are always rebuilt, item by item, each one mapped to letters.
                QString list = QStringLiteral("[");
                auto items = hex.globalMatch(e.captured(3));
                while (items.hasNext())
                    list += QString::fromLatin1(toHex(letters(fromHex(items.next().captured(1).toLatin1())))) + QLatin1Char(' ');
                entry = QLatin1Char('<') + e.captured(1) + QStringLiteral("> <") + e.captured(2) + QStringLiteral("> ") + list + QLatin1Char(']');
            } else {
                // <lo> <hi> <dst> maps glyph lo+k to dst with its last unit raised by k. Mapping
                // to letters can change the length of a destination, so a range that needs it is
                // written out as an explicit array with one destination per glyph.
                const uint lo = e.captured(1).toUInt(nullptr, 16), hi = e.captured(2).toUInt(nullptr, 16);
                QString first = fromHex(e.captured(3).mid(1, e.captured(3).size() - 2).toLatin1());
                bool any = false;
                QString list = QStringLiteral("[");
                // An empty destination runs no iterations, so any stays false and the entry is
                // kept as written.
                for (uint g = lo; g <= hi && !first.isEmpty(); ++g) {
                    QString dst = first;
                    dst.back() = QChar(ushort(first.back().unicode() + (g - lo)));
                    any = any || needsLetters(dst);
                    list += QString::fromLatin1(toHex(letters(dst))) + QLatin1Char(' ');
                }
                // Example: <0005> <0007> <0041> yields 0041, 0042 and 0043, none of them a
                // presentation form, so the original entry text is kept.
                if (any)
                    entry = QLatin1Char('<') + e.captured(1) + QStringLiteral("> <") + e.captured(2) + QStringLiteral("> ") + list + QLatin1Char(']');
            }
            newBody += entry;
        }
        newBody += body.mid(bodyDone);
        // The rebuilt body goes in place of capture 2, which leaves the begin/end keywords
        // untouched.
        out += text.mid(done, sec.capturedStart(2) - done) + newBody;
        done = sec.capturedEnd(2);
    }
    out += text.mid(done);
    return out.toLatin1();
}

// One splice into the original bytes: length bytes at offset at are replaced by with.
struct Edit {
    qsizetype at, length;
    QByteArray with;
};

}  // namespace

QByteArray withLetterText(const QByteArray& pdf)
{
    // The objects the fonts name as their ToUnicode maps (written uncompressed by Qt).
    static const QRegularExpression toUnicode(QStringLiteral("/ToUnicode (\\d+) 0 R"));
    QVector<Edit> edits;
    auto refs = toUnicode.globalMatch(QString::fromLatin1(pdf));
    // A map shared by several fonts is rewritten only once; a second pair of edits on the same
    // bytes would overlap.
    QVector<int> seen;
    while (refs.hasNext()) {
        const int id = refs.next().captured(1).toInt();
        if (seen.contains(id))
            continue;
        seen << id;
        // The leading newline keeps "12 0 obj" from matching inside "112 0 obj".
        const QByteArray head = '\n' + QByteArray::number(id) + " 0 obj";
        const qsizetype obj = pdf.indexOf(head);
        const qsizetype lengthAt = pdf.indexOf("/Length ", obj);
        const qsizetype streamAt = pdf.indexOf("stream\n", obj);
        const qsizetype endAt = pdf.indexOf("\nendstream", obj);
        // Skips maps that are filtered (compressed), and maps whose /Length lies past the stream
        // keyword and so belongs to a later object.
        if (obj < 0 || lengthAt < 0 || streamAt < 0 || endAt < 0 || lengthAt > streamAt ||
            pdf.mid(obj, streamAt - obj).contains("/Filter"))
            continue;
        // 7 is the size of "stream\n"; the map body runs from here to the newline before
        // endstream.
        const qsizetype from = streamAt + 7;
        const QByteArray cmap = mapToLetters(pdf.mid(from, endAt - from));
        // 8 is the size of "/Length "; the digits after it are the direct length that is replaced.
        qsizetype lengthEnd = lengthAt + 8;
        while (lengthEnd < pdf.size() && std::isdigit(uchar(pdf[lengthEnd])))
            ++lengthEnd;
        if (pdf.mid(lengthEnd, 4) == " 0 R")
            continue;  // an indirect length; Qt writes these maps with direct ones
        // Each map adds two edits, the new length number and the new stream bytes, so the two
        // always stay consistent.
        edits.push_back({lengthAt + 8, lengthEnd - lengthAt - 8, QByteArray::number(cmap.size())});
        edits.push_back({from, endAt - from, cmap});
    }
    const qsizetype xrefAt = pdf.lastIndexOf("\nxref\n");
    const qsizetype startAt = pdf.lastIndexOf("startxref\n");
    // Returns the input unchanged when nothing was rewritten or when no cross-reference table and
    // startxref can be found after it.
    if (edits.isEmpty() || xrefAt < 0 || startAt < xrefAt)
        return pdf;
    // Sorted edits let the splice loop below walk forward once, and let moved() add up every edit
    // before an offset.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
    // Moves an original offset by the growth of every edit that starts before it. Edits that grow
    // by 30 and shrink by 2 before offset 1000 move it to 1028.
    const auto moved = [&](qsizetype offset) {
        qsizetype shift = 0;
        for (const Edit& e : std::as_const(edits))
            if (e.at < offset)
                shift += e.with.size() - e.length;
        return offset + shift;
    };

    // Object offsets in the cross-reference table, and where the table starts, move with
    // the edits before them.
    static const QRegularExpression entry(QStringLiteral("(\\d{10}) (\\d{5}) n"));
    // The table text starts at the newline before "xref" and runs through the trailer to the end
    // of the file.
    const QString table = QString::fromLatin1(pdf.mid(xrefAt));
    const qsizetype trailer = table.indexOf(QLatin1String("trailer"));
    const QString entries = table.left(trailer < 0 ? table.size() : trailer);
    QString fixed;
    qsizetype done = 0;
    auto it = entry.globalMatch(entries);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        fixed += entries.mid(done, m.capturedStart() - done);
        // Each in-use entry gets its moved offset, zero-padded back to ten digits, with its
        // generation number kept.
        fixed += QStringLiteral("%1 %2 n").arg(moved(m.captured(1).toLongLong()), 10, 10, QLatin1Char('0')).arg(m.captured(2));
        done = m.capturedEnd();
    }
    fixed += entries.mid(done);
    QString rest = table.mid(entries.size());
    static const QRegularExpression start(QStringLiteral("startxref\\n(\\d+)"));
    // startxref points at the "x" of "xref", one byte past the newline at xrefAt, hence the +1.
    rest.replace(start, QStringLiteral("startxref\n%1").arg(moved(xrefAt + 1)));

    QByteArray out;
    qsizetype pos = 0;
    for (const Edit& e : std::as_const(edits)) {
        out += pdf.mid(pos, e.at - pos);
        out += e.with;
        pos = e.at + e.length;
    }
    // Original bytes from the last edit up to the table, after which the adjusted table and
    // trailer take the place of the old ones.
    out += pdf.mid(pos, xrefAt - pos);
    out += (fixed + rest).toLatin1();
    return out;
}

}  // namespace reports
