// The spreadsheet import through the browser's "Excel Import": the import window, the
// file dialog, the rows that become patients, failing rows, Cancel, and a stopped import.
#include "patients/import_grid.h"
#include "patients/import_patients.h"
#include "patients/p_brow.h"
#include "patients/p_extdat2.h"
#include "patients/search.h"
#include "patients_fixture.h"
#include "test_import_files.h"

#include <QFileDialog>

namespace patients {
namespace {

using namespace patients::testing;

class ImportTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        addPatient(201, QStringLiteral("F2"), QStringLiteral("Basel Khoury"));
        searchPatients(qp(), QString());
    }

    // The window: "Open Excel File", the file dialog answered with path, then "Finish"
    // or Cancel.
    void scriptWindow(const QString& path, int result = QDialog::Accepted)
    {
        answers.push_back([this, result](QDialog& d) {
            auto& window = dynamic_cast<TF_extdata2&>(d);
            window.BitBtn1Click();
            loadedRows = window.grid().rowCount();
            return result;
        });
        answers.push_back([this, path](QDialog& d) {
            auto& dialog = dynamic_cast<QFileDialog&>(d);
            dialogTitle = dialog.windowTitle();
            dialogFilters = dialog.nameFilters();
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
    }
    int patients() { return scalar(QStringLiteral("SELECT COUNT(*) FROM PATIENTS")); }
    QVariant column(const char* name, const QString& fileNo)
    {
        const auto row = modul().master->execute(
            QStringLiteral("SELECT %1 FROM PATIENTS WHERE FILENO = ?").arg(QLatin1String(name)), {fileNo});
        return row && !row->isEmpty() ? row->at(0) : QVariant();
    }

    int loadedRows = -1;
    QString dialogTitle;
    QStringList dialogFilters;
};

TEST_F(ImportTest, WorkbookRowsBecomePatients)
{
    const int before = patients();
    const int next = nextPatientNumber();
    Tf_brow browser;
    scriptWindow(fixture("patients.xls"));
    answers.push_back(button(QMessageBox::Ok));  // the summary
    browser.RzBitBtn7Click();

    EXPECT_EQ(dialogTitle, QStringLiteral("Select Excel files"));
    EXPECT_TRUE(dialogFilters.join(QLatin1Char(';')).contains(QLatin1String("*.xlsx")));
    EXPECT_EQ(loadedRows, 5);
    // The title row and the row without a file number are not imported.
    EXPECT_EQ(patients(), before + 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PATIENTS WHERE FIRSTN IN ('Ghost', 'first name')")), 0);

    EXPECT_EQ(column("ALLN", QStringLiteral("1001")).toString(), QStringLiteral("أحمد محمد الخطيب"));
    EXPECT_EQ(column("CATEGORY", QStringLiteral("1001")).toString(), QStringLiteral("فاطمة"));
    EXPECT_EQ(column("BIRTHD", QStringLiteral("1001")).toDateTime().date(), QDate(1980, 3, 5));
    EXPECT_EQ(column("TEL", QStringLiteral("1001")).toString(), QStringLiteral("0791234567"));
    EXPECT_EQ(column("EMAIL", QStringLiteral("1001")).toString(), QStringLiteral("C:\\files\\1001"));
    EXPECT_EQ(column("PID", QStringLiteral("1001")).toInt(), next);

    // Trimmed file number, a birth date typed as text, no middle name.
    EXPECT_EQ(column("ALLN", QStringLiteral("A-2")).toString(), QStringLiteral("Lina  Haddad"));
    EXPECT_EQ(column("SEX", QStringLiteral("A-2")).toString(), QStringLiteral("FEMALE"));
    EXPECT_EQ(column("BIRTHD", QStringLiteral("A-2")).toDateTime().date(), QDate(1975, 11, 12));

    // An empty sex cell stays empty; a date that is not one leaves the birth date empty.
    EXPECT_EQ(column("ALLN", QStringLiteral("3.5")).toString(), QStringLiteral("Sami  Nasr"));
    EXPECT_EQ(column("SEX", QStringLiteral("3.5")).toString(), QString());
    EXPECT_TRUE(column("BIRTHD", QStringLiteral("3.5")).isNull());
    EXPECT_EQ(column("BDATE", QStringLiteral("3.5")).toDateTime().date(), QDate::currentDate());

    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String(": 3."))) << messages[0].toStdString();
    EXPECT_FALSE(qp().controlsDisabled());
    EXPECT_TRUE(qp().isActive());
    EXPECT_TRUE(qp().locate(QStringLiteral("FILENO"), QStringLiteral("A-2")));  // listed after re-reading
}

// Files from other spreadsheet programs through the same button: formula results and the
// active sheet arrive, ISO birth dates are read, and formulas saved without their results
// are named by row in the summary.
TEST_F(ImportTest, OtherProgramsWorkbooksImportAsTheyShow)
{
    struct Case { const char* file; const char* missingLine; };
    for (const Case& c : {Case{"interop/lo_first.xls", nullptr}, Case{"interop/xlwt_patients.xls", nullptr},
                          Case{"interop/openpyxl_patients.xlsx", ": 5."}}) {
        SCOPED_TRACE(c.file);
        modul().master->execute(QStringLiteral("DELETE FROM PATIENTS WHERE PID <> 0 AND FILENO <> 'F2'"));
        messages.clear();
        Tf_brow browser;
        scriptWindow(fixture(c.file));
        answers.push_back(button(QMessageBox::Ok));  // the summary
        browser.RzBitBtn7Click();
        ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('\n')).toStdString();
        const QString summary = messages.last();
        // Row 8 shares its telephone with 1001: the summary lists it as a look-alike.
        QStringList lines = summary.split(QLatin1Char('\n'));
        const int lookAlikes = int(lines.indexOf(QStringLiteral("مرضى يشبهون مريضاً مسجلاً من قبل:")));
        ASSERT_GE(lookAlikes, 1) << summary.toStdString();
        EXPECT_TRUE(lines.value(lookAlikes + 1).startsWith(QStringLiteral("السطر 8: 01007, "))) << summary.toStdString();
        lines = lines.mid(0, lookAlikes);

        EXPECT_EQ(column("ALLN", QStringLiteral("1001")).toString(), QStringLiteral("محمد أحمد الخطيب"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PATIENTS WHERE FILENO = '42'")), 0);  // the other sheet
        EXPECT_EQ(column("BIRTHD", QStringLiteral("1008")).toDateTime().date(), QDate(1980, 3, 5));
        // Date cells give the dates they hold, however they are shown ("1 June 1925",
        // "02/28/1999" month first): no birth date is left unread.
        EXPECT_EQ(column("BIRTHD", QStringLiteral("1010")).toDateTime().date(), QDate(1925, 6, 1));
        EXPECT_EQ(column("BIRTHD", QStringLiteral("1011.5")).toDateTime().date(), QDate(1999, 2, 28));
        EXPECT_EQ(column("BIRTHD", QStringLiteral("01007")).toDateTime().date(), QDate(1990, 7, 15));
        EXPECT_TRUE(lines.filter(QStringLiteral("بدون تاريخ ميلاد")).isEmpty()) << summary.toStdString();
        const QStringList formulaLines = lines.filter(QStringLiteral("صيغة"));
        if (c.missingLine) {
            // Row 5's file number is a formula without its result: the row is named.
            EXPECT_TRUE(column("FIRSTN", QStringLiteral("1004")).isNull());
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PATIENTS WHERE FIRSTN = 'Formula'")), 0);
            ASSERT_EQ(formulaLines.size(), 1) << summary.toStdString();
            EXPECT_TRUE(formulaLines[0].endsWith(QLatin1String(c.missingLine))) << summary.toStdString();
        } else {
            EXPECT_EQ(column("FIRSTN", QStringLiteral("1004")).toString(), QStringLiteral("Formula"));
            EXPECT_EQ(column("TEL", QStringLiteral("1004")).toString(), QStringLiteral("0795551234"));
            EXPECT_TRUE(formulaLines.isEmpty()) << summary.toStdString();
        }
    }
}

TEST_F(ImportTest, FailingRowsAreExplainedAndTheRestImported)
{
    const QString path = writeXlsx({
        {T(QStringLiteral("File No")), T(QStringLiteral("first name"))},
        {T(QStringLiteral("D1")), T(QStringLiteral("Amal"))},
        {T(QStringLiteral("F2")), T(QStringLiteral("Second Basel"))},  // already in use
        {T(QStringLiteral("D3")), T(QStringLiteral("Carla"))},
        {T(QStringLiteral("D4")), T(QStringLiteral("Dana"))},
        {T(QStringLiteral("D4")), T(QStringLiteral("Dana again"))},      // used two rows up
        {T(QStringLiteral("   ")), T(QStringLiteral("Blank number"))},  // blanks: imported
        {T(QStringLiteral("D8")), T(QStringLiteral("A first name far longer than twenty"))},
    });
    const int before = patients();
    const int next = nextPatientNumber();
    Tf_brow browser;
    scriptWindow(path);
    answers.push_back(button(QMessageBox::Ok));  // the summary, the one message
    browser.RzBitBtn7Click();

    EXPECT_EQ(patients(), before + 5);
    ASSERT_EQ(messages.size(), 1);
    // The failing rows are listed once, each with its file number and reason.
    const QStringList lines = messages[0].split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("سطور لم تستورد: 3, 6."))) << messages[0].toStdString();
    for (const auto& [row, fileNo] : {std::pair{3, "F2"}, std::pair{6, "D4"}}) {
        const QStringList line = lines.filter(QStringLiteral("السطر %1، رقم الملف \"%2\": ").arg(row).arg(QLatin1String(fileNo)));
        ASSERT_EQ(line.size(), 1) << messages[0].toStdString();
        EXPECT_TRUE(line[0].contains(QStringLiteral("رقم الملف هذا مستخدم"))) << line[0].toStdString();
    }
    EXPECT_EQ(column("FIRSTN", QStringLiteral("F2")).toString(), QStringLiteral("Basel Khoury"));
    EXPECT_EQ(column("FIRSTN", QStringLiteral("D4")).toString(), QStringLiteral("Dana"));
    EXPECT_EQ(column("FIRSTN", QStringLiteral("D3")).toString(), QStringLiteral("Carla"));
    EXPECT_EQ(column("FIRSTN", QStringLiteral("D8")).toString(), QStringLiteral("A first name far lon"));
    // A failed row has used up its number; the row of blanks has its own as file number.
    const int blankPid = next + 5;
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PATIENTS WHERE PID = ? AND FILENO = ?"),
                     {blankPid, QString::number(blankPid)}), 1);
}

TEST_F(ImportTest, CancelImportsNothing)
{
    const int before = patients();
    const int next = nextPatientNumber();
    Tf_brow browser;
    scriptWindow(fixture("patients.xls"), QDialog::Rejected);
    browser.RzBitBtn7Click();
    EXPECT_EQ(loadedRows, 5);
    EXPECT_EQ(patients(), before);
    EXPECT_EQ(nextPatientNumber(), next);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(qp().controlsDisabled());
}

TEST_F(ImportTest, AnImportThatCannotStartIsTold)
{
    // The patient numbers cannot be drawn: nothing is imported, and the user reads why.
    modul().master->execute(QStringLiteral("create exception NO_DRAW 'refused by the test'"));
    modul().master->execute(QStringLiteral("create trigger NO_DRAW_T for NEXTP before update or insert as begin exception NO_DRAW; end"));
    const int before = patients();
    Tf_brow browser;
    scriptWindow(fixture("patients.xls"));
    answers.push_back(button(QMessageBox::Ok));  // the failure
    browser.RzBitBtn7Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("refused by the test"))) << messages[0].toStdString();
    EXPECT_EQ(patients(), before);
    EXPECT_FALSE(qp().controlsDisabled());
    EXPECT_TRUE(qp().isActive());
}

TEST_F(ImportTest, NoWorkbookIsReportedAndTheGridKept)
{
    TF_extdata2 window;
    EXPECT_EQ(window.grid().columnCount(), TF_extdata2::kColumnsBeforeLoading);
    answers.push_back(button(QMessageBox::Ok));
    EXPECT_FALSE(window.loadFile(writeFile(QStringLiteral(".xls"), "<html>not a workbook</html>")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Incorrect XLS file"));
    EXPECT_EQ(window.grid().columnCount(), TF_extdata2::kColumnsBeforeLoading);

    // A workbook loaded over an earlier one replaces it, sized to its range.
    ASSERT_TRUE(window.loadFile(writeXlsx({{T(QStringLiteral("File No"))}, {T(QStringLiteral("Z1"))}})));
    EXPECT_EQ(window.grid().rowCount(), 2);
    EXPECT_EQ(window.grid().columnCount(), 1);
    EXPECT_EQ(window.grid().cell(1, 0), QStringLiteral("Z1"));
}

TEST_F(ImportTest, StoppedImportKeepsTheRowsSaved)
{
    ImportGrid grid(6, 9);
    for (int r = 1; r < 6; ++r)
        grid.setCell(r, 0, QStringLiteral("S%1").arg(r));
    const int before = patients();
    const ImportOutcome outcome = importPatients(grid, [](int done, int total) {
        EXPECT_EQ(total, 5);
        return done < 2;  // the user stops after two rows
    });
    EXPECT_EQ(outcome.imported, 2);
    EXPECT_EQ(outcome.stoppedBeforeRow, 4);
    EXPECT_EQ(patients(), before + 2);
    EXPECT_EQ(column("FILENO", QStringLiteral("S2")).toString(), QStringLiteral("S2"));
    EXPECT_TRUE(column("FILENO", QStringLiteral("S3")).isNull());
    EXPECT_TRUE(importSummaryText(outcome).contains(QLatin1String("4"))) << importSummaryText(outcome).toStdString();
}

// Each kind of row as the closing summary reports it, and text stored as the database's
// one rule says: digits as 0-9, a character it cannot hold refused by row and reason.
TEST_F(ImportTest, TheSummaryListsImportedSkippedFailedAndUndatedRows)
{
    ImportGrid grid(5, 9);
    const char* rows[][3] = {  // file number, first name, birth date
        {"٠١٢", "Rami", "03/04/1990"},
        {"", "No number", ""},
        {"S3", "Seán", ""},
        {"S4", "Dana", "31/02/1980"},
    };
    for (int r = 0; r < 4; ++r) {
        grid.setCell(r + 1, 0, QString::fromUtf8(rows[r][0]));
        grid.setCell(r + 1, 1, QString::fromUtf8(rows[r][1]));
        grid.setCell(r + 1, 6, QString::fromUtf8(rows[r][2]));
    }
    const ImportOutcome outcome = importPatients(grid);
    EXPECT_TRUE(messages.isEmpty());  // nothing shown while importing
    EXPECT_EQ(outcome.imported, 2);
    EXPECT_EQ(outcome.skippedRows, QList<int>{3});
    EXPECT_EQ(outcome.failedRows(), QList<int>{4});
    EXPECT_EQ(outcome.undatedRows, QList<int>{5});
    EXPECT_EQ(column("FIRSTN", QStringLiteral("012")).toString(), QStringLiteral("Rami"));
    EXPECT_TRUE(column("FIRSTN", QStringLiteral("S3")).isNull());
    EXPECT_TRUE(column("BIRTHD", QStringLiteral("S4")).isNull());
    const QStringList summary = importSummaryText(outcome).split(QLatin1Char('\n'));
    // The refusal names the field the character was typed into, not the full name built from it.
    EXPECT_EQ(summary, (QStringList{QStringLiteral("عدد المرضى المستوردين: 2."), QStringLiteral("سطور لم تستورد: 4."),
                                    QStringLiteral("السطر 4، رقم الملف \"S3\": لم يتم حفظ المريض: الحقل \"First name\" "
                                                   "يحتوي على الحرف \"á\" (U+00E1) الذي لا تستطيع قاعدة البيانات حفظه. "
                                                   "لم يتم الحفظ."),
                                    QStringLiteral("سطور تم تجاوزها (بدون رقم ملف): 3."),
                                    QStringLiteral("سطور استوردت بدون تاريخ ميلاد (تعذرت قراءته): 5.")}));
}

TEST_F(ImportTest, BatchedRowsKeepEachRowsOutcome)
{
    // Rows written a batch at a time still have their own outcome: a duplicate file number
    // in the middle is explained and skipped with the rows before it already saved, a bad
    // birth date leaves the date empty, an empty first cell skips the row.
    ImportGrid grid(9, 9);
    const char* const files[] = {"B1", "B2", "B3", "F2", "B5", "", "B7", "B8"};
    for (int r = 1; r < 9; ++r) {
        grid.setCell(r, 0, QLatin1String(files[r - 1]));
        grid.setCell(r, 1, QStringLiteral("Name%1").arg(r));
        grid.setCell(r, 6, QStringLiteral("02/03/1990"));
    }
    grid.setCell(5, 6, QStringLiteral("31/02/1990"));
    const int before = patients();
    const int next = nextPatientNumber();
    const ImportOutcome outcome = importPatients(grid);

    EXPECT_EQ(outcome.imported, 6);
    EXPECT_EQ(outcome.failedRows(), QList<int>{5});
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures[0].fileNo, QStringLiteral("F2"));
    EXPECT_TRUE(outcome.failures[0].reason.contains(QStringLiteral("رقم الملف هذا مستخدم")))
        << outcome.failures[0].reason.toStdString();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(patients(), before + 6);
    EXPECT_EQ(column("FIRSTN", QStringLiteral("F2")).toString(), QStringLiteral("Basel Khoury"));
    EXPECT_EQ(column("BIRTHD", QStringLiteral("B1")).toDateTime().date(), QDate(1990, 3, 2));
    EXPECT_TRUE(column("BIRTHD", QStringLiteral("B5")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PATIENTS WHERE FIRSTN = 'Name6'")), 0);
    // Numbers come from one draw for the seven rows to import, in row order.
    EXPECT_EQ(nextPatientNumber(), next + 7);
    EXPECT_EQ(column("PID", QStringLiteral("B1")).toInt(), next);
    EXPECT_EQ(column("PID", QStringLiteral("B8")).toInt(), next + 6);
    // The list and the search know the new patients.
    searchPatients(qp(), QStringLiteral("name7"));
    EXPECT_EQ(listed().size(), 1);
}

}  // namespace
}  // namespace patients
