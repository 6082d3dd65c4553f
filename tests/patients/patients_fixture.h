// Shared fixture of the registry's tests: a started data module on a fresh practice
// database, a few patients, and a script of answers for the dialogs that the flows show.
#pragma once
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/window_registry.h"
#include "data/field.h"
#include "patients/p_extdat2.h"
#include "support/test_database.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace patients::testing {

using Answer = std::function<int(QDialog&)>;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_modul = testsupport::startModul(practiceDatabase());
        core::setModalRunner([this](QDialog& d) {
            shown.push_back(d.objectName().isEmpty() ? QString::fromLatin1(d.metaObject()->className()) : d.objectName());
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                messages.push_back(box->text());
            if (answers.empty()) {
                ADD_FAILURE() << "no scripted answer for " << shown.back().toStdString();
                return int(QDialog::Rejected);
            }
            Answer a = std::move(answers.front());
            answers.pop_front();
            return a(d);
        });
    }
    void TearDown() override
    {
        core::setModalRunner({});
        for (const QString& name : registered)
            core::registerWindow(name, {});
        EXPECT_TRUE(answers.empty()) << answers.size() << " scripted answers were not used";
        m_modul.reset();
    }

    // The database the test works on: a fresh practice unless the test puts it elsewhere.
    virtual QString practiceDatabase() { return testsupport::freshPracticeDatabase(); }
    core::Tmodul& modul() { return *m_modul; }
    data::Query& qp() { return *m_modul->qpatients; }

    // Adds a patient straight into the database.
    void addPatient(int pid, const QString& fileNo, const QString& name, const QString& sex = QStringLiteral("MALE"))
    {
        m_modul->master->execute(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, ALLN, FIRSTN, SEX) VALUES (?, ?, ?, ?, ?)"),
                                 {pid, fileNo, name, name, sex});
    }
    int scalar(const QString& sql, const QVector<QVariant>& params = {})
    {
        const auto row = m_modul->master->execute(sql, params);
        return row && !row->isEmpty() ? row->at(0).toInt() : -1;
    }
    QString text(const QString& sql, const QVector<QVariant>& params = {})
    {
        const auto row = m_modul->master->execute(sql, params);
        return row && !row->isEmpty() ? row->at(0).toString() : QString();
    }
    // The logged-in user reads English from now on.
    void useEnglish()
    {
        m_modul->master->execute(QStringLiteral("UPDATE USERSID SET ENG = 'English'"));
        m_modul->USERSID->close();
        m_modul->USERSID->open();
        ASSERT_TRUE(core::isEnglishUser());
    }
    int nextPatientNumber() { return scalar(QStringLiteral("SELECT NEXT_ FROM NEXTP")); }
    // PIDs of the rows qpatients lists, in order.
    QList<int> listed()
    {
        QList<int> out;
        if (!qp().isActive())
            return out;
        const int col = qp().fieldIndex(QStringLiteral("PID"));
        for (int r = 0; r < qp().recordCount(); ++r)
            out << qp().value(r, col).toInt();
        return out;
    }
    void registerFake(const QString& name, core::WindowOpener opener)
    {
        core::registerWindow(name, std::move(opener));
        registered << name;
    }
    // The import window as a user drives it from the browser's "Excel Import": "Open Excel
    // File", the file dialog answered with path, "Finish"; then the closing summary.
    void scriptImportOf(const QString& path)
    {
        answers.push_back([](QDialog& d) {
            dynamic_cast<TF_extdata2&>(d).BitBtn1Click();
            return int(QDialog::Accepted);
        });
        answers.push_back([path](QDialog& d) {
            dynamic_cast<QFileDialog&>(d).selectFile(path);
            return int(QDialog::Accepted);
        });
        answers.push_back(button(QMessageBox::Ok));
    }
    static Answer accept() { return [](QDialog&) { return int(QDialog::Accepted); }; }
    static Answer reject() { return [](QDialog&) { return int(QDialog::Rejected); }; }
    static Answer button(QMessageBox::StandardButton b) { return [b](QDialog&) { return int(b); }; }

    std::deque<Answer> answers;
    QStringList shown;
    QStringList messages;
    QStringList registered;

private:
    std::unique_ptr<core::Tmodul> m_modul;
};

}  // namespace patients::testing
