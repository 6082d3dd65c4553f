// Likely duplicate patients: the rules that make two registrations look like one person,
// the look-up a new patient's save runs against the register, and the pairs a user marked
// as "not duplicates".
#pragma once
#include <QDate>
#include <QString>
#include <QVector>

namespace data { class Connection; }

namespace core {

struct PatientKey {
    int pid = 0;
    QString fileNo;
    QString name;
    QDate birth;
    QString tel;
};

// Why two patients look alike, strongest first; None when they do not.
enum class DuplicateReason { None, NameAndBirth, Telephone, NameAndNearBirth };

// Shortest telephone (in digits) that counts as a match: shorter ones are placeholders.
constexpr int kMinTelephoneDigits = 6;

// A patient as the rules compare it: the normalised name, the birth date and the digits
// of the telephone (see name_match.h).
struct ComparedPatient {
    QString name;
    QDate birth;
    QString tel;
};
ComparedPatient comparedForm(const PatientKey& p);

// Same normalised name and birth date; or the same telephone digits, kMinTelephoneDigits
// of them at least; or the same normalised name with birth dates (as yyyyMMdd) one digit
// apart. The one rule every look-up uses, on forms computed once or on the patients.
DuplicateReason duplicateReason(const ComparedPatient& a, const ComparedPatient& b);
DuplicateReason duplicateReason(const PatientKey& a, const PatientKey& b);
// A score out of 100 for a reason (0 for None).
int duplicateScore(DuplicateReason reason);

// Birth dates whose yyyyMMdd digits differ in exactly one place.
bool oneDigitApart(const QDate& a, const QDate& b);

// The registered patients (other than p itself, and not merged away) that look like p,
// strongest first.
QVector<PatientKey> likelyDuplicatesOf(data::Connection& db, const PatientKey& p);

// "<file number>, <name>, <birth date>" as the save question shows a patient.
QString describePatient(const PatientKey& p);

}  // namespace core
