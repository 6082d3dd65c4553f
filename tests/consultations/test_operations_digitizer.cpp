// Operations picker (searches, tariff switch, the copy into the consultation) and the
// digitizer (drawing, background, storing the picture).
#include "consultation_fixture.h"

#include "consultations/p_digitizer.h"
#include "consultations/p_ndetpati.h"
#include "consultations/p_operad.h"
#include "core/data_module/p_modul.h"
#include "data/field.h"

#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <set>

namespace consultations_test {
namespace {

using consultations::Tf_digitizer;
using consultations::Tf_ndetpati;
using consultations::Tf_operad;

// The cases show halves going to the even whole number: 12.5 gives 12, 13.5 gives 14, -2.5 gives
// -2 and -3.5 gives -4. Going by the name, the value is first rounded to four decimals. So
// 12.49999 and 12.50001 both become 12.5000 and then 12, while 12.4999 stays below the half and
// gives 12.
TEST(SurgeonRounding, FourDecimalsThenWholeWithHalvesToEven)
{
    const struct { double in; int out; } cases[] = {
        {12.5, 12}, {13.5, 14}, {2.5, 2}, {3.5, 4}, {12.49999, 12}, {12.50001, 12}, {12.6, 13},
        {12.4999, 12}, {-2.5, -2}, {-3.5, -4}, {0.0, 0}, {7.0, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(consultations::roundSurgeon(c.in), c.out) << c.in;
}

class OperationsTest : public ConsultationTest {
protected:
    void SetUp() override
    {
        ConsultationTest::SetUp();
        // Category 01 holds six operations. The name of 450 contains "45", so a search for 45
        // finds both 45 and 450. Row 72 has a null NAME, so any match on the name leaves it out.
        // The category 02 row repeats S_NO 45 and must not show, because the list is limited to
        // the M_NO option set below.
        const QString ins = QStringLiteral("insert into ALLOPERA (S_NO, M_NO, NAME, KO, BKO) values (?, ?, ?, ?, ?)");
        db()->execute(ins, {QStringLiteral("45"), QStringLiteral("01"), QStringLiteral("Appendectomy"), 10, 5});
        db()->execute(ins, {QStringLiteral("450"), QStringLiteral("01"), QStringLiteral("Hernia 45 repair"), 12, 6});
        db()->execute(ins, {QStringLiteral("46"), QStringLiteral("01"), QStringLiteral("Tonsillectomy"), 8, 3});
        db()->execute(ins, {QStringLiteral("70"), QStringLiteral("01"), QStringLiteral("abc graft"), 9, 3});
        db()->execute(ins, {QStringLiteral("71"), QStringLiteral("01"), QStringLiteral("O'Neil flap"), 9, 3});
        db()->execute(ins, {QStringLiteral("72"), QStringLiteral("01"), QVariant(), 9, 3});
        db()->execute(ins, {QStringLiteral("45"), QStringLiteral("02"), QStringLiteral("Other category"), 1, 1});
        // The SURGEON values 12.5 and 13.5 let the OK test check the rounding into K (12 and 14).
        // M-3's code is longer than twenty characters and its operation is 200 characters long;
        // the copy cuts them to 20 and 60.
        const QString insW = QStringLiteral("insert into ALLOPERAW (CAT, CODE, OPERATION, SURGEON, ANESTHESIA) values (?, ?, ?, ?, ?)");
        db()->execute(insW, {QStringLiteral("01"), QStringLiteral("M-1"), QStringLiteral("Half up"), 12.5, 3.0});
        db()->execute(insW, {QStringLiteral("01"), QStringLiteral("M-2"), QStringLiteral("Half even"), 13.5, 3.0});
        db()->execute(insW, {QStringLiteral("01"), QStringLiteral("M-3-with-a-code-longer-than-twenty"),
                             QString(200, QLatin1Char('n')), 4.0, 1.0});
        db()->execute(insW, {QStringLiteral("02"), QStringLiteral("M-9"), QStringLiteral("Other"), 1.0, 1.0});
        // The picker compares :mycat with this option, so only category 01 rows are listed.
        setOption(QStringLiteral("M_NO"), QStringLiteral("01"));
        reopenPatients();
    }

    // Reads the column from whichever query the picker shows now, trimming each value so padding
    // blanks do not count. An inactive query gives an empty set, so it compares the same as a
    // search that finds nothing.
    static std::set<QString> codes(Tf_operad& p, const QString& column = QStringLiteral("S_NO"))
    {
        std::set<QString> out;
        data::Query* q = p.shownQuery();
        if (!q->isActive())
            return out;
        for (q->first(); !q->eof(); q->next())
            out.insert(q->field(column).asString().trimmed());
        return out;
    }

    // Opens the picker from a new consultation whose code is `code`, runs `step` on it, and
    // saves the consultation.
    void withPicker(const QString& code, std::function<int(Tf_operad&)> step)
    {
        // The picker's step is queued while the consultation window is up, before OperaClick opens
        // the picker and runs it. SaveClick then stores the row with whatever the step copied.
        expect<Tf_ndetpati>([this, code, step](Tf_ndetpati& w) {
            // The picker narrows its list to this code when it opens, so the code must be in the
            // field before OperaClick.
            core::modul->PATIENTSD->field(QStringLiteral("DOPERACODE")).setString(code);
            expect<Tf_operad>(step);
            w.OperaClick();
            w.SaveClick();
            return -1;
        });
        // The consultation window is shown from here, so both expectations above have to be queued
        // first.
        consultations::newConsultation(nullptr);
    }
};

using Codes = std::set<QString>;

TEST_F(OperationsTest, OpensOnTheCategoryOrNarrowedToTheConsultationsCode)
{
    withPicker(QString(), [](Tf_operad& p) {
        // With no search, row 72 is listed even though it has no name.
        EXPECT_EQ(codes(p), (Codes{"45", "450", "46", "70", "71", "72"}));
        return int(QDialog::Rejected);
    });
    withPicker(QStringLiteral("45"), [](Tf_operad& p) {
        EXPECT_EQ(p.Edit1->text(), QStringLiteral("45"));
        // The code 45 is put into Edit1 and searched. "45" matches S_NO as it is, and "450"
        // matches only through its name, "Hernia 45 repair".
        EXPECT_EQ(codes(p), (Codes{"45", "450"}));
        return int(QDialog::Rejected);
    });
}

TEST_F(OperationsTest, SearchLineIsRebuiltOnEveryChange)
{
    withPicker(QString(), [](Tf_operad& p) {
        // "4_" uses LIKE's one-character wildcard: s_no like '4_' gives 45 and 46, and 450 comes
        // in through name like '%4_%'. An empty text makes the name match '%%', which takes every
        // non-null name, so 72 drops out.
        const struct { const char* typed; Codes wanted; } cases[] = {
            {"ab", {"70"}},
            {"abc", {"70"}},
            {"4_", {"45", "46", "450"}},              // the user's wildcard works in the code
            {"", {"45", "450", "46", "70", "71"}},    // every operation that has a name
            {"O'Neil", {"71"}},                      // an apostrophe is text, not syntax
            {"x') or (1=1", {}},                     // and cannot change the statement
        };
        for (const auto& c : cases) {
            p.Edit1->setText(QString::fromUtf8(c.typed));
            EXPECT_EQ(codes(p), c.wanted) << c.typed;
            EXPECT_EQ(p.Query1->sql().at(1), consultations::insuranceSearchLine(QString::fromUtf8(c.typed)));
        }
        // The code is matched with LIKE as typed, with no % added, and the name has % on both
        // sides. Quotes are doubled, and the category stays a bound parameter.
        EXPECT_EQ(consultations::insuranceSearchLine(QStringLiteral("45")),
                  QStringLiteral("where (m_no like :mycat) and ((s_no like '45') or (name like '%45%'))"));
        EXPECT_EQ(consultations::ministrySearchLine(QStringLiteral("a'b")),
                  QStringLiteral("where (cat like :mycat) and ((code like 'a''b') or (operation like '%a''b%'))"));
        return int(QDialog::Rejected);
    });
}

// Query1 and Query2 each keep their own where line. After the switch, Query2 has not taken "abc",
// so all three ministry codes show. "Half" then filters Query2 alone. Back on Query1, its earlier
// "abc" still gives only 70.
TEST_F(OperationsTest, SwitchingTariffKeepsEachQuerysLastCondition)
{
    withPicker(QString(), [](Tf_operad& p) {
        p.Edit1->setText(QStringLiteral("abc"));
        p.RadioButton2->setChecked(true);
        p.RadioButton2Click();
        // shownQuery follows the radio button, so from here codes() reads Query2.
        EXPECT_EQ(p.shownQuery(), p.Query2);
        EXPECT_EQ(codes(p, QStringLiteral("CODE")), (Codes{"M-1", "M-2", "M-3-with-a-code-longer-than-twenty"}));
        p.Edit1->setText(QStringLiteral("Half"));
        EXPECT_EQ(codes(p, QStringLiteral("CODE")), (Codes{"M-1", "M-2"}));
        p.RadioButton1->setChecked(true);
        p.RadioButton1Click();
        EXPECT_EQ(codes(p), (Codes{"70"}));
        return int(QDialog::Rejected);
    });
}

TEST_F(OperationsTest, OkCopiesCodeNameAndCoefficient)
{
    // For an insurance row, K is taken from KO (70 gives 9). For a ministry row, K is the rounded
    // SURGEON value (12.5 gives 12, 13.5 gives 14). "M-3%" needs the wildcard because the stored
    // code is cut to 20 characters, and the expected name is cut to 60.
    const struct { const char* search; bool ministry; const char* code; QString name; int k; } cases[] = {
        {"70", false, "70", QStringLiteral("abc graft"), 9},
        {"M-1", true, "M-1", QStringLiteral("Half up"), 12},
        {"M-2", true, "M-2", QStringLiteral("Half even"), 14},
        {"M-3%", true, "M-3-with-a-code-longer-than-twenty", QString(60, QLatin1Char('n')), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        const QString search = QString::fromLatin1(c.search);
        const bool ministry = c.ministry;
        withPicker(QString(), [search, ministry](Tf_operad& p) {
            if (ministry) {
                p.RadioButton2->setChecked(true);
                p.RadioButton2Click();
            }
            p.Edit1->setText(search);
            // OkClick copies the current row, so the search has to leave the wanted row current.
            p.OkClick();
            return -1;
        });
        // The highest DID is the consultation that withPicker has just saved.
        auto row = db()->execute(QStringLiteral("select first 1 DOPERACODE, DOPERA, K from PATIENTSD order by DID desc"), {});
        ASSERT_TRUE(row);
        EXPECT_EQ((*row)[0].toString().trimmed(), QString::fromLatin1(c.code).left(20));
        EXPECT_EQ((*row)[1].toString(), c.name);
        EXPECT_EQ((*row)[2].toInt(), c.k);
    }
}

class DigitizerTest : public ConsultationTest {
protected:
    // Draws a horizontal stroke on row y from x 10 to x 110.
    static void stroke(Tf_digitizer& d, int y)
    {
        // The pen goes down at x 10, through 60, and up at 110. The last move, from (110, y) to
        // (110, y+30), comes after the pen is up and must draw nothing.
        d.DBImage1MouseDown(QPoint(10, y));
        d.DBImage1MouseMove(QPoint(60, y));
        d.DBImage1MouseMove(QPoint(110, y));
        d.DBImage1MouseUp();
        d.DBImage1MouseMove(QPoint(110, y + 30));  // pen up: no mark
    }
    QByteArray storedPicture()
    {
        // Reads the picture of the newest consultation.
        return scalar(QStringLiteral("select first 1 DIGITIZER from PATIENTSD order by DID desc")).toByteArray();
    }
};

TEST_F(DigitizerTest, StrokeIsStoredAsABitmapByOkAndByTheCloseBox)
{
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "OK");
        expect<Tf_ndetpati>([this, closeBox](Tf_ndetpati& w) {
            expect<Tf_digitizer>([closeBox](Tf_digitizer& d) {
                // PictureClick loads the background picture (see the next test), so the stroke
                // lands on it.
                d.PictureClick();
                EXPECT_FALSE(d.picture().isNull());
                stroke(d, 20);
                // The print writes the current picture into DIGITIZER before its report runs. Each
                // report name goes into `reports`, which is checked at the end.
                d.PrintClick();
                // The printout read the row with the stroke in it.
                QImage printed;
                EXPECT_TRUE(printed.loadFromData(core::modul->PATIENTSD->field(QStringLiteral("DIGITIZER")).asBytes()));
                EXPECT_EQ(printed.pixelColor(60, 20), QColor(Qt::black));
                closeBox ? void(d.close()) : d.OkClick();
                return -1;
            });
            w.DigitizerClick();
            w.SaveClick();
            return -1;
        });
        consultations::newConsultation(nullptr);
        const QByteArray bytes = storedPicture();
        // "BM" is the signature at the start of a BMP file.
        ASSERT_TRUE(bytes.startsWith("BM"));
        QImage image;
        ASSERT_TRUE(image.loadFromData(bytes, "BMP"));
        // These three points lie on the stroke.
        for (int x : {10, 60, 110})
            EXPECT_EQ(image.pixelColor(x, 20), QColor(Qt::black)) << x;
        // Row 21 is not black, so the stroke is one pixel thick.
        EXPECT_NE(image.pixelColor(60, 21), QColor(Qt::black));
        // The point (110, 35) lies on the pen-up move from (110, 20) to (110, 50), so it being
        // clear proves that move left no mark.
        EXPECT_NE(image.pixelColor(110, 35), QColor(Qt::black));
    }
    // One report per pass of the loop, one for OK and one for the close box.
    EXPECT_EQ(reports, (std::vector<QString>{QStringLiteral("digitizer.fr3"), QStringLiteral("digitizer.fr3")}));
}

TEST_F(DigitizerTest, BackgroundReplacesTheDrawingAndCloseStoresNothing)
{
    QFile background(Tf_digitizer::backgroundPath());
    ASSERT_TRUE(background.open(QIODevice::ReadOnly)) << "fre.bmp beside the program";
    const QByteArray backgroundBytes = background.readAll();

    expect<Tf_ndetpati>([this](Tf_ndetpati& w) {
        expect<Tf_digitizer>([](Tf_digitizer& d) {
            // A consultation without a drawing opens on the picture to draw on.
            EXPECT_FALSE(d.picture().isNull());
            // The picture is there, but the field stays null until something is stored.
            EXPECT_TRUE(core::modul->PATIENTSD->field(QStringLiteral("DIGITIZER")).isNull());
            stroke(d, 20);
            EXPECT_EQ(d.picture().pixelColor(60, 20), QColor(Qt::black));
            // Each PictureClick puts the background back and drops the drawing. The stroke after
            // the first one marks the picture again, and the second one clears it.
            d.PictureClick();
            stroke(d, 20);
            EXPECT_EQ(d.picture().pixelColor(60, 20), QColor(Qt::black));
            d.PictureClick();
            EXPECT_NE(d.picture().pixelColor(60, 20), QColor(Qt::black));
            d.OkClick();
            return -1;
        });
        w.DigitizerClick();
        w.SaveClick();
        return -1;
    });
    consultations::newConsultation(nullptr);
    // Only the background is left, so the stored bytes are the file's own, not encoded again.
    EXPECT_EQ(storedPicture(), backgroundBytes);  // the file's bytes, unchanged

    // This time the consultation is closed, not saved. Drawing and OK in the digitizer must add no
    // row.
    const int rows = scalarInt(QStringLiteral("select count(*) from PATIENTSD"));
    expect<Tf_ndetpati>([this](Tf_ndetpati& w) {
        expect<Tf_digitizer>([](Tf_digitizer& d) {
            d.PictureClick();
            stroke(d, 20);
            d.OkClick();
            return -1;
        });
        w.DigitizerClick();
        w.CloseClick();
        return -1;
    });
    consultations::newConsultation(nullptr);
    EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from PATIENTSD")), rows);
}

}  // namespace
}  // namespace consultations_test
