// The patient list's "Export...": the list as shown written to .xlsx and .csv, and read
// back by LibreOffice with the same values; the workbook's sheet runs right to left for an
// Arabic user and holds the birth dates as dates.
#include "patients/p_brow.h"
#include "patients/search.h"
#include "patients_fixture.h"
#include "support/libreoffice.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableView>

#include <zip.h>

namespace patients {
namespace {

using namespace patients::testing;

class ExportTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        addPatient(201, QStringLiteral("X1"), QStringLiteral("عبد الرحمن الخطيب"));
        addPatient(202, QStringLiteral("X2"), QStringLiteral("Lina, \"Lou\" Haddad"), QStringLiteral("FEMALE"));
        modul().master->execute(QStringLiteral("UPDATE PATIENTS SET BIRTHD = '1980-03-12', TEL = '0791' WHERE PID = 201"), {});
        searchPatients(qp(), QString());
    }
    void exportTo(Tf_brow& browser, const QString& path)
    {
        answers.push_back([path](QDialog& d) {
            dynamic_cast<QFileDialog&>(d).selectFile(path);
            return int(QDialog::Accepted);
        });
        browser.BtnExportClick();
    }
    // The list as the browser's grid shows it: captions, then each row's texts.
    static QVector<QStringList> shownRows(const QTableView& view)
    {
        QVector<QStringList> rows(1);
        QList<int> columns;
        for (int v = 0; v < view.horizontalHeader()->count(); ++v) {
            const int c = view.horizontalHeader()->logicalIndex(v);
            if (view.isColumnHidden(c))
                continue;
            columns.append(c);
            rows[0].append(view.model()->headerData(c, Qt::Horizontal).toString());
        }
        for (int r = 0; r < view.model()->rowCount(); ++r) {
            QStringList row;
            for (int c : columns)
                row.append(view.model()->index(r, c).data().toString());
            rows.append(row);
        }
        return rows;
    }
};

QByteArray zipPart(const QString& path, const char* name)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray out;
    if (zip_file_t* f = zip_fopen(zip, name, 0)) {
        char buffer[4096];
        for (zip_int64_t n; (n = zip_fread(f, buffer, sizeof buffer)) > 0;)
            out.append(buffer, int(n));
        zip_fclose(f);
    }
    zip_discard(zip);
    return out;
}

TEST_F(ExportTest, ThePatientListExportsAsShownAndLibreOfficeReadsItBack)
{
    Tf_brow browser;
    QTableView* view = browser.findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    view->horizontalHeader()->moveSection(2, 0);  // the user put the names first
    view->setColumnHidden(3, true);               // and hid a column
    const QString dir = testsupport::scratchDir() + QStringLiteral("/export");
    QDir().mkpath(dir);
    exportTo(browser, dir + QStringLiteral("/list.xlsx"));
    exportTo(browser, dir + QStringLiteral("/list.csv"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    const QVector<QStringList> shown = shownRows(*view);  // every row, the two patients
    ASSERT_EQ(shown.size(), 3);

    // The workbook: right to left for this (Arabic) user, the birth date a date cell.
    const QByteArray sheet = zipPart(dir + QStringLiteral("/list.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("rightToLeft=\"1\"")) << sheet.left(400).toStdString();
    EXPECT_TRUE(sheet.contains("<v>29292</v>")) << "12/03/1980 as the date serial";

    const QString back = dir + QStringLiteral("/back");
    const QString error = testsupport::convertWithLibreOffice(
        {{QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), {dir + QStringLiteral("/list.xlsx")}, back}});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(testsupport::readCsvRows(back + QStringLiteral("/list.csv")), shown);
    EXPECT_EQ(testsupport::readCsvRows(dir + QStringLiteral("/list.csv")), shown);
}

TEST_F(ExportTest, ALongListExportsEachRowOnceInListOrderAndTheListKeepsOnlyItsScreen)
{
    // More patients than several of the list's batches, their names in another order than
    // their numbers and some alike (the list orders those by number).
    struct Added {
        QString name;
        int pid;
        QString fileNo;
    };
    std::vector<Added> added;
    for (int i = 0; i < 4 * data::Dataset::kKeyBatch + 9; ++i) {
        added.push_back({QStringLiteral("Eman %1").arg((i * 37) % 50, 2, 10, QLatin1Char('0')), 1000 + i,
                         QStringLiteral("E%1").arg(i)});
        addPatient(added.back().pid, added.back().fileNo, added.back().name);
    }
    ASSERT_TRUE(modul().patientIndex->waitUntilBuilt());
    std::sort(added.begin(), added.end(),
              [](const Added& a, const Added& b) { return a.name != b.name ? a.name < b.name : a.pid < b.pid; });
    Tf_brow browser;
    browser.resize(900, 500);
    browser.show();
    QCoreApplication::processEvents();
    searchPatients(qp(), QString());
    QCoreApplication::processEvents();
    QList<int> held;
    for (int r = 0; r < qp().fetchedRowCount(); ++r)
        if (qp().isRowRead(r))
            held << r;
    ASSERT_LT(held.size(), int(added.size()));

    const QString path = testsupport::scratchDir() + QStringLiteral("/long.csv");
    exportTo(browser, path);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    const QVector<QStringList> rows = testsupport::readCsvRows(path);
    ASSERT_EQ(rows.size(), int(added.size()) + 3);  // captions, the two patients of every test, these
    const int fileNoColumn = int(rows[0].indexOf(QStringLiteral("File No")));
    ASSERT_GE(fileNoColumn, 0);
    QStringList exported, expected;
    for (const QStringList& row : rows.mid(1))
        if (row.value(fileNoColumn).startsWith(QLatin1Char('E')))
            exported << row.value(fileNoColumn);
    for (const Added& a : added)
        expected << a.fileNo;
    EXPECT_EQ(exported, expected);
    QList<int> after;
    for (int r = 0; r < qp().fetchedRowCount(); ++r)
        if (qp().isRowRead(r))
            after << r;
    EXPECT_EQ(after, held);
}

}  // namespace
}  // namespace patients
