// "Export..." in the windows that show a list: the button writes the list as the window
// shows it, and LibreOffice reads the workbook back with the same texts.
#include "core/audit_window.h"
#include "core/modal.h"
#include "core/p_modul.h"
#include "data/connection.h"
#include "support/libreoffice.h"
#include "support/test_database.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The list as a grid shows it: captions, then each row's texts.
QVector<QStringList> shownRows(const QTableView& view)
{
    // Row 0 holds the captions in visual order, with hidden columns skipped. Each model row then
    // adds its display texts for the same columns. If logical column 2 is dragged first and column
    // 1 is hidden, the columns are [2, 0], with captions in that order.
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

// One list window to export: its name, a factory returning the window with the grid it exports,
// and texts the shown list must hold.
struct ExportCase {
    const char* name;
    // Opens the window on the fixture's rows; returns it and the grid it exports.
    std::function<std::pair<std::unique_ptr<QWidget>, QTableView*>()> open;
    QStringList expected;  // texts the shown list must hold (a name, a date, a number)
};

class WindowExport : public ::testing::Test {
protected:
    // Adds patient 701 with visit 71 and then changes the fee from 250 to 275, so the rows hold
    // the 275 the audit case expects.
    void SetUp() override
    {
        m = testsupport::startModul(path);
        m->master->execute(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, ALLN) VALUES (701, 'E701', 'عبد الرحمن الخطيب')"));
        m->master->execute(QStringLiteral("INSERT INTO PATIENTSD (DID, PID, FEE, DDATE) VALUES (71, 701, 250, '2026-12-13')"));
        m->master->execute(QStringLiteral("UPDATE PATIENTSD SET FEE = 275 WHERE DID = 71"));
    }
    void TearDown() override { core::setModalRunner({}); }

    // Initialized before SetUp runs, so SetUp can start the module on this database.
    QString path = testsupport::freshPracticeDatabase();
    std::unique_ptr<core::Tmodul> m;
};

TEST_F(WindowExport, EachListWindowsExportButtonWritesTheListAsShown)
{
    const QVector<ExportCase> cases = {
        {"audit",
         [] {
             auto window = std::make_unique<core::Tf_audit>();
             window->PatientEdit->setText(QStringLiteral("E701"));
             window->BtnShowClick();
             QTableView* grid = window->Grid;
             return std::pair<std::unique_ptr<QWidget>, QTableView*>(std::move(window), grid);
         },
         {QStringLiteral("عبد الرحمن الخطيب"), QStringLiteral("13/12/2026"), QStringLiteral("275")}},
    };
    const QString dir = testsupport::scratchDir() + QStringLiteral("/window_export");
    QDir().mkpath(dir);
    QStringList files;
    QMap<QString, QVector<QStringList>> shown;
    for (const ExportCase& c : cases) {
        auto [window, grid] = c.open();
        ASSERT_NE(grid, nullptr) << c.name;
        // The export button is found by object name, so each window must give it the name
        // BtnExport.
        auto* button = window->findChild<QPushButton*>(QStringLiteral("BtnExport"));
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->text(), QStringLiteral("تصدير...")) << c.name;  // the fixture's user reads Arabic
        const QString file = dir + QLatin1Char('/') + QString::fromLatin1(c.name) + QStringLiteral(".xlsx");
        // Removes any earlier file so that the exists check proves this click wrote it.
        QFile::remove(file);
        int dialogs = 0;
        // Counts the dialogs. The save dialog gets the target path; any other dialog is rejected,
        // and exactly one dialog is expected.
        core::setModalRunner([&](QDialog& d) {
            ++dialogs;
            auto* save = qobject_cast<QFileDialog*>(&d);
            if (!save)
                return int(QDialog::Rejected);
            save->selectFile(file);
            return int(QDialog::Accepted);
        });
        button->click();
        EXPECT_EQ(dialogs, 1) << c.name << ": the save dialog alone, no message";
        ASSERT_TRUE(QFile::exists(file)) << c.name;
        shown[QString::fromLatin1(c.name)] = shownRows(*grid);
        // Joins all cells with '|' so each expected text is searched across every caption and
        // cell.
        const QString joined = [&] {
            QStringList all;
            for (const QStringList& row : shown[QString::fromLatin1(c.name)])
                all += row;
            return all.join(QLatin1Char('|'));
        }();
        for (const QString& text : c.expected)
            EXPECT_TRUE(joined.contains(text)) << c.name << ": " << text.toStdString() << " not in " << joined.toStdString();
        files << file;
    }
    // One start of LibreOffice reads every workbook back.
    const QString back = dir + QStringLiteral("/back");
    // Converts every workbook to CSV under back in one LibreOffice run. A non-empty return is the
    // error text.
    const QString error = testsupport::convertWithLibreOffice(
        {{QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), files, back}});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Each CSV must equal the rows read from the grid, captions included, cell for cell.
    for (const ExportCase& c : cases)
        EXPECT_EQ(testsupport::readCsvRows(back + QLatin1Char('/') + QString::fromLatin1(c.name) + QStringLiteral(".csv")),
                  shown[QString::fromLatin1(c.name)])
            << c.name;
}

}  // namespace
