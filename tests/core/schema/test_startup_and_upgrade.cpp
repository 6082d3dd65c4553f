// Start-up on new and older databases: creation, the upgrade groups with the autono
// renumbering, the trigger and the file-number index, the hashing of passwords, and
// that a second start changes nothing.
#include "core/schema/database_creation.h"
#include "core/data_module/p_modul.h"
#include "core/access/password_hash.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "core/schema/old_database.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

using oldschema::Patient;

// Builds a connection with the server login every test uses; the caller owns it.
std::unique_ptr<data::Connection> open(const QString& path)
{
    auto c = std::make_unique<data::Connection>();
    c->setLocation(path);
    c->setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
    c->setParam(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
    return c;
}

// Every query passed here yields a single value, read as at(0) of what execute returns.
QVariant scalar(data::Connection& db, const QString& sql, const QVector<QVariant>& params = {})
{
    return db.execute(sql, params)->at(0);
}

// Everything a start could touch, as one text: patients, users and the catalogue.
QString snapshot(const QString& path)
{
    // list() folds the rows into one text and coalesce prints '-' for NULL, so equal snapshots
    // mean no patient number, file number, name or password changed and the counts of user fields,
    // indexes and triggers are the same.
    auto db = open(path);
    QStringList out;
    for (const char* sql : {"select list(PID || ':' || coalesce(autono, '-') || ':' || coalesce(FILENO, '-') || ':' || ALLN, '|') from "
                            "(select * from PATIENTS order by PID)",
                            "select list(USERNAME || ':' || PASS, '|') from (select * from USERSID order by USERID)",
                            "select count(*) from rdb$relation_fields where rdb$system_flag = 0",
                            "select count(*) from rdb$indices where rdb$system_flag = 0",
                            "select count(*) from rdb$triggers where rdb$system_flag = 0"})
        out << scalar(*db, QString::fromLatin1(sql)).toString();
    return out.join(QLatin1Char('\n'));
}

QList<Patient> somePatients()
{
    // Amal has no middle name and no file number, and the PID 0 row is one the program never
    // lists.
    return {{QStringLiteral("Zaid"), QStringLiteral("K"), QStringLiteral("Haddad"), 5, QStringLiteral("F5")},
            {QStringLiteral("Amal"), QString(), QStringLiteral("Nasr"), 7, QString()},
            {QStringLiteral("نور"), QStringLiteral("م"), QStringLiteral("حداد"), 9, QStringLiteral("F9")},
            {QStringLiteral("Hidden"), QString(), QStringLiteral("Row"), 0, QStringLiteral("F0")}};
}

TEST(Startup, NewDatabaseHasEverySchemaObjectCounterRowOptionsRowAndAFirstUserWithAllRights)
{
    const QString path = testsupport::freshPracticeDatabase();
    auto db = open(path);
    // A new database uses SQL dialect 1 and the WIN1256 character set.
    EXPECT_EQ(scalar(*db, QStringLiteral("select mon$sql_dialect from mon$database")).toInt(), 1);
    EXPECT_EQ(scalar(*db, QStringLiteral("select trim(rdb$character_set_name) from rdb$database")).toString(), QStringLiteral("WIN1256"));
    for (const char* counter : {"NEXTP", "NEXTDET", "NEXTREND", "NEXTALL", "NEXTMED", "NEXTDOCTOR", "NEXTGLA"})
        EXPECT_EQ(scalar(*db, QStringLiteral("select list(NEXT_) from %1").arg(QLatin1String(counter))).toString(), QStringLiteral("1")) << counter;
    // The window count appended to the row shows there is exactly one options row.
    EXPECT_EQ(scalar(*db, QStringLiteral("select SERVERIP || '/' || CLIENTIP || '/' || count(*) over () from MYOPTIONS")).toString(),
              QStringLiteral("NA/NA/1"));
    EXPECT_EQ(scalar(*db, QStringLiteral("select count(*) from rdb$triggers where rdb$trigger_name = 'PATIENTSTRIGGER2'")).toInt(), 1);
    EXPECT_EQ(scalar(*db, QStringLiteral("select rdb$unique_flag from rdb$indices where rdb$index_name = 'PATIENTSINDEX2'")).toInt(), 1);
    EXPECT_EQ(scalar(*db, QStringLiteral("select USERNAME || PATIENTS || EDARA || RENDEZV from USERSID")).toString(),
              QStringLiteral("adminTrueTrueTrue"));
    const QString pass = scalar(*db, QStringLiteral("select PASS from USERSID")).toString();
    // The stored password verifies against the known admin password but differs from it, so it is
    // kept as a hash.
    EXPECT_TRUE(core::verifyPassword(testsupport::kAdminPassword, pass));
    EXPECT_NE(pass, testsupport::kAdminPassword);
}

TEST(Startup, TriggerNumbersPatientsInsertedWithoutAutonoAndKeepsAGivenOne)
{
    auto db = open(testsupport::freshPracticeDatabase());
    db->execute(QStringLiteral("insert into PATIENTS (PID, FILENO, ALLN) values (1, 'a', 'x')"));
    db->execute(QStringLiteral("insert into PATIENTS (PID, FILENO, ALLN, autono) values (2, 'b', 'y', 1)"));
    db->execute(QStringLiteral("insert into PATIENTS (PID, FILENO, ALLN) values (3, 'c', 'z')"));
    // Worked numbers: PID 1 gets 1, PID 2 keeps its given 1, PID 3 gets 2; a given number neither
    // moves the count on nor has to be unique.
    EXPECT_EQ(scalar(*db, QStringLiteral("select list(autono, ',') from (select autono from PATIENTS order by PID)")).toString(),
              QStringLiteral("1,1,2"));
}

TEST(Startup, UpgradeNumbersListedPatientsByNameOnceAndASecondStartChangesNothing)
{
    const QString path = testsupport::newPath(QStringLiteral("old"));
    // Empty options keep withFileNo true, so the old PATIENTS table has FILENO.
    oldschema::create(path, {}, somePatients(), {{QStringLiteral("reception"), QStringLiteral("pw1")}});
    // reset() destroys the module right after its start, so the checks below see only what the
    // start stored.
    testsupport::startModul(path, QStringLiteral("pw1"), QStringLiteral("reception")).reset();

    auto db = open(path);
    // By full name: "Amal  Nasr" < "Zaid K Haddad" < the Arabic name; PID 0 stays unnumbered.
    EXPECT_EQ(scalar(*db, QStringLiteral("select list(PID || '=' || coalesce(autono, '-'), ',') from (select * from PATIENTS order by PID)")).toString(),
              QStringLiteral("0=-,5=2,7=1,9=3"));
    // The NULL file number of PID 7 now reads "7", its PID.
    EXPECT_EQ(scalar(*db, QStringLiteral("select FILENO from PATIENTS where PID = 7")).toString(), QStringLiteral("7"));
    EXPECT_EQ(scalar(*db, QStringLiteral("select ALLN from PATIENTS where PID = 7")).toString(), QStringLiteral("Amal  Nasr"));
    // The upgrade added the DOCTORS columns that the old database lacked.
    for (const char* column : {"F0", "F6", "MYMIN", "PATIENTSNO"})
        EXPECT_EQ(scalar(*db, QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = 'DOCTORS' and rdb$field_name = ?"),
                         {QString::fromLatin1(column)}).toInt(), 1) << column;
    db->close();

    // A second start by the same user must leave the snapshot unchanged.
    const QString before = snapshot(path);
    testsupport::startModul(path, QStringLiteral("pw1"), QStringLiteral("reception")).reset();
    EXPECT_EQ(snapshot(path), before);
}

TEST(Startup, WithoutFileNoTheRenumberingFailsButTheSameStartAddsFileNumbersAndTheIndex)
{
    const QString path = testsupport::newPath(QStringLiteral("older"));
    oldschema::create(path, {.withFileNo = false}, somePatients(), {{QStringLiteral("reception"), QStringLiteral("pw1")}});
    auto m = testsupport::startModul(path, QStringLiteral("pw1"), QStringLiteral("reception"));

    auto db = open(path);
    // No row gets an autono on this start.
    EXPECT_EQ(scalar(*db, QStringLiteral("select count(*) from PATIENTS where autono is not null")).toInt(), 0);
    // The file numbers read as the PIDs 0, 5, 7 and 9, and the unique index on them exists.
    EXPECT_EQ(scalar(*db, QStringLiteral("select list(FILENO, ',') from (select FILENO from PATIENTS order by PID)")).toString(),
              QStringLiteral("0,5,7,9"));
    EXPECT_EQ(scalar(*db, QStringLiteral("select count(*) from rdb$indices where rdb$index_name = 'PATIENTSINDEX2'")).toInt(), 1);

    // Only patients inserted later are numbered, by the trigger.
    m->qpatients->append();
    m->qpatients->field(QStringLiteral("FIRSTN")).setString(QStringLiteral("New"));
    m->qpatients->post();
    EXPECT_EQ(scalar(*db, QStringLiteral("select autono from PATIENTS where FIRSTN = 'New'")).toInt(), 1);
}

TEST(Startup, DuplicateFileNumbersLeaveTheIndexOutAndTheProgramStillStarts)
{
    const QString path = testsupport::newPath(QStringLiteral("dup"));
    // Both rows share the file number "X", so a unique index over the file numbers cannot be
    // built.
    QList<Patient> twins{{QStringLiteral("A"), QString(), QStringLiteral("One"), 1, QStringLiteral("X")},
                         {QStringLiteral("B"), QString(), QStringLiteral("Two"), 2, QStringLiteral("X")}};
    oldschema::create(path, {}, twins, {{QStringLiteral("u"), QStringLiteral("pw")}});
    EXPECT_NO_THROW(testsupport::startModul(path, QStringLiteral("pw"), QStringLiteral("u")).reset());
    auto db = open(path);
    EXPECT_EQ(scalar(*db, QStringLiteral("select count(*) from rdb$indices where rdb$index_name = 'PATIENTSINDEX2'")).toInt(), 0);
}

TEST(Startup, UpgradeReplacesClearPasswordsByHashesAndTheUsersStillLogIn)
{
    const QString path = testsupport::newPath(QStringLiteral("pw"));
    oldschema::create(path, {}, {}, {{QStringLiteral("first"), QStringLiteral("abc")},
                                     {QStringLiteral("padded"), QStringLiteral(" xyz ")}});
    auto m = testsupport::startModul(path, QStringLiteral("abc"), QStringLiteral("first"));
    EXPECT_EQ(m->session.CurrentUserName, QStringLiteral("first"));
    auto db = open(path);
    // Both rows now hold argon2id hashes, the padded one included, and no clear password remains.
    EXPECT_EQ(scalar(*db, QStringLiteral("select count(*) from USERSID where PASS starting with '$argon2id$'")).toInt(), 2);
    EXPECT_EQ(scalar(*db, QStringLiteral("select count(*) from USERSID where PASS in ('abc', ' xyz ')")).toInt(), 0);
    // A password stored with surrounding blanks can never be matched: typed text is trimmed.
    EXPECT_THROW(testsupport::startModul(path, QStringLiteral(" xyz "), QStringLiteral("padded")), std::runtime_error);
}

TEST(Startup, RowWithPidZeroIsNeverListed)
{
    const QString path = testsupport::freshPracticeDatabase();
    auto db = open(path);
    db->execute(QStringLiteral("insert into PATIENTS (PID, FILENO, ALLN) values (0, 'z', 'Zero')"));
    db->execute(QStringLiteral("insert into PATIENTS (PID, FILENO, ALLN) values (4, 'f', 'Four')"));
    auto m = testsupport::startModul(path);
    // Only the PID 4 row is listed; the PID 0 row is left out.
    EXPECT_EQ(m->qpatients->recordCount(), 1);
    EXPECT_EQ(m->qpatients->field(QStringLiteral("PID")).asInteger(), 4);
}

TEST(Startup, AnUnreachableDatabaseStopsTheStartWithItsLocation)
{
    // The path was never created, so the start fails and its StartupError message must name the
    // configured location.
    core::Tmodul m(testsupport::settingsFor(testsupport::newPath(QStringLiteral("nowhere"))));
    try {
        m.start(testsupport::onceWith(QStringLiteral("x"), QStringLiteral("x")));
        FAIL() << "started";
    } catch (const core::StartupError& e) {
        EXPECT_TRUE(e.message().contains(m.settings.location)) << e.message().toStdString();
    }
}

TEST(Startup, CreatingOverAnExistingDatabaseIsRefused)
{
    const QString path = testsupport::freshPracticeDatabase();
    // Creating a database at a path that already holds one throws instead of overwriting it.
    EXPECT_THROW(core::createPracticeDatabase(testsupport::settingsFor(path), QStringLiteral("x"), QStringLiteral("y")),
                 std::runtime_error);
}

}  // namespace
