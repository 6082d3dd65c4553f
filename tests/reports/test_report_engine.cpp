// The report engine over a practice database: data bands per row, expressions with
// display formats, the shared report datasets, the shipped templates, missing files,
// right-to-left text, the designer's save, the consultation documents, Ctrl+D.

#include "build_paths.h"
#include "core/administration/audit_window.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "data/field.h"
#include "reports/consultation_documents.h"
#include "reports/p_repmodul.h"
#include "reports/report_designer.h"
#include "reports/report_preview.h"
#include "support/test_database.h"
#include "report_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace reports;

namespace {

using reports::testing::templatesFolder;

// Returns true as soon as one text holds needle as a substring, and false for an empty list. The
// tests use it where a value sits inside a longer printed line, such as a label followed by its
// value.
bool anyContains(const QStringList& texts, const QString& needle)
{
    for (const QString& t : texts)
        if (t.contains(needle))
            return true;
    return false;
}

// Counts the texts that hold needle, not the number of occurrences, so a text with two matches
// adds only one. The tests use it to check that a row printed exactly once.
int countContaining(const QStringList& texts, const QString& needle)
{
    int n = 0;
    for (const QString& t : texts)
        n += t.contains(needle) ? 1 : 0;
    return n;
}

// Joins the texts of every page in page order, so a check can ignore where the page breaks fell. A
// report with zero pages gives an empty list.
QStringList allTexts(const PreparedReport& r)
{
    QStringList out;
    for (int p = 0; p < r.pageCount(); ++p)
        out += r.pageTexts(p);
    return out;
}

// The helpers insert rows directly with SQL, so the module's datasets must be refreshed or
// reopened before a report can see those rows.
class ReportsTest : public reports::testing::ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        // The templates print the doctor's Latin and Arabic names and phone from MYOPTIONS. Later
        // checks look for these exact strings, such as the Latin name in allpatients.fr3 and the
        // Arabic name in the right-to-left test.
        exec("UPDATE MYOPTIONS SET DOCTORNAME = 'DR SAMIR HADDAD', ADOCNAME = 'د. سمير حداد', DOCTORTEL = '01-234567'");
        // Refreshed so the module's options dataset shows the updated row rather than the row it
        // held before.
        m_modul->myoptions->refresh();
    }

    // FILENO is 1000 + pid, so pid 1 gives "1001", which allpatients.fr3 is expected to print.
    // ALLN joins first and last with one space, and every patient is born 17/05/1980. The daman
    // argument is optional.
    void addPatient(int pid, const QString& first, const QString& last, const QString& daman = {})
    {
        exec(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN, BIRTHD, TEL, DAMAN) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {pid, QString::number(1000 + pid), first, last, first + QLatin1Char(' ') + last,
              data::wallClock(QDate(1980, 5, 17)), QStringLiteral("555-%1").arg(pid), daman});
    }
    // Always stored at 16:30 with fixed XRAY, DRUGS and DOTHER texts, which the xray, drug and
    // other templates are expected to print. name is stored as given, so callers pass the
    // patient's ALLN.
    void addConsultation(int did, int pid, const QString& name, const QDate& day, const QString& marad, double fee,
                         double pay, const QString& lab = {})
    {
        exec(QStringLiteral("INSERT INTO PATIENTSD (DID, PID, ALLN, DDATE, DTIME, MARAD, FEE, PAY, LAB, XRAY, DRUGS, DOTHER) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {did, pid, name, data::wallClock(day), data::timeOfDay(QTime(16, 30)), marad, fee, pay, lab,
              QStringLiteral("Chest X-ray PA"), QStringLiteral("Amoxicillin 500 mg"), QStringLiteral("Dressing")});
    }
    // Closing and reopening re-runs the patient query so rows inserted by SQL appear. PATIENTSD is
    // then refreshed as well, since the consultation templates read it alongside the patient list.
    void reopenPatients()
    {
        m_modul->qpatients->close();
        m_modul->qpatients->open();
        m_modul->PATIENTSD->refresh();
    }

};

}  // namespace

// When the format is empty, each type falls back to its own text: a date prints as 09/03/2024, a
// 9:05 time as 09:05, and numbers in their shortest form (150.5, 42). A null value prints as empty
// text even when it has a number format.
TEST(ReportFormats, ValuesFollowTheirDisplayFormat)
{
    const struct { QVariant value; QString format; QString expected; } cases[] = {
        {data::wallClock(QDate(2024, 3, 9)), QStringLiteral("dd/MM/yyyy"), QStringLiteral("09/03/2024")},
        {data::wallClock(QDate(2024, 3, 9)), QString(), QStringLiteral("09/03/2024")},
        {data::timeOfDay(QTime(16, 5)), QStringLiteral("h:mm AM/PM"), QStringLiteral("4:05 PM")},
        {data::timeOfDay(QTime(9, 5)), QString(), QStringLiteral("09:05")},
        {1234567.5, QStringLiteral("#,##0.00"), QStringLiteral("1,234,567.50")},
        {-1234.5, QStringLiteral("#,##0.00"), QStringLiteral("-1,234.50")},
        {150.0, QStringLiteral("0.00 L.L"), QStringLiteral("150.00 L.L")},
        {150.5, QString(), QStringLiteral("150.5")},
        {42, QString(), QStringLiteral("42")},
        {QVariant(), QStringLiteral("#,##0.00"), QString()},
    };
    // Each failure is streamed with its format string, so the failing row can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(formatValue(c.value, c.format), c.expected) << c.format.toStdString();
}

TEST(ReportTemplates, XmlRoundTripKeepsEveryProperty)
{
    // Starts from the default layout and then sets properties away from their defaults. Equality
    // after toXml and fromXml then shows that each property was written and read back.
    ReportTemplate t = ReportTemplate::startingLayout();
    // The parameter's expression contains double quotes, which must survive XML escaping.
    t.queries.push_back({QStringLiteral("q"), QStringLiteral("master"), {QStringLiteral("select 1 from rdb$database")},
                         {{QStringLiteral("pid"), QStringLiteral("[frxpat.\"PID\"]")}}});
    ReportObject o;
    // Arabic letters together with <, & and > check both Unicode and XML escaping in one text.
    o.text = QStringLiteral("الاسم: [frxpat.\"ALLN\"] < & >");
    o.direction = QStringLiteral("rtl");
    o.align = QStringLiteral("right");
    o.frame = QStringLiteral("all");
    // A fractional coordinate checks that numbers are not rounded when they are written.
    o.x = 12.345;
    o.stretch = true;
    o.format = QStringLiteral("#,##0.00");
    // Indexes 2 and 0 rely on startingLayout having at least three bands.
    t.bands[2].dataset = QStringLiteral("frxpat");
    t.bands[2].objects.push_back(o);
    ReportObject img;
    img.kind = ObjectKind::Image;
    // The explicit length of 20 takes the 19 characters plus the literal's terminating zero byte.
    // Binary image data, including a zero byte and a CR LF pair, must therefore round-trip
    // unchanged.
    img.imageData = QByteArray("\x89PNG\r\n\x1a\n-not-really", 20);
    t.bands[0].objects.push_back(img);
    EXPECT_EQ(ReportTemplate::fromXml(t.toXml()), t);
    // A well-formed document without the template structure must throw rather than yield an empty
    // template.
    EXPECT_THROW(ReportTemplate::fromXml("<nonsense/>"), ReportError);
}

TEST_F(ReportsTest, DataBandRepeatsForEachRowOfTheSearchedPatientList)
{
    addPatient(1, QStringLiteral("Adam"), QStringLiteral("Khoury"));
    addPatient(2, QStringLiteral("Amal"), QStringLiteral("Saad"));
    addPatient(3, QStringLiteral("Bassem"), QStringLiteral("Nader"));
    reopenPatients();

    // Runs the report through the application's entry point; the test reads the previewed report
    // from m_shown.
    core::runReport(QStringLiteral("allpatients.fr3"), core::ReportAction::Preview, nullptr);
    ASSERT_TRUE(m_dialogs.contains(QStringLiteral("Tf_preview")));
    QStringList texts = allTexts(m_shown);
    EXPECT_EQ(countContaining(texts, QStringLiteral("Adam Khoury")), 1);
    EXPECT_EQ(countContaining(texts, QStringLiteral("Bassem Nader")), 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("17/05/1980")));  // BIRTHD through the band's format
    // The footer count must equal the three inserted patients.
    EXPECT_TRUE(texts.contains(QStringLiteral("Patients: 3")));
    EXPECT_TRUE(texts.contains(QStringLiteral("DR SAMIR HADDAD")));  // the template's own query

    // A search in the browser narrows "frxpat".
    m_modul->qpatients->setSqlLine(1, QStringLiteral("where (pid<>0) and ((alln like 'A%'))"));
    // Reopening applies the new where clause to frxpat. Only the two names starting with A are
    // left, so Bassem disappears and the footer count drops from 3 to 2.
    m_modul->qpatients->open();
    core::runReport(QStringLiteral("allpatients.fr3"), core::ReportAction::Preview, nullptr);
    texts = allTexts(m_shown);
    EXPECT_TRUE(anyContains(texts, QStringLiteral("Amal Saad")));
    EXPECT_FALSE(anyContains(texts, QStringLiteral("Bassem")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Patients: 2")));
    // Neither run raised a message box.
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(ReportsTest, TheAuditWindowPrintsTheRowsItsFilterSelects)
{
    addPatient(1, QStringLiteral("Adam"), QStringLiteral("Khoury"));
    // The audit trail is expected to record this row's DESCR as a change from empty to Rent, which
    // prints as "DESCR:  -> Rent" with two spaces.
    exec(QStringLiteral("INSERT INTO UPDTRANS (ID, MID, ACCNO, ACCNAME, DEBIT, DESCR) VALUES (7, 1, 'B1', 'Bank One', 300, 'Rent')"));
    core::Tf_audit audit;
    // Filtering on UPDTRANS must keep the patient insert at the start of the test out of the
    // printout.
    audit.TableBox->setCurrentText(QStringLiteral("UPDTRANS"));
    audit.BtnPrintClick();
    ASSERT_TRUE(m_dialogs.contains(QStringLiteral("Tf_preview")));
    QStringList texts = allTexts(m_shown);
    EXPECT_TRUE(anyContains(texts, QStringLiteral("DESCR:  -> Rent")));
    EXPECT_FALSE(texts.contains(QStringLiteral("PATIENTS")));

    // Clearing the table filter and choosing a user who made no change selects no rows, so the
    // Rent line must be gone.
    audit.TableBox->setCurrentText(QString());
    audit.UserBox->setCurrentText(QStringLiteral("nobody"));
    audit.BtnPrintClick();
    texts = allTexts(m_shown);
    EXPECT_FALSE(anyContains(texts, QStringLiteral("Rent")));
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(ReportsTest, LongListsBreakIntoPagesWithHeadersAndPageNumbers)
{
    for (int i = 1; i <= 120; ++i)
        addPatient(i, QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Test"));
    reopenPatients();
    Report report;
    // Loaded and prepared directly, so no preview dialog is involved.
    report.loadFromFile(Trepmodul::templatePath(QStringLiteral("allpatients.fr3")));
    const PreparedReport r = report.prepare();
    ASSERT_GT(r.pageCount(), 1);
    int rows = 0;
    for (int p = 0; p < r.pageCount(); ++p) {
        const QStringList texts = r.pageTexts(p);
        // Each data row holds " Test" with the leading space from ALLN, so the column header
        // "Patient" is not counted. The total over all pages must be exactly 120, with no row lost
        // or repeated at a page break.
        rows += countContaining(texts, QStringLiteral(" Test"));
        EXPECT_TRUE(texts.contains(QStringLiteral("Patient"))) << "column header on page " << p + 1;
        // The page footer reads page / total, for example "1 / 3" on the first of three pages, and
        // the total is checked on every page.
        EXPECT_TRUE(texts.contains(QStringLiteral("%1 / %2").arg(p + 1).arg(r.pageCount())));
    }
    EXPECT_EQ(rows, 120);
}

TEST_F(ReportsTest, GroupsPrintHeaderAndFooterWithTheirSums)
{
    addPatient(1, QStringLiteral("Adam"), QStringLiteral("Khoury"));
    reopenPatients();
    addConsultation(10, 1, QStringLiteral("Adam Khoury"), QDate(2024, 1, 3), QStringLiteral("Flu"), 50, 40);
    addConsultation(11, 1, QStringLiteral("Adam Khoury"), QDate(2024, 1, 9), QStringLiteral("Flu"), 50, 50);
    addConsultation(12, 1, QStringLiteral("Adam Khoury"), QDate(2024, 2, 1), QStringLiteral("Otitis"), 70, 70);
    // Refreshed so PATIENTSD holds the three new consultations that frxpatdet reads.
    m_modul->PATIENTSD->refresh();
    ReportTemplate t;
    ReportObject text;
    text.width = 100;
    // The group condition is MARAD, so consecutive rows Flu, Flu, Otitis give two groups, each
    // starting with its own header.
    Band header{BandType::GroupHeader, 6, {}, QStringLiteral("frxpatdet.\"MARAD\""), {}};
    text.text = QStringLiteral("Group [frxpatdet.\"MARAD\"]");
    header.objects << text;
    Band rows{BandType::Data, 6, QStringLiteral("frxpatdet"), {}, {}};
    // "|0.00" after an expression applies that display format, as formatValue does. DDATE has no
    // format and takes the default date form.
    text.text = QStringLiteral("Row [frxpatdet.\"DDATE\"] [frxpatdet.\"PAY\"|0.00]");
    rows.objects << text;
    Band footer{BandType::GroupFooter, 6, {}, {}, {}};
    // The aggregates restart with each group. Flu gives 40 + 50 = 90.00 over 2 rows, and Otitis
    // gives 70.00 over 1 row.
    text.text = QStringLiteral("Paid [SUM(frxpatdet.\"PAY\")|0.00] in [COUNT(frxpatdet)]");
    footer.objects << text;
    t.bands = {header, rows, footer};
    const QStringList texts = allTexts(prepareReport(t, sharedDataViews()));
    // Comparing the exact list checks order too: each footer follows the last row of its group,
    // and nothing else prints.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Group Flu"), QStringLiteral("Row 03/01/2024 40.00"),
                                  QStringLiteral("Row 09/01/2024 50.00"), QStringLiteral("Paid 90.00 in 2"),
                                  QStringLiteral("Group Otitis"), QStringLiteral("Row 01/02/2024 70.00"),
                                  QStringLiteral("Paid 70.00 in 1")}));
}

TEST_F(ReportsTest, EveryShippedTemplateRendersItsValuesToPdf)
{
    addPatient(1, QStringLiteral("Adam"), QStringLiteral("Khoury"), QStringLiteral("MedNet"));
    reopenPatients();
    addConsultation(10, 1, QStringLiteral("Adam Khoury"), QDate(2024, 3, 9), QStringLiteral("Flu"), 1250, 1000,
                    QStringLiteral("CBC, ESR"));
    m_modul->PATIENTSD->refresh();
    // The appointment is dated today; appoitment.fr3 is expected to list it with its time shown as
    // 3:45 PM.
    exec(QStringLiteral("INSERT INTO RENDEZV (RID, PID, ALLN, RDATE, RTIME, DOCTOR) VALUES (5, 1, 'Adam Khoury', ?, ?, 'Dr Lina')"),
         {data::wallClock(QDate::currentDate()), data::timeOfDay(QTime(15, 45))});
    m_modul->rendezv->refresh();
    exec(QStringLiteral("INSERT INTO ACCOUNTS (ACCNO, MID, ACCNAME, DEBIT, CREDIT, BALANCE) VALUES ('B1', 1, 'Bank One', 300, 100, 200)"));
    exec(QStringLiteral("INSERT INTO UPDTRANS (ID, MID, ACCNO, ACCNAME, DEBIT, DESCR, TDATE) VALUES (7, 1, 'B1', 'Bank One', 300, 'Rent', ?)"),
         {data::wallClock(QDate(2024, 2, 1))});
    m_modul->accounts->refresh();
    m_modul->transac->open();
    // GLASSES has its own Table on the master connection and reaches the .RTM templates through
    // the pipelines below.
    data::Table glasses(m_modul->master, QStringLiteral("GLASSES"));
    exec(QStringLiteral("INSERT INTO GLASSES (ID, PID, ALLN, DSPHR, LENSSPHR, PRFRAME, NET) VALUES (3, 1, 'Adam Khoury', '-1.25', '-2.00', 100, 170.5)"));
    glasses.open();
    // The pipelines map the names the .RTM templates ask for onto datasets; the .fr3 templates in
    // the same loop read the shared frx datasets.
    DataViews pipelines;
    pipelines.insert(QStringLiteral("PPONEPAT"), m_modul->qpatients, true);
    pipelines.insert(QStringLiteral("PPGLASSE"), &glasses);
    pipelines.insert(QStringLiteral("PPALLPAT"), m_modul->qpatients);

    const struct { const char* file; QStringList expected; } cases[] = {
        {"lab.fr3", {"Adam Khoury", "CBC, ESR", "DR SAMIR HADDAD", "Date: 09/03/2024"}},
        {"labd.fr3", {"CBC, ESR", "Insurance: MedNet"}},
        {"xray.fr3", {"Chest X-ray PA"}},
        {"xrayd.fr3", {"Chest X-ray PA", "Insurance: MedNet"}},
        {"other.fr3", {"Dressing"}},
        {"otherd.fr3", {"Dressing", "Insurance: MedNet"}},
        {"drug.fr3", {"Amoxicillin 500 mg"}},
        {"drugd.fr3", {"Amoxicillin 500 mg", "Insurance: MedNet"}},
        {"files.fr3", {"Flu", "CBC, ESR", "4:30 PM", "1,250.00"}},
        {"Receipt.fr3", {"Received from: Adam Khoury", "The sum of: 1,000.00", "Date: 09/03/2024"}},
        {"Facture.fr3", {"1,250.00", "Adam Khoury"}},
        {"daman.fr3", {"1,250.00", "Insurance: MedNet"}},
        {"digitizer.fr3", {"Adam Khoury"}},
        {"appoitment.fr3", {"Adam Khoury", "3:45 PM", "Dr Lina", "Appointments: 1"}},
        {"transactions.fr3", {"Account: B1 - Bank One", "Rent", "01/02/2024", "300.00"}},
        {"Accounts.fr3", {"Bank One", "300.00"}},
        {"transaction.fr3", {"No: 7", "Debit: 300.00", "Description: Rent"}},
        {"allpatients.fr3", {"Adam Khoury", "1001", "Patients: 1"}},
        {"alldetail.fr3", {"Flu", "1,250.00", "Consultations: 1"}},
        {"GLASSES.RTM", {"Name: Adam Khoury", "-1.25", "100.00"}},
        {"LENSE.RTM", {"-2.00", "170.50"}},
        {"audit.fr3", {"Audit trail", "UPDTRANS", "DESCR:  -> Rent"}},
    };
    // Every file in the templates folder must have a case. The counts must match first, and each
    // case then removes its name, so any name left over is a template that was not tested.
    QStringList shipped = QDir(templatesFolder()).entryList(QDir::Files);
    ASSERT_EQ(shipped.size(), int(std::size(cases)));
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.file);
        shipped.removeAll(name);
        Report report;
        report.pipelines = pipelines;
        report.loadFromFile(Trepmodul::templatePath(name));
        const PreparedReport r = report.prepare();
        ASSERT_GE(r.pageCount(), 1) << c.file;
        const QStringList texts = allTexts(r);
        for (const QString& e : c.expected)
            EXPECT_TRUE(anyContains(texts, e)) << c.file << ": " << e.toStdString() << "\n"
                                               << texts.join(QLatin1Char('|')).toStdString();
        // A literal "[" anywhere in the printed text means an expression was left unresolved.
        EXPECT_FALSE(anyContains(texts, QStringLiteral("[")) ) << c.file << " left an expression unresolved";
        const QString pdf = testsupport::newPath(name) + QStringLiteral(".pdf");
        // The export only has to produce a file that starts with the PDF header bytes checked
        // below.
        r.exportPdf(pdf);
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        EXPECT_TRUE(f.read(5) == "%PDF-") << c.file;
    }
    EXPECT_TRUE(shipped.isEmpty()) << shipped.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ReportsTest, MissingFr3GivesAnEmptyPreviewAndMissingRtmRaises)
{
    // A missing .fr3 still opens one empty preview, raises no message and leaves frxReport1 with
    // no file name.
    core::runReport(QStringLiteral("nowhere.fr3"), core::ReportAction::Preview, nullptr);
    EXPECT_EQ(m_dialogs, QStringList{QStringLiteral("Tf_preview")});
    EXPECT_EQ(m_shown.pageCount(), 0);
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_TRUE(repmodul->frxReport1->fileName.isEmpty());

    m_dialogs.clear();
    // By contrast, a missing .RTM given to reports::runReport throws before any dialog opens.
    EXPECT_THROW(reports::runReport(QStringLiteral("NOWHERE.RTM"), core::ReportAction::Preview, nullptr, {}), ReportError);
    EXPECT_TRUE(m_dialogs.isEmpty());
}

TEST_F(ReportsTest, ArabicTextIsLaidOutRightToLeft)
{
    ReportTemplate t;
    Band title{BandType::Title, 20, {}, {}, {}};
    ReportObject o;
    o.width = 180;
    o.height = 10;
    o.fontSize = 14;
    // No direction is set on this object, so the right alignment has to come from the Arabic text
    // itself.
    o.text = QStringLiteral("[options.\"ADOCNAME\"]");
    title.objects << o;
    t.bands << title;
    // The "options" query on master supplies ADOCNAME to the title band.
    t.queries.push_back({QStringLiteral("options"), QStringLiteral("master"),
                         {QStringLiteral("SELECT ADOCNAME FROM MYOPTIONS")}, {}});
    const PreparedReport r = prepareReport(t, sharedDataViews());
    ASSERT_EQ(r.pageTexts(0), QStringList{QStringLiteral("د. سمير حداد")});
    // Rendered at 100 pixels per inch, so there are 100 / 25.4, about 3.94, pixels per millimetre.
    const QImage img = r.pageImage(0, 100);
    // The line's ink sits against the right edge of its box (10 mm margin + 180 mm wide).
    const double pxPerMm = 100 / 25.4;
    // Scans the title's rows from 10 mm to 20 mm, that is pixel rows 39 up to 78.
    const int top = int(10 * pxPerMm), bottom = int(20 * pxPerMm);
    int minX = img.width(), maxX = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                minX = qMin(minX, x);
                maxX = qMax(maxX, x);
            }
    ASSERT_GE(maxX, 0) << "nothing was drawn";
    // Ink must begin past 100 mm (pixel 393), the right half of the box from 10 to 190 mm, and
    // must reach past 185 mm (pixel 728). Text laid out from the left would begin near 10 mm.
    EXPECT_GT(minX, int(100 * pxPerMm));
    EXPECT_GT(maxX, int(185 * pxPerMm));
}

// The lines pdftotext extracts from the PDF the report writes, as a search
// or a copy in a PDF reader sees them, without the direction marks it adds.
QStringList pdfLines(const PreparedReport& report, const QString& name)
{
    const QString pdf = testsupport::newPath(name) + QStringLiteral(".pdf");
    report.exportPdf(pdf);
    QProcess extract;
    // VANDOR_PDFTOTEXT is the pdftotext path from the build; "-enc UTF-8" and the output file "-"
    // send the text to standard output.
    extract.start(QStringLiteral(VANDOR_PDFTOTEXT), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // A run longer than 30 s or a nonzero exit records one failure and returns an empty list, so
    // the following expectations fail instead of reading stale text.
    if (!extract.waitForFinished(30000) || extract.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << extract.readAllStandardError().toStdString();
        return {};
    }
    QString text = QString::fromUtf8(extract.readAllStandardOutput());
    text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")));
    // pdftotext ends pages with a form feed, which stays attached to a line; this is harmless,
    // since matching is by substring.
    return text.split(QLatin1Char('\n'));
}

// Each expected text on one line, in its order; blanks are left out of the comparison, as
// the reader places the blanks beside a number in a right-to-left line on either side.
void expectLines(const QStringList& lines, const QStringList& expected, const char* what)
{
    // Removes every whitespace character, so a number matches whichever side of it the reader
    // placed the spaces.
    const auto letters = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
    QStringList compact;
    for (const QString& l : lines)
        compact << letters(l);
    // Each expected text must be a substring of some single extracted line once both are stripped.
    // This checks the order within a line but not the order between lines.
    for (const QString& e : expected)
        EXPECT_TRUE(anyContains(compact, letters(e))) << what << ": " << e.toStdString() << "\n" << lines.join('\n').toStdString();
    // Shaped presentation-form characters in the output would mean the text layer gives glyphs
    // rather than the letters typed.
    EXPECT_FALSE(lines.join('\n').contains(QRegularExpression(QStringLiteral("[\\x{FB00}-\\x{FDFF}\\x{FE70}-\\x{FEFF}]"))))
        << what << ": presentation forms in\n" << lines.join('\n').toStdString();
}

// The text layer of the PDFs gives the letters typed, in reading order, for Arabic, Latin
// and mixed lines (the lam-alef of the name is one glyph on the page).
TEST_F(ReportsTest, PdfTextExtractsAsTheLettersTyped)
{
    addPatient(1, QStringLiteral("سلام"), QStringLiteral("الخوري"));
    addPatient(2, QStringLiteral("Adam"), QStringLiteral("Khoury"));
    reopenPatients();
    // PAY 1234567.5 is expected on the receipt as 1,234,567.50.
    addConsultation(10, 1, QStringLiteral("سلام الخوري"), QDate(2024, 3, 9), QStringLiteral("Flu"), 1250, 1234567.5);
    // Makes the Arabic patient the current row, so the receipt is expected to print that name and
    // payment.
    ASSERT_TRUE(m_modul->qpatients->locate(QStringLiteral("PID"), 1));
    m_modul->PATIENTSD->refresh();
    DataViews pipelines;
    pipelines.insert(QStringLiteral("PPONEPAT"), m_modul->qpatients, true);
    pipelines.insert(QStringLiteral("PPALLPAT"), m_modul->qpatients);

    // On these pages Latin text is the larger part, so a reader puts the parts of a
    // right-to-left line around its number in the page's direction; each part reads in order.
    const struct { const char* file; QStringList lines; } cases[] = {
        {"Receipt.fr3",
         {QStringLiteral("استلمنا من السيد سلام الخوري مبلغ"), QStringLiteral("بدل معاينة"),
          QStringLiteral("Received from: سلام الخوري"), QStringLiteral("The sum of: 1,234,567.50"),
          QStringLiteral("وصل استلام"), QStringLiteral("التوقيع"), QStringLiteral("سمير حداد")}},
        {"allpatients.fr3", {QStringLiteral("سلام الخوري"), QStringLiteral("Adam Khoury"), QStringLiteral("Patients: 2")}},
    };
    for (const auto& c : cases) {
        Report report;
        report.pipelines = pipelines;
        report.loadFromFile(Trepmodul::templatePath(QString::fromLatin1(c.file)));
        expectLines(pdfLines(report.prepare(), QString::fromLatin1(c.file)), c.lines, c.file);
    }

    // An Arabic page: the mixed line reads in logical order as a whole, beside a Latin line.
    ReportTemplate t;
    // A title band 30 mm high holds both lines: the Arabic one at y 0 and the Latin one at y 12.
    Band title{BandType::Title, 30, {}, {}, {}};
    ReportObject o;
    o.width = 180;
    o.height = 10;
    o.fontSize = 12;
    o.direction = QStringLiteral("rtl");
    // Expressions inside a right-to-left sentence: the name and the formatted number must be
    // spliced in without breaking its logical order.
    o.text = QStringLiteral("استلمنا من السيد [frxpat.\"ALLN\"] مبلغ [frxpatdet.\"PAY\"|#,##0.00] بدل معاينة");
    title.objects << o;
    // Reuses the same object with a new position, direction and text; the earlier copy is already
    // in the band.
    o.y = 12;
    o.direction = QStringLiteral("ltr");
    o.text = QStringLiteral("Paid in full");
    title.objects << o;
    t.bands << title;
    expectLines(pdfLines(prepareReport(t, sharedDataViews()), QStringLiteral("arabic")),
                {QStringLiteral("استلمنا من السيد سلام الخوري مبلغ 1,234,567.50 بدل معاينة"), QStringLiteral("Paid in full")},
                "Arabic page");
}

TEST_F(ReportsTest, DesignerSavesATemplateThatLoadsBackIdentical)
{
    const QString path = testsupport::newPath(QStringLiteral("lab")) + QStringLiteral(".fr3");
    // Works on a copy of the shipped lab.fr3, so the save writes only a scratch file.
    ASSERT_TRUE(QFile::copy(templatesFolder() + QStringLiteral("/lab.fr3"), path));
    // Owner read and write are set so the save can overwrite the copy even if the source was
    // read-only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    Report report;
    report.loadFromFile(path);
    const ReportTemplate original = report.layout;
    Tf_design designer(report);
    // Adds a 50 by 6 text box at (10, 60) in band 0; the calls that follow act on it as the
    // selection.
    designer.addObject(0, ObjectKind::Text, QRectF(10, 60, 50, 6));
    designer.insertField(QStringLiteral("frxpat"), QStringLiteral("TEL"));
    designer.setSelectedFont(QStringLiteral("DejaVu Serif"), 12, true, false);
    designer.setSelectedAlignment(QStringLiteral("right"));
    designer.setSelectedFrame(QStringLiteral("all"));
    // Moving by (5, 2) gives (15, 62), and the resize then sets the size to 60 by 8, which is the
    // rectangle checked below.
    designer.moveSelected(5, 2);
    designer.resizeSelected(60, 8);
    // Adds one band, which the band count below expects.
    designer.addBand(BandType::PageHeader);
    ASSERT_TRUE(designer.save());
    const ReportTemplate saved = ReportTemplate::load(path);
    // The saved file must equal the designer's layout in memory, so the save loses nothing.
    EXPECT_EQ(saved, report.layout);
    const ReportObject& added = saved.bands[0].objects.last();
    EXPECT_EQ(added.text, QStringLiteral("[frxpat.\"TEL\"]"));
    EXPECT_EQ(QRectF(added.x, added.y, added.width, added.height), QRectF(15, 62, 60, 8));
    EXPECT_TRUE(added.bold);
    EXPECT_EQ(saved.bands.size(), original.bands.size() + 1);

    // Undoing every step, even after the save, must restore the layout exactly as it was loaded.
    while (designer.canUndo())
        designer.undo();
    EXPECT_EQ(report.layout, original);
}

TEST_F(ReportsTest, DesignerOpensOnTheTemplateLoadedLastAndOnCtrlD)
{
    // Before any report has run, frxReport1 holds the starting layout.
    const ReportTemplate start = repmodul->frxReport1->layout;
    EXPECT_EQ(start, ReportTemplate::startingLayout());
    core::runReport(QStringLiteral("Receipt.fr3"), core::ReportAction::Preview, nullptr);
    EXPECT_TRUE(repmodul->frxReport1->fileName.endsWith(QStringLiteral("/Receipt.fr3")));

    ReportTemplate seen;
    // Answers each modal dialog; for the designer it records the layout the designer opened on,
    // then accepts.
    m_answer = [&seen](QDialog& d) {
        if (auto* designer = qobject_cast<Tf_design*>(&d))
            seen = designer->layout();
        return int(QDialog::Accepted);
    };
    QLineEdit anywhere;
    // Ctrl+D is sent to an unrelated line edit. It must open the designer on the last loaded
    // template, Receipt.fr3, and must not reach the edit as typed text.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    QApplication::sendEvent(&anywhere, &press);
    EXPECT_TRUE(m_dialogs.contains(QStringLiteral("Tf_design")));
    EXPECT_EQ(seen, ReportTemplate::load(templatesFolder() + QStringLiteral("/Receipt.fr3")));
    EXPECT_TRUE(anywhere.text().isEmpty());
}

TEST(ConsultationDocuments, InsuranceVariantPerAction)
{
    using D = ConsultationDocument;
    // The laboratory, X-ray, acts and medication documents add "d" for insured patients. Print and
    // Receipt use one file either way, and Facture switches to daman.fr3.
    const struct { D doc; const char* plain; const char* insured; } cases[] = {
        {D::Laboratory, "lab.fr3", "labd.fr3"},   {D::XRay, "xray.fr3", "xrayd.fr3"},
        {D::MedicalActs, "other.fr3", "otherd.fr3"}, {D::Medication, "drug.fr3", "drugd.fr3"},
        {D::Print, "files.fr3", "files.fr3"},     {D::Receipt, "Receipt.fr3", "Receipt.fr3"},
        {D::Facture, "Facture.fr3", "daman.fr3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(consultationTemplate(c.doc, false), QLatin1String(c.plain));
        EXPECT_EQ(consultationTemplate(c.doc, true), QLatin1String(c.insured));
    }
}

TEST_F(ReportsTest, PrintingANewConsultationShowsItsValuesAndAFailedPostStopsAllButFacture)
{
    addPatient(1, QStringLiteral("Adam"), QStringLiteral("Khoury"));
    reopenPatients();
    data::Dataset* pd = m_modul->PATIENTSD;
    // With cached updates on, the row inserted next stays pending and never reaches the table
    // unless the updates are applied.
    pd->setCachedUpdates(true);
    pd->insert();
    pd->field(QStringLiteral("LAB")).setString(QStringLiteral("Ferritin"));
    // The insured laboratory document uses labd.fr3 and shows the LAB value of the pending row.
    EXPECT_TRUE(printConsultationDocument(ConsultationDocument::Laboratory, true, nullptr));
    EXPECT_TRUE(repmodul->frxReport1->fileName.endsWith(QStringLiteral("/labd.fr3")));
    EXPECT_TRUE(anyContains(allTexts(m_shown), QStringLiteral("Ferritin")));
    // Cancelling the pending updates must leave PATIENTSD empty, which shows that printing did not
    // commit the row.
    pd->cancelUpdates();
    pd->setCachedUpdates(false);
    EXPECT_EQ(m_modul->master->execute(QStringLiteral("SELECT COUNT(*) FROM PATIENTSD"), {})->at(0).toInt(), 0);

    // A diagnosis longer than its column cannot be posted.
    pd->insert();
    // 60 characters do not fit MARAD's column, so the row cannot be posted.
    pd->field(QStringLiteral("MARAD")).setString(QString(60, QLatin1Char('x')));
    m_dialogs.clear();
    // The failed post returns false and opens only the error box, recorded as a dialog with an
    // empty name; no preview opens.
    EXPECT_FALSE(printConsultationDocument(ConsultationDocument::Receipt, false, nullptr));
    EXPECT_EQ(m_dialogs, QStringList{QString()});  // the error box only
    EXPECT_EQ(m_messages.size(), 1);
    m_dialogs.clear();
    // Facture still prints with the same row unposted.
    EXPECT_TRUE(printConsultationDocument(ConsultationDocument::Facture, false, nullptr));
    EXPECT_TRUE(m_dialogs.contains(QStringLiteral("Tf_preview")));
    EXPECT_TRUE(repmodul->frxReport1->fileName.endsWith(QStringLiteral("/Facture.fr3")));
    // Drops the unposted row.
    pd->cancel();
}
