// LibreOffice conversions for the tests.
#include "support/libreoffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <memory>

namespace testsupport {

// Starts one soffice process per conversion, all at once, and only then waits on each in turn. The
// returned text gets one line for each conversion that timed out or failed, so an empty result
// means every process exited normally with code 0.
QString convertWithLibreOffice(const QVector<Conversion>& conversions)
{
    // A missing soffice is returned as a problem text, not thrown, so callers handle it like any
    // other failed conversion.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return QStringLiteral("soffice is not installed (Debian: libreoffice-calc-nogui)");
    // Processes and their profile folders are kept in two vectors until all have been waited on. A
    // QTemporaryDir removes its folder when destroyed, so each profile must outlive its process.
    std::vector<std::unique_ptr<QProcess>> running;
    std::vector<std::unique_ptr<QTemporaryDir>> profiles;
    for (const Conversion& c : conversions) {
        QDir().mkpath(c.outDir);
        // Each conversion gets a profile folder of its own, passed through -env:UserInstallation,
        // so soffice instances running at the same time never share a profile.
        profiles.push_back(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vandor-lo-XXXXXX")));
        auto p = std::make_unique<QProcess>();
        p->setProgram(soffice);
        // The inputs follow the fixed options, so one process converts every file of a conversion
        // into outDir.
        p->setArguments(QStringList{QStringLiteral("-env:UserInstallation=file://") + profiles.back()->path(),
                                    QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                    QStringLiteral("--convert-to"), c.target, QStringLiteral("--outdir"), c.outDir} +
                        c.inputs);
        // Merged channels put stderr into the buffer that readAll returns, so a failure message
        // carries both outputs.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start();
        running.push_back(std::move(p));
    }
    QString problems;
    // Index i pairs each process with the conversion at the same position, because both vectors
    // were filled in the same order.
    for (size_t i = 0; i < running.size(); ++i) {
        QProcess& p = *running[i];
        // The 240000 ms limit counts from the start of this wait, so later processes have already
        // been running while earlier ones were awaited.
        if (!p.waitForFinished(240000)) {
            // A process that timed out is killed and reaped before the next one is awaited.
            p.kill();
            p.waitForFinished();
            problems += QStringLiteral("soffice did not end converting to %1\n").arg(conversions[int(i)].target);
        } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            problems += QStringLiteral("soffice failed converting to %1: %2\n")
                            .arg(conversions[int(i)].target, QString::fromLocal8Bit(p.readAll()));
        }
    }
    return problems;
}

namespace {

// toHtmlEscaped turns <, >, & and " into entities, which covers both element text and the
// double-quoted attribute values built here.
QString escaped(const QString& s) { return s.toHtmlEscaped(); }

}  // namespace

// For example, textCell("a<b") yields a string cell whose paragraph holds a&lt;b.
QString textCell(const QString& text)
{
    return QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>")
        .arg(escaped(text));
}

// style must name one of the cell styles writeFlatSpreadsheet declares (mdy, dmy or dot). isoDate
// goes unescaped into office:date-value, so it should be a plain yyyy-MM-dd text.
QString dateCell(const QString& isoDate, const QString& style)
{
    return QStringLiteral("<table:table-cell table:style-name=\"%1\" office:value-type=\"date\" office:date-value=\"%2\"/>")
        .arg(style, isoDate);
}

// The formula is escaped and gets the of: prefix. After the first arg() fills %1, both remaining
// %2 markers are lowest, so savedNumber fills both office:value and the shown paragraph.
QString formulaCell(const QString& formula, double savedNumber)
{
    return QStringLiteral("<table:table-cell table:formula=\"of:%1\" office:value-type=\"float\" office:value=\"%2\">"
                          "<text:p>%2</text:p></table:table-cell>")
        .arg(escaped(formula))
        .arg(savedNumber);
}

// Builds the whole document in memory and then writes it in one go. Cell strings are joined
// unchanged, so each must already be complete XML. Returns path, or an empty string when the file
// cannot be opened for writing.
QString writeFlatSpreadsheet(const QString& path, const QString& sheetName, const QVector<QStringList>& rows)
{
    // Cells refer to the cell styles (mdy, dmy, dot) and not to N1 to N3; each cell style links to
    // its date style through style:data-style-name.
    QString x = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\n"
        "<office:automatic-styles>\n"
        "<number:date-style style:name=\"N1\"><number:month number:style=\"long\"/><number:text>/</number:text>"
        "<number:day number:style=\"long\"/><number:text>/</number:text><number:year/></number:date-style>\n"
        "<number:date-style style:name=\"N2\"><number:day number:style=\"long\"/><number:text>/</number:text>"
        "<number:month number:style=\"long\"/><number:text>/</number:text><number:year number:style=\"long\"/>"
        "</number:date-style>\n"
        "<number:date-style style:name=\"N3\"><number:day/><number:text>.</number:text><number:month/>"
        "<number:text>.</number:text><number:year number:style=\"long\"/></number:date-style>\n"
        "<style:style style:name=\"mdy\" style:family=\"table-cell\" style:data-style-name=\"N1\"/>\n"
        "<style:style style:name=\"dmy\" style:family=\"table-cell\" style:data-style-name=\"N2\"/>\n"
        "<style:style style:name=\"dot\" style:family=\"table-cell\" style:data-style-name=\"N3\"/>\n"
        "</office:automatic-styles><office:body><office:spreadsheet>\n");
    // The sheet name is escaped because it sits inside a double-quoted attribute.
    x += QStringLiteral("<table:table table:name=\"%1\">\n").arg(escaped(sheetName));
    for (const QStringList& row : rows)
        x += QStringLiteral("<table:table-row>") + row.join(QString()) + QStringLiteral("</table:table-row>\n");
    x += QStringLiteral("</table:table></office:spreadsheet></office:body></office:document>\n");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The text is written as UTF-8, the encoding the XML declaration names.
    f.write(x.toUtf8());
    return path;
}

// Reads with a streaming reader and compares local names only, so namespace prefixes play no part.
// It collects the cells of the first table only, with column and row repeats spelled out. Returns
// an empty result when the file cannot be opened.
QVector<QVector<SheetCell>> readFlatSpreadsheetCells(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&f);
    QVector<QVector<SheetCell>> rows;
    QVector<SheetCell> row;
    int rowRepeats = 1, tables = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.name().toString();
        // tables counts table start elements. Everything before the first one is skipped by the
        // tables != 1 branch, and reading stops at the second.
        if (xml.isStartElement() && name == u"table") {
            if (++tables > 1)
                break;
        } else if (tables != 1) {
            continue;
        } else if (xml.isStartElement() && name == u"table-row") {
            row.clear();
            // A missing or non-numeric repeat attribute gives 0 from toInt, which is raised to 1.
            rowRepeats = qMax(1, xml.attributes().value(QStringLiteral("table:number-rows-repeated")).toInt());
        } else if (xml.isEndElement() && name == u"table-row") {
            // Trailing cells with an empty type and empty text are dropped first, so a row that
            // ends in a run of blank cells keeps only its content.
            while (!row.isEmpty() && row.last() == SheetCell{})
                row.removeLast();
            // A row with content is appended once per repeat; number-rows-repeated="3" gives three
            // equal rows.
            for (int i = 0; i < rowRepeats && !row.isEmpty(); ++i)
                rows.append(row);
            // Empty rows are kept too, at most 1000 copies per row element, so a blank row between
            // filled ones keeps its place. Blank rows left at the end are trimmed after the loop.
            if (row.isEmpty())  // empty rows count only when something follows them
                for (int i = 0; i < qMin(rowRepeats, 1000); ++i)
                    rows.append(row);
        } else if (xml.isStartElement() && (name == u"table-cell" || name == u"covered-table-cell")) {
            // Covered cells, the ones under a merged cell, are read like ordinary cells so later
            // columns keep their positions.
            const int repeats = qMax(1, xml.attributes().value(QStringLiteral("table:number-columns-repeated")).toInt());
            SheetCell cell{xml.attributes().value(QStringLiteral("office:value-type")).toString(), QString()};
            QStringList paragraphs;
            // Reads forward to this cell's own end element, which comes right away for a
            // self-closing cell. IncludeChildElements flattens spans and other inline children
            // into each paragraph's text.
            while (!(xml.isEndElement() && xml.name() == name) && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"p")
                    paragraphs << xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
            // Several paragraphs become one text; paragraphs "a" and "b" give "a\nb".
            cell.text = paragraphs.join(QLatin1Char('\n'));
            // Column repeats are capped at 1024 copies per cell element.
            for (int i = 0; i < qMin(repeats, 1024); ++i)
                row.append(cell);
        }
    }
    // Removes the empty rows at the sheet's end, including those appended for repeated blank rows.
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

// A state machine over characters. Inside quotes, commas and newlines are kept as text and ""
// yields one quote; outside, a comma ends a field and a newline ends a row. For example,
// a,"b,""c"""\n gives one row: a and b,"c". Any quote outside quoting starts quoting, even in the
// middle of a field.
QVector<QStringList> csvRows(const QString& text)
{
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote is an escaped quote; ++i skips its second half.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += text[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row.append(field);
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    // The last row is kept even without a final newline. Text that ends with a newline adds no
    // extra empty row, and empty text gives no rows.
    if (!field.isEmpty() || !row.isEmpty())
        rows.append(row << field);
    return rows;
}

QVector<QStringList> readCsvRows(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A leading byte-order mark is dropped so it does not end up in the first field.
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // CRLF becomes LF everywhere, quoted fields included, because csvRows splits only on \n and
    // would otherwise keep \r in the last field.
    return csvRows(text.replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

}  // namespace testsupport
