// Fixture of the consultation tests: a started practice with one patient, scripted
// answers for modal windows, and recorders for reports and station messages.
#pragma once
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "data/field.h"
#include "support/test_database.h"

#include <QDialog>
#include <QMessageBox>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace consultations_test {

// One call to the station message sender: the host it went to, the sender's name and the text.
struct SentMessage {
    QString host, sender, text;
};

// Each test starts from a fresh practice database holding one patient, number 9001, standing on
// that patient, with all modal windows, messages and reports routed to the fixture.
class ConsultationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        modul = testsupport::startModul(testsupport::freshPracticeDatabase());
        // The patient's EMAIL holds a path to a folder that does not exist; tests that need a link
        // set their own.
        db()->execute(QStringLiteral("insert into PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN, EMAIL) "
                                     "values (?, ?, ?, ?, ?, ?)"),
                      {9001, QStringLiteral("9001"), QStringLiteral("سعاد"), QStringLiteral("خليل"),
                       QStringLiteral("سعاد  خليل"), QStringLiteral("/tmp/no-such-folder")});
        // Reopens the patients query so the inserted patient is read and stands current.
        reopenPatients();
        // Every modal window the code opens goes through nextAnswer, which answers it from the
        // script.
        core::setModalRunner([this](QDialog& d) { return nextAnswer(d); });
        core::setMessageSender([this](const QString& h, const QString& s, const QString& t) {
            messages.push_back({h, s, t});
        });
        // Each report records its file name, prefixed with "design:" when opened for design, and
        // the LAB field as the dataset held it at that moment, so tests see what the report saw.
        core::setReportRunner([this](const QString& file, core::ReportAction action, QWidget*) {
            reports.push_back(action == core::ReportAction::Design ? QStringLiteral("design:") + file : file);
            reportedLab.push_back(modul->PATIENTSD->field(QStringLiteral("LAB")).asString());
        });
    }

    void TearDown() override
    {
        // The hooks are cleared before the leftover check, so nothing shown after the test can
        // reach the fixture.
        core::setModalRunner({});
        core::setMessageSender({});
        core::setReportRunner({});
        // Any step still queued means a window the test expected never opened.
        EXPECT_TRUE(script.empty()) << "scripted windows left unopened: " << script.size();
        // The module is destroyed last, after the hooks no longer point at this fixture.
        modul.reset();
    }

    data::Connection* db() { return modul->master; }

    // Closing and reopening the query reads rows inserted by SQL since the last open; locate
    // stands on patient 9001, and PATIENTSD is opened if it was closed.
    void reopenPatients()
    {
        modul->qpatients->close();
        modul->qpatients->open();
        ASSERT_TRUE(modul->qpatients->locate(QStringLiteral("PID"), 9001));
        if (!modul->PATIENTSD->isActive())
            modul->PATIENTSD->open();
    }

    // The next scripted answer: shows the dialog (so it runs its opening steps), lets
    // the step act on it, and returns the dialog's result unless the step returns one.
    int nextAnswer(QDialog& d)
    {
        // An unscripted window fails the test with its class and, for a message box, its text, and
        // is rejected.
        if (script.empty()) {
            const auto* box = qobject_cast<QMessageBox*>(&d);
            ADD_FAILURE() << "unexpected modal window " << d.metaObject()->className() << " "
                          << (box ? box->text().toStdString() : std::string());
            return QDialog::Rejected;
        }
        // The step is taken off the queue before it runs, so a step may push its own follow-ups to
        // the front and they answer the next windows its actions open.
        auto step = std::move(script.front());
        script.pop_front();
        // Showing the dialog runs its opening steps before the step acts on it.
        d.show();
        const int r = step(d);
        // A negative return means the step let the dialog close itself, for example through Save
        // or Close, and its own result is the answer.
        return r >= 0 ? r : d.result();
    }

    // Adds a step; the step returns -1 to answer with the dialog's own result.
    template <class W>
    void expect(std::function<int(W&)> step)
    {
        // A window of another class fails the test and is rejected without running the step.
        script.push_back([step](QDialog& d) {
            auto* w = qobject_cast<W*>(&d);
            if (!w) {
                ADD_FAILURE() << "expected " << W::staticMetaObject.className() << ", got "
                              << d.metaObject()->className();
                return int(QDialog::Rejected);
            }
            return step(*w);
        });
    }

    // Runs sql and returns its first column as an int, or -1 when no row comes back.
    int scalarInt(const QString& sql)
    {
        auto row = db()->execute(sql, {});
        return row && !row->isEmpty() ? (*row)[0].toInt() : -1;
    }
    // The first column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVector<QVariant>& params = {})
    {
        auto row = db()->execute(sql, params);
        return row && !row->isEmpty() ? (*row)[0] : QVariant();
    }
    // A stored consultation of the test patient.
    void storeConsultation(int did, const QString& marad, const QString& drugs = {}, const QString& lab = {})
    {
        // A null QString, as the defaults give, is stored as SQL null; an empty but non-null
        // string is stored as empty text. Every stored consultation has "stored notes" as DIGNOSE
        // and 10 as both FEE and PAY.
        db()->execute(QStringLiteral("insert into PATIENTSD (DID, PID, MARAD, DRUGS, LAB, DIGNOSE, FEE, PAY) "
                                     "values (?, 9001, ?, ?, ?, ?, 10, 10)"),
                      {did, marad.isNull() ? QVariant() : QVariant(marad), drugs.isNull() ? QVariant() : QVariant(drugs),
                       lab.isNull() ? QVariant() : QVariant(lab), QStringLiteral("stored notes")});
    }
    // The column name goes into the SQL text; the options dataset is reopened so the module reads
    // the new value.
    void setOption(const QString& column, const QString& value)
    {
        db()->execute(QStringLiteral("update MYOPTIONS set %1 = ?").arg(column), {value});
        modul->myoptions->close();
        modul->myoptions->open();
    }

    std::unique_ptr<core::Tmodul> modul;
    // Answers for the coming modal windows, taken from the front in order.
    std::deque<std::function<int(QDialog&)>> script;
    // Station messages sent while the test runs, in order.
    std::vector<SentMessage> messages;
    // Report file names, one per report run, in order.
    std::vector<QString> reports;
    // The LAB value at each report run, at the same index as its entry in reports.
    std::vector<QString> reportedLab;
};

}  // namespace consultations_test
