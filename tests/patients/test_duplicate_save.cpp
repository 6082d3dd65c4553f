// The duplicate question on a new patient's save through the browser's New Patient: back
// to the editor with the typing, save anyway, or open the registered patient instead;
// and the import's closing summary, which lists look-alikes instead of asking.
#include "core/foundation/language.h"
#include "patients/import_grid.h"
#include "patients/import_patients.h"
#include "patients/p_brow.h"
#include "patients/p_newp.h"
#include "patients/search.h"
#include "patients_fixture.h"

namespace patients {
namespace {

using testing::Answer;
using testing::RegistryTest;

class DuplicateSaveTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // The look-alike is inserted straight through the master connection, not through the
        // editor. Its birth date, 29/02/1984, is one day off the 28/02/1984 that typeLookAlike
        // types, yet the first test still expects the question.
        modul().master->execute(
            QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, ALLN, FIRSTN, LASTN, BIRTHD, TEL) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {401, QStringLiteral("R401"), QStringLiteral("Rami Awad"), QStringLiteral("Rami"), QStringLiteral("Awad"),
             QDate(1984, 2, 29), QStringLiteral("0933 111 222")});
        searchPatients(qp(), QStringLiteral("zzz"));  // a search that lists nobody
    }
    // The editor's answer: the typing of a patient like R401, then OK.
    Answer typeLookAlike(const QString& first = QStringLiteral("RAMI"))
    {
        // Writes into the shared qp() fields, not the editor widgets, then reports OK. The
        // upper-case default shows the match ignores case against "Rami Awad".
        return [this, first](QDialog&) {
            qp().field(QStringLiteral("FIRSTN")).setString(first);
            qp().field(QStringLiteral("LASTN")).setString(QStringLiteral("AWAD"));
            qp().field(QStringLiteral("BIRTHD")).setDate(QDate(1984, 2, 28));
            return int(QDialog::Accepted);
        };
    }
    // The answer for a message box: the chosen StandardButton, returned as the dialog result.
    Answer press(QMessageBox::StandardButton button)
    {
        return [button](QDialog&) { return int(button); };
    }
    int patients() { return scalar(QStringLiteral("SELECT COUNT(*) FROM PATIENTS")); }
};

TEST_F(DuplicateSaveTest, BackKeepsTheTypingAndSaveAnywaySaves)
{
    Tf_brow browser;
    const int before = patients();
    const int next = nextPatientNumber();
    // Each dialog shown takes the next queued answer, so these pushes must follow the order
    // checked in shown: editor, question (No), editor, question (Yes).
    answers.push_back(typeLookAlike(QStringLiteral("Rami")));
    answers.push_back(press(QMessageBox::No));  // back to the editor
    QString shownAgain;
    answers.push_back([&](QDialog&) {
        shownAgain = qp().field(QStringLiteral("FIRSTN")).asString();
        return int(QDialog::Accepted);
    });
    answers.push_back(press(QMessageBox::Yes));  // save anyway
    browser.RzBitBtn1Click();

    // No from the question leads back to f_newp rather than closing, so the editor appears twice.
    EXPECT_EQ(shown, (QStringList{"f_newp", "duplicateQuestion", "f_newp", "duplicateQuestion"}));
    ASSERT_EQ(messages.size(), 2);
    // The question names the registered patient as file number, full name and dd/MM/yyyy birth
    // date.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("R401, Rami Awad, 29/02/1984"))) << messages[0].toStdString();
    EXPECT_EQ(shownAgain, QStringLiteral("Rami"));
    EXPECT_EQ(patients(), before + 1);
    // The patient saved anyway takes the number read before the click.
    EXPECT_EQ(text(QStringLiteral("SELECT FIRSTN FROM PATIENTS WHERE PID = ?"), {next}), QStringLiteral("Rami"));
}

TEST_F(DuplicateSaveTest, OpenTheRegisteredPatientInsteadSavesNothingAndGivesTheNumberBack)
{
    Tf_brow browser;
    const int before = patients();
    const int next = nextPatientNumber();
    answers.push_back([this](QDialog&) {
        // Same telephone, other name: still asked.
        qp().field(QStringLiteral("FIRSTN")).setString(QStringLiteral("Someone"));
        // Written with a dash and no space, unlike "0933 111 222", but the test expects the
        // question anyway.
        qp().field(QStringLiteral("TEL")).setString(QStringLiteral("0933-111222"));
        return int(QDialog::Accepted);
    });
    // Open leads to the editor on the registered patient, whose PID the next answer reads before
    // rejecting.
    answers.push_back(press(QMessageBox::Open));
    int editedPid = 0;
    answers.push_back([&](QDialog&) {
        editedPid = qp().field(QStringLiteral("PID")).asInteger();
        return int(QDialog::Rejected);
    });
    browser.RzBitBtn1Click();

    EXPECT_EQ(shown, (QStringList{"f_newp", "duplicateQuestion", "f_newp"}));
    EXPECT_EQ(editedPid, 401);
    EXPECT_EQ(qp().field(QStringLiteral("PID")).asInteger(), 401);
    EXPECT_EQ(patients(), before);
    // The number drawn for the abandoned new patient is given back, so the next one is unchanged.
    EXPECT_EQ(nextPatientNumber(), next);
}

TEST_F(DuplicateSaveTest, TheQuestionIsInTheUsersLanguage)
{
    ASSERT_FALSE(core::isEnglishUser());
    Tf_brow browser;
    answers.push_back(typeLookAlike());
    answers.push_back(press(QMessageBox::Yes));
    browser.RzBitBtn1Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("يوجد مريض مسجل مشابه"))) << messages[0].toStdString();

    // The second save's closest match is the patient saved just above. Its name and date equal the
    // typing, whereas R401's date differs by a day.
    useEnglish();
    answers.push_back(typeLookAlike());
    answers.push_back(press(QMessageBox::Yes));
    browser.RzBitBtn1Click();
    ASSERT_EQ(messages.size(), 2);
    // The strongest match now: the patient just saved, same name and birth date.
    const QString first = QString::number(nextPatientNumber() - 2);
    EXPECT_EQ(messages[1], QStringLiteral("A patient like this is already registered: %1, RAMI  AWAD, 28/02/1984. Save anyway?").arg(first))
        << messages[1].toStdString();
}

TEST_F(DuplicateSaveTest, ImportListsLookAlikesInItsSummaryWithoutAsking)
{
    // The three rows go at grid indexes 1 to 3. Reported rows are index plus one: N1 at index 1 is
    // row 2, N3 at index 3 is row 4.
    ImportGrid grid(4, 9);
    const QStringList rows[] = {
        {"N1", "Rami", "", "Awad", "", "", "29/02/1984", "", ""},    // like R401
        {"N2", "Lina", "", "Saad", "", "", "01/01/1990", "", ""},
        {"N3", "lina", "", "SAAD", "", "", "01/01/1990", "", ""},    // like the row before
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 9; ++c)
            grid.setCell(r + 1, c, rows[r][c]);
    useEnglish();
    const ImportOutcome outcome = importPatients(grid);
    EXPECT_EQ(outcome.imported, 3);
    // The import shows no question dialog and records look-alikes in outcome.duplicates instead.
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_EQ(outcome.duplicates.size(), 2);
    EXPECT_EQ(outcome.duplicates[0].row, 2);
    EXPECT_EQ(outcome.duplicates[0].registered.fileNo, QStringLiteral("R401"));
    EXPECT_EQ(outcome.duplicates[1].row, 4);
    // N3 matches N2, a row imported earlier in the same run, despite the different case.
    EXPECT_EQ(outcome.duplicates[1].registered.fileNo, QStringLiteral("N2"));
    const QString summary = importSummaryText(outcome);
    EXPECT_TRUE(summary.contains(QStringLiteral("Row 4: N3, lina  SAAD, 01/01/1990 - like N2, Lina  Saad, 01/01/1990")))
        << summary.toStdString();
}

}  // namespace
}  // namespace patients
