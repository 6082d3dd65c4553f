// Record defaults: the hooks that give new rows of the shared datasets their numbers
// and first values, wherever they are inserted.
#include "core/data_module/p_modul.h"

#include "data/amount.h"
#include "data/data_error.h"
#include "data/field.h"
#include "data/stored_text.h"

#include <QDate>
#include <QTime>

namespace core {

namespace {

// The current date handed to data::wallClock, for the date columns filled in at insert.
QDateTime today() { return data::wallClock(QDate::currentDate()); }

// The current time without its milliseconds: 14:05:09.873 is rebuilt as 14:05:09 before it goes to
// data::timeOfDay.
QDateTime timeNow()
{
    const QTime t = QTime::currentTime();
    return data::timeOfDay(QTime(t.hour(), t.minute(), t.second()));
}

}  // namespace

// Sets the insert and post callbacks of the module's datasets. The two appointment insert hooks
// share session.LastAppointmentTime and session.LastAppointmentPlan: beforeInsert stores them from
// the row the cursor stands on, and afterInsert reads them to place the new row.
void Tmodul::attachHooks()
{
    using data::Dataset;

    qpatients->afterInsert = [this](Dataset& ds) {
        // The PID comes from draw() under NEXTP; the birth date starts at today and the sex at
        // MALE.
        ds.field(QStringLiteral("PID")).setInteger(draw(QStringLiteral("NEXTP")));
        ds.field(QStringLiteral("BDATE")).setDateTime(today());
        ds.field(QStringLiteral("SEX")).setString(QStringLiteral("MALE"));
    };
    qpatients->beforePost = [](Dataset& ds) {
        // The full name is built from the names typed: a character the database cannot
        // hold is refused in the name it was typed into, not in the name built from it.
        QStringList parts;
        // The three results are joined in first, middle, last order, with single spaces between
        // them.
        for (const char* name : {"FIRSTN", "MIDDLEN", "LASTN"}) {
            const QString column = QLatin1String(name);
            const data::FieldDef* def = ds.fieldDef(column);
            try {
                // storedText's message names the field by its definition's label when it has one,
                // else by the column name.
                parts.append(data::storedText(ds.field(column).asString(), def && !def->label.isEmpty() ? def->label : column));
            } catch (data::DataError& e) {
                throw e.setColumn(column);
            }
        }
        ds.field(QStringLiteral("ALLN")).setString(parts.join(QLatin1Char(' ')));
        // A blank or spaces-only file number takes the PID as text: PID 1042 gives FILENO "1042".
        if (ds.field(QStringLiteral("FILENO")).asString().trimmed().isEmpty())
            ds.field(QStringLiteral("FILENO")).setString(QString::number(ds.field(QStringLiteral("PID")).asInteger()));
    };

    PATIENTSD->onNewRecord = [this](Dataset& ds) {
        // The detail row takes PID and ALLN from the patient qpatients stands on, so that cursor
        // must already be on the right patient; the row's own number comes from draw() under
        // NEXTDET and its fee from DFEE of myoptions.
        ds.field(QStringLiteral("PID")).setValue(qpatients->field(QStringLiteral("PID")).value());
        ds.field(QStringLiteral("DID")).setInteger(draw(QStringLiteral("NEXTDET")));
        ds.field(QStringLiteral("DDATE")).setDateTime(today());
        ds.field(QStringLiteral("DTIME")).setDateTime(timeNow());
        ds.field(QStringLiteral("ALLN")).setString(qpatients->field(QStringLiteral("ALLN")).asString());
        ds.field(QStringLiteral("FEE")).setFloat(myoptions->field(QStringLiteral("DFEE")).asFloat());
        ds.field(QStringLiteral("ENDTIME")).setDateTime(timeNow());
        // No next visit time before a next visit is given a date.
    };
    PATIENTSD->setFieldHook(QStringLiteral("FEE"), [](data::Field fee) {
        // Each FEE set on a detail row copies its amount into PAY of the same row.
        fee.dataset()->field(QStringLiteral("PAY")).setAmount(fee.asAmount());
    });

    rendezv->beforeInsert = [this](Dataset& ds) {
        // With no appointments the plan becomes 0, so the new time is LastAppointmentTime as it
        // stands, with nothing added.
        if (ds.isEmpty()) {
            session.LastAppointmentPlan = 0;
            return;
        }
        session.LastAppointmentTime = ds.field(QStringLiteral("RTIME")).asTime();
        // A row with no time counts as midnight.
        if (!session.LastAppointmentTime.isValid())
            session.LastAppointmentTime = QTime(0, 0);
        session.LastAppointmentPlan = ds.field(QStringLiteral("RPLAN")).asInteger();
    };
    rendezv->afterInsert = [this](Dataset& ds) {
        ds.field(QStringLiteral("RID")).setInteger(draw(QStringLiteral("NEXTREND")));
        // The new row's own plan starts at 30 minutes, the length the next insert adds after it.
        ds.field(QStringLiteral("RPLAN")).setInteger(30);
        ds.field(QStringLiteral("RISKOFFULL")).setInteger(0);
        // A time that would pass midnight stops at 23:59 of the same day, so it never
        // sorts before the day's first appointment.
        const QTime base = session.LastAppointmentTime;
        // Seconds since midnight plus the plan in minutes: 09:40 with a plan of 30 gives 34800 +
        // 1800 = 36600, under 86400, so 10:10; 23:45 with 30 gives 87300 and stops at 23:59.
        const qint64 secs = qint64(base.msecsSinceStartOfDay() / 1000) + qint64(session.LastAppointmentPlan) * 60;
        const QTime next = secs >= 24 * 3600 ? QTime(23, 59, base.second(), base.msec())
                                             : base.addSecs(qint64(session.LastAppointmentPlan) * 60);
        ds.field(QStringLiteral("RTIME")).setTime(next);
        ds.field(QStringLiteral("RKEY")).setString(QStringLiteral("t"));
    };
    rendezv->beforePost = [this](Dataset& ds) {
        // Each post stamps the current user, so an edited appointment carries whoever saved it
        // last.
        ds.field(QStringLiteral("USER_")).setString(session.CurrentUserName);
    };

    accounts->afterInsert = [this](Dataset& ds) {
        // A new account falls in the session's current account group.
        ds.field(QStringLiteral("MID")).setInteger(session.CurrentAccountGroup);
    };
    transac->afterInsert = [this](Dataset& ds) {
        ds.field(QStringLiteral("ID")).setInteger(draw(QStringLiteral("NEXTALL")));
        ds.field(QStringLiteral("TDATE")).setDateTime(today());
        // A transaction copies number, name and group from the account the accounts cursor stands
        // on.
        ds.field(QStringLiteral("ACCNO")).setValue(accounts->field(QStringLiteral("ACCNO")).value());
        ds.field(QStringLiteral("ACCNAME")).setValue(accounts->field(QStringLiteral("ACCNAME")).value());
        ds.field(QStringLiteral("MID")).setValue(accounts->field(QStringLiteral("MID")).value());
    };

    T_lab->afterInsert = [this](Dataset& ds) {
        ds.field(QStringLiteral("ID")).setInteger(draw(QStringLiteral("NEXTMED")));
    };
    // T_lab, T_medical and T_xray all draw under NEXTMED; the last two keep the number as text in
    // S_NO.
    const auto textNumber = [this](Dataset& ds) {
        ds.field(QStringLiteral("S_NO")).setString(QString::number(draw(QStringLiteral("NEXTMED"))));
    };
    T_medical->afterInsert = textNumber;
    T_xray->afterInsert = textNumber;

    T_doctor->afterInsert = [this](Dataset& ds) {
        ds.field(QStringLiteral("PID")).setInteger(draw(QStringLiteral("NEXTDOCTOR")));
    };

    USERID->afterInsert = [](Dataset& ds) {
        // A new user starts with the three flags currentUserRights reads, each set to "True".
        ds.field(QStringLiteral("PATIENTS")).setString(QStringLiteral("True"));
        ds.field(QStringLiteral("EDARA")).setString(QStringLiteral("True"));
        ds.field(QStringLiteral("RENDEZV")).setString(QStringLiteral("True"));
    };
}

}  // namespace core
