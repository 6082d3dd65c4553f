// A past consultation opened from the patient's consultation history keeps only what Save
// stores: a medication added from the catalogue and then Close asks first, in the user's
// language; Cancel goes back to the window, Discard leaves the stored consultation as it was.
#include "app/window_registration.h"
#include "consultations/p_medical.h"
#include "consultations/p_ndetpati.h"
#include "core/widgets/discard_question.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/window_registry.h"
#include "data/query.h"
#include "patients/p_allsik.h"
#include "support/test_database.h"

#include <QApplication>
#include <QMessageBox>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The same scripted sequence runs once for each user language. Each pass starts its own fresh
// practice database, so no rows, windows or language setting carry over from the previous pass.
TEST(ConsultationFromHistory, CloseAsksBeforeDroppingAMedicationAddedFromTheCatalogue)
{
    app::registerWindows();
    for (const char* language : {"Arabic", "English"}) {
        auto m = testsupport::startModul(testsupport::freshPracticeDatabase());
        data::Connection& db = *m->master;
        // Every user row gets the language, and USERSID is refreshed so the running module reads
        // the new value before any window opens and asks its question.
        db.execute(QStringLiteral("update USERSID set ENG = ?"), {QString::fromLatin1(language)});
        m->USERSID->refresh();
        db.execute(QStringLiteral("insert into PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN) "
                                  "values (1, '101', 'Maya', 'Nasser', 'Maya Nasser')"));
        db.execute(QStringLiteral("insert into PATIENTSD (DID, PID, ALLN, MARAD, DRUGS, FEE, PAY) "
                                  "values (1, 1, 'Maya Nasser', 'Otitis media', 'Paracetamol', 10, 10)"));
        db.execute(QStringLiteral("insert into MEDICAL (S_NO, NAME) values ('1', 'Amoxicillin 500 mg')"));
        // The patient row was inserted straight through the connection, so qpatients is reopened
        // to see it; locate then makes PID 1 the current patient.
        m->qpatients->close();
        m->qpatients->open();
        ASSERT_TRUE(m->qpatients->locate(QStringLiteral("PID"), 1));

        // Each modal dialog takes the front step in the order it is shown, and the step's return
        // value becomes that dialog's result. The windows nest: the catalogue opens inside
        // Image1Click and both message boxes open inside the two CloseClick calls. So steps three
        // to five all run while step two is still running.
        std::deque<std::function<int(QDialog&)>> steps;
        QStringList questions;
        bool stillOpenAfterCancel = false;
        steps.push_back([](QDialog& d) {
            auto& history = dynamic_cast<patients::TF_allsik&>(d);
            history.cxGrid1DBTableView1DblClick();
            return int(QDialog::Rejected);
        });
        steps.push_back([&](QDialog& d) {
            auto& record = dynamic_cast<consultations::Tf_ndetpati&>(d);
            record.Image1Click();
            EXPECT_TRUE(record.dbdrug->memoText().contains(QStringLiteral("Amoxicillin 500 mg"))) << language;
            record.CloseClick();  // asked: Cancel
            // Read between the two closes: after Cancel the record must still be showing. The
            // check after the second close shows Discard closed it.
            stillOpenAfterCancel = record.isVisible();
            record.CloseClick();  // asked: Discard
            EXPECT_FALSE(record.isVisible()) << language;
            return record.result();
        });
        steps.push_back([](QDialog& d) {
            dynamic_cast<consultations::Tf_medic&>(d).OkClick();
            return int(QDialog::Accepted);
        });
        // answer is captured by value because the loop variable ends with each iteration, while
        // questions outlives the runner and is captured by reference.
        for (const auto answer : {QMessageBox::Cancel, QMessageBox::Discard})
            steps.push_back([&questions, answer](QDialog& d) {
                questions << dynamic_cast<QMessageBox&>(d).text();
                return int(answer);
            });
        core::setModalRunner([&](QDialog& d) {
            if (steps.empty()) {
                ADD_FAILURE() << language << ": unexpected window " << d.metaObject()->className();
                return int(QDialog::Rejected);
            }
            auto step = std::move(steps.front());
            steps.pop_front();
            // Each dialog is shown and its events processed before the step acts on it, so
            // isVisible and clicks act on a window as the user would have it.
            d.show();
            QApplication::processEvents();
            return step(d);
        });
        // openWindow returns only after the whole nested sequence has run. The runner is reset at
        // once so nothing later in the pass uses this test's script.
        core::openWindow(QStringLiteral("Tf_allsik"), nullptr, {});
        core::setModalRunner({});

        EXPECT_TRUE(steps.empty()) << language << ": windows left unopened: " << steps.size();
        // Both questions carry the same discard text, which the module produced in the current
        // language.
        EXPECT_EQ(questions, QStringList(2, core::DiscardQuestion::questionText())) << language;
        EXPECT_TRUE(stillOpenAfterCancel) << language;
        // DRUGS still holds the value inserted before the window opened; the catalogue medication
        // never reached the table.
        const auto stored = db.execute(QStringLiteral("select DRUGS from PATIENTSD where DID = 1"), {});
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->value(0).toString(), QStringLiteral("Paracetamol")) << language;
    }
}

}  // namespace
