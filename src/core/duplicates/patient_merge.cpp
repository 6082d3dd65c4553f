// Patient merge and its undo, each one statement (so one transaction) in the database.
#include "core/duplicates/patient_merge.h"

#include "core/audit/audit_trail.h"
#include "core/duplicates/duplicate_index.h"
#include "data/connection.h"
#include "data/field.h"
#include "data/query.h"

namespace core {

namespace {

// The patient's rows by table and key column; the name column is copied from the
// kept patient while the row belongs to them.
struct Moved {
    // Table holding the patient's rows.
    const char* table;
    // Its row key, recorded so each moved row can be found again on undo.
    const char* key;
    const char* name;  // column holding the patient's name, or nullptr
};
// Four tables are moved; the pregnancy table has no name column, so only its PID changes.
constexpr Moved kMoved[] = {
    {"PATIENTSD", "DID", "ALLN"},
    {"RENDEZV", "RID", "ALLN"},
    {"GLASSES", "ID", "ALLN"},
    {"HAMAL", "ID", nullptr},
};

// Builds one loop per table. Each row of the merged patient is first recorded with its key and old
// name, then given the kept PID and name. For the table without a name the old text is a typed
// NULL and no name is set, e.g. "FOR SELECT ID, CAST(NULL AS VARCHAR(72)) FROM HAMAL WHERE PID =
// :gone ... UPDATE HAMAL SET PID = :kept WHERE ID = :rowid;".
QString moveBlock()
{
    QString body;
    for (const Moved& m : kMoved) {
        const QString name = m.name ? QStringLiteral(", %1 = :kname").arg(QLatin1String(m.name)) : QString();
        const QString old = m.name ? QLatin1String(m.name) : QStringLiteral("CAST(NULL AS VARCHAR(72))");
        body += QStringLiteral(
                    "  FOR SELECT %2, %3 FROM %1 WHERE PID = :gone INTO :rowid, :oldtext DO BEGIN\n"
                    "    INSERT INTO PATIENT_MERGE_ROWS (MERGE_ID, TABLE_NAME, ROW_ID, OLD_TEXT) VALUES (:mid, '%1', :rowid, :oldtext);\n"
                    "    UPDATE %1 SET PID = :kept%4 WHERE %2 = :rowid;\n"
                    "  END\n")
                    .arg(QLatin1String(m.table), QLatin1String(m.key), old, name);
    }
    return body;
}

// One IF per table, run for each recorded row: the row gets the merged PID and its old name back,
// but only while it still belongs to the kept patient, so a row that has since moved elsewhere is
// left alone.
QString undoBlock()
{
    QString body;
    for (const Moved& m : kMoved) {
        const QString name = m.name ? QStringLiteral(", %1 = :oldtext").arg(QLatin1String(m.name)) : QString();
        body += QStringLiteral("    IF (tab = '%1') THEN UPDATE %1 SET PID = :gone%3 WHERE %2 = :rowid AND PID = :kept;\n")
                    .arg(QLatin1String(m.table), QLatin1String(m.key), name);
    }
    return body;
}

}  // namespace

// A single statement, returned apart from the merge tables.
QString mergedMarkerStatement() { return QStringLiteral("ALTER TABLE PATIENTS ADD MERGED_INTO INTEGER"); }

// Merges with their recorded rows (indexed by merge for the undo loop), the merge-number
// generator, the exception a refused merge or undo raises, and the not-duplicate pairs, one row
// per pair through the primary key.
QStringList patientMergeStatements()
{
    return {
        QStringLiteral("CREATE TABLE PATIENT_MERGES (\n"
                       "  ID INTEGER NOT NULL PRIMARY KEY,\n"
                       "  KEPT_PID INTEGER NOT NULL,\n"
                       "  MERGED_PID INTEGER NOT NULL,\n"
                       "  MERGED_AT DATE,\n"
                       "  APP_USER VARCHAR(40),\n"
                       "  UNDONE_AT DATE\n"
                       ")"),
        QStringLiteral("CREATE TABLE PATIENT_MERGE_ROWS (\n"
                       "  MERGE_ID INTEGER NOT NULL,\n"
                       "  TABLE_NAME VARCHAR(31) NOT NULL,\n"
                       "  ROW_ID INTEGER NOT NULL,\n"
                       "  OLD_TEXT VARCHAR(72)\n"
                       ")"),
        QStringLiteral("CREATE INDEX IX_PATIENT_MERGE_ROWS ON PATIENT_MERGE_ROWS (MERGE_ID)"),
        QStringLiteral("CREATE GENERATOR PATIENT_MERGE_ID"),
        QStringLiteral("CREATE EXCEPTION PATIENT_MERGE_REFUSED 'The patients cannot be merged'"),
        QStringLiteral("CREATE TABLE NOT_DUPLICATES (\n"
                       "  PID_A INTEGER NOT NULL,\n"
                       "  PID_B INTEGER NOT NULL,\n"
                       "  MARKED_AT DATE,\n"
                       "  APP_USER VARCHAR(40),\n"
                       "  PRIMARY KEY (PID_A, PID_B)\n"
                       ")"),
    };
}

int mergePatients(data::Connection& db, int kept, int merged)
{
    // The number is taken in its own statement so it can be returned; a generator step is not
    // rolled back, so a merge that then fails leaves a gap in the numbers.
    const int mid = db.execute(QStringLiteral("SELECT GEN_ID(PATIENT_MERGE_ID, 1) FROM RDB$DATABASE"), {})->at(0).toInt();
    // Parameters bind by position, in order kept, merged, number. The block refuses to merge a
    // patient with itself or when either patient is missing or already merged; the merged patient
    // is hidden only after all its rows have moved. Ledger text is cut to the first 50 characters
    // of the kept name.
    const QString sql = QStringLiteral(
        "EXECUTE BLOCK (kept INTEGER = ?, gone INTEGER = ?, mid INTEGER = ?) AS\n"
        "DECLARE VARIABLE kname VARCHAR(72);\n"
        "DECLARE VARIABLE gname VARCHAR(72);\n"
        "DECLARE VARIABLE rowid INTEGER;\n"
        "DECLARE VARIABLE oldtext VARCHAR(72);\n"
        "BEGIN\n"
        "  IF (kept = gone) THEN EXCEPTION PATIENT_MERGE_REFUSED;\n"
        "  SELECT ALLN FROM PATIENTS WHERE PID = :kept AND MERGED_INTO IS NULL INTO :kname;\n"
        "  IF (ROW_COUNT = 0) THEN EXCEPTION PATIENT_MERGE_REFUSED;\n"
        "  SELECT ALLN FROM PATIENTS WHERE PID = :gone AND MERGED_INTO IS NULL INTO :gname;\n"
        "  IF (ROW_COUNT = 0) THEN EXCEPTION PATIENT_MERGE_REFUSED;\n"
        "  INSERT INTO PATIENT_MERGES (ID, KEPT_PID, MERGED_PID, MERGED_AT, APP_USER)\n"
        "    VALUES (:mid, :kept, :gone, CURRENT_TIMESTAMP, %2);\n"
        "%1"
        // Ledger rows name the patient in free text only, with no number: they follow the
        // merge when the name can be no other patient's, and are left as written when
        // another patient bears the same name.
        "  IF (gname IS DISTINCT FROM kname AND NOT EXISTS (SELECT 1 FROM PATIENTS WHERE ALLN = :gname AND PID <> :gone AND PID <> 0)) THEN\n"
        "    FOR SELECT ID, PATIENT FROM UPDTRANS WHERE PATIENT = :gname INTO :rowid, :oldtext DO BEGIN\n"
        "      INSERT INTO PATIENT_MERGE_ROWS (MERGE_ID, TABLE_NAME, ROW_ID, OLD_TEXT) VALUES (:mid, 'UPDTRANS', :rowid, :oldtext);\n"
        "      UPDATE UPDTRANS SET PATIENT = SUBSTRING(:kname FROM 1 FOR 50) WHERE ID = :rowid;\n"
        "    END\n"
        "  UPDATE PATIENTS SET MERGED_INTO = :kept WHERE PID = :gone;\n"
        "END").arg(moveBlock(), auditUserExpression());
    db.execute(sql, {kept, merged, mid});
    return mid;
}

void undoMerge(data::Connection& db, int mergeId)
{
    // An unknown or already undone merge is refused; stamping UNDONE_AT at the end keeps the same
    // merge from being undone twice. The recorded rows are kept.
    const QString sql = QStringLiteral(
        "EXECUTE BLOCK (mid INTEGER = ?) AS\n"
        "DECLARE VARIABLE kept INTEGER;\n"
        "DECLARE VARIABLE gone INTEGER;\n"
        "DECLARE VARIABLE tab VARCHAR(31);\n"
        "DECLARE VARIABLE rowid INTEGER;\n"
        "DECLARE VARIABLE oldtext VARCHAR(72);\n"
        "BEGIN\n"
        "  SELECT KEPT_PID, MERGED_PID FROM PATIENT_MERGES WHERE ID = :mid AND UNDONE_AT IS NULL INTO :kept, :gone;\n"
        "  IF (ROW_COUNT = 0) THEN EXCEPTION PATIENT_MERGE_REFUSED;\n"
        "  FOR SELECT TABLE_NAME, ROW_ID, OLD_TEXT FROM PATIENT_MERGE_ROWS WHERE MERGE_ID = :mid\n"
        "    INTO :tab, :rowid, :oldtext DO BEGIN\n"
        "%1"
        "    IF (tab = 'UPDTRANS') THEN UPDATE UPDTRANS SET PATIENT = :oldtext WHERE ID = :rowid;\n"
        "  END\n"
        "  UPDATE PATIENTS SET MERGED_INTO = NULL WHERE PID = :gone;\n"
        "  UPDATE PATIENT_MERGES SET UNDONE_AT = CURRENT_TIMESTAMP WHERE ID = :mid;\n"
        "END").arg(undoBlock());
    db.execute(sql, {mergeId});
}

QVector<MergeRecord> activeMerges(data::Connection& db)
{
    data::Query q(&db);
    // Left joins keep a merge listed with empty names when a patient row cannot be found.
    q.setSql({QStringLiteral("SELECT M.ID, M.KEPT_PID, M.MERGED_PID, K.ALLN, G.ALLN, M.MERGED_AT, M.APP_USER"),
              QStringLiteral("FROM PATIENT_MERGES M LEFT JOIN PATIENTS K ON K.PID = M.KEPT_PID"),
              QStringLiteral("LEFT JOIN PATIENTS G ON G.PID = M.MERGED_PID"),
              QStringLiteral("WHERE M.UNDONE_AT IS NULL ORDER BY M.ID DESC")});
    q.open();
    QVector<MergeRecord> out;
    for (q.first(); !q.eof(); q.next())
        out.push_back({q.field(0).asInteger(), q.field(1).asInteger(), q.field(2).asInteger(), q.field(3).asString(),
                       q.field(4).asString(), q.field(5).asDateTime(), q.field(6).asString()});
    q.close();
    return out;
}

void markNotDuplicates(data::Connection& db, int a, int b)
{
    // Ordered so that (5, 3) and (3, 5) are the same row; marking a pair again updates its time
    // and user instead of failing on the key.
    if (a > b)
        std::swap(a, b);
    db.execute(QStringLiteral("UPDATE OR INSERT INTO NOT_DUPLICATES (PID_A, PID_B, MARKED_AT, APP_USER) "
                              "VALUES (?, ?, CURRENT_TIMESTAMP, %1) MATCHING (PID_A, PID_B)")
                   .arg(auditUserExpression()),
               {a, b});
}

QSet<qint64> notDuplicatePairs(data::Connection& db)
{
    data::Query q(&db);
    q.setSql({QStringLiteral("SELECT PID_A, PID_B FROM NOT_DUPLICATES")});
    q.open();
    QSet<qint64> out;
    for (q.first(); !q.eof(); q.next())
        out.insert(pairKey(q.field(0).asInteger(), q.field(1).asInteger()));
    q.close();
    return out;
}

}  // namespace core
