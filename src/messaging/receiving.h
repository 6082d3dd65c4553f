// What a station does with a message it received, on the user-interface thread: a patient
// hand-over ("Computer") joins the waiting list of this station and is acknowledged to the
// reception ("Received", the patient's name); an acknowledgement is kept on the data module
// for the appointment book to show; anything else raises the message flag. The polls of the
// patient browser and the appointment book take it from there.
#pragma once
#include <QString>
#include <QStringList>

namespace core {
class Tmodul;
}

namespace messaging {

inline const QString kHandOverSender = QStringLiteral("Computer");
inline const QString kFeeSender = QStringLiteral("Fee");
// The doctor's station has the handed-over patient on its waiting list. Stations that
// know no such kind show its text (the patient's name) as they show a fee.
inline const QString kReceiptSender = QStringLiteral("Received");

void receiveStationMessage(core::Tmodul& m, const QString& sender, const QString& text);

// The names the doctor's station acknowledged and nobody was shown yet, first come first;
// taking them leaves none.
QStringList pendingReceipts(const core::Tmodul& m);
QStringList takeReceipts(core::Tmodul& m);

// The housekeeping after the other events of the server and the client: the shared
// patient list is opened when it is closed. Failures are ignored.
void reopenPatientList(core::Tmodul& m);

// A patient number as a hand-over carries it: a whole number in decimal.
bool parsePatientNumber(const QString& text, int& pid);

}  // namespace messaging
