// The conditions of the patient lists.
#include "core/patient_search/listed_patients.h"

namespace core {

namespace {
const QLatin1String kNotMerged("(merged_into is null)");
}  // namespace

QString listedPatients() { return QStringLiteral("(pid<>0) and ") + kNotMerged; }

QString searchedPatients() { return QStringLiteral("(Pid<>-1) and ") + kNotMerged; }

}  // namespace core
