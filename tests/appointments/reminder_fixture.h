// Fixture of the reminder tests: the appointment fixture's practice database, with
// patients and appointments made for reminders (telephone, e-mail, language, state), and
// a batch over the module's connection as a station sends it.
#pragma once
#include "appointments/reminder_batch.h"
#include "appointments_fixture.h"
#include "reminder_servers.h"

#include <QDate>

namespace apptest {

class ReminderFixture : public AppointmentsFixture {
protected:
    struct Booking {
        QString first = QStringLiteral("Samer");
        QString last = QStringLiteral("Haddad");
        QString tel = QStringLiteral("0944 123 456");
        QTime time = QTime(10, 30);
        QString status = QStringLiteral("Normal");
        QString email;
        QString language;
        QString doctor = QStringLiteral("LINA NASSER");
        QDate day = QDate(2024, 1, 4);
    };

    // A patient and an appointment on the booking's day; returns the appointment's number.
    int book(const Booking& b)
    {
        const int pid = addPatient(b.first, b.last, b.tel);
        m->master->execute(QStringLiteral("update PATIENTS set EMAIL = ?, RLANG = ? where PID = ?"),
                           {b.email.isEmpty() ? QVariant() : QVariant(b.email),
                            b.language.isEmpty() ? QVariant() : QVariant(b.language), pid});
        const int rid = addAppointment(pid, b.first + QLatin1Char(' ') + b.last, b.day, b.time, 30, b.doctor);
        m->master->execute(QStringLiteral("update RENDEZV set CLINIC = ?, RSTATUS = ? where RID = ?"), {b.tel, b.status, rid});
        return rid;
    }

    void setPractice(const QString& english, const QString& arabic, const QString& tel)
    {
        m->master->execute(QStringLiteral("update MYOPTIONS set DOCTORNAME = ?, ADOCNAME = ?, DOCTORTEL = ?"), {english, arabic, tel});
    }

    appointments::ReminderSettings gatewaySettings(const Gateway& g, int timeout = 20)
    {
        appointments::ReminderSettings s;
        s.smsUrl = g.url();
        s.countryCode = QStringLiteral("963");
        s.timeoutSeconds = timeout;
        return s;
    }

    // A batch of a station: loads the day and sends what is not sent yet.
    appointments::ReminderBatch run(const appointments::ReminderSettings& s, const QDate& day = QDate(2024, 1, 4),
                                    appointments::ReminderBatch::Choice choice = appointments::ReminderBatch::Choice::UnsentAndFailed)
    {
        appointments::ReminderBatch batch(*m->master, s, QStringLiteral("test"));
        batch.load(day);
        batch.sendAll(choice);
        return batch;
    }

    int attempts(const QString& result) { return count(QStringLiteral("REMINDERS"), QStringLiteral("RESULT = '%1'").arg(result)); }
};

}  // namespace apptest
