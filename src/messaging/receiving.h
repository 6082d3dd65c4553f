// What a station does with a message it received, on the user-interface thread: a patient
// hand-over ("Computer") raises the hand-over flag when the patient is in the shared list,
// anything else raises the message flag; the polls of the patient browser and the
// appointment book take it from there.
#pragma once
#include <QString>

namespace core {
class Tmodul;
}

namespace messaging {

inline const QString kHandOverSender = QStringLiteral("Computer");
inline const QString kFeeSender = QStringLiteral("Fee");

void receiveStationMessage(core::Tmodul& m, const QString& sender, const QString& text);

// The housekeeping after the other events of the server and the client: the shared
// patient list is opened when it is closed. Failures are ignored.
void reopenPatientList(core::Tmodul& m);

// A patient number as a hand-over carries it: a whole number in decimal.
bool parsePatientNumber(const QString& text, int& pid);

}  // namespace messaging
