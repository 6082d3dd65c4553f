// The audit trail's schema objects, the triggers written from each table's columns, the
// context the program hands them, and the reading side the Audit window uses.
#include "core/audit/audit_trail.h"

#include "core/access/database_rights.h"
#include "data/connection.h"
#include "data/query.h"

#include <algorithm>

namespace core {

namespace {

struct Audited {
    const char* table;
    const char* key;      // column that names the row
    const char* patient;  // column holding the patient's PID, if any
};

constexpr Audited kAudited[] = {
    {"PATIENTS", "PID", "PID"},   {"PATIENTSD", "DID", "PID"}, {"RENDEZV", "RID", "PID"},
    {"UPDTRANS", "ID", nullptr},  {"ACCOUNTS", "ACCNO", nullptr}, {"USERSID", "USERID", nullptr},
    {"MYOPTIONS", "ID", nullptr},
};

const QString kArrow = QStringLiteral(" -> ");

// Engine type code of RDB$FIELDS.
constexpr int kBlobType = 261;

// Changes up to this many characters are kept in a text column of the row; longer ones,
// and those holding notes, in a blob. A blob is stored apart from its row, on a page of
// its own: one more page to write with nearly every audited change.
constexpr int kShortChanges = 4000;

int countOf(data::Connection& db, const QString& sql, const QVector<QVariant>& params)
{
    const auto row = db.execute(sql, params);
    return row ? row->at(0).toInt() : 0;
}

bool hasColumn(data::Connection& db, const QString& table, const QString& column)
{
    return countOf(db, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?"),
                   {table, column}) > 0;
}

// Whether AUDIT_LOG keeps short changes apart from long ones (older databases hold every
// change in the blob CHANGES).
bool changesSplit(data::Connection& db)
{
    return hasColumn(db, QStringLiteral("AUDIT_LOG"), QStringLiteral("CHANGES_LONG")) &&
           hasColumn(db, QStringLiteral("AUDIT_LOG"), QStringLiteral("CHANGES_TEXT"));
}

struct ColumnInfo {
    QString name;
    int type = 0;
    int subType = 0;
    int length = 0;  // characters of a text column
};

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

// Engine type codes of RDB$FIELDS for text columns, which go into the line as they are.
constexpr int kCharType = 14;
constexpr int kVarcharType = 37;

// A column's value as text inside the trigger (null when the value is null); other
// types as the engine casts them.
QString valueText(const ColumnInfo& c, const char* which)
{
    const QString ref = QLatin1String(which) + QLatin1Char('.') + c.name;
    if (c.type == kCharType || c.type == kVarcharType)
        return ref;
    return QStringLiteral("CAST(%1 AS VARCHAR(400))").arg(ref);
}

// The part of a line from its column's colon to the arrow: " " and the value before. A
// value holding " ->" would make the arrow ambiguous: its length then stands between the
// colon and the blank, so the reader knows where the value ends (parseAuditChanges).
QString lengthMark(const QString& before)
{
    return QStringLiteral("IIF(POSITION(' ->' IN %1) > 0, CHAR_LENGTH(%1) || ':', '') || ' ' || %1").arg(before);
}

// The statements that add one column's line to the changes. An insert lists the columns
// that hold a value, a delete those that held one, an update those whose value changed;
// a column with nothing to list costs one comparison. Each line of c begins with its line
// break, held in the literal: one concatenation fewer a line, and the first break is
// dropped once at the end.
struct ColumnLines {
    QString inserted;
    QString deleted;
    QString updated;
};

ColumnLines linesFor(const ColumnInfo& c)
{
    const QString name = c.name;
    const auto when = [&name](const QString& test, const QString& add) {
        return QStringLiteral("    IF (%1) THEN\n      %2\n").arg(test.arg(name), add);
    };
    const QString isNew = QStringLiteral("NEW.%1 IS NOT NULL");
    const QString wasOld = QStringLiteral("OLD.%1 IS NOT NULL");
    const QString changed = QStringLiteral("NEW.%1 IS DISTINCT FROM OLD.%1");
    if (name == QLatin1String("PASS")) {
        // Never the password, nor its hash.
        const QString add = QStringLiteral("c = c || '\nPASS: password changed';");
        return {when(isNew, add), when(wasOld, add), when(changed, add)};
    }
    if (c.type == kBlobType && c.subType != 1) {
        const QString add = QStringLiteral("c = c || '\n%1: (picture) -> (changed)';").arg(name);
        return {when(isNew, add), when(wasOld, add), when(changed, add)};
    }
    if (c.type == kBlobType) {
        // Notes can be long: they go into a blob of their own, on one line each.
        const auto note = [&name](const char* which) {
            return QStringLiteral("REPLACE(REPLACE(COALESCE(%1.%2, ''), cr, ''), nl, ' ')").arg(QLatin1String(which), name);
        };
        const QString head = QStringLiteral("b = COALESCE(b, '') || '%1:").arg(name);
        return {when(isNew, head + QStringLiteral("  -> ' || %1 || nl;").arg(note("NEW"))),
                when(wasOld, head + QStringLiteral("' || %1 || ' -> ' || nl;").arg(lengthMark(note("OLD")))),
                when(changed, head + QStringLiteral("' || %1 || ' -> ' || %2 || nl;").arg(lengthMark(note("OLD")), note("NEW")))};
    }
    // Empty text is no value either: an insert or a delete does not list it.
    const bool text = c.type == kVarcharType || c.type == kCharType;
    const QString hasNew = text ? QStringLiteral("NEW.%1 <> ''") : isNew;
    const QString hadOld = text ? QStringLiteral("OLD.%1 <> ''") : wasOld;
    const QString head = QStringLiteral("c = c || '\n%1:").arg(name);
    return {when(hasNew, head + QStringLiteral("  -> ' || %1;").arg(valueText(c, "NEW"))),
            when(hadOld, head + QStringLiteral("' || %1 || ' -> ';").arg(lengthMark(valueText(c, "OLD")))),
            when(changed, head + QStringLiteral("' || %1 || ' -> ' || COALESCE(%2, '');")
                                     .arg(lengthMark(QStringLiteral("COALESCE(%1, '')").arg(valueText(c, "OLD"))),
                                          valueText(c, "NEW")))};
}

// The trigger's body, from AS to END, as the database keeps it.
QString triggerBody(const Audited& a, const QVector<ColumnInfo>& columns, bool split)
{
    QString inserted, deleted, updated;
    // The text of every column changing at once fits in the line buffer: a buffer as
    // small as that keeps each concatenation cheap.
    int room = 16;
    for (const ColumnInfo& c : columns) {
        // The search index's change stamp moves with every change: not a change of its own.
        if (c.name == QLatin1String("CHSTAMP"))
            continue;
        if (c.type != kBlobType)
            room += int(c.name.size()) + 14 + 2 * std::max(c.length, 40);
        else
            room += int(c.name.size()) + 32;
        const ColumnLines lines = linesFor(c);
        inserted += lines.inserted;
        deleted += lines.deleted;
        updated += lines.updated;
    }
    const QString key = QStringLiteral("CAST(COALESCE(NEW.%1, OLD.%1) AS VARCHAR(40))").arg(QLatin1String(a.key));
    const QString patient =
        a.patient ? QStringLiteral("COALESCE(NEW.%1, OLD.%1)").arg(QLatin1String(a.patient)) : QStringLiteral("NULL");
    return QStringLiteral(
               "AS\n"
               "DECLARE VARIABLE c VARCHAR(%7);\n"
               "DECLARE VARIABLE b BLOB SUB_TYPE 1;\n"
               "DECLARE VARIABLE nl CHAR(1);\n"
               "DECLARE VARIABLE cr CHAR(1);\n"
               "DECLARE VARIABLE act CHAR(1);\n"
               "BEGIN\n"
               "  c = '';\n"
               "  nl = ASCII_CHAR(10);\n"
               "  cr = ASCII_CHAR(13);\n"
               "  IF (INSERTING) THEN BEGIN\n"
               "    act = 'I';\n"
               "%2"
               "  END ELSE IF (DELETING) THEN BEGIN\n"
               "    act = 'D';\n"
               "%3"
               "  END ELSE BEGIN\n"
               "    act = 'U';\n"
               "%4"
               "  END\n"
               "  IF (c <> '') THEN\n"
               "    c = SUBSTRING(c FROM 2) || nl;\n"
               "  IF (act <> 'U' OR c <> '' OR b IS NOT NULL) THEN\n"
               "    INSERT INTO AUDIT_LOG (CHANGED_AT, APP_USER, STATION, TABLE_NAME, ROW_KEY, PID, ACTION, %8)\n"
               "    VALUES (CURRENT_TIMESTAMP,\n"
               "      %10,\n"
               "      COALESCE(RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST'), RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'),\n"
               "        RDB$GET_CONTEXT('USER_SESSION', 'STATION'), RDB$GET_CONTEXT('SYSTEM', 'CLIENT_PROCESS')),\n"
               "      '%1', %5, %6, :act, %9);\n"
               "END")
        .arg(QLatin1String(a.table), inserted, deleted, updated, key, patient, QString::number(std::min(room, 32000)),
             split ? QStringLiteral("CHANGES_TEXT, CHANGES_LONG") : QStringLiteral("CHANGES"),
             split ? QStringLiteral("IIF(:b IS NULL AND CHAR_LENGTH(:c) <= %1, :c, NULL),\n"
                                    "      IIF(:b IS NULL AND CHAR_LENGTH(:c) <= %1, NULL, IIF(:b IS NULL, :c, :c || :b))")
                         .arg(kShortChanges)
                   : QStringLiteral("IIF(:b IS NULL, :c, :c || :b)"),
             auditUserExpression());
}

QString triggerHead(const Audited& a, const char* verb)
{
    return QStringLiteral("%2 TRIGGER AUDIT_%1 FOR %1 ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32000\n")
        .arg(QLatin1String(a.table), QLatin1String(verb));
}

}  // namespace

QStringList auditedTables()
{
    QStringList out;
    for (const Audited& a : kAudited)
        out << QLatin1String(a.table);
    return out;
}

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
                       "  CHANGES_TEXT VARCHAR(%1),\n"
                       "  CHANGES_LONG BLOB SUB_TYPE 1,\n"
                       "  CHANGES BLOB SUB_TYPE 1 COMPUTED BY (COALESCE(CHANGES_LONG, CHANGES_TEXT))\n"
                       ")").arg(kShortChanges),
        QStringLiteral("CREATE GENERATOR AUDIT_LOG_ID"),
        QStringLiteral("CREATE EXCEPTION AUDIT_LOG_READ_ONLY 'The audit trail cannot be changed'"),
        QStringLiteral("CREATE TRIGGER AUDIT_LOG_KEEP FOR AUDIT_LOG ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 0 AS\n"
                       "BEGIN\n"
                       "  IF (NOT INSERTING) THEN EXCEPTION AUDIT_LOG_READ_ONLY;\n"
                       "  NEW.ID = GEN_ID(AUDIT_LOG_ID, 1);\n"
                       "END"),
    };
}

QStringList auditTriggerStatements(data::Connection& db)
{
    QStringList out;
    const bool split = changesSplit(db);
    for (const Audited& a : kAudited)
        out << triggerHead(a, "CREATE") + triggerBody(a, columnsOf(db, QLatin1String(a.table)), split);
    return out;
}

QString auditKeyDropStatement() { return QStringLiteral("ALTER TABLE AUDIT_LOG DROP CONSTRAINT PK_AUDIT_LOG"); }

QStringList auditLayoutStatements(data::Connection& db)
{
    // Each step leaves a table the triggers can write to: the text column first; the
    // blob renamed only once no trigger names it (the trigger rewrite that follows writes
    // them again); the computed column last.
    const QString table = QStringLiteral("AUDIT_LOG");
    QStringList out;
    if (!hasColumn(db, table, QStringLiteral("CHANGES_TEXT")))
        out << QStringLiteral("ALTER TABLE AUDIT_LOG ADD CHANGES_TEXT VARCHAR(%1)").arg(kShortChanges);
    if (!hasColumn(db, table, QStringLiteral("CHANGES_LONG"))) {
        for (const Audited& a : kAudited) {
            const QString trigger = QStringLiteral("AUDIT_%1").arg(QLatin1String(a.table));
            if (countOf(db, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?"), {trigger}) > 0)
                out << QStringLiteral("DROP TRIGGER %1").arg(trigger);
        }
        out << QStringLiteral("ALTER TABLE AUDIT_LOG ALTER COLUMN CHANGES TO CHANGES_LONG");
        out << QStringLiteral("ALTER TABLE AUDIT_LOG ADD CHANGES BLOB SUB_TYPE 1 COMPUTED BY (COALESCE(CHANGES_LONG, CHANGES_TEXT))");
    } else if (!hasColumn(db, table, QStringLiteral("CHANGES"))) {
        out << QStringLiteral("ALTER TABLE AUDIT_LOG ADD CHANGES BLOB SUB_TYPE 1 COMPUTED BY (COALESCE(CHANGES_LONG, CHANGES_TEXT))");
    }
    return out;
}

QStringList auditTriggerRewrites(data::Connection& db)
{
    QStringList out;
    const bool split = changesSplit(db);
    for (const Audited& a : kAudited) {
        const QString body = triggerBody(a, columnsOf(db, QLatin1String(a.table)), split);
        data::Query held(&db);
        held.setSql({QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :name")});
        held.setParamText(QStringLiteral("name"), QStringLiteral("AUDIT_%1").arg(QLatin1String(a.table)));
        held.open();
        held.first();
        const bool current = !held.eof() && held.field(0).asString().trimmed() == body;
        held.close();
        if (!current)
            out << triggerHead(a, "CREATE OR ALTER") + body;
    }
    return out;
}

QString auditUserExpression()
{
    return QStringLiteral("IIF(%1, COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'APP_USER'), CURRENT_USER), "
                          "COALESCE(%2, CURRENT_USER))")
        .arg(ownerCondition(), loginUserNameExpression());
}

void setAuditUser(data::Connection& db, const QString& userName)
{
    db.setContextVariable(QStringLiteral("APP_USER"), userName);
}

void setAuditStation(data::Connection& db, const QString& station)
{
    db.setContextVariable(QStringLiteral("STATION"), station);
}

QVector<AuditChange> parseAuditChanges(const QString& changes)
{
    QVector<AuditChange> out;
    for (const QString& line : changes.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int colon = int(line.indexOf(QLatin1Char(':')));
        AuditChange c;
        c.column = colon < 0 ? line : line.left(colon);
        // "COLUMN:N: before -> after": the value before is N characters long (it holds
        // " ->" itself); else "COLUMN: before -> after", the first arrow the one.
        int at = colon + 1;
        int length = -1;
        if (colon >= 0) {
            while (at < line.size() && line[at] >= QLatin1Char('0') && line[at] <= QLatin1Char('9'))
                ++at;
            if (at > colon + 1 && at + 1 < line.size() && line[at] == QLatin1Char(':') && line[at + 1] == QLatin1Char(' ')) {
                length = line.mid(colon + 1, at - colon - 1).toInt();
                ++at;
            } else {
                at = colon + 1;
            }
        }
        const QString rest = colon < 0 ? QString() : line.mid(at + 1);
        const int arrow = int(length >= 0 && rest.mid(length, kArrow.size()) == kArrow ? length : rest.indexOf(kArrow));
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
    db.setContextVariable(QStringLiteral("AUDIT_FROM"), f.from.isValid() ? f.from.toString(Qt::ISODate) : QString());
    db.setContextVariable(QStringLiteral("AUDIT_TO"), f.to.isValid() ? f.to.addDays(1).toString(Qt::ISODate) : QString());
    db.setContextVariable(QStringLiteral("AUDIT_USER"), f.user);
    db.setContextVariable(QStringLiteral("AUDIT_TABLE"), f.table);
    db.setContextVariable(QStringLiteral("AUDIT_PID"), f.patient != 0 ? QString::number(f.patient) : QString());
}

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
