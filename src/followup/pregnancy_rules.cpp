// The expected-date rule and the HAMAL hooks.
#include "followup/pregnancy_rules.h"

#include "core/data_module/p_modul.h"
#include "data/dataset.h"
#include "data/field.h"

#include <QDate>

namespace followup {

// Adds nine to the month number and carries into the next year when it passes 12. For example,
// HDATE 15/05/2024 gives month 14, which becomes month 2 of 2025, so the result is 22/02/2025
// after the seven days are added.
QDateTime expectedDate(const QDateTime& hdate)
{
    if (!hdate.isValid())
        return {};
    const QDate from = hdate.date();
    int year = from.year();
    int month = from.month() + 9;
    if (month > 12) {
        month -= 12;
        ++year;
    }
    const QDate firstOfMonth(year, month, 1);
    // This checks that the target month exists before its length is asked for. A year outside
    // QDate's range ends here with an invalid result.
    if (!firstOfMonth.isValid())
        return {};
    // The day is clamped to the target month's length. For example, 31/05/2023 becomes 29/02/2024
    // because 2024 is a leap year, and adding seven days gives 07/03/2024.
    const QDate moved(year, month, qMin(from.day(), firstOfMonth.daysInMonth()));
    const QDate expected = moved.addDays(7);
    if (!expected.isValid() || expected.year() > 9999)
        return {};
    return data::wallClock(expected, hdate.time());
}

void HAMALAfterInsert(core::Tmodul& modul, data::Dataset& hamal)
{
    hamal.field(QStringLiteral("PID")).setValue(modul.qpatients->field(QStringLiteral("PID")).value());
    hamal.field(QStringLiteral("ID")).setInteger(modul.draw(QStringLiteral("NEXTDET")));
    hamal.field(QStringLiteral("HDATE")).setDateTime(data::wallClock(QDate::currentDate()));
}

void HAMALHDATEChange(data::Field hdate)
{
    try {
        const data::Field edate = hdate.dataset()->field(QStringLiteral("EDATE"));
        // An emptied HDATE is handled before expectedDate is called, because an invalid date there
        // would leave EDATE unchanged.
        if (hdate.isNull()) {
            edate.clear();
            return;
        }
        const QDateTime expected = expectedDate(hdate.asDateTime());
        // An invalid result, such as a date past 9999, leaves EDATE as it was.
        if (expected.isValid())
            edate.setDateTime(expected);
    } catch (...) {
        // The rule never stops the edit of the date: EDATE keeps its value.
    }
}

void attachHamalHooks(core::Tmodul& modul)
{
    core::Tmodul* m = &modul;
    // The hook keeps a raw pointer to modul, so modul has to outlive every later insert into
    // HAMAL.
    modul.HAMAL->afterInsert = [m](data::Dataset& ds) { HAMALAfterInsert(*m, ds); };
    modul.HAMAL->setFieldHook(QStringLiteral("HDATE"), &HAMALHDATEChange);
}

}  // namespace followup
