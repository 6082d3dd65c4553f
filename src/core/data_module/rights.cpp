// Rights of the logged-in user.
#include "core/data_module/rights.h"

#include "core/data_module/p_modul.h"
#include "data/field.h"

namespace core {

bool grantsRight(const QString& flag) { return data::textIsTrue(flag); }

UserRights currentUserRights()
{
    UserRights r;
    // No module, an inactive USERSID, or a cursor before any row (recNo below 0) leaves all three
    // rights false.
    if (!modul || !modul->USERSID->isActive() || modul->USERSID->recNo() < 0)
        return r;
    const auto flag = [](const char* column) {
        // Each right is the column's text as judged by grantsRight.
        return grantsRight(modul->USERSID->field(QLatin1String(column)).asString());
    };
    r.patients = flag("PATIENTS");
    r.appointments = flag("RENDEZV");
    r.administration = flag("EDARA");
    return r;
}

}  // namespace core
