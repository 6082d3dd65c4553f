// Fixture of the followup tests: a started practice with three patients (two women and
// a man), the followup windows registered, and a script of answers for modal windows.
#pragma once
#include "build_paths.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/window_registry.h"
#include "data/field.h"
#include "reports/p_repmodul.h"
#include "support/test_database.h"

#include <QDialog>
#include <QMessageBox>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace followup {
void registerWindows();
}

namespace followup_test {

class FollowupTest : public ::testing::Test {
protected:
    using Step = std::function<int(QDialog&)>;

    void SetUp() override
    {
        followup::registerWindows();
        reports::Trepmodul::setProgramFolder(QStringLiteral(VANDOR_SOURCE_DIR "/templates"));
        modul = testsupport::startModul(testsupport::freshPracticeDatabase());
        addPatient(9001, QStringLiteral("Huda Salem"), QStringLiteral("FEMALE"));
        addPatient(9002, QStringLiteral("Rana Haddad"), QStringLiteral("female"));
        addPatient(9003, QStringLiteral("Omar Nasser"), QStringLiteral("MALE"));
        showPatient(9001);
        core::setModalRunner([this](QDialog& d) { return nextAnswer(d); });
    }

    void TearDown() override
    {
        core::setModalRunner({});
        reports::Trepmodul::setProgramFolder({});
        EXPECT_TRUE(script.empty()) << script.size() << " scripted answers were not used";
        modul.reset();
    }

    data::Connection* db() { return modul->master; }

    void addPatient(int pid, const QString& name, const QString& sex)
    {
        db()->execute(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, ALLN, FIRSTN, SEX, TEL, ADDRESS) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {pid, QString::number(pid), name, name, sex, QStringLiteral("555-%1").arg(pid),
                       QStringLiteral("Street %1").arg(pid)});
    }

    // Re-reads the patient list and makes the patient current.
    void showPatient(int pid)
    {
        modul->qpatients->close();
        modul->qpatients->open();
        ASSERT_TRUE(modul->qpatients->locate(QStringLiteral("PID"), pid));
    }

    QVariant scalar(const QString& sql, const QVector<QVariant>& params = {})
    {
        const auto row = db()->execute(sql, params);
        return row && !row->isEmpty() ? row->at(0) : QVariant();
    }
    int count(const QString& sql, const QVector<QVariant>& params = {}) { return scalar(sql, params).toInt(); }
    int counter(const QString& table) { return count(QStringLiteral("SELECT NEXT_ FROM ") + table); }

    // Runs the next scripted step on a modal window: the window is shown first (so its
    // show handler runs), then the step acts on it and gives the result.
    int nextAnswer(QDialog& d)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            messages << box->text();
        if (script.empty()) {
            ADD_FAILURE() << "unexpected modal window " << d.metaObject()->className() << " "
                          << (messages.isEmpty() ? std::string() : messages.last().toStdString());
            return QDialog::Rejected;
        }
        Step step = std::move(script.front());
        script.pop_front();
        d.show();
        const int r = step(d);
        d.hide();
        return r;
    }
    // Steps that only answer.
    static Step answer(int result) { return [result](QDialog&) { return result; }; }

    std::unique_ptr<core::Tmodul> modul;
    std::deque<Step> script;
    QStringList messages;
};

}  // namespace followup_test
