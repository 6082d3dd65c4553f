// Practice generator: deterministic pseudo-random data written in large batches.
#include "practice_generator.h"

#include "core/data_module/p_modul.h"

#include "core/schema/database_creation.h"
#include "core/foundation/database_settings.h"
#include "data/connection.h"
#include "data/field.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QStringList>

namespace bench {

namespace {

// The name lists mix Arabic and Latin script so both reach the tables; one Latin surname has an
// apostrophe, which goes to the database only as a bound parameter.
const QStringList kArabicFirst = {
    QStringLiteral("محمد"), QStringLiteral("أحمد"), QStringLiteral("علي"), QStringLiteral("حسن"), QStringLiteral("حسين"),
    QStringLiteral("خالد"), QStringLiteral("عمر"), QStringLiteral("يوسف"), QStringLiteral("إبراهيم"), QStringLiteral("سامي"),
    QStringLiteral("فاطمة"), QStringLiteral("زينب"), QStringLiteral("مريم"), QStringLiteral("ليلى"), QStringLiteral("نور"),
    QStringLiteral("سلمى"), QStringLiteral("هدى"), QStringLiteral("رنا"), QStringLiteral("دعاء"), QStringLiteral("آمنة")};
const QStringList kArabicLast = {
    QStringLiteral("الحداد"), QStringLiteral("النجار"), QStringLiteral("الخطيب"), QStringLiteral("العلي"), QStringLiteral("منصور"),
    QStringLiteral("سليمان"), QStringLiteral("الشامي"), QStringLiteral("حمدان"), QStringLiteral("عيسى"), QStringLiteral("قاسم"),
    QStringLiteral("الزين"), QStringLiteral("يونس"), QStringLiteral("درويش"), QStringLiteral("عثمان"), QStringLiteral("الأحمد")};
const QStringList kLatinFirst = {
    QStringLiteral("Karim"), QStringLiteral("Rami"), QStringLiteral("Nadim"), QStringLiteral("Omar"), QStringLiteral("Samir"),
    QStringLiteral("Lina"), QStringLiteral("Maya"), QStringLiteral("Rania"), QStringLiteral("Dalia"), QStringLiteral("Nour"),
    QStringLiteral("George"), QStringLiteral("Elias"), QStringLiteral("Joanna"), QStringLiteral("Sara"), QStringLiteral("Hadi")};
const QStringList kLatinLast = {
    QStringLiteral("Haddad"), QStringLiteral("Khoury"), QStringLiteral("Nasr"), QStringLiteral("Saleh"), QStringLiteral("Karam"),
    QStringLiteral("Aoun"), QStringLiteral("Frem"), QStringLiteral("Mansour"), QStringLiteral("Daher"), QStringLiteral("Hayek"),
    QStringLiteral("Sfeir"), QStringLiteral("Gemayel"), QStringLiteral("Chami"), QStringLiteral("Rizk"), QStringLiteral("O'Brien")};
// Cities serve both as the patient's address and as the city.
const QStringList kCities = {QStringLiteral("بيروت"), QStringLiteral("طرابلس"), QStringLiteral("صيدا"), QStringLiteral("Zahle"),
                             QStringLiteral("Jounieh"), QStringLiteral("صور"), QStringLiteral("Byblos")};
// The last entry is empty, so about one consultation in ten gets no diagnosis text.
const QStringList kDiagnoses = {QStringLiteral("Hypertension"), QStringLiteral("Diabetes"), QStringLiteral("Influenza"),
                                QStringLiteral("التهاب الحلق"), QStringLiteral("Asthma"), QStringLiteral("ارتفاع الضغط"),
                                QStringLiteral("Migraine"), QStringLiteral("Check-up"), QStringLiteral("Gastritis"), QString()};
// Insurers become GARANTER rows with IDs 1 to 5; patients carry the name itself.
const QStringList kInsurers = {QStringLiteral("CNSS"), QStringLiteral("Allianz"), QStringLiteral("AXA"),
                               QStringLiteral("Bupa"), QStringLiteral("التعاونية")};

// The fixed seed gives the same sequence of choices on every run with the same sizes; below(n)
// returns 0 to n-1, so n must be positive.
struct Rng {
    QRandomGenerator g{20261212};
    int below(int n) { return int(g.bounded(quint32(n))); }
    const QString& pick(const QStringList& l) { return l.at(below(int(l.size()))); }
};

}  // namespace

// The order of filling matters: consultations and appointments copy ALLN from PATIENTS by
// subselect, transactions copy from ACCOUNTS, and the reception user takes the first doctor's
// name.
void generatePractice(const QString& location, const QString& adminPassword, const PracticeSize& size,
                      const std::function<void(const QString&)>& log)
{
    // A default-constructed log is empty, so say checks it before each call.
    auto say = [&](const QString& s) { if (log) log(s); };
    // Only the location is replaced; the user and password come from the saved settings and are
    // used for the connection below.
    core::DatabaseSettings settings = core::DatabaseSettings::load();
    settings.location = location;
    core::createPracticeDatabase(settings, QStringLiteral("admin"), adminPassword);

    data::Connection db;
    db.setLocation(location);
    db.setParam(QStringLiteral("USER NAME"), settings.user);
    db.setParam(QStringLiteral("PASSWORD"), settings.password);
    Rng rng;
    // Dates are counted from today, so the same seed gives the same choices but dates that move
    // with the day of the run.
    const QDate today = QDate::currentDate();

    db.execute(QStringLiteral("update MYOPTIONS set DOCTORNAME = 'DR. KARIM HADDAD', DOCTORTEL = '01 234 567', "
                              "DOCTORSPES = 'General practice', ADOCNAME = 'د. كريم الحداد', ADOCSPES = 'طب عام', DFEE = 50"));
    int i = 0;
    // The batch callback fills one row and returns true, or returns false to end the batch; i is
    // reset before each batch.
    db.executeBatch(QStringLiteral("insert into GARANTER (ID, NAME) values (?, ?)"), [&](QVector<QVariant>& r) {
        if (i >= kInsurers.size()) return false;
        r << i + 1 << kInsurers.at(i);
        ++i;
        return true;
    });

    QStringList doctors;
    i = 0;
    db.executeBatch(QStringLiteral("insert into DOCTORS (PID, FIRSTN, LASTN, ALLN, FAX, PNOTE, F0, F1, F2, F3, F4, F5, F6, MYMIN, PATIENTSNO) "
                                   "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    [&](QVector<QVariant>& r) {
                        if (i >= size.doctors) return false;
                        // Even doctors get Latin names, odd ones Arabic names.
                        const QString first = i % 2 ? rng.pick(kArabicFirst) : rng.pick(kLatinFirst);
                        const QString last = i % 2 ? rng.pick(kArabicLast) : rng.pick(kLatinLast);
                        // The number suffix keeps ALLN distinct even when random picks repeat, in
                        // the form "first  last 3".
                        const QString all = first + QStringLiteral("  ") + last + QStringLiteral(" %1").arg(i + 1);
                        doctors << all;
                        r << i + 1 << first << last << all << QStringLiteral("D%1").arg(i + 1) << QStringLiteral("General practice");
                        // F0 to F6 are null when (day + i) % 3 is 0, otherwise 8 + i % 4 o'clock:
                        // doctor 1 is off on days 2 and 5 and starts at 9:00 on the others.
                        for (int day = 0; day < 7; ++day)
                            r << ((day + i) % 3 == 0 ? QVariant() : QVariant(data::timeOfDay(QTime(8 + i % 4, 0))));
                        // MYMIN cycles through 15, 20 and 25; PATIENTSNO is 20 for each doctor.
                        r << 15 + 5 * (i % 3) << 20;
                        ++i;
                        return true;
                    });
    // If no doctors were made, doctors.value(0) gives an empty string rather than failing.
    db.execute(QStringLiteral("insert into USERSID (USERID, USERNAME, PASS, PATIENTS, EDARA, RENDEZV, ENG, DOCTOR) "
                              "values (2, 'reception', null, 'True', 'False', 'True', 'Arabic', ?)"), {doctors.value(0)});

    say(QStringLiteral("patients"));
    i = 0;
    db.executeBatch(QStringLiteral("insert into PATIENTS (PID, FILENO, FIRSTN, MIDDLEN, LASTN, ALLN, BIRTHD, TEL, ADDRESS, SEX, CITY, "
                                   "BDATE, DAMAN, BLOOD, autono, RISKOFFULL) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                    [&](QVector<QVariant>& r) {
                        if (i >= size.patients) return false;
                        const int pid = i + 1;
                        // Two patients in three get Arabic names; half are female.
                        const bool arabic = rng.below(3) != 0;
                        const bool female = rng.below(2) == 0;
                        const QString first = arabic ? rng.pick(kArabicFirst) : rng.pick(kLatinFirst);
                        const QString middle = arabic ? rng.pick(kArabicFirst) : rng.pick(kLatinFirst);
                        const QString last = arabic ? rng.pick(kArabicLast) : rng.pick(kLatinLast);
                        // FILENO is the PID as text; the birth date lies 365 to 29564 days back,
                        // the phone is "0" followed by 3000000 to 8999999, DAMAN is null three
                        // times in four, and autono repeats the PID.
                        r << pid << QString::number(pid) << first << middle << last
                          << first + QLatin1Char(' ') + middle + QLatin1Char(' ') + last
                          << data::wallClock(today.addDays(-365 - rng.below(80 * 365)))
                          << QStringLiteral("0%1").arg(3000000 + rng.below(6000000)) << rng.pick(kCities)
                          << QString(female ? QStringLiteral("FEMALE") : QStringLiteral("MALE")) << rng.pick(kCities)
                          << data::wallClock(today.addDays(-rng.below(3650)))
                          << (rng.below(4) ? QVariant() : QVariant(rng.pick(kInsurers)))
                          << QStringList{QStringLiteral("A+"), QStringLiteral("O+"), QStringLiteral("B-")}.at(rng.below(3)) << pid;
                        // Progress is reported every 50000 patients.
                        if (++i % 50000 == 0) say(QStringLiteral("  %1 patients").arg(i));
                        return true;
                    });

    say(QStringLiteral("consultations"));
    i = 0;
    db.executeBatch(QStringLiteral("insert into PATIENTSD (DID, PID, ALLN, DDATE, DTIME, MARAD, FEE, PAY, DIGNOSE, ENDTIME, RISKOFFULL) "
                                   "values (?, ?, (select ALLN from PATIENTS where PID = ?), ?, ?, ?, ?, ?, ?, ?, 0)"),
                    [&](QVector<QVariant>& r) {
                        // With no patients the batch ends at once, since below(0) cannot choose a
                        // PID.
                        if (i >= size.consultations || size.patients == 0) return false;
                        const int pid = 1 + rng.below(size.patients);
                        // Times fall on quarter hours from 8:00 to 17:45, and the end time is 15
                        // minutes (900 s) later; the fee is 20 to 60 in steps of 10 and the
                        // payment equals it.
                        const QTime t(8 + rng.below(10), rng.below(4) * 15);
                        const double fee = 20 + 10 * rng.below(5);
                        r << i + 1 << pid << pid << data::wallClock(today.addDays(-rng.below(3650))) << data::timeOfDay(t)
                          << rng.pick(kDiagnoses) << fee << fee
                          << (rng.below(10) == 0 ? QVariant(QStringLiteral("Patient reports improvement. يشعر بتحسن.")) : QVariant())
                          << data::timeOfDay(t.addSecs(900));
                        // Progress is reported every 200000 consultations.
                        if (++i % 200000 == 0) say(QStringLiteral("  %1 consultations").arg(i));
                        return true;
                    });

    say(QStringLiteral("appointments"));
    i = 0;
    db.executeBatch(QStringLiteral("insert into RENDEZV (RID, PID, ALLN, RDATE, RTIME, RPLAN, RKEY, DOCTOR, USER_, RISKOFFULL) "
                                   "values (?, ?, (select ALLN from PATIENTS where PID = ?), ?, ?, 30, 't', ?, 'reception', 0)"),
                    [&](QVector<QVariant>& r) {
                        if (i >= size.appointments || size.patients == 0) return false;
                        const int pid = 1 + rng.below(size.patients);
                        // Appointment dates run from 60 days before today to 59 days after, on
                        // half hours from 8:00 to 16:30, each with a doctor taken from the list.
                        r << i + 1 << pid << pid << data::wallClock(today.addDays(rng.below(120) - 60))
                          << data::timeOfDay(QTime(8 + rng.below(9), rng.below(2) * 30)) << doctors.value(rng.below(int(doctors.size())));
                        ++i;
                        return true;
                    });

    say(QStringLiteral("accounts"));
    i = 0;
    db.executeBatch(QStringLiteral("insert into ACCOUNTS (ACCNO, MID, ACCNAME, TEL) values (?, ?, ?, ?)"), [&](QVector<QVariant>& r) {
        if (i >= size.accounts) return false;
        const int mid = 1 + i % 3;
        // ACCNO is the group digit followed by i + 1 padded to three digits: i = 4 gives group 2,
        // "2005" and the name "Bank 5".
        r << QStringLiteral("%1%2").arg(mid).arg(i + 1, 3, 10, QLatin1Char('0')) << mid
          << QStringList{QStringLiteral("مصروف %1"), QStringLiteral("Bank %1"), QStringLiteral("Hospital %1")}.at(mid - 1).arg(i + 1)
          << QStringLiteral("01 %1").arg(100000 + i);
        ++i;
        return true;
    });
    i = 0;
    // The insert selects MID, ACCNO and ACCNAME from the account whose ACCNO is built the same way
    // as above, so a = 4 matches "2005"; a row with no matching account inserts nothing.
    db.executeBatch(QStringLiteral("insert into UPDTRANS (ID, MID, ACCNO, ACCNAME, DEBIT, CREDIT, DESCR, TDATE) "
                                   "select ?, MID, ACCNO, ACCNAME, ?, ?, ?, ? from ACCOUNTS where ACCNO = ?"),
                    [&](QVector<QVariant>& r) {
                        if (i >= size.transactions || size.accounts == 0) return false;
                        const int a = rng.below(size.accounts);
                        const int mid = 1 + a % 3;
                        const bool debit = rng.below(2) == 0;
                        // Each entry is either a debit or a credit of 10 to 500 in steps of 10,
                        // with 0 on the other side.
                        r << i + 1 << (debit ? QVariant(double(10 * (1 + rng.below(50)))) : QVariant(0.0))
                          << (debit ? QVariant(0.0) : QVariant(double(10 * (1 + rng.below(50)))))
                          << QStringLiteral("Entry %1").arg(i + 1) << data::wallClock(today.addDays(-rng.below(365)))
                          << QStringLiteral("%1%2").arg(mid).arg(a + 1, 3, 10, QLatin1Char('0'));
                        ++i;
                        return true;
                    });

    // The catalogues the consultation's pickers offer, and the tariffs of operations for
    // the practice's category (M_NO), so that a newcomer sees the pickers work.
    say(QStringLiteral("catalogues"));
    db.execute(QStringLiteral("update MYOPTIONS set M_NO = '1'"));
    const struct { const char* table; const char* columns; QVariantList row; } catalogue[] = {
        {"MEDICAL", "S_NO, NAME, PRICE, UNIT", {"1", "Amoxicillin 500 mg", 4.5, "box"}},
        {"MEDICAL", "S_NO, NAME, PRICE, UNIT", {"2", "Paracetamol 500 mg", 1.2, "box"}},
        {"MEDICAL", "S_NO, NAME, PRICE, UNIT", {"3", "Ibuprofen 400 mg", 2.0, "box"}},
        {"MEDICAL", "S_NO, NAME, PRICE, UNIT", {"4", "باراسيتامول شراب", 1.5, "bottle"}},
        {"MEDICAL", "S_NO, NAME, PRICE, UNIT", {"5", "Salbutamol inhaler", 6.0, "piece"}},
        {"LAB", "ID, NAME, PRICE, REF", {1, "Complete blood count", 8.0, "CBC"}},
        {"LAB", "ID, NAME, PRICE, REF", {2, "Fasting glucose", 3.0, "FBS"}},
        {"LAB", "ID, NAME, PRICE, REF", {3, "تحليل بول", 3.0, "UA"}},
        {"LAB", "ID, NAME, PRICE, REF", {4, "C-reactive protein", 6.0, "CRP"}},
        {"XRAY", "S_NO, NAME, PRICE, CODE", {"1", "Chest X-ray PA", 15.0, "CXR"}},
        {"XRAY", "S_NO, NAME, PRICE, CODE", {"2", "Abdominal ultrasound", 25.0, "US-ABD"}},
        {"XRAY", "S_NO, NAME, PRICE, CODE", {"3", "صورة أشعة للجيوب", 18.0, "SIN"}},
        {"ALLOPERA", "S_NO, M_NO, NAME, KO, BKO", {"1001", "1", "Wound suture", 20, 5}},
        {"ALLOPERA", "S_NO, M_NO, NAME, KO, BKO", {"1002", "1", "Abscess drainage", 30, 10}},
        {"ALLOPERA", "S_NO, M_NO, NAME, KO, BKO", {"1003", "1", "استئصال كيس دهني", 45, 15}},
        {"ALLOPERAW", "CAT, CODE, OPERATION, SURGEON, ANESTHESIA", {"1", "W-01", "Tonsillectomy", 150.0, 60.0}},
        {"ALLOPERAW", "CAT, CODE, OPERATION, SURGEON, ANESTHESIA", {"1", "W-02", "Appendectomy", 250.0, 90.0}},
    };
    for (const auto& c : catalogue) {
        // One placeholder per value: four values give "?, ?, ?, ?".
        const QString marks = QStringList(c.row.size(), QStringLiteral("?")).join(QStringLiteral(", "));
        const QVector<QVariant> values(c.row.begin(), c.row.end());
        db.execute(QStringLiteral("insert into %1 (%2) values (%3)").arg(QLatin1String(c.table), QLatin1String(c.columns), marks),
                   values);
    }

    // Counters hold the next number to give.
    const struct { const char* counter; const char* max; } counters[] = {
        {"NEXTP", "select max(PID) from PATIENTS"}, {"NEXTDET", "select max(DID) from PATIENTSD"},
        {"NEXTREND", "select max(RID) from RENDEZV"}, {"NEXTALL", "select max(ID) from UPDTRANS"},
        {"NEXTDOCTOR", "select max(PID) from DOCTORS"}};
    for (const auto& c : counters) {
        // The next number is the column's max plus 1; if the max comes back null on an empty
        // table, toInt gives 0 and the counter starts at 1.
        const int next = db.execute(QLatin1String(c.max), {})->at(0).toInt() + 1;
        db.execute(QStringLiteral("update %1 set NEXT_ = ?").arg(QLatin1String(c.counter)), {next});
    }
    // Recomputes the selectivity of the name index after the bulk load.
    db.execute(QStringLiteral("set statistics index IX_PATIENTS_ALLN"));
    say(QStringLiteral("done"));
}

// An empty database path is filled in with the generated demo file, so the caller sees the path
// used; scratch must outlive the returned module, since the file lies in it.
std::unique_ptr<core::Tmodul> openPractice(QString& database, const QTemporaryDir& scratch, const QString& fileName)
{
    if (database.isEmpty()) {
        database = QDir(scratch.path()).filePath(fileName);
        generatePractice(database, QStringLiteral("admin"), PracticeSize::demo());
    }
    core::DatabaseSettings settings = core::DatabaseSettings::load();
    settings.location = database;
    auto m = std::make_unique<core::Tmodul>(settings);
    // Opened in the order the program uses: connection, options, schema upgrade, shared datasets.
    m->connectDatabase();
    m->openOptions();
    m->upgradeSchema();
    m->openSharedDatasets();
    return m;
}

}  // namespace bench
