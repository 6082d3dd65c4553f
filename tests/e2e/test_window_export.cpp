// "Export..." in every window that shows a list, pressed as a user presses it: the button
// writes the list as the window shows it, and LibreOffice reads each workbook back with the
// same texts, the dates as dates and the numbers written with leading zeros as texts.
#include "accounting/p_accounts.h"
#include "app/window_registration.h"
#include "core/administration/audit_window.h"
#include "core/duplicates/duplicates_window.h"
#include "core/foundation/modal.h"
#include "core/administration/p_direct.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/window_registry.h"
#include "data/connection.h"
#include "data/query.h"
#include "patients/p_allsik.h"
#include "patients/data_grid.h"
#include "patients/p_brow.h"
#include "reports/p_statist.h"
#include "support/libreoffice.h"
#include "support/test_database.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The captions of the columns the view shows, in their order.
QStringList shownCaptions(const QAbstractItemView& view)
{
    const QHeaderView* header = nullptr;
    if (const auto* table = qobject_cast<const QTableView*>(&view))
        header = table->horizontalHeader();
    else if (const auto* tree = qobject_cast<const QTreeView*>(&view))
        header = tree->header();
    QStringList captions;
    for (int v = 0; header && v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (!header->isSectionHidden(c))
            captions << view.model()->headerData(c, Qt::Horizontal).toString();
    }
    return captions;
}

struct ExportCase {
    const char* name;
    std::function<void()> open;                       // what the user presses to open the window
    std::function<void(QDialog&)> prepare;            // what the user does in it before exporting
    std::function<QAbstractItemView*(QDialog&)> list;  // the list the window exports
    QStringList row;                                  // texts one exported row holds together
    QStringList numbers;                              // texts of that row LibreOffice holds as numbers
    const char* button = "BtnExport";                 // the list's Export... button
};

class WindowExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::registerWindows();
        m = testsupport::startModul(testsupport::freshPracticeDatabase());
        data::Connection& db = *m->master;
        // Two registrations of one man (a likely duplicate), file numbers and telephones with
        // leading zeros; a consultation whose fee was corrected; an appointment today; an
        // expense with its ledger line.
        for (const char* pid : {"701", "702"})
            db.execute(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN, TEL, BIRTHD) VALUES "
                                      "(%1, '00%2', 'عبد الرحمن', 'الخطيب', 'عبد الرحمن الخطيب', '0791234567', "
                                      "'1980-03-12')")
                           .arg(QLatin1String(pid), QString::number(QByteArray(pid).toInt() - 578)));
        db.execute(QStringLiteral("INSERT INTO PATIENTSD (DID, PID, ALLN, DDATE, MARAD, FEE, PAY) VALUES "
                                  "(71, 701, 'عبد الرحمن الخطيب', '2026-11-05', 'زكام', 250, 250)"));
        db.execute(QStringLiteral("UPDATE PATIENTSD SET FEE = 275 WHERE DID = 71"));
        db.execute(QStringLiteral("INSERT INTO RENDEZV (RID, PID, ALLN, RDATE, RTIME, RSTATUS, RPLAN, CLINIC) VALUES "
                                  "(1, 701, 'عبد الرحمن الخطيب', ?, '1899-12-30 11:00:00', 'Normal', 20, '0791234567')"),
                   {QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC)});
        db.execute(QStringLiteral("INSERT INTO ACCOUNTS (ACCNO, MID, ACCNAME, TEL, DEBIT, CREDIT, BALANCE) VALUES "
                                  "('1', 1, 'إيجار العيادة', '0933777888', 0, 0, 0)"));
        db.execute(QStringLiteral("INSERT INTO UPDTRANS (ID, MID, ACCNO, ACCNAME, DEBIT, CREDIT, DESCR, TDATE, PATIENT) "
                                  "VALUES (1, 1, '1', 'إيجار العيادة', 120, 0, 'كانون الأول', '2026-12-01', '')"));
        m->qpatients->close();
        m->qpatients->open();
    }
    void TearDown() override { core::setModalRunner({}); }

    std::unique_ptr<core::Tmodul> m;
};

TEST_F(WindowExport, EachListWindowsExportButtonWritesTheListAsShown)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice, Debian: libreoffice-calc-nogui) reads the exports back; not installed";
    std::unique_ptr<patients::Tf_brow> browser;
    const auto fromHub = [](QPushButton* core::Tf_direct::*button) {
        return [button] {
            core::Tf_direct hub;
            (hub.*button)->click();
        };
    };
    const QVector<ExportCase> cases = {
        ExportCase{"audit", fromHub(&core::Tf_direct::BtnAudit),
         [](QDialog& d) {
             auto& audit = dynamic_cast<core::Tf_audit&>(d);
             audit.PatientEdit->setText(QStringLiteral("00123"));
             audit.BtnShow->click();
         },
         [](QDialog& d) { return dynamic_cast<core::Tf_audit&>(d).Grid; },
         {QStringLiteral("PATIENTSD"), QStringLiteral("FEE"), QStringLiteral("250"), QStringLiteral("275")},
         {QStringLiteral("250"), QStringLiteral("275")}},
        ExportCase{"duplicates", fromHub(&core::Tf_direct::BtnDuplicates),
         [](QDialog& d) { dynamic_cast<core::Tf_duplicates&>(d).BtnFind->click(); },
         [](QDialog& d) { return dynamic_cast<core::Tf_duplicates&>(d).Groups; },
         {QStringLiteral("00124"), QStringLiteral("عبد الرحمن الخطيب"), QStringLiteral("12/03/1980"),
          QStringLiteral("0791234567"), QStringLiteral("702")},
         {QStringLiteral("702")}},
        ExportCase{"ledger", [] { core::openWindow(QStringLiteral("Tf_accounts"), nullptr); }, {},
         [](QDialog& d) { return dynamic_cast<accounting::Tf_accounts&>(d).ledger(); },
         {QStringLiteral("01/12/2026"), QStringLiteral("120"), QStringLiteral("كانون الأول")}, {QStringLiteral("120")}},
        ExportCase{"accounts", [] { core::openWindow(QStringLiteral("Tf_accounts"), nullptr); }, {},
         [](QDialog& d) { return dynamic_cast<accounting::Tf_accounts&>(d).accountList(); },
         {QStringLiteral("إيجار العيادة")}, {}, "BtnExportAccounts"},
        ExportCase{"history",
         [&browser] {
             browser = std::make_unique<patients::Tf_brow>();
             ASSERT_TRUE(core::modul->qpatients->locate(QStringLiteral("PID"), 701));
             browser->cxGrid1DBTableView1DblClick();
         },
         {}, [](QDialog& d) { return dynamic_cast<patients::TF_allsik&>(d).grid()->view(); },
         {QStringLiteral("05/11/2026"), QStringLiteral("زكام")}, {}},
        ExportCase{"book", [] { core::openWindow(QStringLiteral("TF_RENDEZV"), nullptr); },
         [](QDialog& d) { emit d.findChild<QCalendarWidget*>(QStringLiteral("MYDATE"))->clicked(QDate::currentDate()); },
         [](QDialog& d) { return d.findChild<QTableView*>(QStringLiteral("DBGrid1")); },
         {QStringLiteral("عبد الرحمن الخطيب"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
          QStringLiteral("11:00 AM"), QStringLiteral("0791234567"), QStringLiteral("20")},
         {QStringLiteral("20")}},
        ExportCase{"statistics", [] { core::openWindow(QStringLiteral("Tf_statist"), nullptr); },
         [](QDialog& d) {  // the amounts paid rather than the counts
             for (QToolButton* b : d.findChildren<QToolButton*>())
                 if (b->text() == reports::PivotCube::summaryCaption(reports::PivotCube::Amount))
                     b->click();
         },
         [](QDialog& d) { return dynamic_cast<reports::Tf_statist&>(d).grid(); },
         {QStringLiteral("زكام"), QStringLiteral("250.00")}, {QStringLiteral("250.00")}},
    };
    const QString dir = testsupport::scratchDir() + QStringLiteral("/window_export");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QStringList workbooks;
    QMap<QString, QStringList> captions;
    for (const ExportCase& c : cases) {
        const QString base = dir + QLatin1Char('/') + QString::fromLatin1(c.name);
        QString target;
        QStringList unexpected, buttonTexts;
        int windows = 0, saves = 0;
        core::setModalRunner([&](QDialog& d) {
            if (auto* save = qobject_cast<QFileDialog*>(&d)) {
                ++saves;
                save->selectFile(target);
                return int(QDialog::Accepted);
            }
            if (windows++ > 0) {  // a message or another window: not what exporting shows
                unexpected << QLatin1String(d.metaObject()->className()) + QLatin1Char(' ') + d.windowTitle();
                return int(QDialog::Rejected);
            }
            d.show();
            QApplication::processEvents();
            if (c.prepare)
                c.prepare(d);
            QAbstractItemView* list = c.list(d);
            if (!list) {
                unexpected << QStringLiteral("no list");
                return int(QDialog::Rejected);
            }
            captions[QString::fromLatin1(c.name)] = shownCaptions(*list);
            auto* button = d.findChild<QPushButton*>(QString::fromLatin1(c.button));
            if (!button) {
                unexpected << QStringLiteral("no Export button");
                return int(QDialog::Rejected);
            }
            buttonTexts << button->text();
            for (const char* kind : {".xlsx", ".csv"}) {
                target = base + QLatin1String(kind);
                button->click();
            }
            d.hide();
            return int(QDialog::Rejected);
        });
        c.open();
        core::setModalRunner({});
        EXPECT_EQ(windows, 1) << c.name;
        EXPECT_EQ(unexpected, QStringList()) << c.name;
        EXPECT_EQ(saves, 2) << c.name;
        EXPECT_EQ(buttonTexts, QStringList{QStringLiteral("تصدير...")}) << c.name;  // the fixture's user reads Arabic
        workbooks << base + QStringLiteral(".xlsx");
    }
    browser.reset();

    // One start of LibreOffice per kind reads every workbook back.
    const QString asText = dir + QStringLiteral("/text"), asSheet = dir + QStringLiteral("/sheet");
    const QString error = testsupport::convertWithLibreOffice(
        {{QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), workbooks, asText},
         {QStringLiteral("fods"), workbooks, asSheet}});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QRegularExpression date(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d(:\\d\\d)?)?$"));
    const QRegularExpression time(QStringLiteral("^\\d{1,2}:\\d\\d( [AP]M)?$"));
    const QRegularExpression leadingZero(QStringLiteral("^0\\d+$"));
    for (const ExportCase& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QVector<QStringList> written = testsupport::readCsvRows(dir + QLatin1Char('/') + name + QStringLiteral(".csv"));
        const QVector<QStringList> readBack = testsupport::readCsvRows(asText + QLatin1Char('/') + name + QStringLiteral(".csv"));
        const auto dump = [](const QVector<QStringList>& rows) {
            QStringList lines;
            for (const QStringList& r : rows)
                lines << r.join(QLatin1Char('|'));
            return lines.join(QLatin1Char('\n')).toStdString();
        };
        ASSERT_FALSE(written.isEmpty()) << c.name;
        EXPECT_EQ(written.first(), captions.value(name)) << c.name << ": the columns as shown";
        EXPECT_EQ(readBack, written) << c.name << "\nLibreOffice read:\n" << dump(readBack) << "\nshown:\n" << dump(written);
        const auto holds = [&c](const QStringList& r) {
            for (const QString& text : c.row)
                if (!r.contains(text))
                    return false;
            return true;
        };
        EXPECT_TRUE(std::any_of(written.begin(), written.end(), holds))
            << c.name << ": no row holds " << c.row.join(QLatin1Char('|')).toStdString() << "\n" << dump(written);

        // What LibreOffice holds: every date a date, every number with leading zeros a text,
        // the figures of the row numbers.
        const QVector<QVector<testsupport::SheetCell>> cells =
            testsupport::readFlatSpreadsheetCells(asSheet + QLatin1Char('/') + name + QStringLiteral(".fods"));
        ASSERT_EQ(cells.size(), written.size()) << c.name;
        bool rowSeen = false;
        for (int r = 1; r < cells.size(); ++r) {
            QStringList texts;
            for (const testsupport::SheetCell& cell : cells[r]) {
                texts << cell.text;
                if (date.match(cell.text).hasMatch())
                    EXPECT_EQ(cell.type, QStringLiteral("date")) << c.name << ": " << cell.text.toStdString();
                if (time.match(cell.text).hasMatch())
                    EXPECT_EQ(cell.type, QStringLiteral("time")) << c.name << ": " << cell.text.toStdString();
                if (leadingZero.match(cell.text).hasMatch())
                    EXPECT_EQ(cell.type, QStringLiteral("string")) << c.name << ": " << cell.text.toStdString();
            }
            if (!holds(texts))
                continue;
            rowSeen = true;
            for (const testsupport::SheetCell& cell : cells[r])
                if (c.numbers.contains(cell.text))
                    EXPECT_EQ(cell.type, QStringLiteral("float")) << c.name << ": " << cell.text.toStdString();
        }
        EXPECT_TRUE(rowSeen) << c.name;
    }
}

}  // namespace
