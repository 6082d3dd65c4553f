// The logged-in user's rights to the three work areas of the main window, read from the
// row the login cursor stands on.
#pragma once
#include <QString>

namespace core {

struct UserRights {
    bool patients = false;      // PATIENTS: the patient browser
    bool appointments = false;  // RENDEZV: the appointment book
    bool administration = false;  // EDARA: the administration hub
};

// A right flag grants its right when its text begins with "T", "t", "Y" or "y"; an empty
// flag denies it.
bool grantsRight(const QString& flag);

// The rights of the logged-in user's row of USERSID; none when nobody is logged in.
UserRights currentUserRights();

}  // namespace core
