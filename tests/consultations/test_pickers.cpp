// Description and catalogue pickers, as the consultation window opens them.
#include "consultation_fixture.h"

#include "consultations/p_alldescr.h"
#include "consultations/p_medical.h"
#include "consultations/p_ndetpati.h"

#include <QTableView>

namespace consultations_test {
namespace {

using consultations::Tf_alldescr;
using consultations::Tf_medic;
using consultations::Tf_ndetpati;

class PickerTest : public ConsultationTest {};

// Returns the first panel whose text is exactly `text`, or -1 when none is. An empty `text` finds
// the empty row.
int panelWith(Tf_alldescr& p, const QString& text)
{
    for (int i = 0; i < p.panelCount(); ++i)
        if (p.panelText(i) == text && p.panelText(i).isEmpty() == text.isEmpty())
            return i;
    return -1;
}

TEST_F(PickerTest, DescriptionReplacesTheMemoAndTheEmptyRowClearsIt)
{
    // The two identical texts must be offered once (checked at the end), and the empty
    // consultation gives the empty row.
    storeConsultation(701, QStringLiteral("Flu"), QStringLiteral("Aspirin 500\r\nتلات مرات"));
    storeConsultation(702, QStringLiteral("Flu"), QStringLiteral("Aspirin 500\r\nتلات مرات"));
    storeConsultation(703, QStringLiteral("Flu"), QString());
    reopenPatients();

    QStringList offered;
    expect<Tf_ndetpati>([this, &offered](Tf_ndetpati& w) {
        // This text is typed but not stored, and it must not be offered. The picker lists stored
        // rows only.
        w.dbdrug->setPlainText(QStringLiteral("typed, not saved"));
        expect<Tf_alldescr>([&offered](Tf_alldescr& p) {
            // Collects every panel with text, and the first three whatever they hold.
            for (int i = 0; i < p.panelCount(); ++i)
                if (p.panelText(i).size() || i < 3)
                    offered << p.panelText(i);
            p.PanelClick(panelWith(p, QStringLiteral("Aspirin 500\r\nتلات مرات")));
            p.OkClick();
            return -1;
        });
        // The handler opens the picker for the memo it is passed. OK puts the chosen text in place
        // of what was typed, in the memo and in DRUGS.
        w.dbdrugDblClick(w.dbdrug);
        EXPECT_EQ(core::modul->PATIENTSD->field(QStringLiteral("DRUGS")).asString(),
                  QStringLiteral("Aspirin 500\r\nتلات مرات"));

        // Cancel changes nothing; the empty row clears the memo.
        expect<Tf_alldescr>([](Tf_alldescr& p) {
            p.CancelClick();
            return -1;
        });
        w.dbdrugDblClick(w.dbdrug);
        EXPECT_EQ(w.dbdrug->memoText(), QStringLiteral("Aspirin 500\r\nتلات مرات"));
        expect<Tf_alldescr>([](Tf_alldescr& p) {
            // Choosing the empty row and pressing OK clears both the memo and the field.
            p.PanelClick(panelWith(p, QString()));
            p.OkClick();
            return -1;
        });
        w.dbdrugDblClick(w.dbdrug);
        EXPECT_EQ(w.dbdrug->toPlainText(), QString());
        EXPECT_EQ(core::modul->PATIENTSD->field(QStringLiteral("DRUGS")).asString(), QString());
        // What the picker put in counts as typed: closing asks.
        expect<QMessageBox>([](QMessageBox&) { return int(QMessageBox::Discard); });
        w.CloseClick();
        return -1;
    });
    consultations::newConsultation(nullptr);
    EXPECT_TRUE(offered.contains(QStringLiteral("Aspirin 500\r\nتلات مرات")));
    EXPECT_FALSE(offered.contains(QStringLiteral("typed, not saved")));
    EXPECT_EQ(offered.count(QStringLiteral("Aspirin 500\r\nتلات مرات")), 1);
}

TEST_F(PickerTest, DescriptionPickerGroupsTheDoubleClickedField)
{
    storeConsultation(711, QStringLiteral("Flu"), QStringLiteral("drug text"), QStringLiteral("lab text"));
    reopenPatients();
    expect<Tf_ndetpati>([this](Tf_ndetpati& w) {
        expect<Tf_alldescr>([](Tf_alldescr& p) {
            // The picker groups on the field of the memo it is given, here LAB, and counts each
            // distinct text.
            EXPECT_EQ(p.Query1->sql(), (QStringList{QStringLiteral("select LAB as mydescr ,count(*) as mycount from patientsd "),
                                                    QStringLiteral("group by LAB")}));
            p.PanelClick(panelWith(p, QStringLiteral("lab text")));
            p.OkClick();
            return -1;
        });
        // The same handler serves every memo; the widget passed in decides the field.
        w.dbdrugDblClick(w.dblab);
        EXPECT_EQ(w.dblab->memoText(), QStringLiteral("lab text"));
        EXPECT_EQ(w.dbdrug->memoText(), QString());
        w.SaveClick();
        return -1;
    });
    consultations::newConsultation(nullptr);
    // Two rows have this LAB: the stored 711 and the new one.
    EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from PATIENTSD where LAB = 'lab text'")), 2);
}

// Catalogue append: the field before, the catalogue's rows, the field after OK.
TEST_F(PickerTest, CatalogueNameAppendsByTheBlankAndLineRule)
{
    // A field of blanks only counts as empty, so CBC takes its place. A field with text gets CRLF
    // and then the name. With an empty catalogue, OK still adds CRLF to a field that has text, and
    // an empty field stays empty.
    struct Case {
        const char* before;
        bool catalogueHasRow;
        const char* after;
    } cases[] = {
        {"", true, "CBC"},
        {"   ", true, "CBC"},
        {"Urea", true, "Urea\r\nCBC"},
        {"Urea", false, "Urea\r\n"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("before '") + c.before + "'" + (c.catalogueHasRow ? " with row" : " empty"));
        // The catalogue is reset on each pass, so only this case's rows are there.
        db()->execute(QStringLiteral("delete from LAB"));
        if (c.catalogueHasRow)
            db()->execute(QStringLiteral("insert into LAB (ID, NAME) values (1, 'CBC')"));
        const QString before = QString::fromLatin1(c.before);
        expect<Tf_ndetpati>([this, before](Tf_ndetpati& w) {
            // Only a non-empty text is written; the blanks-only case writes its blanks.
            if (!before.isEmpty())
                core::modul->PATIENTSD->field(QStringLiteral("LAB")).setString(before);
            expect<Tf_medic>([](Tf_medic& m) {
                m.OkClick();
                return -1;
            });
            w.Image3Click();
            w.SaveClick();
            return -1;
        });
        consultations::newConsultation(nullptr);
        EXPECT_EQ(scalar(QStringLiteral("select first 1 LAB from PATIENTSD order by DID desc")).toString(),
                  QString::fromLatin1(c.after));
        // The catalogue table is closed again after the picker.
        EXPECT_FALSE(modul->T_lab->isActive());
    }
}

TEST_F(PickerTest, EachPictureOpensItsCatalogueAndFillsItsField)
{
    db()->execute(QStringLiteral("insert into MEDICAL (S_NO, NAME) values ('1', 'Paracetamol')"));
    db()->execute(QStringLiteral("insert into XRAY (S_NO, NAME) values ('1', 'Chest PA')"));
    db()->execute(QStringLiteral("insert into LAB (ID, NAME) values (1, 'CBC')"));
    expect<Tf_ndetpati>([this](Tf_ndetpati& w) {
        // Queues a Tf_medic that presses OK, then calls the given picture's click. Each picture
        // opens a Tf_medic.
        const auto pick = [this](void (Tf_ndetpati::*click)(), Tf_ndetpati& win) {
            expect<Tf_medic>([](Tf_medic& m) {
                m.OkClick();
                return -1;
            });
            (win.*click)();
        };
        // Image1 fills DRUGS from MEDICAL, Image2 fills XRAY, Image3 fills LAB, and Image5 fills
        // DOTHER from XRAY, as the row checked below shows.
        pick(&Tf_ndetpati::Image1Click, w);
        pick(&Tf_ndetpati::Image2Click, w);
        pick(&Tf_ndetpati::Image3Click, w);
        pick(&Tf_ndetpati::Image5Click, w);  // x-ray catalogue, into the field beside it
        w.SaveClick();
        return -1;
    });
    consultations::newConsultation(nullptr);
    auto row = db()->execute(QStringLiteral("select DRUGS, XRAY, LAB, DOTHER from PATIENTSD"), {});
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[0].toString(), QStringLiteral("Paracetamol"));
    EXPECT_EQ((*row)[1].toString(), QStringLiteral("Chest PA"));
    EXPECT_EQ((*row)[2].toString(), QStringLiteral("CBC"));
    EXPECT_EQ((*row)[3].toString(), QStringLiteral("Chest PA"));
}

TEST_F(PickerTest, CatalogueMaintainedInPlaceWithNumbersConfirmationAndSearch)
{
    db()->execute(QStringLiteral("insert into MEDICAL (S_NO, NAME, ORIGIN) values ('101', 'Paracetamol', 'Jordan')"));
    db()->execute(QStringLiteral("insert into MEDICAL (S_NO, NAME, ORIGIN) values ('102', 'Amoxicillin', 'Syria')"));
    db()->execute(QStringLiteral("insert into MEDICAL (S_NO, NAME, ORIGIN) values ('103', 'Augmentin', 'الأردن')"));
    // NEXTMED holds the S_NO that the next inserted row takes.
    const int next = scalarInt(QStringLiteral("select NEXT_ from NEXTMED"));
    expect<Tf_ndetpati>([this, next](Tf_ndetpati& w) {
        expect<Tf_medic>([this, next](Tf_medic& m) {
            // The grid is read-only until EditClick.
            EXPECT_FALSE(m.gridEditable());
            m.EditClick();
            EXPECT_TRUE(m.gridEditable());
            m.NavInsert();
            // "+" leaves the keys on the new row's cell.
            EXPECT_EQ(m.DBGrid1->currentIndex().row(), m.catalogue()->recNo());
            EXPECT_EQ(m.DBGrid1->currentIndex().column(), 0);
            m.catalogue()->field(QStringLiteral("NAME")).setString(QStringLiteral("Ibuprofen"));
            m.NavPost();
            EXPECT_EQ(scalar(QStringLiteral("select S_NO from MEDICAL where NAME = 'Ibuprofen'")).toString().trimmed(),
                      QString::number(next));
            // Search in any text column; then a refused and an accepted delete.
            // Letter forms count as one, as in the patient search: "الاردن" finds "الأردن".
            EXPECT_TRUE(m.NavSearch(QStringLiteral("الاردن")));
            EXPECT_EQ(m.chosenName(), QStringLiteral("Augmentin"));
            // The search ignores letter case and looks in ORIGIN too: "syria" finds Syria.
            EXPECT_TRUE(m.NavSearch(QStringLiteral("syria")));
            EXPECT_EQ(m.chosenName(), QStringLiteral("Amoxicillin"));
            // The next dialog is answered Cancel, so four rows stay: the three seeded ones and
            // Ibuprofen.
            script.push_front([](QDialog&) { return int(QMessageBox::Cancel); });
            m.NavDelete();
            EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from MEDICAL")), 4);
            script.push_front([](QDialog&) { return int(QMessageBox::Ok); });
            m.NavDelete();
            EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from MEDICAL where NAME = 'Amoxicillin'")), 0);
            // NavSearch returns false when no row matches.
            EXPECT_FALSE(m.NavSearch(QStringLiteral("no such text")));
            m.CloseClick();
            return -1;
        });
        w.Image1Click();
        // Closing the catalogue picks nothing, so the memo stays empty.
        EXPECT_EQ(w.dbdrug->memoText(), QString());
        w.CloseClick();
        return -1;
    });
    consultations::newConsultation(nullptr);
}

// An entry typed into a catalogue and left unposted is stored when the window closes; a
// refused one is told in the user's language and the window stays open with it, the
// catalogue as it was. The navigator's post takes the same way.
TEST_F(PickerTest, ACatalogueEntryTheDatabaseRefusesKeepsTheWindowOpenWithIt)
{
    // The exception and trigger make every insert into MEDICAL fail with the exception's text.
    db()->execute(QStringLiteral("create exception NO_SAVE 'refused by the test'"));
    db()->execute(QStringLiteral("create trigger REFUSE for MEDICAL before insert as begin exception NO_SAVE; end"));
    std::vector<QString> boxes;
    const auto box = [&boxes](QMessageBox& b) {
        boxes.push_back(b.text());
        return int(QMessageBox::Ok);
    };
    expect<Tf_ndetpati>([&](Tf_ndetpati& w) {
        expect<Tf_medic>([&](Tf_medic& m) {
            m.EditClick();
            m.NavInsert();
            // "+" leaves the keys on the new row's cell.
            EXPECT_EQ(m.DBGrid1->currentIndex().row(), m.catalogue()->recNo());
            EXPECT_EQ(m.DBGrid1->currentIndex().column(), 0);
            m.catalogue()->field(QStringLiteral("NAME")).setString(QStringLiteral("Ibuprofen"));
            expect<QMessageBox>(box);
            m.NavPost();
            // A refused post leaves the row in edit, with what was typed still there.
            EXPECT_TRUE(m.catalogue()->isEditing());
            expect<QMessageBox>(box);
            // OK first tries to post the unposted row. Refused, it keeps the window open with the
            // name, and the table stays empty.
            m.OkClick();
            EXPECT_TRUE(m.isVisible());
            EXPECT_EQ(m.chosenName(), QStringLiteral("Ibuprofen"));
            EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from MEDICAL")), 0);
            db()->execute(QStringLiteral("drop trigger REFUSE"));
            // With the trigger gone, the same OK posts the row and closes the window.
            m.OkClick();
            EXPECT_FALSE(m.isVisible());
            return -1;
        });
        w.Image1Click();
        EXPECT_EQ(w.dbdrug->memoText(), QStringLiteral("Ibuprofen"));
        expect<QMessageBox>([](QMessageBox&) { return int(QMessageBox::Discard); });  // the picked name
        w.CloseClick();
        return -1;
    });
    consultations::newConsultation(nullptr);
    // One box came from NavPost and one from the first OkClick. Each begins with the fixed message
    // and carries the engine's text.
    ASSERT_EQ(boxes.size(), 2u);
    for (const QString& b : boxes) {
        EXPECT_TRUE(b.startsWith(QStringLiteral("لم يتم حفظ عنصر القائمة."))) << b.toStdString();
        EXPECT_TRUE(b.contains(QStringLiteral("refused by the test"))) << b.toStdString();
    }
    // The table holds only the row posted once the trigger was dropped.
    EXPECT_EQ(scalar(QStringLiteral("select NAME from MEDICAL")).toString(), QStringLiteral("Ibuprofen"));
}

}  // namespace
}  // namespace consultations_test
