// Patient lists written by LibreOffice itself, as .xls, .xlsx, .ods and .csv in each
// encoding and separator, from one flat spreadsheet this test writes: imported through
// the browser's "Excel Import" as a user would, date cells give the dates they hold, text
// dates are read in the forms that cannot be mistaken, and what cannot be stored as it is
// is named in the one closing summary.
#include "patients/import_grid.h"
#include "patients/import_patients.h"
#include "patients/p_brow.h"
#include "patients/p_extdat2.h"
#include "patients/search.h"
#include "patients_fixture.h"
#include "support/libreoffice.h"
#include "test_import_files.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QStringEncoder>

#include <zip.h>

namespace patients {
namespace {

using namespace patients::testing;
using testsupport::dateCell;
using testsupport::formulaCell;
using testsupport::textCell;

QString header() { return QStringLiteral("File No ,first name,Middle name,Last Name,Mother Name,Sex,DOB,Tel,Link"); }

// The sheet: one row per case, file numbers L101 on.
QVector<QStringList> sheetRows()
{
    auto row = [](const QString& fileNo, const QString& first, const QString& last, const QString& dob) {
        return QStringList{textCell(fileNo), textCell(first), textCell(QString()), textCell(last),
                           textCell(QString()), textCell(QStringLiteral("FEMALE")), dob, textCell(QStringLiteral("0791"))};
    };
    QVector<QStringList> rows;
    QStringList titles;
    for (const QString& t : header().split(QLatin1Char(',')))
        titles.append(textCell(t));
    rows.append(titles);
    rows.append(row(QStringLiteral("L101"), QStringLiteral("Hala"), QStringLiteral("Month"), dateCell(QStringLiteral("1980-03-12"), QStringLiteral("mdy"))));
    rows.append(row(QStringLiteral("L102"), QStringLiteral("Omar"), QStringLiteral("Day"), dateCell(QStringLiteral("1985-02-14"), QStringLiteral("dmy"))));
    rows.append(row(QStringLiteral("L103"), QStringLiteral("Rana"), QStringLiteral("Dot"), dateCell(QStringLiteral("1969-12-01"), QStringLiteral("dot"))));
    rows.append(row(QStringLiteral("L104"), QStringLiteral("Sami"), QStringLiteral("Dotted"), textCell(QStringLiteral("4.11.1975"))));
    rows.append(row(QStringLiteral("L105"), QStringLiteral("Dina"), QStringLiteral("Dashed"), textCell(QStringLiteral("12-03-1980"))));
    rows.append(row(QStringLiteral("L106"), QStringLiteral("Iyad"), QStringLiteral("Iso"), textCell(QStringLiteral("1977-08-21"))));
    rows.append(row(QStringLiteral("L107"), QStringLiteral("Nour"), QStringLiteral("Short"), textCell(QStringLiteral("03/12/80"))));
    rows.append(row(QStringLiteral("L108"), QStringLiteral("عبد الرحمٰن"), QStringLiteral("خالد"), textCell(QString())));
    rows.append(row(QStringLiteral("L109"), QStringLiteral("王"), QStringLiteral("Refused"), textCell(QString())));
    // A file number made by a formula that makes text, saved with a number as its result.
    for (int k = 0; k < 2; ++k)
        rows.append(QStringList{formulaCell(QStringLiteral("=\"P\"&TEXT(1000+ROW();\"00000\")"), 0),
                                textCell(QStringLiteral("Formula")), textCell(QString()), textCell(QStringLiteral("Row"))});
    return rows;
}

// A copy of LibreOffice's .ods whose two formula cells keep their formula, which makes a
// text, but say they hold the number 0; an empty text when done, else what went wrong.
QString writeWrongResultOds(const QString& ods, const QString& wrong)
{
    QFile::remove(wrong);
    if (!QFile::copy(ods, wrong))
        return QStringLiteral("no %1 to copy").arg(ods);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(wrong).constData(), 0, &error);
    if (!zip)
        return QStringLiteral("%1 is no zip").arg(wrong);
    QByteArray content;
    if (zip_file_t* f = zip_fopen(zip, "content.xml", 0)) {
        char buffer[8192];
        for (zip_int64_t n; (n = zip_fread(f, buffer, sizeof buffer)) > 0;)
            content.append(buffer, int(n));
        zip_fclose(f);
    }
    static const QRegularExpression textResult(QStringLiteral(
        "(<table:table-cell table:formula=\"[^\"]*TEXT\\(1000\\+ROW\\(\\)[^\"]*\") office:value-type=\"string\" "
        "office:string-value=\"P\\d+\" calcext:value-type=\"string\"><text:p>P\\d+</text:p>"));
    QString xml = QString::fromUtf8(content);
    const qsizetype cells = xml.count(textResult);
    xml.replace(textResult, QStringLiteral("\\1 office:value-type=\"float\" office:value=\"0\" calcext:value-type=\"float\">"
                                           "<text:p>0</text:p>"));
    const QByteArray changed = xml.toUtf8();
    zip_source_t* source = zip_source_buffer(zip, changed.constData(), zip_uint64_t(changed.size()), 0);
    if (cells != 2 || !source || zip_file_add(zip, "content.xml", source, ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        zip_discard(zip);
        return QStringLiteral("the .ods formulas were not found (%1)").arg(cells);
    }
    return zip_close(zip) == 0 ? QString() : QStringLiteral("%1 could not be written").arg(wrong);
}

// The files LibreOffice makes of the sheet, once for the whole program.
struct Samples {
    QString dir, error;
    QString path(const QString& name) const { return dir + QLatin1Char('/') + name; }
};

const Samples& samples()
{
    static const Samples s = [] {
        Samples out;
        out.dir = testsupport::scratchDir() + QStringLiteral("/libreoffice");
        QDir().mkpath(out.dir);
        const QString fods = testsupport::writeFlatSpreadsheet(out.dir + QStringLiteral("/list.fods"),
                                                               QStringLiteral("Patients"), sheetRows());
        const QString csv = QStringLiteral("csv:Text - txt - csv (StarCalc):");
        out.error = testsupport::convertWithLibreOffice({
            {QStringLiteral("xls"), {fods}, out.dir},
            {QStringLiteral("xlsx"), {fods}, out.dir},
            {QStringLiteral("ods"), {fods}, out.dir},
            {csv + QStringLiteral("44,34,76"), {fods}, out.dir + QStringLiteral("/comma-utf8")},
            {csv + QStringLiteral("59,34,76"), {fods}, out.dir + QStringLiteral("/semicolon-utf8")},
            {csv + QStringLiteral("9,34,38"), {fods}, out.dir + QStringLiteral("/tab-1256")},
        });
        // The .xls with the formulas' saved results made the number 0, as a writer that
        // saves shared text formulas wrongly leaves them: each FORMULA record (type 6) of
        // rows 11 and 12, column A, gets 0.0 as its result.
        QFile xls(out.path(QStringLiteral("list.xls")));
        if (xls.open(QIODevice::ReadOnly)) {
            QByteArray bytes = xls.readAll();
            int patched = 0;
            for (qsizetype at = 0; at + 14 <= bytes.size(); ++at) {
                const QByteArray head = bytes.mid(at, 8);
                if (head[0] == 6 && head[1] == 0 && (head[4] == 10 || head[4] == 11) && head[5] == 0 && head[6] == 0 &&
                    head[7] == 0 && quint8(head[2]) > 20) {
                    bytes.replace(at + 10, 8, QByteArray(8, '\0'));
                    ++patched;
                }
            }
            QFile wrong(out.path(QStringLiteral("wrong-result.xls")));
            if (patched != 2 || !wrong.open(QIODevice::WriteOnly))
                out.error += QStringLiteral("the .xls formulas were not found (%1)").arg(patched);
            wrong.write(bytes);
        }
        out.error += writeWrongResultOds(out.path(QStringLiteral("list.ods")), out.path(QStringLiteral("wrong-result.ods")));
        // The same list with a byte-order mark before it, as some programs write UTF-8.
        QFile plain(out.path(QStringLiteral("semicolon-utf8/list.csv")));
        if (plain.open(QIODevice::ReadOnly)) {
            QDir().mkpath(out.path(QStringLiteral("bom")));
            QFile bom(out.path(QStringLiteral("bom/list.csv")));
            if (bom.open(QIODevice::WriteOnly))
                bom.write("\xEF\xBB\xBF" + plain.readAll());
        }
        return out;
    }();
    return s;
}

class ImportInteropTest : public RegistryTest {
protected:
    // The browser's button: the window, its file dialog answered with path, Finish, and
    // the summary (the one message there may be).
    QString importThroughTheWindow(const QString& path)
    {
        scriptImportOf(path);
        Tf_brow browser;
        browser.RzBitBtn7Click();
        EXPECT_EQ(messages.size(), 1) << messages.join(QLatin1Char('\n')).toStdString();
        return messages.value(0);
    }
    QVariant column(const char* name, const QString& fileNo)
    {
        const auto row = modul().master->execute(
            QStringLiteral("SELECT %1 FROM PATIENTS WHERE FILENO = ?").arg(QLatin1String(name)), {fileNo});
        return row && !row->isEmpty() ? row->at(0) : QVariant();
    }
    QDate birthDate(const QString& fileNo) { return column("BIRTHD", fileNo).toDateTime().date(); }
};

TEST_F(ImportInteropTest, LibreOfficeFilesImportWithTheirDatesAndAreHonestAboutTheRest)
{
    ASSERT_TRUE(samples().error.isEmpty()) << samples().error.toStdString();
    useEnglish();
    struct Case {
        const char* file;
        bool dateCells;      // the file keeps dates as dates (a .csv keeps the text shown)
        bool arabicMarks;    // the file's encoding holds U+0670 and 王
        bool wrongResults;   // the formulas' saved results contradict them
    };
    const Case cases[] = {
        {"list.xls", true, true, false},           {"wrong-result.xls", true, true, true},
        {"list.xlsx", true, true, false},          {"list.ods", true, true, false},
        {"wrong-result.ods", true, true, true},
        {"comma-utf8/list.csv", false, true, false}, {"semicolon-utf8/list.csv", false, true, false},
        {"bom/list.csv", false, true, false},      {"tab-1256/list.csv", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        modul().master->execute(QStringLiteral("DELETE FROM PATIENTS WHERE PID <> 0"));
        messages.clear();
        const QString summary = importThroughTheWindow(samples().path(QLatin1String(c.file)));
        const QStringList lines = summary.split(QLatin1Char('\n'));

        // A date cell gives the date it holds, whatever it shows ("03/12/80" is 12 March);
        // a .csv has only the text shown, and a two-digit year is no form to trust.
        EXPECT_EQ(birthDate(QStringLiteral("L101")), c.dateCells ? QDate(1980, 3, 12) : QDate());
        EXPECT_EQ(birthDate(QStringLiteral("L102")), QDate(1985, 2, 14));
        EXPECT_EQ(birthDate(QStringLiteral("L103")), QDate(1969, 12, 1));
        EXPECT_EQ(birthDate(QStringLiteral("L104")), QDate(1975, 11, 4));
        EXPECT_EQ(birthDate(QStringLiteral("L105")), QDate(1980, 3, 12));
        EXPECT_EQ(birthDate(QStringLiteral("L106")), QDate(1977, 8, 21));
        EXPECT_EQ(birthDate(QStringLiteral("L107")), QDate());
        EXPECT_TRUE(lines.contains(QStringLiteral("Rows imported without a birth date (it could not be read): %1.")
                                       .arg(c.dateCells ? QStringLiteral("8") : QStringLiteral("2, 8"))))
            << summary.toStdString();

        if (c.arabicMarks) {
            // The small alef above goes, its letters stay, and the row is named.
            EXPECT_EQ(column("FIRSTN", QStringLiteral("L108")).toString(), QStringLiteral("عبد الرحمن"));
            EXPECT_TRUE(lines.contains(QStringLiteral("Rows whose names lost marks the database cannot hold (such as "
                                                      "the small alef above; the letters are kept): 9.")))
                << summary.toStdString();
            // A character it cannot hold refuses the row, naming the field it is in.
            EXPECT_TRUE(column("FIRSTN", QStringLiteral("L109")).isNull());
            const QStringList refused = lines.filter(QStringLiteral("Row 10, file number \"L109\": "));
            ASSERT_EQ(refused.size(), 1) << summary.toStdString();
            EXPECT_TRUE(refused[0].contains(QStringLiteral("\"First name\"")) && refused[0].contains(QStringLiteral("U+738B")))
                << refused[0].toStdString();
        } else {
            // Windows-1256 read as such: what the writer could not encode is its "?".
            EXPECT_EQ(column("FIRSTN", QStringLiteral("L108")).toString(), QStringLiteral("عبد الرحم?ن"));
        }

        // The formula's file numbers: the text it makes when that is what is saved; else
        // the rows are named, and nothing is stored from the number saved with it.
        const QStringList formulaLines = lines.filter(QStringLiteral("formula"));
        const int formulaRows = modul().master->execute(QStringLiteral("SELECT COUNT(*) FROM PATIENTS WHERE FIRSTN = 'Formula'"), {})->at(0).toInt();
        if (c.wrongResults) {
            EXPECT_EQ(formulaRows, 0);
            ASSERT_EQ(formulaLines.size(), 1) << summary.toStdString();
            EXPECT_TRUE(formulaLines[0].endsWith(QLatin1String(": 11, 12."))) << summary.toStdString();
        } else {
            EXPECT_EQ(formulaRows, 2);
            EXPECT_EQ(column("FIRSTN", QStringLiteral("P01012")).toString(), QStringLiteral("Formula"));
            EXPECT_TRUE(formulaLines.isEmpty()) << summary.toStdString();
        }
    }
}

}  // namespace
}  // namespace patients
