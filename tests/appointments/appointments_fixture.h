// Fixture of the appointment window tests: a fresh practice database with a started data
// module, a scripted modal seam (message boxes are recorded and answered, the entry
// window and the chooser run a script), fixed "today", and rows written straight to the
// database.
#pragma once
#include "appointments/p_docch.h"
#include "appointments/p_newrend.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/window_registry.h"
#include "data/connection.h"
#include "data/field.h"
#include "support/test_database.h"

#include <QDate>
#include <QMessageBox>
#include <QStringList>
#include <QTime>
#include <gtest/gtest.h>
#include <map>

namespace apptest {

// A Wednesday.
inline const QDate kToday(2024, 1, 3);

// Each test gets a fresh practice database and module, a fixed today, and a modal runner that
// replaces every modal dialog with scripted behaviour, so window code runs without a user.
class AppointmentsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m = testsupport::startModul(testsupport::freshPracticeDatabase());
        // The day chosen in an earlier test is forgotten so it cannot carry over into this one.
        appointments::Tf_docch::forgetChosenDay();
        appointments::Tf_newrend::setToday([] { return kToday; });
        // Dispatches by dialog type: a message box has its text recorded and is answered with
        // messageAnswer; the entry window and the chooser go to their scripts when set; anything
        // else goes to onOther, and with no script the dialog counts as rejected.
        core::setModalRunner([this](QDialog& d) -> int {
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                messages << box->text();
                return messageAnswer;
            }
            if (auto* e = qobject_cast<appointments::Tf_newrend*>(&d); e && onEntry)
                return onEntry(*e);
            if (auto* c = qobject_cast<appointments::Tf_docch*>(&d); c && onChooser)
                return onChooser(*c);
            if (onOther)
                return onOther(d);
            return QDialog::Rejected;
        });
    }

    void TearDown() override
    {
        // Undoes every global hook SetUp and fakeWindow installed, the runner, each faked window
        // and the today function, so later tests see the defaults.
        core::setModalRunner({});
        for (const QString& name : fakes)
            core::registerWindow(name, {});
        appointments::Tf_newrend::setToday({});
    }

    // Registers a stand-in for another work area's window for this test.
    void fakeWindow(const QString& name, core::WindowOpener opener)
    {
        core::registerWindow(name, std::move(opener));
        fakes << name;
    }

    QVariant scalar(const QString& sql, const QVector<QVariant>& params = {})
    {
        const auto row = m->master->execute(sql, params);
        // The first column of the first row, or an invalid QVariant when the query returns no row.
        return row ? row->at(0) : QVariant();
    }
    int count(const QString& table, const QString& where = QStringLiteral("1=1"))
    {
        // The table name and condition are pasted into the SQL text; the default 1=1 counts every
        // row.
        return scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt();
    }

    int addPatient(const QString& first, const QString& last, const QString& tel = {})
    {
        m->qpatients->append();
        m->qpatients->field(QStringLiteral("FIRSTN")).setString(first);
        m->qpatients->field(QStringLiteral("LASTN")).setString(last);
        m->qpatients->field(QStringLiteral("TEL")).setString(tel);
        m->qpatients->post();
        // The number returned is read back from the posted row.
        return m->qpatients->field(QStringLiteral("PID")).asInteger();
    }

    // Start times by weekday number (Saturday 0); minutes per patient; patients per day
    // (an invalid QVariant leaves it empty).
    int addDoctor(const QString& name, const QString& code, const std::map<int, QTime>& days, int minutes,
                  const QVariant& perDay = {})
    {
        // Doctor and appointment numbers are counted up by the fixture from 100 and 1000, so each
        // call in a test gets its own key without asking the database.
        const int pid = ++lastDoctor;
        QVector<QVariant> p{pid, name, code, minutes, perDay};
        QString cols = QStringLiteral("PID, ALLN, FAX, MYMIN, PATIENTSNO");
        QString marks = QStringLiteral("?, ?, ?, ?, ?");
        // Each entry adds a column F<day> holding its start time, e.g. {{0, 8:00}} adds F0 = 08:00
        // for Saturday; std::map visits days in ascending order, and columns and values are
        // appended together so they stay aligned.
        for (const auto& [day, start] : days) {
            cols += QStringLiteral(", F%1").arg(day);
            marks += QStringLiteral(", ?");
            p << data::timeOfDay(start);
        }
        m->master->execute(QStringLiteral("insert into DOCTORS (%1) values (%2)").arg(cols, marks), p);
        return pid;
    }

    int addAppointment(int pid, const QString& name, const QDate& date, const QTime& time, int plan,
                       const QString& doctor = {})
    {
        const int rid = ++lastAppointment;
        m->master->execute(QStringLiteral("insert into RENDEZV (RID, PID, ALLN, RDATE, RTIME, RPLAN, DOCTOR) "
                                          "values (?, ?, ?, ?, ?, ?, ?)"),
                           {rid, pid, name, data::wallClock(date), data::timeOfDay(time), plan,
                            doctor.isEmpty() ? QVariant() : QVariant(doctor)});
        return rid;
    }

    void setServerIp(const QString& ip)
    {
        m->master->execute(QStringLiteral("update MYOPTIONS set SERVERIP = ?"), {ip});
        // myoptions is reopened so the module reads the new address.
        m->myoptions->close();
        m->myoptions->open();
    }

    // Opens the appointment list on a day.
    void showDay(const QDate& day)
    {
        // rendezv is closed before its mydate parameter changes, then reopened to load that day's
        // rows.
        m->rendezv->close();
        m->rendezv->setParamDate(QStringLiteral("mydate"), day);
        m->rendezv->open();
    }

    data::Field row(const char* column) { return m->rendezv->field(QLatin1String(column)); }

    std::unique_ptr<core::Tmodul> m;
    QStringList messages;
    int messageAnswer = QMessageBox::Ok;
    std::function<int(appointments::Tf_newrend&)> onEntry;
    std::function<int(appointments::Tf_docch&)> onChooser;
    std::function<int(QDialog&)> onOther;
    QStringList fakes;
    int lastDoctor = 100;
    int lastAppointment = 1000;
};

}  // namespace apptest
