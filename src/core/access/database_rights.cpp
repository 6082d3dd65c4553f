// Rights triggers, grants and the schema level.
#include "core/access/database_rights.h"

#include "data/connection.h"
#include "data/data_error.h"
#include "data/query.h"

namespace core {

namespace {

// Raised with every change of the schema: the upgrade makes the rights and grants again
// only when the level rises, and a server's stations, which never upgrade, tell an older
// schema by it.
constexpr int kSchemaLevel = 2;

const QStringList kAnyRight{QStringLiteral("PATIENTS"), QStringLiteral("RENDEZV"), QStringLiteral("EDARA")};

// The tables whose rows no practice user writes directly.
bool readOnlyForUsers(const QString& table)
{
    return table == QLatin1String("AUDIT_LOG") || table == QLatin1String("PRACTICE_KEY");
}

QStringList names(data::Connection& db, const QString& sql)
{
    data::Query q(&db);
    q.setSql({sql});
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.field(0).asString().trimmed();
    q.close();
    return out;
}

}  // namespace

QString rightRefusedException() { return QStringLiteral("RIGHT_REFUSED"); }

QString ownerCondition()
{
    return QStringLiteral("(CURRENT_USER = 'SYSDBA' OR CURRENT_USER = (SELECT TRIM(MON$OWNER) FROM MON$DATABASE))");
}

QString loginUserNameExpression()
{
    return QStringLiteral("(SELECT FIRST 1 TRIM(L.USERNAME) FROM USERSID L WHERE L.LOGIN_NAME = CURRENT_USER)");
}

QList<GuardedTable> guardedTables()
{
    const QStringList admin{QStringLiteral("EDARA")};
    const QStringList records{QStringLiteral("PATIENTS"), QStringLiteral("EDARA")};
    const QStringList book{QStringLiteral("RENDEZV"), QStringLiteral("PATIENTS")};
    const QStringList texts{QStringLiteral("RENDEZV"), QStringLiteral("EDARA")};
    return {
        // Accounts, the ledger, expenses, users and the practice's options: administration.
        {"ACCOUNTS", admin}, {"UPDTRANS", admin}, {"EXPENS", admin}, {"USERSID", admin}, {"MYOPTIONS", admin},
        // The appointment book and its reminders: the appointments, and the doctor's screen.
        {"RENDEZV", book}, {"REMINDERS", book}, {"REMINDERTEXTS", texts},
        // Visits and medical records: the patient windows, and the merge of duplicates.
        {"PATIENTSD", records}, {"HAMAL", records}, {"GLASSES", records}, {"LAB", records},
        {"MEDICAL", records}, {"XRAY", records}, {"ALLOPERA", records}, {"ALLOPERAW", records},
        // Patients, doctors and guarantors are written from every work area.
        {"PATIENTS", kAnyRight}, {"DOCTORS", kAnyRight}, {"GARANTER", kAnyRight},
        {"NOT_DUPLICATES", kAnyRight}, {"PATIENT_MERGES", kAnyRight}, {"PATIENT_MERGE_ROWS", kAnyRight},
    };
}

QStringList rightsTriggerStatements()
{
    QStringList out{QStringLiteral("CREATE OR ALTER EXCEPTION %1 'This user has no right to change @1'")
                        .arg(rightRefusedException())};
    for (const GuardedTable& g : guardedTables()) {
        QStringList held;
        for (const QString& right : g.rights)
            held << QStringLiteral("UPPER(SUBSTRING(TRIM(U.%1) FROM 1 FOR 1)) IN ('T', 'Y')").arg(right);
        out << QStringLiteral(
                   "CREATE OR ALTER TRIGGER RIGHTS_%1 FOR %1 ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 1 AS\n"
                   "BEGIN\n"
                   "  IF (NOT %4\n"
                   "      AND NOT EXISTS (SELECT 1 FROM USERSID U WHERE U.LOGIN_NAME = CURRENT_USER\n"
                   "                      AND (%2))) THEN\n"
                   "    EXCEPTION %3 USING ('%1');\n"
                   "END")
                   .arg(QLatin1String(g.table), held.join(QStringLiteral(" OR ")), rightRefusedException(), ownerCondition());
    }
    // A user's name and login go together and are the owner's to make, change and remove
    // (with the server's login): an administrator changes rights, never who a login is.
    out << QStringLiteral(
               "CREATE OR ALTER TRIGGER USERSID_LOGIN FOR USERSID ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 2 AS\n"
               "BEGIN\n"
               "  IF (NOT %1 AND (INSERTING OR DELETING OR NEW.LOGIN_NAME IS DISTINCT FROM OLD.LOGIN_NAME\n"
               "      OR NEW.USERNAME IS DISTINCT FROM OLD.USERNAME)) THEN\n"
               "    EXCEPTION %2 USING ('USERSID');\n"
               "END")
               .arg(ownerCondition(), rightRefusedException());
    return out;
}

QStringList grantStatements(data::Connection& db)
{
    QStringList out;
    const QStringList tables = names(db, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"));
    for (const QString& t : tables)
        out << (readOnlyForUsers(t) ? QStringLiteral("GRANT SELECT ON %1 TO PUBLIC")
                                    : QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO PUBLIC"))
                   .arg(t);
    // The audit rows are written by the triggers of the audited tables alone.
    for (const QString& trigger : names(db, QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS "
                                                           "WHERE RDB$TRIGGER_NAME STARTING WITH 'AUDIT_' "
                                                           "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        out << QStringLiteral("GRANT INSERT ON AUDIT_LOG TO TRIGGER %1").arg(trigger);
    for (const QString& g : names(db, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        out << QStringLiteral("GRANT USAGE ON GENERATOR %1 TO PUBLIC").arg(g);
    for (const QString& e : names(db, QStringLiteral("SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        out << QStringLiteral("GRANT USAGE ON EXCEPTION %1 TO PUBLIC").arg(e);
    for (const QString& p : names(db, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        out << QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO PUBLIC").arg(p);
    return out;
}

int programSchemaLevel() { return kSchemaLevel; }

QStringList schemaLevelStatements()
{
    return {QStringLiteral("CREATE TABLE SCHEMA_LEVEL (ID INTEGER NOT NULL PRIMARY KEY, LEVEL_ INTEGER NOT NULL)")};
}

void setSchemaLevel(data::Connection& db)
{
    // Never lowered: an older program upgrading a newer database leaves the newer level.
    db.execute(QStringLiteral("INSERT INTO SCHEMA_LEVEL (ID, LEVEL_) SELECT 1, CAST(? AS INTEGER) FROM RDB$DATABASE "
                              "WHERE NOT EXISTS (SELECT 1 FROM SCHEMA_LEVEL WHERE ID = 1)"),
               {kSchemaLevel});
    db.execute(QStringLiteral("UPDATE SCHEMA_LEVEL SET LEVEL_ = ? WHERE ID = 1 AND LEVEL_ < ?"), {kSchemaLevel, kSchemaLevel});
}

int databaseSchemaLevel(data::Connection& db)
{
    try {
        const auto row = db.execute(QStringLiteral("SELECT LEVEL_ FROM SCHEMA_LEVEL WHERE ID = 1"), {});
        return row && !row->isEmpty() ? row->at(0).toInt() : 0;
    } catch (const data::DataError&) {
        return 0;  // no such table: older than any level
    }
}

QString schemaLevelMismatchText(int databaseLevel, const QString& location, bool english)
{
    if (databaseLevel == kSchemaLevel)
        return {};
    if (databaseLevel < kSchemaLevel)
        return english ? QStringLiteral("The database %1 was made by an older version of the program. The engine's owner "
                                        "brings it up to date, once, with: vandor --database %1 --upgrade")
                                 .arg(location)
                       : QStringLiteral("قاعدة البيانات %1 من نسخة أقدم من البرنامج. يحدّثها مالك قاعدة البيانات مرة واحدة "
                                        "بالأمر: vandor --database %1 --upgrade")
                                 .arg(location);
    return english ? QStringLiteral("The database %1 was brought up to a newer version of the program than this one. "
                                    "Install the newer version on this station.")
                             .arg(location)
                   : QStringLiteral("قاعدة البيانات %1 محدّثة لنسخة من البرنامج أحدث من هذه. ثبّت النسخة الأحدث على "
                                    "هذه المحطة.")
                             .arg(location);
}

}  // namespace core
