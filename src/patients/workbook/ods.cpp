// The ".ods" reader: an OpenDocument spreadsheet's content read out of its zip (under the
// same limits as ".xlsx") with QXmlStreamReader. Each cell's text is the one the file
// keeps as shown (its paragraphs); a date cell gives its date; repeated rows and cells
// are counted, not walked, while they are empty.
#include "patients/workbook/zip_archive.h"

#include <QXmlStreamReader>

namespace patients::workbook {

namespace {

const QLatin1String kTableNs("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QLatin1String kOfficeNs("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QLatin1String kTextNs("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QLatin1String kConfigNs("urn:oasis:names:tc:opendocument:xmlns:config:1.0");

QString attribute(const QXmlStreamReader& xml, QLatin1String ns, const char* name)
{
    return xml.attributes().value(ns, QLatin1String(name)).toString();
}

// A repetition count: at least 1, and no more than a sheet has.
int repeated(const QXmlStreamReader& xml, const char* name, int most)
{
    const QString v = attribute(xml, kTableNs, name);
    if (v.isEmpty())
        return 1;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok || n < 1)
        incorrect();
    return int(std::min<qint64>(n, most));
}

// The text of a paragraph, its spaces (text:s), tabs and line breaks written out; notes
// are not part of it.
void paragraphText(QXmlStreamReader& xml, QString& out)
{
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            out += xml.text();
        } else if (xml.isStartElement()) {
            if (xml.namespaceUri() == kTextNs && xml.name() == QLatin1String("s")) {
                const QString c = attribute(xml, kTextNs, "c");
                out += QString(std::clamp(c.isEmpty() ? 1 : c.toInt(), 1, 1000), QLatin1Char(' '));
                xml.skipCurrentElement();
            } else if (xml.namespaceUri() == kTextNs && xml.name() == QLatin1String("tab")) {
                out += QLatin1Char('\t');
                xml.skipCurrentElement();
            } else if (xml.namespaceUri() == kTextNs && xml.name() == QLatin1String("line-break")) {
                out += QLatin1Char('\n');
                xml.skipCurrentElement();
            } else if (xml.namespaceUri() == kOfficeNs && xml.name() == QLatin1String("annotation")) {
                xml.skipCurrentElement();
            } else {
                paragraphText(xml, out);  // spans, links: their text
            }
        } else if (xml.isEndElement()) {
            return;
        }
    }
}

struct Cell {
    QString text;
    QDate date;
    bool untrusted = false;  // a formula without a result to trust
};

Cell readCell(QXmlStreamReader& xml)
{
    Cell cell;
    const QString type = attribute(xml, kOfficeNs, "value-type");
    const QString formula = attribute(xml, kTableNs, "formula");
    if (type == QLatin1String("date")) {
        const QString v = attribute(xml, kOfficeNs, "date-value");
        cell.date = QDate::fromString(v.left(10), Qt::ISODate);
    }
    QStringList paragraphs;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement())
            break;
        if (!xml.isStartElement())
            continue;
        if (xml.namespaceUri() == kTextNs && xml.name() == QLatin1String("p")) {
            QString p;
            paragraphText(xml, p);
            paragraphs.append(p);
        } else {
            xml.skipCurrentElement();
        }
    }
    cell.text = paragraphs.join(QLatin1Char('\n'));
    if (!formula.isEmpty()) {
        const bool textResult = type == QLatin1String("string");
        // No result saved, or a number saved for a formula that makes text.
        cell.untrusted = type.isEmpty() || (!textResult && isTextFormula(formula));
    }
    return cell;
}

// The name of the sheet active when the file was saved, from its settings.
QString activeTable(Archive& zip)
{
    const QByteArray bytes = zip.read(QStringLiteral("settings.xml"));
    if (bytes.isEmpty())
        return {};
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.namespaceUri() == kConfigNs && xml.name() == QLatin1String("config-item") &&
            attribute(xml, kConfigNs, "name") == QLatin1String("ActiveTable"))
            return xml.readElementText();
    }
    return {};  // settings are a help: without them, the first sheet
}

}  // namespace

bool isOds(const QString& path)
{
    try {
        Archive zip(path);
        return zip.read(QStringLiteral("mimetype")).trimmed() == "application/vnd.oasis.opendocument.spreadsheet";
    } catch (const ReadError&) {
        return false;
    }
}

Sheet readOds(const QString& path)
{
    Archive zip(path);
    const QString active = activeTable(zip);
    const QByteArray content = zip.read(QStringLiteral("content.xml"));
    if (content.isEmpty())
        incorrect();
    // The active sheet's place among the sheets, found on a first pass.
    int wanted = 0;
    {
        QXmlStreamReader xml(content);
        for (int index = 0; !xml.atEnd();) {
            xml.readNext();
            if (xml.isStartElement() && xml.namespaceUri() == kTableNs && xml.name() == QLatin1String("table")) {
                if (attribute(xml, kTableNs, "name") == active)
                    wanted = index;
                ++index;
                xml.skipCurrentElement();
            }
        }
        if (xml.hasError())
            incorrect();
    }
    RangeBuilder range;
    QXmlStreamReader xml(content);
    int table = -1, row = 0, column = 0;
    bool inTable = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && inTable && xml.namespaceUri() == kTableNs && xml.name() == QLatin1String("table"))
            break;
        if (!xml.isStartElement() || xml.namespaceUri() != kTableNs)
            continue;
        if (xml.name() == QLatin1String("table")) {
            if (++table != wanted) {
                xml.skipCurrentElement();
                continue;
            }
            inTable = true;
        } else if (!inTable) {
            continue;
        } else if (xml.name() == QLatin1String("table-row")) {
            const int rows = repeated(xml, "number-rows-repeated", kMaxRows);
            // A row's cells, read once; written as many times as the row repeats, unless empty.
            QVector<std::pair<int, Cell>> cells;
            column = 0;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("table-row"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.namespaceUri() == kTableNs &&
                    (xml.name() == QLatin1String("table-cell") || xml.name() == QLatin1String("covered-table-cell"))) {
                    const int count = repeated(xml, "number-columns-repeated", kMaxColumns);
                    const Cell cell = readCell(xml);
                    if (!cell.text.isEmpty() || cell.untrusted)
                        for (int k = 0; k < count; ++k)
                            cells.append({column + k, cell});
                    column += count;
                    if (column > kMaxColumns)
                        incorrect();
                } else {
                    xml.skipCurrentElement();
                }
            }
            if (row + qint64(rows) > kMaxRows)
                incorrect();
            for (int k = 0; k < (cells.isEmpty() ? 0 : rows); ++k)
                for (const auto& [c, cell] : std::as_const(cells)) {
                    if (cell.untrusted) {
                        range.setMissingResult(row + k, c);
                        continue;
                    }
                    range.set(row + k, c, cell.text);
                    range.setDate(row + k, c, cell.date);
                }
            row += rows;
        }
    }
    if (xml.hasError() || table < wanted)
        incorrect();
    return range.take();
}

}  // namespace patients::workbook
