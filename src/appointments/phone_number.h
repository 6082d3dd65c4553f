// Telephone numbers as the reminders send them: digits only, a leading + kept, Arabic-Indic
// digits folded to ASCII, a national number (leading 0) given the practice's country code.
#pragma once
#include <QString>

namespace appointments {

struct PhoneNumber {
    QString number;   // "+963944123456" or digits; empty when there is none to send to
    QString problem;  // why there is none: empty field, or not a telephone number
    bool valid() const { return !number.isEmpty(); }
    // The number without its +, as chat links want it.
    QString digits() const { return QString(number).remove(QLatin1Char('+')); }
};

// countryCode: digits without +, or empty. Only the first of several numbers (separated by
// "/", "," or ";") counts.
PhoneNumber normalisePhone(const QString& typed, const QString& countryCode);

}  // namespace appointments
