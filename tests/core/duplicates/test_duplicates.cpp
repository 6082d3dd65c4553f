// Duplicate patients: the rules over a table of pairs, the look-up a save runs, the
// groups of the Duplicates window with its "not duplicates" marks, and the merge with
// its undo, all in one transaction.
#include "core/duplicates/duplicate_index.h"
#include "core/duplicates/duplicates_window.h"
#include "core/foundation/modal.h"
#include "core/patient_search/name_match.h"
#include "core/duplicates/patient_merge.h"
#include "core/data_module/p_modul.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "data/filter_expression.h"
#include "support/test_database.h"

#include <QListWidget>
#include <QMessageBox>
#include <gtest/gtest.h>
#include <utility>

namespace {

using core::DuplicateReason;
using core::PatientKey;

// The table drives two paths, the pairwise rule and a register built from the two keys, so both
// must agree on every case. Each key is written as number, file number, name, birth date,
// telephone, as the telephone cases show. The near-birth cases differ in exactly one digit of the
// date: 17 and 11, or 05 and 03, or 17 and 27, or 1980 and 1986. The case 1980-06-18 differs in
// two digits and is not paired.
TEST(DuplicateRules, PairsFoundOrNot)
{
    const QDate born(1980, 5, 17);
    struct Case {
        const char* why;
        PatientKey a, b;
        DuplicateReason want;
    };
    const Case cases[] = {
        {"same name and birth", {1, "F1", "Ahmad Salem", born, ""}, {2, "F2", "Ahmad Salem", born, ""}, DuplicateReason::NameAndBirth},
        {"letter case and blanks", {1, "F1", "ahmad  SALEM ", born, ""}, {2, "F2", "Ahmad Salem", born, ""}, DuplicateReason::NameAndBirth},
        {"Latin accents", {1, "F1", "José Núñez", born, ""}, {2, "F2", "Jose Nunez", born, ""}, DuplicateReason::NameAndBirth},
        {"alef forms, teh marbuta", {1, "F1", "أحمد سلامة", born, ""}, {2, "F2", "احمد سلامه", born, ""}, DuplicateReason::NameAndBirth},
        {"alef madda and hamza below", {1, "F1", "آمنة إبراهيم", born, ""}, {2, "F2", "امنه ابراهيم", born, ""}, DuplicateReason::NameAndBirth},
        {"alef maksura, diacritics, tatweel", {1, "F1", "مُصطفـى علي", born, ""}, {2, "F2", "مصطفي علي", born, ""}, DuplicateReason::NameAndBirth},
        {"same name, other birth", {1, "F1", "Ahmad Salem", born, ""}, {2, "F2", "Ahmad Salem", QDate(1981, 6, 17), ""}, DuplicateReason::None},
        {"same name, no birth dates", {1, "F1", "Ahmad Salem", {}, ""}, {2, "F2", "Ahmad Salem", {}, ""}, DuplicateReason::None},
        {"birth one digit apart", {1, "F1", "Ahmad Salem", born, ""}, {2, "F2", "Ahmad Salem", QDate(1980, 5, 11), ""}, DuplicateReason::NameAndNearBirth},
        {"month one digit apart", {1, "F1", "Ahmad Salem", born, ""}, {2, "F2", "Ahmad Salem", QDate(1980, 3, 17), ""}, DuplicateReason::NameAndNearBirth},
        {"tens of the day apart", {1, "F1", "Ahmad Salem", born, ""}, {2, "F2", "Ahmad Salem", QDate(1980, 5, 27), ""}, DuplicateReason::NameAndNearBirth},
        {"year one digit apart", {1, "F1", "Ahmad Salem", born, ""}, {2, "F2", "Ahmad Salem", QDate(1986, 5, 17), ""}, DuplicateReason::NameAndNearBirth},
        {"two digits apart", {1, "F1", "Ahmad Salem", born, ""}, {2, "F2", "Ahmad Salem", QDate(1980, 6, 18), ""}, DuplicateReason::None},
        {"near birth, other name", {1, "F1", "Ahmad Salem", born, ""}, {2, "F2", "Ahmad Salim", QDate(1980, 5, 11), ""}, DuplicateReason::None},
        {"same telephone digits", {1, "F1", "A", {}, "0991-234 567"}, {2, "F2", "B", {}, "(0991) 234567"}, DuplicateReason::Telephone},
        {"Arabic-Indic digits", {1, "F1", "A", {}, "٠٩٩١٢٣٤٥٦٧"}, {2, "F2", "B", {}, "0991234567"}, DuplicateReason::Telephone},
        {"short telephone is a placeholder", {1, "F1", "A", {}, "000"}, {2, "F2", "B", {}, "000"}, DuplicateReason::None},
        {"other telephone", {1, "F1", "A", {}, "0991234567"}, {2, "F2", "B", {}, "0991234568"}, DuplicateReason::None},
        {"names differ in a letter", {1, "F1", "Ahmad Salem", born, ""}, {2, "F2", "Ahmed Salem", born, ""}, DuplicateReason::None},
    };
    for (const Case& c : cases) {
        // Enums are compared as int so that a failure prints readable numbers.
        EXPECT_EQ(int(core::duplicateReason(c.a, c.b)), int(c.want)) << c.why;
        // The same rule where the Duplicates window and the import use it: the register.
        core::DuplicateIndex index;
        index.add(c.a);
        index.add(c.b);
        const QVector<core::DuplicatePair> pairs = index.pairs();
        if (c.want == DuplicateReason::None) {
            // pairs.value(0) returns a default pair when the list is empty, so the message can be
            // built even when the expectation holds.
            EXPECT_TRUE(pairs.isEmpty()) << c.why << ": paired with score " << pairs.value(0).score;
        } else {
            ASSERT_EQ(pairs.size(), 1) << c.why;
            // The register's score must be the one the pairwise reason maps to.
            EXPECT_EQ(pairs[0].score, core::duplicateScore(c.want)) << c.why;
        }
    }
}

class Duplicates : public ::testing::Test {
protected:
    // Each test gets its own practice database, and the modal runner answers every dialog with
    // Yes, so a merge's confirmation goes ahead. The text of each message box is kept in messages
    // so a test can check what the user was told.
    void SetUp() override
    {
        m = testsupport::startModul(testsupport::freshPracticeDatabase());
        core::setModalRunner([this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                messages << box->text();
            return int(QMessageBox::Yes);
        });
    }
    // An empty runner is restored, so no later test is answered by this fixture's lambda.
    void TearDown() override { core::setModalRunner({}); }

    void addPatient(int pid, const QString& name, const QDate& birth, const QString& tel = {})
    {
        // The file number is "F" followed by the number. A missing birth date or telephone is
        // stored as SQL NULL, not as an invalid date or an empty string.
        m->master->execute(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, ALLN, BIRTHD, TEL) VALUES (?, ?, ?, ?, ?)"),
                           {pid, QStringLiteral("F%1").arg(pid), name, birth.isValid() ? QVariant(birth) : QVariant(),
                            tel.isEmpty() ? QVariant() : QVariant(tel)});
    }
    // Every row of a patient, as one text, so a merge and its undo can be compared.
    QString rowsOf(int pid)
    {
        // One list per table, each ordered by its key so that two snapshots compare equal.
        // UPDTRANS has no patient number, so its rows are found by joining on the name. The last
        // query reports MERGED_INTO, or 0 when it is NULL.
        QStringList out;
        for (const char* sql : {"SELECT LIST(DID || ':' || COALESCE(ALLN, ''), ',') FROM (SELECT * FROM PATIENTSD WHERE PID = ? ORDER BY DID)",
                                "SELECT LIST(RID || ':' || COALESCE(ALLN, ''), ',') FROM (SELECT * FROM RENDEZV WHERE PID = ? ORDER BY RID)",
                                "SELECT LIST(ID || ':' || COALESCE(ALLN, ''), ',') FROM (SELECT * FROM GLASSES WHERE PID = ? ORDER BY ID)",
                                "SELECT LIST(ID, ',') FROM (SELECT * FROM HAMAL WHERE PID = ? ORDER BY ID)",
                                "SELECT LIST(T.ID, ',') FROM (SELECT * FROM UPDTRANS ORDER BY ID) T JOIN PATIENTS P ON T.PATIENT = P.ALLN WHERE P.PID = ?",
                                "SELECT COALESCE(MERGED_INTO, 0) FROM PATIENTS WHERE PID = ?"})
            out << m->master->execute(QString::fromLatin1(sql), {pid})->at(0).toString();
        // The parts are joined with '|' so that a change in any table changes the whole text.
        return out.join(QLatin1Char('|'));
    }
    // A patient with one row in every dependent table.
    void addHistory(int pid, int base)
    {
        // Dependent rows take the patient's own spelling of the name, so a merge can be seen
        // rewriting it.
        const QString name = m->master->execute(QStringLiteral("SELECT ALLN FROM PATIENTS WHERE PID = ?"), {pid})->at(0).toString();
        // The ids start at base and must not overlap between patients; the tests use 100, 200, 300
        // and so on. PATIENTSD gets two rows, at base and base+1, and every other table gets one.
        m->master->execute(QStringLiteral("INSERT INTO PATIENTSD (DID, PID, ALLN, FEE) VALUES (?, ?, ?, 10)"), {base, pid, name});
        m->master->execute(QStringLiteral("INSERT INTO PATIENTSD (DID, PID, ALLN, FEE) VALUES (?, ?, ?, 20)"), {base + 1, pid, name});
        m->master->execute(QStringLiteral("INSERT INTO RENDEZV (RID, PID, ALLN) VALUES (?, ?, ?)"), {base, pid, name});
        m->master->execute(QStringLiteral("INSERT INTO GLASSES (ID, PID, ALLN) VALUES (?, ?, ?)"), {base, pid, name});
        m->master->execute(QStringLiteral("INSERT INTO HAMAL (ID, PID) VALUES (?, ?)"), {base, pid});
        // The ledger row points at the patient only by name.
        m->master->execute(QStringLiteral("INSERT INTO UPDTRANS (ID, ACCNO, PATIENT, DEBIT) VALUES (?, 'A', ?, 5)"), {base, name});
    }
    int count(const QString& sql, const QVector<QVariant>& params = {})
    {
        return m->master->execute(sql, params)->at(0).toInt();
    }

    std::unique_ptr<core::Tmodul> m;
    QStringList messages;
};

TEST_F(Duplicates, TheSaveLookUpFindsRegisteredLookAlikesStrongestFirst)
{
    const QDate born(1975, 3, 9);
    // The typed key below is born 1975-03-09. Patient 11 is one day-digit away, patient 12 has the
    // same name in other case and blanks, and patient 13 shares only the telephone digits
    // 0115551234.
    addPatient(11, QStringLiteral("Nour Haddad"), QDate(1975, 3, 8));
    addPatient(12, QStringLiteral("nour  haddad"), born);
    addPatient(13, QStringLiteral("Someone Else"), QDate(1990, 1, 1), QStringLiteral("011 555 1234"));
    // 1957 and 1975 differ in two digits, so patient 14 must not be found.
    addPatient(14, QStringLiteral("Nour Haddad"), QDate(1957, 3, 9));  // two digits apart
    const PatientKey typed{99, QStringLiteral("F99"), QStringLiteral("NOUR HADDAD"), born, QStringLiteral("0115551234")};
    QList<int> found;
    for (const PatientKey& k : core::likelyDuplicatesOf(*m->master, typed))
        found << k.pid;
    // Strongest first: name and birth (12), then telephone (13), then name and near birth (11).
    EXPECT_EQ(found, (QList<int>{12, 13, 11}));

    // The index the import and the Duplicates window use agrees.
    core::DuplicateIndex index;
    // load must succeed before find, because the register is filled from the database.
    ASSERT_TRUE(index.load(*m->master));
    found.clear();
    for (const PatientKey& k : index.find(typed))
        found << k.pid;
    EXPECT_EQ(found, (QList<int>{12, 13, 11}));
}

TEST_F(Duplicates, GroupsLeaveOutPairsMarkedNotDuplicates)
{
    const QDate born(1975, 3, 9);
    // 21 and 22 match on name and birth and 23 is near in birth, so the three form one group of
    // score 100. 24 and 25 share telephone digits and form the second group, of score 80. Patient
    // 26 shares only the birth date and stays out.
    addPatient(21, QStringLiteral("Sami Nasr"), born);
    addPatient(22, QStringLiteral("sami nasr"), born);
    addPatient(23, QStringLiteral("Sami Nasr"), QDate(1975, 3, 8));
    addPatient(24, QStringLiteral("Other"), {}, QStringLiteral("099 111 2222"));
    addPatient(25, QStringLiteral("Another"), {}, QStringLiteral("0991112222"));
    addPatient(26, QStringLiteral("Alone"), born);

    core::Tf_duplicates window;
    window.BtnFindClick();
    ASSERT_EQ(window.groups().size(), 2);
    EXPECT_EQ(window.groups()[0].score, 100);
    EXPECT_EQ(window.groups()[0].patients.size(), 3);
    EXPECT_EQ(window.groups()[1].score, 80);

    // Marking 24 and 25 removes the whole telephone group.
    window.selectPatients({24, 25});
    window.BtnNotDuplicatesClick();
    EXPECT_EQ(window.groups().size(), 1);
    // Remembered in the database: a new search does not bring the pair back.
    core::Tf_duplicates again;
    again.BtnFindClick();
    ASSERT_EQ(again.groups().size(), 1);
    EXPECT_EQ(again.groups()[0].patients.size(), 3);
}

TEST_F(Duplicates, AMergeMovesEveryRowHidesThePatientAndItsUndoPutsAllBack)
{
    const QDate born(1975, 3, 9);
    // The names differ only in case, so 31 and 32 are duplicates. Patient 33 has the same birth
    // date but another name and serves as a control that must come through untouched.
    addPatient(31, QStringLiteral("Huda Karam"), born);
    addPatient(32, QStringLiteral("HUDA KARAM"), born);
    addPatient(33, QStringLiteral("Bystander"), born);
    addHistory(31, 100);
    addHistory(32, 200);
    addHistory(33, 300);
    // Snapshots taken before the merge, to compare against after the undo.
    const QString kept = rowsOf(31), merged = rowsOf(32), bystander = rowsOf(33);

    // Patient 31 is kept and 32 is merged into it. The returned id is used later for the second
    // undo.
    const int mergeId = core::mergePatients(*m->master, 31, 32);

    // 31's two consultations plus 32's two make 4; each other table has 1 + 1 = 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PATIENTSD WHERE PID = 31")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RENDEZV WHERE PID = 31")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GLASSES WHERE PID = 31")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HAMAL WHERE PID = 31")), 2);
    // The ledger row first written as 'HUDA KARAM' now carries the kept patient's spelling.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UPDTRANS WHERE PATIENT = 'Huda Karam'")), 2);
    for (const char* table : {"PATIENTSD", "RENDEZV", "GLASSES", "HAMAL"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PID = 32").arg(QLatin1String(table))), 0) << table;
    // Moved consultations are renamed to the kept patient's name.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PATIENTSD WHERE PID = 31 AND ALLN <> 'Huda Karam'")), 0);
    // Kept, never deleted, and out of the patient list and the duplicate search.
    EXPECT_EQ(count(QStringLiteral("SELECT MERGED_INTO FROM PATIENTS WHERE PID = 32")), 31);
    // Reopening re-runs the patient query, so the list reflects MERGED_INTO.
    m->qpatients->close();
    m->qpatients->open();
    EXPECT_FALSE(m->qpatients->locate(QStringLiteral("PID"), 32));
    EXPECT_TRUE(m->qpatients->locate(QStringLiteral("PID"), 31));
    // The merged patient no longer shows up in the look-up, even for its own name and birth date.
    EXPECT_TRUE(core::likelyDuplicatesOf(*m->master, {31, "F31", "Huda Karam", born, ""}).isEmpty());
    // Recorded in the audit trail under the program user.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AUDIT_LOG WHERE TABLE_NAME = 'PATIENTS' AND ROW_KEY = '32' "
                                   "AND APP_USER = 'admin' AND CHANGES CONTAINING 'MERGED_INTO:  -> 31'")),
              1);
    // Each of the two moved consultations leaves its own audit entry.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AUDIT_LOG WHERE TABLE_NAME = 'PATIENTSD' AND CHANGES CONTAINING 'PID: 32 -> 31'")), 2);

    // Undone from the window: the merge is listed, and undoing it restores every row.
    core::Tf_duplicates after;
    ASSERT_EQ(after.Merges->count(), 1);
    after.Merges->setCurrentRow(0);
    after.BtnUndoClick();
    EXPECT_EQ(after.Merges->count(), 0);
    EXPECT_EQ(rowsOf(31), kept);
    // The bystander's snapshot must also match, so the undo touched only the two merged patients.
    EXPECT_EQ(rowsOf(32), merged);
    EXPECT_EQ(rowsOf(33), bystander);
    m->qpatients->close();
    m->qpatients->open();
    EXPECT_TRUE(m->qpatients->locate(QStringLiteral("PID"), 32));
    // A merge cannot be undone twice.
    EXPECT_THROW(core::undoMerge(*m->master, mergeId), data::DataError);
    EXPECT_EQ(rowsOf(31), kept);
}

TEST_F(Duplicates, LedgerRowsFollowAMergeOnlyWhenTheNameIsNoOtherPatients)
{
    const QDate born(1975, 3, 9);
    // Patient 53 shares the ledger name 'OMAR SAID' with patient 52 but is not merged. Patient 51
    // has no history of its own.
    addPatient(51, QStringLiteral("Omar Said"), born);
    addPatient(52, QStringLiteral("OMAR SAID"), born);
    addPatient(53, QStringLiteral("OMAR SAID"), QDate(1990, 1, 1));  // a namesake, not merged
    addHistory(52, 520);
    addHistory(53, 530);

    core::mergePatients(*m->master, 51, 52);

    // The ledger cannot tell the two apart: both rows keep the name they were written with,
    // while the rows that carry the patient's number moved.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UPDTRANS WHERE PATIENT = 'OMAR SAID'")), 2);
    // Only 52's two consultations moved to 51. The namesake 53 keeps its own.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PATIENTSD WHERE PID = 51")), 2);
}

TEST_F(Duplicates, AMergeFromTheWindowThatFailsPartWayWritesNothing)
{
    const QDate born(1975, 3, 9);
    addPatient(41, QStringLiteral("Rana Aziz"), born);
    addPatient(42, QStringLiteral("rana aziz"), born);
    addHistory(41, 400);
    addHistory(42, 500);
    const QString kept = rowsOf(41), merged = rowsOf(42);
    // The audit count before the attempt, so that a rolled-back merge can be shown to leave no
    // entry.
    const int audit = count(QStringLiteral("SELECT COUNT(*) FROM AUDIT_LOG"));
    // The glasses table refuses the move, after the consultations and appointments moved.
    m->master->execute(QStringLiteral("CREATE EXCEPTION NO_MOVE 'refused'"));
    m->master->execute(QStringLiteral("CREATE TRIGGER GLASSES_NO_MOVE FOR GLASSES BEFORE UPDATE AS BEGIN EXCEPTION NO_MOVE; END"));

    core::Tf_duplicates window;
    window.BtnFindClick();
    ASSERT_EQ(window.groups().size(), 1);
    window.selectPatients({41, 42});
    // Earlier messages are cleared, so only those from this button are counted.
    messages.clear();
    window.BtnMergeClick();
    // The runner answered Yes to the question, so the merge was attempted and failed.
    ASSERT_EQ(messages.size(), 2);  // the question, then why nothing was merged
    EXPECT_TRUE(messages[1].contains(QStringLiteral("refused"))) << messages[1].toStdString();
    EXPECT_EQ(rowsOf(41), kept);
    EXPECT_EQ(rowsOf(42), merged);
    // No merge record, no moved row and no audit entry: the work done before the failure was
    // rolled back too.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PATIENT_MERGES")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AUDIT_LOG")), audit);
    EXPECT_EQ(window.Merges->count(), 0);

    // Without the obstacle the same button merges.
    m->master->execute(QStringLiteral("DROP TRIGGER GLASSES_NO_MOVE"));
    // The pair is selected again before the retry.
    window.selectPatients({41, 42});
    window.BtnMergeClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GLASSES WHERE PID = 41")), 2);
    EXPECT_EQ(window.Merges->count(), 1);
    // With 42 hidden, the only group is gone.
    EXPECT_TRUE(window.groups().isEmpty());
}

TEST(NameForms, SearchAndDuplicatesFoldLettersAlike)
{
    // Spellings of one name that both the search and the duplicate rules take as one.
    const std::pair<const char*, const char*> alike[] = {
        {"أحمد", "احمد"}, {"إحسان", "احسان"}, {"آمنة", "امنه"}, {"ٱلحسن", "الحسن"},
        {"مصطفى", "مصطفي"}, {"مُحمّد", "محمد"}, {"مـحمد", "محمد"}, {"DOE", "doe"},
    };
    // Each pair must fold to one form in the search form, in the duplicate name form and in a
    // CONTAINING filter.
    for (const auto& [a, b] : alike) {
        const QString x = QString::fromUtf8(a), y = QString::fromUtf8(b);
        EXPECT_EQ(core::matchForm(x), core::matchForm(y)) << a;
        EXPECT_EQ(core::normalisedName(x), core::normalisedName(y)) << a;
        // A filter looking for a part of a value (a filter bar's cell) folds them alike.
        const data::FilterExpression contains(QStringLiteral("N CONTAINING '%1'").arg(y));
        // The lambda ignores the field name and returns the value "x " plus the first spelling.
        // The filter must therefore find the second spelling inside a longer value.
        EXPECT_TRUE(contains.matches([&](const QString&) { return QVariant(QStringLiteral("x ") + x); })) << a;
    }
    // The search keeps every other character; a name also loses its Latin accents and
    // its extra blanks.
    EXPECT_EQ(core::matchForm(QStringLiteral(" Ab  É")), QStringLiteral(" ab  é"));
    // Diacritics and tatweel are dropped, alef with hamza becomes plain alef, and leading,
    // trailing and doubled blanks are reduced.
    EXPECT_EQ(core::normalisedName(QStringLiteral("  أَحْمَد   ـإبراهيم ")), QStringLiteral("احمد ابراهيم"));
    EXPECT_EQ(core::normalisedName(QStringLiteral("ÉLODIE")), QStringLiteral("elodie"));
    // Arabic-Indic digits become ASCII, and every sign, blank and bracket is dropped.
    EXPECT_EQ(core::telephoneDigits(QStringLiteral("+963 (11) ٢٢٣-٤")), QStringLiteral("963112234"));
}

}  // namespace
