// The pregnancy follow-up's rules on the shared HAMAL dataset: the expected date of an
// entry (nine calendar months and seven days after it) and the hooks that number a new
// entry, date it today and keep its expected date in step with its date.
#pragma once
#include <QDateTime>

namespace core { class Tmodul; }
namespace data {
class Dataset;
class Field;
}  // namespace data

namespace followup {

// HDATE plus nine calendar months (a day beyond the target month's last day becomes that
// last day, February having 29 days in Gregorian leap years), plus seven days, with the
// time of day of hdate. Invalid when hdate is invalid or the result is past 31/12/9999.
QDateTime expectedDate(const QDateTime& hdate);

// After insert into HAMAL: PID of the current patient, ID drawn from NEXTDET (written at
// once, never given back), HDATE today, which sets EDATE through HAMALHDATEChange.
void HAMALAfterInsert(core::Tmodul& modul, data::Dataset& hamal);
// Change of HDATE: EDATE follows by expectedDate; an emptied HDATE empties EDATE. A
// failure of the computation leaves EDATE as it was.
void HAMALHDATEChange(data::Field hdate);

// Attaches both hooks to modul.HAMAL.
void attachHamalHooks(core::Tmodul& modul);

}  // namespace followup
