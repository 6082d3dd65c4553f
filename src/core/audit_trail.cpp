// The audit trail's schema objects, the triggers written from each table's columns, the
// context the program hands them, and the reading side the Audit window uses.
#include "core/audit_trail.h"

#include "data/connection.h"
#include "data/query.h"

#include <algorithm>

namespace core {

namespace {

// One audited table: key and patient are column names put into the trigger text as they stand.
struct Audited {
    const char* table;
    const char* key;      // column that names the row
    const char* patient;  // column holding the patient's PID, if any
};

// The order here is the order of auditedTables() and of the triggers auditTriggerStatements()
// returns.
constexpr Audited kAudited[] = {
    {"PATIENTS", "PID", "PID"},   {"PATIENTSD", "DID", "PID"}, {"RENDEZV", "RID", "PID"},
    {"UPDTRANS", "ID", nullptr},  {"ACCOUNTS", "ACCNO", nullptr}, {"USERSID", "USERID", nullptr},
    {"MYOPTIONS", "ID", nullptr},
};

// The separator the triggers write between old and new values; parseAuditChanges splits on it.
const QString kArrow = QStringLiteral(" -> ");

// Engine type code of RDB$FIELDS.
constexpr int kBlobType = 261;

struct ColumnInfo {
    QString name;
    int type = 0;
    int subType = 0;
    int length = 0;  // characters of a text column
};

// The table's stored columns in their declared order, so the trigger records changes in that
// order; computed columns are left out. Length is the character length, else the byte length, else
// 0.
QVector<ColumnInfo> columnsOf(data::Connection& db, const QString& table)
{
    data::Query q(&db);
    q.setSql({QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SUB_TYPE, 0), "
                             "COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH, 0)"),
              QStringLiteral("FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"),
              QStringLiteral("WHERE RF.RDB$RELATION_NAME = :tab AND F.RDB$COMPUTED_BLR IS NULL"),
              QStringLiteral("ORDER BY RF.RDB$FIELD_POSITION")});
    q.setParamText(QStringLiteral("tab"), table);
    q.open();
    QVector<ColumnInfo> out;
    for (q.first(); !q.eof(); q.next())
        out.push_back({q.field(0).asString(), q.field(1).asInteger(), q.field(2).asInteger(), q.field(3).asInteger()});
    q.close();
    return out;
}

// A column's value as text inside the trigger ('' for null); dates as the engine writes
// them (the time of day only when it is not midnight).
QString valueText(const ColumnInfo& c, const char* which)
{
    const QString ref = QLatin1String(which) + QLatin1Char('.') + c.name;
    return QStringLiteral("COALESCE(CAST(%1 AS VARCHAR(400)), '')").arg(ref);
}

// Builds one AFTER INSERT OR UPDATE OR DELETE trigger. Short values are added to c, long text
// blobs to b, and the row is written with b appended after c.
QString triggerFor(const Audited& a, const QVector<ColumnInfo>& columns)
{
    QStringList body;
    // The text of every column changing at once fits in the line buffer: a buffer as
    // small as that keeps each concatenation cheap.
    int room = 16;
    for (const ColumnInfo& c : columns) {
        // The search index's change stamp moves with every change: not a change of its own.
        if (c.name == QLatin1String("CHSTAMP"))
            continue;
        // Each non-blob column reserves its name, 8 characters for the separators and two values
        // of at least 40 characters: a column NAME of 60 characters adds 4 + 8 + 120 = 132.
        if (c.type != kBlobType)
            room += int(c.name.size()) + 8 + 2 * std::max(c.length, 40);
        else
            room += int(c.name.size()) + 32;
        // IS DISTINCT FROM treats two nulls as equal and a null against a value as a change, so
        // inserts record the columns that got a value and deletes record those that had one.
        const QString changed = QStringLiteral("  IF (NEW.%1 IS DISTINCT FROM OLD.%1) THEN\n    ").arg(c.name);
        if (c.name == QLatin1String("PASS")) {
            // Never the password, nor its hash.
            body << changed + QStringLiteral("c = c || 'PASS: password changed' || nl;");
        } else if (c.type == kBlobType && c.subType != 1) {
            // Blobs of a sub-type other than 1 are recorded only as changed, never by content.
            body << changed + QStringLiteral("c = c || '%1: (picture) -> (changed)' || nl;").arg(c.name);
        } else if (c.type == kBlobType) {
            // Notes can be long: they go into a blob of their own, on one line each.
            body << changed +
                        QStringLiteral("b = COALESCE(b, '') || '%1: ' || REPLACE(REPLACE(COALESCE(OLD.%1, ''), cr, ''), nl, ' ') "
                                       "|| ' -> ' || REPLACE(REPLACE(COALESCE(NEW.%1, ''), cr, ''), nl, ' ') || nl;")
                            .arg(c.name);
        } else {
            body << changed + QStringLiteral("c = c || '%1: ' || %2 || ' -> ' || %3 || nl;")
                                  .arg(c.name, valueText(c, "OLD"), valueText(c, "NEW"));
        }
    }
    // COALESCE takes OLD's key when NEW is null, so deleted rows are still named.
    const QString key = QStringLiteral("CAST(COALESCE(NEW.%1, OLD.%1) AS VARCHAR(40))").arg(QLatin1String(a.key));
    const QString patient =
        a.patient ? QStringLiteral("COALESCE(NEW.%1, OLD.%1)").arg(QLatin1String(a.patient)) : QStringLiteral("NULL");
    const QString table = QLatin1String(a.table);
    // An update that changed no recorded column writes nothing; inserts and deletes always write a
    // row. The station is the first of client host, client address, the STATION context variable
    // and client process that is not null. The VARCHAR size of c is room capped at 32000.
    return QStringLiteral(
               "CREATE TRIGGER AUDIT_%1 FOR %1 ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32000 AS\n"
               "DECLARE VARIABLE c VARCHAR(%5);\n"
               "DECLARE VARIABLE b BLOB SUB_TYPE 1;\n"
               "DECLARE VARIABLE nl CHAR(1);\n"
               "DECLARE VARIABLE cr CHAR(1);\n"
               "DECLARE VARIABLE act CHAR(1);\n"
               "BEGIN\n"
               "  c = '';\n"
               "  nl = ASCII_CHAR(10);\n"
               "  cr = ASCII_CHAR(13);\n"
               "%2\n"
               "  IF (INSERTING) THEN act = 'I'; ELSE IF (UPDATING) THEN act = 'U'; ELSE act = 'D';\n"
               "  IF (act <> 'U' OR c <> '' OR b IS NOT NULL) THEN\n"
               "    INSERT INTO AUDIT_LOG (CHANGED_AT, APP_USER, STATION, TABLE_NAME, ROW_KEY, PID, ACTION, CHANGES)\n"
               "    VALUES (CURRENT_TIMESTAMP,\n"
               "      COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'APP_USER'), CURRENT_USER),\n"
               "      COALESCE(RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST'), RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'),\n"
               "        RDB$GET_CONTEXT('USER_SESSION', 'STATION'), RDB$GET_CONTEXT('SYSTEM', 'CLIENT_PROCESS')),\n"
               "      '%1', %3, %4, :act, IIF(:b IS NULL, :c, :c || :b));\n"
               "END")
        .arg(table, body.join(QLatin1Char('\n')), key, patient, QString::number(std::min(room, 32000)));
}

}  // namespace

QStringList auditedTables()
{
    QStringList out;
    for (const Audited& a : kAudited)
        out << QLatin1String(a.table);
    return out;
}

// The generator and the exception are created before the trigger that uses them, so the statements
// must run in this order.
QStringList auditTableStatements()
{
    return {
        QStringLiteral("CREATE TABLE AUDIT_LOG (\n"
                       "  ID INTEGER NOT NULL,\n"
                       "  CHANGED_AT DATE,\n"
                       "  APP_USER VARCHAR(40),\n"
                       "  STATION VARCHAR(255),\n"
                       "  TABLE_NAME VARCHAR(31),\n"
                       "  ROW_KEY VARCHAR(40),\n"
                       "  PID INTEGER,\n"
                       "  ACTION CHAR(1),\n"
                       "  CHANGES BLOB SUB_TYPE 1\n"
                       ")"),
        QStringLiteral("ALTER TABLE AUDIT_LOG ADD CONSTRAINT PK_AUDIT_LOG PRIMARY KEY (ID)"),
        QStringLiteral("CREATE GENERATOR AUDIT_LOG_ID"),
        QStringLiteral("CREATE EXCEPTION AUDIT_LOG_READ_ONLY 'The audit trail cannot be changed'"),
        QStringLiteral("CREATE TRIGGER AUDIT_LOG_KEEP FOR AUDIT_LOG ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 0 AS\n"
                       "BEGIN\n"
                       "  IF (NOT INSERTING) THEN EXCEPTION AUDIT_LOG_READ_ONLY;\n"
                       "  NEW.ID = GEN_ID(AUDIT_LOG_ID, 1);\n"
                       "END"),
    };
}

// Reads each table's columns afresh, so the triggers match the schema as it stands when this runs.
QStringList auditTriggerStatements(data::Connection& db)
{
    QStringList out;
    for (const Audited& a : kAudited)
        out << triggerFor(a, columnsOf(db, QLatin1String(a.table)));
    return out;
}

void setAuditUser(data::Connection& db, const QString& userName)
{
    db.setContextVariable(QStringLiteral("APP_USER"), userName);
}

void setAuditStation(data::Connection& db, const QString& station)
{
    db.setContextVariable(QStringLiteral("STATION"), station);
}

// Lines are split on the first ": " and then on the first " -> ". "PASS: password changed" has no
// arrow, so before stays empty and after is "password changed"; a line with no ": " is all column
// name.
QVector<AuditChange> parseAuditChanges(const QString& changes)
{
    QVector<AuditChange> out;
    for (const QString& line : changes.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int colon = line.indexOf(QLatin1String(": "));
        AuditChange c;
        c.column = colon < 0 ? line : line.left(colon);
        const QString rest = colon < 0 ? QString() : line.mid(colon + 2);
        const int arrow = rest.indexOf(kArrow);
        if (arrow < 0) {
            c.after = rest;
        } else {
            c.before = rest.left(arrow);
            c.after = rest.mid(arrow + kArrow.size());
        }
        out.push_back(c);
    }
    return out;
}

void applyAuditFilter(data::Connection& db, const AuditFilter& f)
{
    // Each unset member is handed over as an empty string.
    db.setContextVariable(QStringLiteral("AUDIT_FROM"), f.from.isValid() ? f.from.toString(Qt::ISODate) : QString());
    // The day after the last day is stored because the query compares with <, so changes made on
    // the last day itself are kept.
    db.setContextVariable(QStringLiteral("AUDIT_TO"), f.to.isValid() ? f.to.addDays(1).toString(Qt::ISODate) : QString());
    db.setContextVariable(QStringLiteral("AUDIT_USER"), f.user);
    db.setContextVariable(QStringLiteral("AUDIT_TABLE"), f.table);
    db.setContextVariable(QStringLiteral("AUDIT_PID"), f.patient != 0 ? QString::number(f.patient) : QString());
}

// Each condition passes when its context variable is NULL. IDs come from a generator that only
// counts up, so ordering by ID descending puts the newest first.
QStringList auditQueryLines()
{
    const auto ctx = [](const char* name) {
        return QStringLiteral("RDB$GET_CONTEXT('USER_SESSION', '%1')").arg(QLatin1String(name));
    };
    return {
        QStringLiteral("SELECT ID, CHANGED_AT, APP_USER, STATION, TABLE_NAME, ROW_KEY, PID, ACTION, CHANGES FROM AUDIT_LOG"),
        QStringLiteral("WHERE (%1 IS NULL OR CHANGED_AT >= CAST(%1 AS DATE))").arg(ctx("AUDIT_FROM")),
        QStringLiteral("AND (%1 IS NULL OR CHANGED_AT < CAST(%1 AS DATE))").arg(ctx("AUDIT_TO")),
        QStringLiteral("AND (%1 IS NULL OR APP_USER = %1)").arg(ctx("AUDIT_USER")),
        QStringLiteral("AND (%1 IS NULL OR TABLE_NAME = %1)").arg(ctx("AUDIT_TABLE")),
        QStringLiteral("AND (%1 IS NULL OR PID = CAST(%1 AS INTEGER))").arg(ctx("AUDIT_PID")),
        QStringLiteral("ORDER BY ID DESC"),
    };
}

}  // namespace core
