// Which patients the lists show. A merged patient keeps its row for its history but is
// never listed, and each list leaves out the row whose number stands for "no patient".
// The list's statements, the patient index and the duplicates all take their condition
// from here, so that none of them lists a patient another leaves out.
#pragma once
#include <QString>

namespace core {

// The condition of the shared list as declared, also the duplicates' register:
// "(pid<>0) and (merged_into is null)".
QString listedPatients();

// The condition every search of the shared list writes and the patient index keeps to:
// "(Pid<>-1) and (merged_into is null)" (it admits the row numbered 0 that the declared
// list leaves out).
QString searchedPatients();

}  // namespace core
