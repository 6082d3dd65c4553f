// Printouts that grow: stretched texts take the height their content needs, what stands
// below them moves down, and no two texts of a printed page overlap — in the audit
// trail with long entries and in every shipped template with long values.

#include "build_paths.h"
#include "core/administration/audit_window.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "data/field.h"
#include "data/table.h"
#include "reports/band_stretch.h"
#include "reports/p_repmodul.h"
#include "reports/report_preview.h"
#include "support/test_database.h"
#include "report_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace reports;

namespace {

using reports::testing::templatesFolder;

QString lines(int n, const QString& stem)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("%1 line %2 of a long entry that the printout must show whole").arg(stem).arg(i);
    return out.join(QLatin1Char('\n'));
}

// The first fault of a printed report: two texts whose boxes overlap on a page, a text
// taller than its box (it would be cut), or a box below the paper's printable area.
QString firstFault(const PreparedReport& r)
{
    const PageSetup& ps = r.layout->page;
    // placed is rebuilt for each page, so overlaps are only looked for between texts printed on
    // the same page.
    for (int p = 0; p < r.pageCount(); ++p) {
        struct Placed { QRectF box; QString text; };
        QVector<Placed> placed;
        // b.band indexes the layout's bands. b.boxes, b.texts and b.hidden are indexed like the
        // band's objects, and value(i) gives an empty box, text or false when an index is missing.
        for (const PreparedBand& b : r.pages[p].bands) {
            const Band& band = r.layout->bands[b.band];
            for (int i = 0; i < band.objects.size(); ++i) {
                const ReportObject& o = band.objects[i];
                if (o.kind != ObjectKind::Text || b.hidden.value(i))
                    continue;
                // Page tokens are replaced with the page number and page count, so the text that
                // is measured is the one that prints.
                const QString text = substitutePageTokens(b.texts.value(i), p + 1, r.pageCount());
                // Blank texts print nothing, so they can neither be cut nor overlap anything.
                if (text.trimmed().isEmpty())
                    continue;
                // Boxes are relative to their band, so shifting them by the left margin and the
                // band's y puts them in page millimetres.
                const QRectF box = b.boxes.value(i).translated(ps.left, b.y);
                // Subtracting the padding leaves the height the lines need. This is checked only
                // for word-wrapped texts, and the 0.05 mm tolerance absorbs rounding.
                const double lines = textHeightMm(o, text) - TextPaddingMm;
                if (o.wordWrap && lines > box.height() + 0.05)
                    return QStringLiteral("page %1: \"%2\" needs %3 mm in a box of %4 mm")
                        .arg(p + 1).arg(text.left(40)).arg(lines).arg(box.height());
                // The printable area ends at the page height less the bottom margin. On a 297 mm
                // page with a 10 mm margin, a box ending at 288 mm is a fault.
                if (box.bottom() > ps.heightMm() - ps.bottom + 0.05)
                    return QStringLiteral("page %1: \"%2\" ends below the page at %3 mm")
                        .arg(p + 1).arg(text.left(40)).arg(box.bottom());
                // Every earlier text on the page is compared. A shared edge or a sliver under 0.05
                // mm in either direction is not counted as an overlap.
                for (const Placed& other : placed) {
                    const QRectF common = other.box.intersected(box);
                    if (common.width() > 0.05 && common.height() > 0.05)
                        return QStringLiteral("page %1: \"%2\" overlaps \"%3\"")
                            .arg(p + 1).arg(text.left(40), other.text.left(40));
                }
                // A text is recorded only after it passes its checks, so each later text is
                // compared against texts that passed.
                placed.push_back({box, text});
            }
        }
    }
    // An empty string means the report has no fault, which is what the tests check.
    return {};
}

// The tests below use the fixture's exec, m_modul, m_shown and m_messages.
class StretchTest : public reports::testing::ReportFixture {};

}  // namespace

TEST(BandStretch, GrownObjectsPushWhatIsBelowAndGrowTheirRowAndFrame)
{
    // A label and its value side by side, a note below the value, a line under all, a
    // frame around the value; the value grows by 10 mm.
    const QVector<BandObjectBox> objects = {
        {QRectF(0, 0, 40, 6), 0, false},     // 0: label, same row as the value
        {QRectF(40, 0, 150, 6), 10, false},  // 1: the value, grows
        {QRectF(40, 8, 150, 6), 0, false},   // 2: below the value: moves 10 down
        {QRectF(0, 20, 190, 0), 0, false},   // 3: a line under everything: moves 10 down
        {QRectF(38, -1, 154, 16), 0, true},  // 4: a frame around 1 and 2: grows 10
        {QRectF(0, 8, 38, 6), 0, false},     // 5: below the label, which grew with its row: moves
    };
    double height = 0;
    // The band starts 25 mm high. The value grows from 6 to 16 mm, and the label in its row grows
    // with it. Objects starting below, at 8 and 20, move to 18 and 30. The frame grows from 16 to
    // 26 mm, and the band from 25 to 35 mm.
    const QVector<QRectF> out = stretchBoxes(objects, 25, &height);
    const struct { int object; QRectF expected; } cases[] = {
        {0, QRectF(0, 0, 40, 16)},   {1, QRectF(40, 0, 150, 16)}, {2, QRectF(40, 18, 150, 6)},
        {3, QRectF(0, 30, 190, 0)},  {4, QRectF(38, -1, 154, 26)}, {5, QRectF(0, 18, 38, 6)},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(out[c.object].top(), c.expected.top(), 1e-6) << c.object;
        EXPECT_NEAR(out[c.object].height(), c.expected.height(), 1e-6) << c.object;
        EXPECT_NEAR(out[c.object].left(), c.expected.left(), 1e-6) << c.object;
    }
    EXPECT_NEAR(height, 35, 1e-6);  // 5 mm spare below the line stays below it

    double unchanged = 0;
    // A negative growth of -3 shrinks nothing and moves nothing, so the band keeps its 20 mm.
    const QVector<BandObjectBox> still = {{QRectF(0, 0, 40, 6), 0, false}, {QRectF(0, 8, 40, 6), -3, false}};
    const QVector<QRectF> same = stretchBoxes(still, 20, &unchanged);
    EXPECT_EQ(same[0], QRectF(0, 0, 40, 6));
    EXPECT_EQ(same[1], QRectF(0, 8, 40, 6));
    EXPECT_EQ(unchanged, 20);
    // A column that grows leaves the column beside it where it was.
    double columns = 0;
    // The second box spans x 60 to 110, outside the grown box's 0 to 50, so it stays at y 8. The
    // band grows from 14 mm to the grown box's bottom at 16 mm.
    const QVector<QRectF> beside =
        stretchBoxes({{QRectF(0, 0, 50, 6), 10, false}, {QRectF(60, 8, 50, 6), 0, false}}, 14, &columns);
    EXPECT_EQ(beside[0], QRectF(0, 0, 50, 16));
    EXPECT_EQ(beside[1], QRectF(60, 8, 50, 6));
    EXPECT_EQ(columns, 16);
}

TEST_F(StretchTest, TheAuditTrailWithMultiLineEntriesHasNoOverlappingTexts)
{
    // A 20-line note makes one recorded value span many printed lines.
    const QString note = lines(20, QStringLiteral("History"));
    exec(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN, HIST, ADDRESS) VALUES (1, '1001', 'Adam', "
                        "'Khoury', 'Adam Khoury', ?, ?)"),
         {note, QStringLiteral("Building 12, Cedar Street, near the old school, Achrafieh, Beirut, Lebanon")});
    // The update replaces HIST with a second long text of 12 lines.
    exec(QStringLiteral("UPDATE PATIENTS SET HIST = ? WHERE PID = 1"), {lines(12, QStringLiteral("Changed"))});
    // Six transactions, IDs 10 to 15, each with a long description, add further long entries.
    for (int i = 0; i < 6; ++i)
        exec(QStringLiteral("INSERT INTO UPDTRANS (ID, MID, ACCNO, ACCNAME, DEBIT, DESCR) VALUES (?, 1, 'B1', 'Bank One', 300, ?)"),
             {10 + i, QStringLiteral("Rent of the clinic for the month, with the charges of the building and its upkeep")});
    // The date of 9 March 2024 and PAY 1250.5 are looked for below in the form the windows show.
    exec(QStringLiteral("INSERT INTO PATIENTSD (DID, PID, ALLN, DDATE, PAY) VALUES (10, 1, 'Adam Khoury', ?, 1250.5)"),
         {data::wallClock(QDate(2024, 3, 9))});
    core::Tf_audit audit;
    audit.BtnPrintClick();
    ASSERT_GE(m_shown.pageCount(), 1);
    // Every entry prints whole: the 20-line note's last line is there.
    QStringList texts;
    // Texts from every page are joined, so a line that lands on a later page is still found.
    for (int p = 0; p < m_shown.pageCount(); ++p)
        texts += m_shown.pageTexts(p);
    const QString printed = texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(printed.contains(QStringLiteral("History line 20 of a long entry")));
    // Recorded values print as the windows show them, not in the engine's own form.
    EXPECT_TRUE(printed.contains(QStringLiteral("DDATE:  -> 09/03/2024"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("PAY:  -> 1250.5"))) << printed.toStdString();
    // The engine's own date form would contain "-MAR-2024". Its absence shows the date printed as
    // 09/03/2024.
    EXPECT_FALSE(printed.contains(QStringLiteral("-MAR-2024")));
    const QString fault = firstFault(m_shown);
    EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
    // Printing must not raise any message in the fixture.
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(StretchTest, EveryShippedTemplatePrintsLongValuesWithoutOverlaps)
{
    const QString note = lines(20, QStringLiteral("Note"));
    const QString diagnosis = QStringLiteral("Chronic obstructive pulmonary disease with acute exacerbation, "
                                             "complicated by community acquired pneumonia of the right lower lobe");
    exec(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN, HIST, ADDRESS, ALERGY, TEL, DAMAN) "
                        "VALUES (1, '1001', 'Abdel Rahman Mohamad', 'Al Khoury El Haddad', "
                        "'Abdel Rahman Mohammad Al Khoury El Haddad', ?, ?, ?, '01-234567 / 03-7654', 'MedNet Insurance')"),
         {note, QStringLiteral("Building 12, Cedar Street, near the old school, Achrafieh, Beirut, Lebanon, third floor"),
          QStringLiteral("Penicillin, sulfonamides, aspirin, latex, shellfish, peanuts and most nonsteroidal "
                         "anti-inflammatory drugs; severe reactions reported twice")});
    exec(QStringLiteral("INSERT INTO PATIENTSD (DID, PID, ALLN, DDATE, DTIME, MARAD, DIGNOSE, DRUGS, LAB, XRAY, DOTHER, "
                        "DOPERA, FEE, PAY) VALUES (10, 1, 'Abdel Rahman Mohammad Al Khoury El Haddad', ?, ?, ?, ?, ?, ?, ?, ?, ?, 1250, 1000)"),
         {data::wallClock(QDate(2024, 3, 9)), data::timeOfDay(QTime(16, 30)), diagnosis.left(40), diagnosis + QLatin1Char('\n') + note,
          lines(20, QStringLiteral("Drug")), lines(20, QStringLiteral("Lab")), lines(20, QStringLiteral("X-ray")),
          lines(20, QStringLiteral("Act")), QStringLiteral("Bronchoscopy with bronchoalveolar lavage")});
    exec(QStringLiteral("INSERT INTO RENDEZV (RID, PID, ALLN, RDATE, RTIME, DOCTOR, CLINIC, RSTATUS) VALUES (5, 1, "
                        "'Abdel Rahman Mohammad Al Khoury El Haddad', ?, ?, 'Dr Lina Abdel Massih El Khoury', "
                        "'Main clinic, second floor', 'Confirmed')"),
         {data::wallClock(QDate::currentDate()), data::timeOfDay(QTime(15, 45))});
    exec(QStringLiteral("INSERT INTO ACCOUNTS (ACCNO, MID, ACCNAME, DEBIT, CREDIT, BALANCE) VALUES ('B1', 1, "
                        "'Bank of the Mediterranean, main branch', 300, 100, 200)"));
    exec(QStringLiteral("INSERT INTO UPDTRANS (ID, MID, ACCNO, ACCNAME, DEBIT, DESCR, TDATE) VALUES (7, 1, 'B1', "
                        "'Bank of the Mediterranean', 300, ?, ?)"),
         {QStringLiteral("Rent of the clinic for the month, with the charges of the building and its upkeep"),
          data::wallClock(QDate(2024, 2, 1))});
    // These rows went straight to the database through exec, so the module's datasets are reopened
    // or refreshed to read them.
    m_modul->qpatients->close();
    m_modul->qpatients->open();
    m_modul->PATIENTSD->refresh();
    m_modul->rendezv->refresh();
    m_modul->accounts->refresh();
    m_modul->transac->open();
    data::Table glasses(m_modul->master, QStringLiteral("GLASSES"));
    exec(QStringLiteral("INSERT INTO GLASSES (ID, PID, ALLN, DSPHR, LENSSPHR, PRFRAME, NET) VALUES (3, 1, "
                        "'Abdel Rahman Mohammad Al Khoury El Haddad', '-1.25', '-2.00', 100, 170.5)"));
    glasses.open();
    // The templates find their data through these pipeline names. Both PPONEPAT and PPALLPAT read
    // qpatients.
    DataViews pipelines;
    pipelines.insert(QStringLiteral("PPONEPAT"), m_modul->qpatients, true);
    pipelines.insert(QStringLiteral("PPGLASSE"), &glasses);
    pipelines.insert(QStringLiteral("PPALLPAT"), m_modul->qpatients);

    const QStringList shipped = QDir(templatesFolder()).entryList(QDir::Files);
    // The count pins the number of shipped templates, so adding or removing a file means updating
    // it.
    ASSERT_EQ(shipped.size(), 22);
    for (const QString& name : shipped) {
        // SCOPED_TRACE names the template in any failure. The ASSERT stops the whole test at the
        // first template that prepares no page.
        SCOPED_TRACE(name.toStdString());
        Report report;
        report.pipelines = pipelines;
        report.loadFromFile(Trepmodul::templatePath(name));
        const PreparedReport r = report.prepare();
        ASSERT_GE(r.pageCount(), 1);
        const QString fault = firstFault(r);
        EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
    }
}
