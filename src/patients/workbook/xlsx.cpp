// The ".xlsx" reader: the parts of an Office Open XML workbook read out of the zip,
// parsed with QXmlStreamReader; malformed XML anywhere makes the file incorrect.
#include "patients/workbook/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>


namespace patients::workbook {

namespace {

// "_xHHHH_" stands for the character HHHH (how a file keeps a carriage return or a
// control character); "_x005F_" escapes the underscore of a literal "_x...".
// A carriage return before a line feed is dropped: the cell shows one line break.
QString unescaped(const QString& text)
{
    // Text without "_x" cannot hold an escape and is returned at once. In that case its "\r\n"
    // pairs are not collapsed either.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // An escape needs seven characters, "_xHHHH_". For "_x000D_" the four hex digits become
        // one character, and i moves to the closing underscore, which the loop's ++i then passes.
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x') &&
            text[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
            // When the four characters are not hex, the underscore is copied as it stands and
            // scanning goes on from the next character.
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    // This runs after unescaping, so an escaped carriage return followed by a line feed collapses
    // too.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return out;
}

// A part's XML, which must be well formed to its end.
void checked(const QXmlStreamReader& xml)
{
    // Called once the reader has reached its end, so it catches malformed XML anywhere in the
    // part, not only in the elements the caller used.
    if (xml.hasError())
        incorrect();
}

QString attribute(const QXmlStreamReader& xml, const char* name) { return xml.attributes().value(QLatin1String(name)).toString(); }

// The relationship id of an element (r:id), whatever prefix the file gives it.
QString relationshipId(const QXmlStreamReader& xml)
{
    // Only an "id" in some namespace counts, so a plain unprefixed Id attribute, which has no
    // namespace, is not taken.
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

struct Relationship { QString type, target; };

// Relationships of a part: id -> type and the target as a path inside the archive.
QHash<QString, Relationship> readRelationships(Archive& zip, const QString& relsPath, const QString& baseDir)
{
    QHash<QString, Relationship> out;
    const QByteArray bytes = zip.read(relsPath);
    // A missing relationships part gives an empty map, and callers then fall back to their default
    // part paths.
    if (bytes.isEmpty())
        return out;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            QString target = attribute(xml, "Target");
            // A target starting with "/" is taken from the archive root. Others are joined to
            // baseDir: "worksheets/sheet1.xml" under "xl/" becomes "xl/worksheets/sheet1.xml", and
            // cleanPath folds any "..".
            target = QDir::cleanPath(target.startsWith(QLatin1Char('/')) ? target.mid(1) : baseDir + target);
            out.insert(attribute(xml, "Id"), {attribute(xml, "Type"), target});
        }
    }
    checked(xml);
    return out;
}

QString partOfType(const QHash<QString, Relationship>& rels, const char* typeEnd, const QString& fallback)
{
    // Matches on the end of the type URI, so types under different namespace prefixes match alike.
    // Among several matches, the first in QHash order is taken.
    for (const Relationship& r : rels)
        if (r.type.endsWith(QLatin1String(typeEnd)))
            return r.target;
    return fallback;
}

// The text of a rich or plain string element (<si>, <is>): its <t> runs, without the
// phonetic runs (<rPh>).
QString stringItem(QXmlStreamReader& xml)
{
    // Remembers the opening element's name. The loop then stops at its matching end, leaving the
    // reader just past it for the caller.
    const QString end = xml.name().toString();
    QString text;
    // A depth counter, so <t> runs anywhere inside a phonetic run, however nested, are skipped.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return unescaped(text);
}

QStringList readSharedStrings(const QByteArray& bytes)
{
    QStringList out;
    if (bytes.isEmpty())
        return out;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        // Index i of the list is the i-th <si>, which is what a cell of type "s" refers to.
        // stringItem always returns a string, even an empty one, so every <si> takes its place.
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            out.append(stringItem(xml));
    }
    checked(xml);
    return out;
}

// For each cell style index: the code of its number format.
QStringList readStyleFormats(const QByteArray& bytes)
{
    // Custom formats are collected as they appear, so an xf only finds those declared before it.
    // Other ids go to builtInFormat.
    QHash<int, QString> custom;
    QStringList out;
    if (bytes.isEmpty())
        return out;
    QXmlStreamReader xml(bytes);
    // Only xf elements inside cellXfs count. cellStyleXfs also holds xf elements, and taking them
    // would shift every index.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("numFmt"))
                custom.insert(attribute(xml, "numFmtId").toInt(), attribute(xml, "formatCode"));
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = attribute(xml, "numFmtId").toInt();
                // The position in out equals the cell style index s. formats.value(style) later
                // gives an empty code for an index past the end.
                out.append(custom.contains(id) ? custom.value(id) : builtInFormat(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    checked(xml);
    return out;
}

// "BC12" -> column 55, row 11 (both from 0); false when it is not a reference.
bool parseReference(const QString& ref, int& row, int& column)
{
    // For "BC12", col runs B → 2, then C → 2*26+3 = 55, and the rest "12" is the row. row and
    // column are stored as r−1 and col−1.
    int i = 0;
    qint64 col = 0;
    // Only ASCII letters count, in either case. The limit is checked after each letter, so a long
    // run of letters cannot overflow col.
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (col > kMaxColumns)
            return false;
        ++i;
    }
    bool ok = false;
    const qint64 r = ref.mid(i).toLongLong(&ok);
    // No letters, trailing non-digits, or a row outside 1..kMaxRows reject the reference; row and
    // column are then left untouched.
    if (i == 0 || !ok || r < 1 || r > kMaxRows)
        return false;
    row = int(r - 1);
    column = int(col - 1);
    return true;
}

struct Workbook {
    QString sheetPath;
    bool base1904 = false;
    QHash<QString, Relationship> rels;  // of the workbook part
};

Workbook readWorkbookPart(Archive& zip)
{
    // The workbook part is found through the package relationships. When they give none, the usual
    // "xl/workbook.xml" is used.
    const QString workbookPath =
        partOfType(readRelationships(zip, QStringLiteral("_rels/.rels"), QString()), "/officeDocument",
                   QStringLiteral("xl/workbook.xml"));
    const int slash = workbookPath.lastIndexOf(QLatin1Char('/'));
    const QString dir = workbookPath.left(slash + 1);
    // "xl/workbook.xml" gives dir "xl/" and rels "xl/_rels/workbook.xml.rels". A path without a
    // slash gives an empty dir.
    const QString relsPath = dir + QStringLiteral("_rels/") + workbookPath.mid(slash + 1) + QStringLiteral(".rels");
    const QHash<QString, Relationship> rels = readRelationships(zip, relsPath, dir);
    const QByteArray bytes = zip.read(workbookPath);
    if (bytes.isEmpty())
        incorrect();
    Workbook wb;
    wb.rels = rels;
    QXmlStreamReader xml(bytes);
    int activeTab = 0;
    QStringList sheets;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("workbookPr")) {
            const QString v = attribute(xml, "date1904");
            // date1904 given as "1" or as "true" in any case switches serial dates to the 1904
            // base.
            wb.base1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        } else if (xml.name() == QLatin1String("workbookView")) {
            activeTab = attribute(xml, "activeTab").toInt();
        } else if (xml.name() == QLatin1String("sheet")) {
            // Sheets are kept in document order. An unknown relationship id gives an empty path,
            // which is rejected below only when that sheet is the one chosen.
            sheets.append(rels.value(relationshipId(xml)).target);
        }
    }
    if (xml.hasError() || sheets.isEmpty())
        incorrect();
    // An activeTab out of range falls back to the first sheet; activeTab 3 with two sheets reads
    // sheet 0.
    wb.sheetPath = sheets.value(activeTab >= 0 && activeTab < sheets.size() ? activeTab : 0);
    if (wb.sheetPath.isEmpty() || !zip.has(wb.sheetPath))
        incorrect();
    return wb;
}

}  // namespace

Sheet readXlsx(const QString& path)
{
    Archive zip(path);
    const Workbook wb = readWorkbookPart(zip);
    const QStringList shared =
        readSharedStrings(zip.read(partOfType(wb.rels, "/sharedStrings", QStringLiteral("xl/sharedStrings.xml"))));
    const QStringList formats =
        readStyleFormats(zip.read(partOfType(wb.rels, "/styles", QStringLiteral("xl/styles.xml"))));

    RangeBuilder range;
    QHash<QString, QString> sharedFormulas;  // by their index (si)
    QXmlStreamReader xml(zip.read(wb.sheetPath));
    int row = -1, column = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            const int r = attribute(xml, "r").toInt();
            // A row without r follows the previous one. column resets, so cells without r start at
            // column 0.
            row = r > 0 ? r - 1 : row + 1;
            column = -1;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        const QString ref = attribute(xml, "r");
        if (ref.isEmpty()) {
            // A cell without r stands right after the previous cell of its row.
            ++column;
        } else if (!parseReference(ref, row, column)) {
            // parseReference sets row as well as column, so the cell's own reference wins over its
            // row's.
            incorrect();
        }
        const QString type = attribute(xml, "t");
        const int style = attribute(xml, "s").toInt();
        QString value, inlineText, formulaText;
        bool hasInline = false, formula = false;
        // This loop consumes everything up to </c>, so the outer loop never meets <v>, <is> or
        // <f>.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
            } else if (xml.name() == QLatin1String("is")) {
                inlineText = stringItem(xml);
                hasInline = true;
            } else if (xml.name() == QLatin1String("f")) {
                formula = true;
                // A shared formula is written once, on its first cell; the others name it.
                const QString shared = attribute(xml, "t") == QLatin1String("shared") ? attribute(xml, "si") : QString();
                formulaText = xml.readElementText();
                if (!shared.isEmpty() && !formulaText.isEmpty())
                    sharedFormulas.insert(shared, formulaText);
                else if (!shared.isEmpty())
                    formulaText = sharedFormulas.value(shared);
            }
        }
        // Type "e" is an error value and is shown as its text.
        const bool textResult = type == QLatin1String("str") || type == QLatin1String("inlineStr") ||
                                type == QLatin1String("s") || type == QLatin1String("e");
        // A formula saved without its result (the writer never calculated it) shows
        // nothing here, and one making text with a number saved is not what it says: both
        // are reported rather than taken for what the file holds.
        if (formula && ((value.isEmpty() && !textResult) || (!textResult && isTextFormula(formulaText)))) {
            // setMissingResult replaces set for this cell. The continue skips range.set, so the
            // cell gets no text.
            range.setMissingResult(row, column);
            continue;
        }
        QString text;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            // A string index out of range makes the whole file incorrect, not just this cell.
            if (!ok || index < 0 || index >= shared.size())
                incorrect();
            text = shared[index];
        } else if (type == QLatin1String("inlineStr")) {
            text = hasInline ? inlineText : value;
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            text = unescaped(value);
        } else if (type == QLatin1String("b")) {
            // Any value other than "1", after trimming, prints as FALSE.
            text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type == QLatin1String("d")) {
            // Cutting to 19 characters drops fractional seconds and any zone suffix before ISO
            // parsing. Without a time, the first ten characters are tried as a plain date.
            const QDateTime dt = QDateTime::fromString(value.left(19), Qt::ISODate);
            const QDate day = dt.isValid() ? dt.date() : QDate::fromString(value.left(10), Qt::ISODate);
            text = dt.isValid() ? dateText(dt.date(), dt.time()) : dateText(day);
            // When dateText gives nothing, the raw value is shown. day is recorded even when it
            // did not parse.
            if (text.isEmpty())
                text = value;
            range.setDate(row, column, day);
        } else if (!value.isEmpty()) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok) {
                text = value;
            } else {
                // The same number and style format give both the text shown and the day passed to
                // setDate through serialDay.
                text = formattedNumber(number, formats.value(style), wb.base1904);
                range.setDate(row, column, serialDay(number, formats.value(style), wb.base1904));
            }
        }
        range.set(row, column, text);
    }
    // Checked only after the whole sheet, so a truncated sheet is rejected even though its earlier
    // cells were already stored.
    if (xml.hasError())
        incorrect();
    return range.take();
}

}  // namespace patients::workbook
