// The demo practice, written with plain statements on a connection of its own.
#include "demo_practice.h"

#include "core/schema/database_creation.h"
#include "core/foundation/database_settings.h"
#include "core/access/password_hash.h"
#include "data/connection.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace screens {

namespace {

// Builds the settings for the practice at path with the sysdba login; the fallback password is set
// to the same value as the main one.
core::DatabaseSettings settingsFor(const QString& path)
{
    core::DatabaseSettings s;
    s.location = path;
    s.user = QStringLiteral("sysdba");
    s.password = QStringLiteral("masterkey");
    s.fallbackPassword = s.password;
    return s;
}

// Opens a connection in its constructor, so any function that declares one can run statements on
// it for as long as that object is in scope.
struct Connected {
    explicit Connected(const QString& path)
    {
        db.setLocation(path);
        db.setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
        db.setParam(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
        db.open();
    }
    data::Connection db;
};

// Dates are stored as midnight UTC, and times of day as that time on 1899-12-30. For example,
// clock(QTime(10, 30)) gives 1899-12-30 10:30 UTC.
QDateTime day(const QDate& d) { return QDateTime(d, QTime(0, 0), Qt::UTC); }
QDateTime clock(const QTime& t) { return QDateTime(QDate(1899, 12, 30), t, Qt::UTC); }

}  // namespace

// The statements below assume that the file at path does not exist yet, and that
// createPracticeDatabase leaves behind the tables they write to.
void createDemoPractice(const QString& path)
{
    // This must run first, because it creates the database file and the administrator with
    // kDemoUser and kDemoPassword before the connection below opens that file.
    core::createPracticeDatabase(settingsFor(path), kDemoUser, kDemoPassword);
    Connected c(path);
    data::Connection& db = c.db;
    db.execute(QStringLiteral("update MYOPTIONS set DOCTORNAME = ?, DOCTORTEL = ?, DOCTORSPES = ?, ADOCNAME = ?, "
                              "ADOCSPES = ?, DFEE = ?, M_NO = ?"),
               {QStringLiteral("DR. SALIM HADDAD"), QStringLiteral("011 234 567"), QStringLiteral("Pediatrics"),
                QStringLiteral("د. سليم حداد"), QStringLiteral("طب الأطفال"), 25.0, QStringLiteral("1")});
    // Changes the row with USERID 1. If no such row exists, nothing is updated.
    db.execute(QStringLiteral("update USERSID set DOCTOR = ?, ENG = 'Arabic' where USERID = 1"),
               {QStringLiteral("Salim Haddad")});
    // The second user's password is stored through core::hashPassword, not as plain text. The
    // permission columns take the strings 'True' and 'False'.
    db.execute(QStringLiteral("insert into USERSID (USERID, USERNAME, PASS, PATIENTS, RENDEZV, EDARA, ENG, DOCTOR) "
                              "values (2, ?, ?, 'True', 'True', 'False', 'Arabic', ?)"),
               {QStringLiteral("reception"), core::hashPassword(QStringLiteral("desk")), QStringLiteral("Salim Haddad")});

    // Doctor PIDs 1 and 2 are fixed here, and each doctor's ALLN is given as a literal.
    const struct { int pid; const char* first; const char* last; const char* alln; } doctors[] = {
        {1, "Salim", "Haddad", "Salim Haddad"}, {2, "Rana", "Khoury", "Rana Khoury"}};
    for (const auto& d : doctors)
        db.execute(QStringLiteral("insert into DOCTORS (PID, FIRSTN, LASTN, ALLN, MYMIN) values (?, ?, ?, ?, 20)"),
                   {d.pid, QString::fromUtf8(d.first), QString::fromUtf8(d.last), QString::fromUtf8(d.alln)});

    // Each patient's PID also sets the file number and the birth date in the loop below.
    const struct { int pid; const char* first; const char* last; const char* sex; const char* tel; } patients[] = {
        {1, "Maya", "Nasser", "Female", "0933 111 222"},
        {2, "Karim", "Saleh", "Male", "0944 333 444"},
        {3, "Layla", "Daher", "Female", "0955 555 666"},
        {4, "دلال", "الحسيني", "Female", "+1 555 0101"},
        {5, "محمد", "العلي", "Male", "+963 11 222 3344"},
        {6, "دلال", "الحسينى", "Female", "+1 555 0102"},  // a likely second file of patient 4
    };
    for (const auto& p : patients) {
        // ALLN joins the first and last names with a single space, for example "Maya Nasser".
        const QString alln = QString::fromUtf8(p.first) + QLatin1Char(' ') + QString::fromUtf8(p.last);
        // FILENO is 100 + PID, so PID 3 gets "103". BDATE is today minus 30 × PID days, so PID 2
        // gets a date 60 days ago. Every patient is assigned to Salim Haddad.
        db.execute(QStringLiteral("insert into PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN, SEX, TEL, DOCTOR, BDATE) "
                                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {p.pid, QString::number(100 + p.pid), QString::fromUtf8(p.first), QString::fromUtf8(p.last), alln,
                    QString::fromUtf8(p.sex), QString::fromUtf8(p.tel), QStringLiteral("Salim Haddad"),
                    day(QDate::currentDate().addDays(-30 * p.pid))});
    }
    db.execute(QStringLiteral("update PATIENTS set ADDRESS = ? where PID = 4"), {QStringLiteral("12 Elm St")});
    db.execute(QStringLiteral("update PATIENTS set ADDRESS = ? where PID = 5"), {QStringLiteral("شارع بغداد 7")});
    // DID 1 is a single visit for Maya, three days ago at 10:30, with FEE equal to PAY.
    db.execute(QStringLiteral("insert into PATIENTSD (DID, PID, ALLN, DDATE, DTIME, MARAD, FEE, PAY) "
                              "values (1, 1, 'Maya Nasser', ?, ?, 'Otitis media', 25, 25)"),
               {day(QDate::currentDate().addDays(-3)), clock(QTime(10, 30))});
    // Karim, the first patient in the lists, has a few visits to chart and list.
    const struct { int did; int daysAgo; int weight; int height; const char* diagnosis; } visits[] = {
        {2, 200, 18, 105, "Bronchitis"}, {3, 120, 19, 108, "التهاب اللوزتين"}, {4, 30, 21, 112, "Check-up 6/12"}};
    // DIDs 2 to 4 follow the DID 1 above. The parameters go in placeholder order: DID, date, the
    // 9:15 time, MARAD, weight, height, and then the same two-line DIGNOSE text for every visit.
    // Each visit has a fee of 30.
    for (const auto& v : visits)
        db.execute(QStringLiteral("insert into PATIENTSD (DID, PID, ALLN, DDATE, DTIME, MARAD, DWEIGTH, DHEIGTH, FEE, PAY, DIGNOSE) "
                                  "values (?, 2, 'Karim Saleh', ?, ?, ?, ?, ?, 30, 30, ?)"),
                   {v.did, day(QDate::currentDate().addDays(-v.daysAgo)), clock(QTime(9, 15)), QString::fromUtf8(v.diagnosis),
                    v.weight, v.height, QStringLiteral("حرارة 38.5، سعال منذ 3 أيام\nTemp 38.5 C, cough for 3 days")});
    // PIDs 1, 4 and 6 all get the same BIRTHD, and this runs after the inserts that give BDATE.
    db.execute(QStringLiteral("update PATIENTS set BIRTHD = ? where PID in (1, 4, 6)"), {day(QDate(1984, 3, 7))});
    // Both accounts belong to MID 1 and are inserted with zero debit, credit and balance.
    db.execute(QStringLiteral("insert into ACCOUNTS (ACCNO, MID, ACCNAME, TEL, DEBIT, CREDIT, BALANCE) "
                              "values ('1', 1, ?, '+1 555 0199', 0, 0, 0)"), {QStringLiteral("إيجار العيادة")});
    db.execute(QStringLiteral("insert into ACCOUNTS (ACCNO, MID, ACCNAME, TEL, DEBIT, CREDIT, BALANCE) "
                              "values ('2', 1, 'Cleaning', '0933 777 888', 0, 0, 0)"));
    // Account '1' gets two entries: a debit of 1250.75 two days ago with no patient, and a credit
    // of 300 yesterday linked to Maya Nasser.
    db.execute(QStringLiteral("insert into UPDTRANS (ID, MID, ACCNO, ACCNAME, DEBIT, CREDIT, DESCR, TDATE, PATIENT) "
                              "values (1, 1, '1', ?, 1250.75, 0, ?, ?, '')"),
               {QStringLiteral("إيجار العيادة"), QStringLiteral("إيجار شهر 12"), day(QDate::currentDate().addDays(-2))});
    db.execute(QStringLiteral("insert into UPDTRANS (ID, MID, ACCNO, ACCNAME, DEBIT, CREDIT, DESCR, TDATE, PATIENT) "
                              "values (2, 1, '1', ?, 0, 300, 'Refund, deposit', ?, 'Maya Nasser')"),
               {QStringLiteral("إيجار العيادة"), day(QDate::currentDate().addDays(-1))});
    // Both appointments are for today, Karim at 11:00 and PID 4 at 9:00. Each one stores the
    // patient's phone number as CLINIC.
    db.execute(QStringLiteral("insert into RENDEZV (RID, PID, ALLN, RDATE, RTIME, RSTATUS, RPLAN, CLINIC, DOCTOR) "
                              "values (1, 2, 'Karim Saleh', ?, ?, 'Normal', 20, '0944 333 444', 'Salim Haddad')"),
               {day(QDate::currentDate()), clock(QTime(11, 0))});
    db.execute(QStringLiteral("insert into RENDEZV (RID, PID, ALLN, RDATE, RTIME, RSTATUS, RPLAN, CLINIC, DOCTOR) "
                              "values (2, 4, ?, ?, ?, 'Emmergency', 30, '+1 555 0101', 'Salim Haddad')"),
               {QStringLiteral("دلال الحسيني"), day(QDate::currentDate()), clock(QTime(9, 0))});
    // The pickers' catalogues, the operation tariffs of the practice's category and the insurers.
    for (const char* statement : {
             "insert into MEDICAL (S_NO, NAME, PRICE) values ('1', 'Amoxicillin 250 mg/5 ml', 4.5)",
             "insert into MEDICAL (S_NO, NAME, PRICE) values ('2', 'باراسيتامول شراب', 1.5)",
             "insert into LAB (ID, NAME, PRICE) values (1, 'Complete blood count', 8)",
             "insert into XRAY (S_NO, NAME, PRICE) values ('1', 'Chest X-ray PA', 15)",
             "insert into ALLOPERA (S_NO, M_NO, NAME, KO, BKO) values ('1001', '1', 'Wound suture', 20, 5)",
             "insert into ALLOPERAW (CAT, CODE, OPERATION, SURGEON, ANESTHESIA) values ('1', 'W-01', 'Tonsillectomy', 150, 60)",
             "insert into GARANTER (ID, NAME) values (1, 'National Insurance')",
         })
        db.execute(QString::fromUtf8(statement));
}

// Opens its own connection to the existing file and sets ENG for the user with USERID 1 only.
void setAdminLanguage(const QString& path, const QString& language)
{
    Connected c(path);
    c.db.execute(QStringLiteral("update USERSID set ENG = ? where USERID = 1"), {language});
}

}  // namespace screens
