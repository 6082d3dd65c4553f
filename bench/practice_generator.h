// A generated practice: doctors, users, insurers, accounts with transactions, patients
// with Arabic and Latin names, their consultations and appointments. Large numbers make
// the benchmark practice, small ones a demo practice.
#pragma once
#include <QString>
#include <functional>
#include <memory>

class QTemporaryDir;
namespace core { class Tmodul; }

namespace bench {

struct PracticeSize {
    int patients = 200000;
    int consultations = 1000000;
    int appointments = 50000;
    int doctors = 6;
    int accounts = 30;
    int transactions = 3000;
    static PracticeSize demo() { return {300, 1500, 120, 4, 9, 60}; }
};

// Creates the database at location (which must not exist) with the user "admin" and
// the given password, fills it, and reports progress through log.
void generatePractice(const QString& location, const QString& adminPassword, const PracticeSize& size,
                      const std::function<void(const QString&)>& log = {});

// The practice at `database` opened as the program opens it (connection, options, upgrade,
// shared datasets). With no database given, a demo practice named `fileName` is generated
// in `scratch` first and `database` names it.
std::unique_ptr<core::Tmodul> openPractice(QString& database, const QTemporaryDir& scratch, const QString& fileName);

}  // namespace bench
