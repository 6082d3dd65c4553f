// Workbooks for the import tests: small ".xlsx" files written with libzip, the committed
// ".xls" fixture, and files that are no workbook at all.
#pragma once
#include "build_paths.h"
#include "support/test_database.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include <zip.h>

namespace patients::testing {

// One cell of a written sheet: text (shared or inline), a number, or a number shown as a date.
struct XCell {
    // Bool has no helper below; it is set by hand and written with t="b".
    enum Kind { Shared, Inline, Number, Date, Bool };
    Kind kind = Shared;
    // An empty value writes no cell at all, as if the cell were blank.
    QString value;
};
inline XCell T(const QString& s) { return {XCell::Shared, s}; }
inline XCell I(const QString& s) { return {XCell::Inline, s}; }
inline XCell N(const QString& s) { return {XCell::Number, s}; }
inline XCell D(const QString& s) { return {XCell::Date, s}; }
using XRow = QVector<XCell>;

struct XlsxOptions {
    int firstRow = 1;     // where the rows start on the sheet (1 = row 1)
    int firstColumn = 0;  // 0 = column A
    // Writes date1904="1", so Date serial numbers count from 1904.
    bool base1904 = false;
    QVector<XRow> otherSheet;  // a second sheet, written before the rows' sheet when set
    // Every shared cell then points at index 999, past the strings written unless the sheet holds
    // more than 999.
    bool brokenSharedIndex = false;
    QByteArray sharedStringsTail;       // written after the shared strings, inside <sst>
    std::pair<int, int> farCell{0, 0};  // a text cell at (row from 1, column from 0) when set
};

// Column index from 0 to letters, in base 26 without a zero digit: c = 27 gives n = 28, (28-1)%26
// = 1 is 'B', n = 27/26 = 1 gives 'A', so "AB"; c = 25 is "Z" and c = 26 is "AA".
inline QString columnName(int c)
{
    QString name;
    for (int n = c + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar('A' + (n - 1) % 26));
    return name;
}

// Escapes &, <, > and quotes, for text and attribute values alike.
inline QByteArray escaped(const QString& s) { return s.toHtmlEscaped().toUtf8(); }

// Returns one sheet's XML; each shared cell appends its text to shared and points at its place
// there, so a second sheet continues the same numbering.
inline QByteArray sheetXml(const QVector<XRow>& rows, const XlsxOptions& o, QStringList& shared)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                   "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 0; r < rows.size(); ++r) {
        const int rowNo = o.firstRow + r;
        x += "<row r=\"" + QByteArray::number(rowNo) + "\">";
        for (int c = 0; c < rows[r].size(); ++c) {
            const XCell& cell = rows[r][c];
            if (cell.value.isEmpty())
                continue;
            // firstColumn 1, c 0 and row 3 give "B3".
            const QByteArray ref = (columnName(o.firstColumn + c) + QString::number(rowNo)).toUtf8();
            switch (cell.kind) {
            case XCell::Shared:
                shared.append(cell.value);
                x += "<c r=\"" + ref + "\" t=\"s\"><v>" +
                     QByteArray::number(o.brokenSharedIndex ? 999 : shared.size() - 1) + "</v></c>";
                break;
            case XCell::Inline:
                x += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><r><t>" + escaped(cell.value) + "</t></r></is></c>";
                break;
            case XCell::Number: x += "<c r=\"" + ref + "\"><v>" + escaped(cell.value) + "</v></c>"; break;
            // s="1" is the second cellXfs entry in styles.xml, the dd/mm/yyyy hh:mm format, which
            // marks the number as a date.
            case XCell::Date: x += "<c r=\"" + ref + "\" s=\"1\"><v>" + escaped(cell.value) + "</v></c>"; break;
            case XCell::Bool: x += "<c r=\"" + ref + "\" t=\"b\"><v>" + escaped(cell.value) + "</v></c>"; break;
            }
        }
        x += "</row>";
    }
    // The far cell is written as one more row after all the others, holding the shared string
    // "far".
    if (o.farCell.first > 0) {
        shared.append(QStringLiteral("far"));
        const QByteArray ref = (columnName(o.farCell.second) + QString::number(o.farCell.first)).toUtf8();
        x += "<row r=\"" + QByteArray::number(o.farCell.first) + "\"><c r=\"" + ref + "\" t=\"s\"><v>" +
             QByteArray::number(shared.size() - 1) + "</v></c></row>";
    }
    return x + "</sheetData></worksheet>";
}

// Writes a workbook whose active sheet holds rows; returns the path.
inline QString writeXlsx(const QVector<XRow>& rows, const XlsxOptions& o = {})
{
    const QString path = testsupport::newPath(QStringLiteral("book")) + QStringLiteral(".xlsx");
    QStringList shared;
    const bool two = !o.otherSheet.isEmpty();
    std::vector<std::pair<const char*, QByteArray>> parts;
    // An empty Types element, with no defaults or overrides.
    parts.push_back({"[Content_Types].xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
    parts.push_back({"_rels/.rels",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                  "Target=\"xl/workbook.xml\"/></Relationships>"});
    QByteArray wb = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    wb += o.base1904 ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>";
    // With two sheets "Other" is listed first, so activeTab 1 makes the rows' sheet active, and a
    // reader taking the first sheet gets the wrong one.
    wb += two ? "<bookViews><workbookView activeTab=\"1\"/></bookViews>" : "<bookViews><workbookView/></bookViews>";
    wb += "<sheets>";
    if (two)
        wb += "<sheet name=\"Other\" sheetId=\"2\" r:id=\"rId9\"/>";
    wb += "<sheet name=\"Patients\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    parts.push_back({"xl/workbook.xml", wb});
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                      "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                      "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/styles\" Target=\"styles.xml\"/>";
    if (two)
        rels += "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>";
    parts.push_back({"xl/_rels/workbook.xml.rels", rels + "</Relationships>"});
    // Both sheets are built before the shared strings, so the list is complete when written; the
    // second sheet uses default options.
    parts.push_back({"xl/worksheets/sheet1.xml", sheetXml(rows, o, shared)});
    if (two)
        parts.push_back({"xl/worksheets/sheet2.xml", sheetXml(o.otherSheet, XlsxOptions{}, shared)});
    QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (const QString& s : shared)
        sst += "<si><t xml:space=\"preserve\">" + escaped(s) + "</t></si>";
    parts.push_back({"xl/sharedStrings.xml", sst + o.sharedStringsTail + "</sst>"});
    // Style 0 is plain; style 1 uses the custom format 164 that Date cells name.
    parts.push_back({"xl/styles.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
                  "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"1\">"
                  "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\\ hh:mm\"/></numFmts><cellXfs count=\"2\">"
                  "<xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>"});

    int error = 0;
    // ZIP_TRUNCATE replaces any file already at the path.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    // On failure the path is still returned; the EXPECT has already failed the test.
    if (!zip)
        return path;
    for (const auto& [name, bytes] : parts) {
        // With freep 0 libzip does not free the bytes; parts owns them.
        zip_source_t* src = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        EXPECT_GE(zip_file_add(zip, name, src, ZIP_FL_OVERWRITE), 0) << name;
    }
    EXPECT_EQ(zip_close(zip), 0);  // writes the buffers, which live until here
    return path;
}

// A zip of parts that are runs of one byte, made while the archive is written (never held
// in memory): a small file that expands hugely.
inline QString writeRunsZip(const QStringList& names, qint64 bytesEach)
{
    // size is the bytes the entry holds, done those given so far.
    struct Run {
        qint64 size, done = 0;
    };
    const QString path = testsupport::newPath(QStringLiteral("runs")) + QStringLiteral(".xlsx");
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    if (!zip)
        return path;
    // A lambda without captures converts to the plain function pointer zip_source_function needs;
    // state is the Run of that entry.
    auto callback = [](void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) -> zip_int64_t {
        auto* run = static_cast<Run*>(state);
        switch (cmd) {
        // Resetting done lets an entry be read again from its start.
        case ZIP_SOURCE_OPEN: run->done = 0; return 0;
        case ZIP_SOURCE_READ: {
            // Gives at most len spaces until size is reached, then 0, which ends the entry: size
            // 10 read 4 at a time gives 4, 4, 2, 0.
            const qint64 n = std::min<qint64>(qint64(len), run->size - run->done);
            memset(data, ' ', size_t(n));
            run->done += n;
            return n;
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            // Reports no stat fields, so libzip learns the size only by reading.
            zip_stat_init(st);
            return sizeof(zip_stat_t);
        }
        // The Run made for this entry is deleted with its source.
        case ZIP_SOURCE_FREE: delete run; return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_FREE, ZIP_SOURCE_ERROR, -1);
        default: return -1;
        }
    };
    for (const QString& name : names) {
        // Each entry gets its own Run, owned by the source from here on.
        zip_source_t* src = zip_source_function(zip, callback, new Run{bytesEach});
        EXPECT_GE(zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE), 0);
    }
    // The entries are read through the callback while the archive is written, and runs of spaces
    // compress to very little.
    EXPECT_EQ(zip_close(zip), 0);
    return path;
}

// A copy of bytes with bits flipped at places chosen by seed.
inline QByteArray bitFlipped(QByteArray bytes, quint32 seed, int flips)
{
    // Mixes the seed with 2654435761, then steps an xorshift generator; the same seed gives the
    // same flips.
    quint32 x = seed * 2654435761u + 1;
    for (int i = 0; i < flips && !bytes.isEmpty(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The low bits pick the byte, the top three bits the bit: seed 0 gives x = 1, one step
        // gives 270369, so its first flip toggles bit 0 of byte 270369 % size.
        bytes[int(x % quint32(bytes.size()))] ^= char(1 << (x >> 29));
    }
    return bytes;
}

// When the file cannot be opened the test fails and an empty array is returned.
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

inline QString fixture(const char* name)
{
    return QStringLiteral(VANDOR_SOURCE_DIR "/tests/patients/fixtures/") + QLatin1String(name);
}

inline QString writeFile(const QString& suffix, const QByteArray& bytes)
{
    // A new path each call, with suffix giving the extension the import goes by.
    const QString path = testsupport::newPath(QStringLiteral("file")) + suffix;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // f closes as it goes out of scope, so the bytes are on disk before the caller uses the path.
    return path;
}

}  // namespace patients::testing
