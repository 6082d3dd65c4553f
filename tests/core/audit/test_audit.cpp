// The audit trail: each change to an audited table leaves one row naming the program
// user (or, for a change from outside the program, the database user), the values before
// and after, never a password; the rows themselves cannot be changed or deleted.
#include "core/audit/audit_trail.h"
#include "core/audit/audit_values.h"
#include "core/administration/audit_window.h"
#include "core/data_module/p_modul.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "data/field.h"
#include "support/test_database.h"

#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// Longer than the text column of the audit table holds.
constexpr int kLongNote = 5000;

// One AUDIT_LOG row as rowsAfter reads it. The member order matches the select list, because the
// brace initialiser fills the members by position.
struct AuditRow {
    QString user, station, table, key, action, changes;
    int pid = 0;
};

// Every test opens the module on a fresh practice database whose admin user is logged in, and
// reads back the audit rows its own changes wrote.
class Audit : public ::testing::Test {
protected:
    void SetUp() override { m = testsupport::startModul(path); }

    // Audit rows after the given id, oldest first.
    QVector<AuditRow> rowsAfter(int id)
    {
        // Fields are read by index 0 to 6, so the select list and AuditRow must keep the same
        // order. Ordering by ID gives the oldest row first.
        data::Query q(m->master);
        q.setSql({QStringLiteral("SELECT APP_USER, STATION, TABLE_NAME, ROW_KEY, ACTION, CHANGES, PID FROM AUDIT_LOG"),
                  QStringLiteral("WHERE ID > :id ORDER BY ID")});
        q.setParamInteger(QStringLiteral("id"), id);
        q.open();
        QVector<AuditRow> out;
        for (q.first(); !q.eof(); q.next())
            out.push_back({q.field(0).asString(), q.field(1).asString(), q.field(2).asString(), q.field(3).asString(),
                           q.field(4).asString(), q.field(5).asString(), q.field(6).asInteger()});
        q.close();
        return out;
    }
    // COALESCE makes an empty log give 0, so rowsAfter(lastId()) works on a new database. The
    // tests call it before acting, so they see only rows their own changes made.
    int lastId()
    {
        return m->master->execute(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM AUDIT_LOG"), {})->at(0).toInt();
    }

    // Set by the member initialiser, which runs at construction, so path is ready when SetUp
    // starts the module.
    QString path = testsupport::freshPracticeDatabase();
    std::unique_ptr<core::Tmodul> m;
};

// The insert and the edit go through the qpatients dataset and the delete through plain SQL; all
// three rows must carry the program user, table, key and PID 501.
TEST_F(Audit, ProgramChangesNameTheLoggedInUserAndEachChangedColumn)
{
    const int start = lastId();
    data::Query& qp = *m->qpatients;
    qp.append();
    qp.field(QStringLiteral("PID")).setInteger(501);
    qp.field(QStringLiteral("FILENO")).setString(QStringLiteral("F501"));
    qp.field(QStringLiteral("FIRSTN")).setString(QStringLiteral("أحمد"));
    qp.field(QStringLiteral("BIRTHD")).setDate(QDate(1980, 5, 17));
    qp.post();
    ASSERT_TRUE(qp.locate(QStringLiteral("PID"), 501));
    qp.edit();
    qp.field(QStringLiteral("TEL")).setString(QStringLiteral("0991 234"));
    // The CRLF comes back as a single space in the recorded value (line one line two), so a value
    // never spans more than one line of CHANGES.
    qp.field(QStringLiteral("HIST")).setString(QStringLiteral("line one\r\nline two"));
    qp.post();
    m->master->execute(QStringLiteral("DELETE FROM PATIENTS WHERE PID = 501"));

    const QVector<AuditRow> rows = rowsAfter(start);
    ASSERT_EQ(rows.size(), 3);
    for (const AuditRow& r : rows) {
        EXPECT_EQ(r.user, QStringLiteral("admin"));
        EXPECT_EQ(r.table, QStringLiteral("PATIENTS"));
        EXPECT_EQ(r.key, QStringLiteral("501"));
        EXPECT_EQ(r.pid, 501);
        EXPECT_FALSE(r.station.isEmpty());
    }
    EXPECT_EQ(rows[0].action, QStringLiteral("I"));
    // An insert records each column with an empty value before, which gives two spaces between the
    // colon and the arrow. A date is recorded in the DD-MON-YYYY form.
    EXPECT_TRUE(rows[0].changes.contains(QStringLiteral("FIRSTN:  -> أحمد\n"))) << rows[0].changes.toStdString();
    EXPECT_TRUE(rows[0].changes.contains(QStringLiteral("BIRTHD:  -> 17-MAY-1980\n"))) << rows[0].changes.toStdString();

    EXPECT_EQ(rows[1].action, QStringLiteral("U"));
    const QVector<core::AuditChange> changed = core::parseAuditChanges(rows[1].changes);
    // An update lists only the columns that changed, TEL first and then HIST.
    ASSERT_EQ(changed.size(), 2) << rows[1].changes.toStdString();
    EXPECT_EQ(changed[0].column, QStringLiteral("TEL"));
    EXPECT_EQ(changed[0].before, QString());
    EXPECT_EQ(changed[0].after, QStringLiteral("0991 234"));
    EXPECT_EQ(changed[1].column, QStringLiteral("HIST"));
    EXPECT_EQ(changed[1].after, QStringLiteral("line one line two"));

    EXPECT_EQ(rows[2].action, QStringLiteral("D"));
    // A delete records the values before, with an empty value after.
    EXPECT_TRUE(rows[2].changes.contains(QStringLiteral("TEL: 0991 234 -> \n")));
}

TEST_F(Audit, ValuesHoldingTheArrowAreReadBackWhole)
{
    const int start = lastId();
    m->master->execute(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, ADDRESS, HIST) VALUES (503, 'F503', 'Street 1 -> 2', 'a -> b')"));
    m->master->execute(QStringLiteral("UPDATE PATIENTS SET ADDRESS = 'Road -> 9', HIST = 'c' WHERE PID = 503"));
    m->master->execute(QStringLiteral("UPDATE PATIENTS SET ADDRESS = 'x ->' WHERE PID = 503"));
    m->master->execute(QStringLiteral("DELETE FROM PATIENTS WHERE PID = 503"));
    const QVector<AuditRow> rows = rowsAfter(start);
    ASSERT_EQ(rows.size(), 4);
    const auto changeOf = [&](int row, const char* column) {
        for (const core::AuditChange& c : core::parseAuditChanges(rows[row].changes))
            if (c.column == QLatin1String(column))
                return c.before + QStringLiteral(" | ") + c.after;
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(changeOf(0, "ADDRESS"), QStringLiteral(" | Street 1 -> 2"));
    EXPECT_EQ(changeOf(1, "ADDRESS"), QStringLiteral("Street 1 -> 2 | Road -> 9")) << rows[1].changes.toStdString();
    EXPECT_EQ(changeOf(1, "HIST"), QStringLiteral("a -> b | c")) << rows[1].changes.toStdString();
    EXPECT_EQ(changeOf(2, "ADDRESS"), QStringLiteral("Road -> 9 | x ->")) << rows[2].changes.toStdString();
    EXPECT_EQ(changeOf(3, "ADDRESS"), QStringLiteral("x -> | ")) << rows[3].changes.toStdString();
}

// ADDRESS is inserted as empty text and TEL as two blanks. Neither column appears in the insert
// row or the delete row, but updates to and from empty text are recorded.
TEST_F(Audit, EmptyTextIsNoValueWhenARowIsAddedOrDeleted)
{
    const int start = lastId();
    m->master->execute(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, ADDRESS, TEL) VALUES (502, 'F502', '', '  ')"));
    m->master->execute(QStringLiteral("UPDATE PATIENTS SET ADDRESS = 'x' WHERE PID = 502"));
    m->master->execute(QStringLiteral("UPDATE PATIENTS SET ADDRESS = '' WHERE PID = 502"));
    m->master->execute(QStringLiteral("DELETE FROM PATIENTS WHERE PID = 502"));
    const QVector<AuditRow> rows = rowsAfter(start);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].changes.contains(QStringLiteral("FILENO:  -> F502\n"))) << rows[0].changes.toStdString();
    for (const int r : {0, 3}) {
        EXPECT_FALSE(rows[r].changes.contains(QStringLiteral("ADDRESS:"))) << rows[r].changes.toStdString();
        EXPECT_FALSE(rows[r].changes.contains(QStringLiteral("TEL:"))) << rows[r].changes.toStdString();
    }
    // A change to or from empty text is still a change.
    EXPECT_TRUE(rows[1].changes.contains(QStringLiteral("ADDRESS:  -> x\n"))) << rows[1].changes.toStdString();
    EXPECT_TRUE(rows[2].changes.contains(QStringLiteral("ADDRESS: x -> \n"))) << rows[2].changes.toStdString();
}

// An update made outside the program by isql is audited under the database user SYSDBA and lists
// only the two columns it changed.
TEST_F(Audit, AChangeMadeThroughIsqlIsRecordedUnderTheDatabaseUser)
{
    // The row is inserted before start is taken, so its own insert row falls outside what this
    // test reads.
    m->master->execute(QStringLiteral("INSERT INTO UPDTRANS (ID, ACCNO, DEBIT) VALUES (7, 'A1', 10)"));
    const int start = lastId();
    // The embedded engine lets one program at a time open the file: the program lets go
    // of it while isql changes the ledger row.
    m.reset();
    // findExecutable returns an empty string when isql-fb is not on PATH. The assertion then stops
    // the test with a message.
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    ASSERT_FALSE(isql.isEmpty()) << "isql-fb is not installed";
    QProcess p;
    // -bail makes isql stop at the first failing statement. The SQL is fed on stdin, and closing
    // the write channel ends the input.
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
    p.write("UPDATE UPDTRANS SET DEBIT = 25, DESCR = 'fee' WHERE ID = 7;\nCOMMIT;\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The module is started again only after isql has exited, so it can read the log.
    m = testsupport::startModul(path);

    const QVector<AuditRow> rows = rowsAfter(start);
    ASSERT_EQ(rows.size(), 1);
    // Compared in capitals, so the case in which the user name is recorded does not matter.
    EXPECT_EQ(rows[0].user.toUpper(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(rows[0].table, QStringLiteral("UPDTRANS"));
    EXPECT_EQ(rows[0].key, QStringLiteral("7"));
    const QVector<core::AuditChange> changed = core::parseAuditChanges(rows[0].changes);
    ASSERT_EQ(changed.size(), 2) << rows[0].changes.toStdString();
    EXPECT_EQ(changed[0].column, QStringLiteral("DEBIT"));
    // Compared as numbers, because numbers are recorded with trailing decimal zeros.
    EXPECT_EQ(changed[0].before.toDouble(), 10.0);
    EXPECT_EQ(changed[0].after.toDouble(), 25.0);
    EXPECT_EQ(changed[1].column, QStringLiteral("DESCR"));
    EXPECT_EQ(changed[1].after, QStringLiteral("fee"));
}

// The passwords are passed as parameters for insert, update and delete. Every row must say
// "password changed" and must contain neither typed text.
TEST_F(Audit, PasswordsAreNeverRecordedNotEvenAsHashes)
{
    const int start = lastId();
    const QString typed = QStringLiteral("Sesame123");
    m->master->execute(QStringLiteral("INSERT INTO USERSID (USERID, USERNAME, PASS) VALUES (9, 'nurse', ?)"), {typed});
    m->master->execute(QStringLiteral("UPDATE USERSID SET PASS = ? WHERE USERID = 9"), {QStringLiteral("Other456")});
    m->master->execute(QStringLiteral("DELETE FROM USERSID WHERE USERID = 9"));

    const QVector<AuditRow> rows = rowsAfter(start);
    ASSERT_EQ(rows.size(), 3);
    for (const AuditRow& r : rows) {
        EXPECT_FALSE(r.changes.contains(QStringLiteral("Sesame"))) << r.changes.toStdString();
        EXPECT_FALSE(r.changes.contains(QStringLiteral("Other456"))) << r.changes.toStdString();
        EXPECT_TRUE(r.changes.contains(QStringLiteral("PASS: password changed\n")));
    }
    // The hash of the first user, made at creation, is nowhere in the trail either.
    const QString hash = m->master->execute(QStringLiteral("SELECT PASS FROM USERSID WHERE USERNAME = 'admin'"), {})->at(0).toString();
    ASSERT_FALSE(hash.isEmpty());
    // If the admin's hash were recorded anywhere in full, searching for its last 20 characters
    // would find that row.
    EXPECT_EQ(m->master->execute(QStringLiteral("SELECT COUNT(*) FROM AUDIT_LOG WHERE CHANGES CONTAINING ?"), {hash.right(20)})->at(0).toInt(), 0);
}

// Once the options update has written a row, both an update and a delete of that row must raise
// DataError, and the row must still be readable.
TEST_F(Audit, AuditRowsCannotBeChangedOrDeleted)
{
    m->master->execute(QStringLiteral("UPDATE MYOPTIONS SET DOCTORNAME = 'Dr Nour' WHERE ID = 1"));
    const int id = lastId();
    ASSERT_GT(id, 0);
    EXPECT_THROW(m->master->execute(QStringLiteral("UPDATE AUDIT_LOG SET APP_USER = 'x' WHERE ID = ?"), {id}), data::DataError);
    EXPECT_THROW(m->master->execute(QStringLiteral("DELETE FROM AUDIT_LOG WHERE ID = ?"), {id}), data::DataError);
    // QVector::value gives a default AuditRow when nothing is found, so a missing row fails the
    // check instead of crashing.
    EXPECT_EQ(rowsAfter(id - 1).value(0).user, QStringLiteral("admin"));
}

// The window is filtered by the file number K601 and by table PATIENTSD, so the changes to patient
// 602 must not appear.
TEST_F(Audit, TheWindowListsEachChangedColumnOfThePatientAsked)
{
    m->master->execute(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, ALLN) VALUES (601, 'K601', 'Kamal')"));
    m->master->execute(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, ALLN) VALUES (602, 'K602', 'Other')"));
    m->master->execute(QStringLiteral("INSERT INTO PATIENTSD (DID, PID, FEE, DDATE, DTIME) "
                                      "VALUES (70, 601, 100, '2026-12-13', '1899-12-30 09:05:00')"));
    m->master->execute(QStringLiteral("UPDATE PATIENTSD SET FEE = 150 WHERE DID = 70"));
    m->master->execute(QStringLiteral("UPDATE PATIENTS SET TEL = '555' WHERE PID = 602"));

    core::Tf_audit window;
    window.PatientEdit->setText(QStringLiteral("K601"));
    window.TableBox->setCurrentText(QStringLiteral("PATIENTSD"));
    window.BtnShowClick();
    QStringList rows;
    for (int r = 0; r < window.Grid->rowCount(); ++r) {
        QStringList cells;
        // From the expectations below: column 1 is the user, 3 the table, 4 the key, 6 the column,
        // 7 the value before and 8 the value after.
        for (int c : {1, 3, 4, 6, 7, 8})
            cells << window.Grid->item(r, c)->text();
        rows << cells.join(QLatin1Char('|'));
    }
    // Newest first; the insert lists each column it filled.
    ASSERT_GE(rows.size(), 4) << rows.join(QLatin1Char('\n')).toStdString();
    // The newest row is the FEE update from 100 to 150.
    EXPECT_EQ(rows[0].section(QLatin1Char('|'), 0, 3), QStringLiteral("admin|PATIENTSD|70|FEE"));
    // Values read as the windows show them, not as the engine casts them to text.
    EXPECT_EQ(rows[0].section(QLatin1Char('|'), 4, 5), QStringLiteral("100|150"));
    // Columns by the captions the program's lists give them, else by name.
    EXPECT_TRUE(rows.contains(QStringLiteral("admin|PATIENTSD|70|Date||13/12/2026"))) << rows.join(QLatin1Char('\n')).toStdString();
    // DTIME was stored on 30-DEC-1899, so only its time is shown, in 12-hour form.
    EXPECT_TRUE(rows.contains(QStringLiteral("admin|PATIENTSD|70|Time||9:05 AM"))) << rows.join(QLatin1Char('\n')).toStdString();
    for (const QString& r : rows)
        EXPECT_TRUE(r.startsWith(QStringLiteral("admin|PATIENTSD|70|"))) << r.toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("admin|PATIENTSD|70|PID||601")));

    // With the table box emptied, no table filter applies; the newest row for K602 is its PATIENTS
    // TEL update, shown under the caption tel.
    window.TableBox->setCurrentText(QString());
    window.PatientEdit->setText(QStringLiteral("K602"));
    window.BtnShowClick();
    ASSERT_GE(window.Grid->rowCount(), 1);
    EXPECT_EQ(window.Grid->item(0, 6)->text(), QStringLiteral("tel"));
    EXPECT_EQ(window.Grid->item(0, 8)->text(), QStringLiteral("555"));
}

// The grid is filled when the window is shown, not when it is built; the patient inserted just
// before must then give at least one row and a status text.
TEST_F(Audit, TheWindowOpensOnTheLastWeeksChanges)
{
    m->master->execute(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, ALLN) VALUES (611, 'K611', 'Kamal')"));
    core::Tf_audit window;
    EXPECT_EQ(window.Grid->rowCount(), 0);
    window.show();
    EXPECT_GT(window.Grid->rowCount(), 0);
    EXPECT_FALSE(window.Status->text().isEmpty());
}

// The audit layout is taken back to an older form. upgradeSchema must then leave nothing to
// reshape or rewrite, drop the key, keep the old row, and audit new changes in the current form.
TEST_F(Audit, AnOlderDatabaseGetsTheCurrentTableAndTriggersAtTheNextStartAndKeepsItsRows)
{
    // As an older database holds them: every change in the blob CHANGES, the key on the
    // table, a trigger in another form.
    for (const QString& table : core::auditedTables())
        m->master->execute(QStringLiteral("DROP TRIGGER AUDIT_%1").arg(table));
    for (const char* sql : {"ALTER TABLE AUDIT_LOG DROP CHANGES", "ALTER TABLE AUDIT_LOG DROP CHANGES_TEXT",
                            "ALTER TABLE AUDIT_LOG ALTER COLUMN CHANGES_LONG TO CHANGES",
                            "ALTER TABLE AUDIT_LOG ADD CONSTRAINT PK_AUDIT_LOG PRIMARY KEY (ID)",
                            "INSERT INTO AUDIT_LOG (TABLE_NAME, ROW_KEY, CHANGES) VALUES ('PATIENTS', '700', 'TEL: 1 -> 2')",
                            "CREATE TRIGGER AUDIT_PATIENTS FOR PATIENTS ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32000 AS "
                            "BEGIN INSERT INTO AUDIT_LOG (TABLE_NAME, CHANGES) VALUES ('PATIENTS', 'old'); END"})
        m->master->execute(QString::fromLatin1(sql));
    // start is taken after the old row is inserted. rowsAfter(start - 1) therefore begins with
    // that row, and rowsAfter(start) holds only the new changes.
    const int start = lastId();
    ASSERT_FALSE(core::auditLayoutStatements(*m->master).isEmpty());

    // Before this call the layout check finds statements to run; afterwards it must find none, and
    // none must be found for the triggers either.
    m->upgradeSchema();

    EXPECT_TRUE(core::auditLayoutStatements(*m->master).isEmpty());
    EXPECT_TRUE(core::auditTriggerRewrites(*m->master).isEmpty());
    EXPECT_EQ(m->master->execute(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = 'AUDIT_LOG' "
                                                "AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"), {})->at(0).toInt(),
              0);
    EXPECT_EQ(rowsAfter(start - 1).value(0).changes, QStringLiteral("TEL: 1 -> 2"));
    m->master->execute(QStringLiteral("INSERT INTO PATIENTS (PID, FILENO, ALLN) VALUES (701, 'K701', 'Rima')"));
    m->master->execute(QStringLiteral("UPDATE PATIENTS SET ALLN = 'Rima Saad', TEL = '12' WHERE PID = 701"));
    const QString note = QString(kLongNote, QLatin1Char('n'));
    m->master->execute(QStringLiteral("UPDATE PATIENTS SET HIST = ? WHERE PID = 701"), {note});
    const QVector<AuditRow> rows = rowsAfter(start);
    // Exactly three rows: had the older AUDIT_PATIENTS trigger survived, its own rows would be
    // added as well.
    ASSERT_EQ(rows.size(), 3);
    for (const AuditRow& r : rows)
        EXPECT_EQ(r.key, QStringLiteral("701"));
    EXPECT_TRUE(rows[0].changes.contains(QStringLiteral("ALLN:  -> Rima\n"))) << rows[0].changes.toStdString();
    EXPECT_EQ(rows[1].changes, QStringLiteral("ALLN: Rima -> Rima Saad\nTEL:  -> 12\n"));
    // The full 5000-character note is recorded, one entry for HIST.
    EXPECT_EQ(rows[2].changes, QStringLiteral("HIST:  -> %1\n").arg(note));
    // Short changes in the row's text column, the long one in the blob.
    EXPECT_EQ(m->master->execute(QStringLiteral("SELECT COUNT(*) FROM AUDIT_LOG WHERE ID > ? AND CHANGES_LONG IS NULL"), {start})->at(0).toInt(), 2);
}

// A Moment value with only a date is shown as dd/MM/yyyy, and one with a time as dd/MM/yyyy HH:mm.
// A Moment on 30-DEC-1899 shows only its 12-hour time, midnight included. Number drops trailing
// zeros, and Text and empty values stay as they are.
TEST(AuditChanges, RecordedValuesReadAsTheWindowsShowThem)
{
    using K = core::AuditValueKind;
    const struct {
        const char* recorded;
        K kind;
        const char* shown;
    } cases[] = {
        {"13-DEC-2026", K::Moment, "13/12/2026"},
        {"13-DEC-2026 10:30:00.0000", K::Moment, "13/12/2026 10:30"},
        {"30-DEC-1899 14:05:00.0000", K::Moment, "2:05 PM"},
        {"30-DEC-1899", K::Moment, "12:00 AM"},
        {"31-FEB-2026", K::Moment, "31-FEB-2026"},  // not a day: shown as recorded
        {"1250.750000000000", K::Number, "1250.75"},
        {"0.1000000000000000", K::Number, "0.1"},
        {"-3.000000000000000", K::Number, "-3"},
        {"1250.750000000000", K::Text, "1250.750000000000"},  // typed text stays as typed
        {"13-DEC-2026", K::Text, "13-DEC-2026"},
        {"", K::Moment, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::readableAuditValue(QString::fromUtf8(c.recorded), c.kind), QString::fromUtf8(c.shown)) << c.recorded;
}

// Each line has the form COLUMN: before -> after. The column ends at the first colon. Without a
// length, the value before ends at the first arrow. With COLUMN:n:, the value before is the next n
// characters: in ALLN:6:, six characters give a -> b. A line with no arrow puts its whole text in
// after.
TEST(AuditChanges, LinesSplitIntoColumnBeforeAndAfter)
{
    struct Case {
        const char* text;
        QVector<core::AuditChange> want;
    };
    const Case cases[] = {
        {"ALLN: a -> b\n", {{"ALLN", "a", "b"}}},
        {"TEL:  -> 12\nFEE: 5 -> \n", {{"TEL", "", "12"}, {"FEE", "5", ""}}},
        {"PASS: password changed\n", {{"PASS", "", "password changed"}}},
        {"NOTE: x: y -> z\n", {{"NOTE", "x: y", "z"}}},
        {"ALLN: a -> b -> c\n", {{"ALLN", "a", "b -> c"}}},           // the value before holds no arrow
        {"ALLN:6: a -> b -> c\n", {{"ALLN", "a -> b", "c"}}},         // it does: its length says where it ends
        {"ALLN:4: x -> -> y\nTEL:4: 1 -> -> \n", {{"ALLN", "x ->", "y"}, {"TEL", "1 ->", ""}}},
        {"NOTE:0:  -> z\n", {{"NOTE", "", "z"}}},
    };
    for (const Case& c : cases) {
        const QVector<core::AuditChange> got = core::parseAuditChanges(QString::fromUtf8(c.text));
        // ASSERT_EQ returns from the whole test, so got[i] and want[i] are never indexed past a
        // shorter vector.
        ASSERT_EQ(got.size(), c.want.size()) << c.text;
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].column, c.want[i].column) << c.text;
            EXPECT_EQ(got[i].before, c.want[i].before) << c.text;
            EXPECT_EQ(got[i].after, c.want[i].after) << c.text;
        }
    }
}

}  // namespace
