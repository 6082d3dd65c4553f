/*
 * Builds, as lists of SQL statements that the caller executes in order, everything a practice
 * database is made of: the tables, then their keys and indexes, the starting rows, and the tables
 * and columns added later. The small helpers turn a name and a type clause into one column line,
 * and createTable joins those lines into a single CREATE TABLE that carries no keys. Keys are
 * added afterwards by ALTER TABLE statements, and createIndexStatements reuses
 * upgradeIndexStatements so that new and upgraded databases get the same plain indexes. The single
 * list of counter tables drives their tables, starting rows, guard indexes and repair statements.
 * No statement is run here.
 */
#include "core/schema/schema_create.h"

#include <initializer_list>

namespace core {

namespace {

// Server types, dialect 1. DATE holds a date together with a time of day.
constexpr const char *kInt = "INTEGER";
// A primary key column must be NOT NULL, so each column that a key is later put on uses this type
// or text(..., true).
constexpr const char *kIntRequired = "INTEGER NOT NULL";
// An insert that leaves such a column out stores 0 rather than null. The RISKOFFULL and PREFERRED
// columns use it.
constexpr const char *kIntDefault0 = "INTEGER DEFAULT 0";
constexpr const char *kFloat = "DOUBLE PRECISION";
constexpr const char *kDate = "DATE";
// Text blob, used for free text of any length such as histories, notes and visit findings.
constexpr const char *kMemo = "BLOB SUB_TYPE 1";
// Binary blob, used for pictures and drawn graphs.
constexpr const char *kBinary = "BLOB SUB_TYPE 0";

// The type holds the whole clause after the name, NOT NULL included, and is written out as it
// stands.
struct Column {
    QString name;
    QString type;
};

// For example, text("USERNAME", 10, true) gives the type "VARCHAR(10) NOT NULL". The size is the
// column's limit, which addUser also enforces for names.
Column text(const char *name, int size, bool required = false)
{
    QString type = QStringLiteral("VARCHAR(%1)").arg(size);
    if (required)
        type += QStringLiteral(" NOT NULL");
    return {QString::fromLatin1(name), type};
}

// The type passes through unchanged, so a clause that has no constant can be given directly, as
// "DATE NOT NULL" is for REMINDERS.RDAY.
Column col(const char *name, const char *type)
{
    return {QString::fromLatin1(name), QString::fromLatin1(type)};
}

// Each column is indented by two spaces and the columns are joined with a comma and a newline. For
// example, GARANTER with ID and NAME gives "CREATE TABLE GARANTER (\n  ID INTEGER,\n  NAME
// VARCHAR(50)\n)".
QString createTable(const char *table, std::initializer_list<Column> columns)
{
    QStringList defs;
    for (const Column &c : columns)
        defs << QStringLiteral("  %1 %2").arg(c.name, c.type);
    return QStringLiteral("CREATE TABLE %1 (\n%2\n)")
        .arg(QString::fromLatin1(table), defs.join(QStringLiteral(",\n")));
}

// Counter tables: one column, one row holding the next number to give.
const char *const kCounterTables[] = {
    "NEXTP", "NEXTDET", "NEXTREND", "NEXTALL", "NEXTMED", "NEXTDOCTOR", "NEXTGLA",
};

} // namespace

// The tables get no keys or references here, only NOT NULL. createIndexStatements adds their
// primary keys afterwards.
QStringList createTableStatements()
{
    QStringList s;

    // Patients and their records.
    s << createTable("PATIENTS", {
        text("FILENO", 20),
        text("ALLN", 72),
        col("BIRTHD", kDate),
        text("TEL", 20),
        text("ADDRESS", 100),
        col("HIST", kMemo),
        col("PID", kIntRequired),  // primary key
        text("BLOOD", 10),
        text("MARAD", 30),
        text("DAMAN", 20),
        col("DARAJE", kInt),
        text("DOCTOR", 40),
        col("BDATE", kDate),
        text("ALERGY", 150),
        col("PNOTE", kMemo),
        col("PPICTURE", kBinary),
        text("AALLN", 50),
        text("EMAIL", 60),
        text("FAX", 20),
        text("SEX", 7),
        text("SMOKE", 5),
        text("CITY", 30),
        text("PSTATUS", 8),
        text("CATEGORY", 30),
        text("RESIDSTATUS", 10),
        text("LASTN", 30),
        text("FIRSTN", 20),
        text("MIDDLEN", 20),
        col("autono", kInt),
        col("RISKOFFULL", kIntDefault0),
    });

    // A patient's visits are linked by PID, with DID as the key. DDATE and DTIME are both DATE
    // columns, and the upgrade index orders a patient's visits by PID, DDATE and DTIME.
    s << createTable("PATIENTSD", {
        col("DDATE", kDate),
        col("DTIME", kDate),
        text("MARAD", 40),
        text("ALLN", 72),
        col("DID", kIntRequired),
        col("PID", kInt),
        col("DHEIGTH", kFloat),
        col("DWEIGTH", kFloat),
        col("DSTATUS", kMemo),
        col("DIGNOSE", kMemo),
        col("DRUGS", kMemo),
        col("LAB", kMemo),
        col("XRAY", kMemo),
        col("DOTHER", kMemo),
        text("DOPERACODE", 20),
        text("DOPERA", 60),
        text("HOSNAME", 30),
        col("FEE", kFloat),
        col("DGRAPH", kBinary),
        col("PAY", kFloat),
        text("HOSPITALID", 20),
        text("BLOOD", 10),
        col("K", kInt),
        col("DIGITIZER", kBinary),
        col("ENDTIME", kDate),
        col("NEXTTIME", kDate),
        col("NEXTDATE", kDate),
        col("RISKOFFULL", kIntDefault0),
    });

    // HAMAL rows belong to a patient through PID and are keyed by ID.
    s << createTable("HAMAL", {
        col("ID", kIntRequired),
        text("EXPENNAME", 50),
        col("HDATE", kDate),
        col("EDATE", kDate),
        col("EXECUTED", kInt),
        col("PID", kInt),
    });

    // The measurement values are kept as VARCHAR(20) text. Only the prices are numbers.
    s << createTable("GLASSES", {
        col("ID", kIntRequired),
        col("IDATE", kDate),
        text("DSPHR", 20), text("DSPHL", 20),
        text("DCYLR", 20), text("DCYLL", 20),
        text("DAXISR", 20), text("DAXISL", 20),
        text("DPRISMR", 20), text("DPRISML", 20),
        text("DBASER", 20), text("DBASEL", 20),
        text("DIST", 20), text("DNEAR", 20),
        text("ASPHR", 20), text("ASPHL", 20),
        text("ACYLR", 20), text("ACYLL", 20),
        text("AAXISR", 20), text("AAXISL", 20),
        text("APRISMR", 20), text("APRISML", 20),
        text("ABASER", 20), text("ABASEL", 20),
        text("MPDR", 20), text("MPDL", 20),
        text("GFRAME", 40),
        text("LENSETYPE", 30),
        text("FITTINGH", 20),
        text("TINT", 20),
        text("NOTE", 100),
        col("PRFRAME", kFloat),
        col("PRLENSE", kFloat),
        col("TOTAL", kFloat),
        col("PRLENS", kFloat),
        col("NET", kFloat),
        text("LENSSPHR", 20), text("LENSCYLR", 20), text("LENSAXISR", 20),
        text("LENSBCR", 20), text("LENSDIAR", 20),
        text("LENSSPHL", 20), text("LENSCYLL", 20), text("LENSAXISL", 20),
        text("LENSBCL", 20), text("LENSDIAL", 20),
        text("LENSTYPE", 30),
        col("PID", kInt),
        text("ALLN", 72),
    });

    // Appointments and doctors.
    s << createTable("RENDEZV", {
        col("RID", kIntRequired),  // primary key
        col("PID", kInt),
        col("RDATE", kDate),
        col("RTIME", kDate),
        text("RSTATUS", 10),
        col("RPLAN", kInt),
        col("RNOTE", kMemo),
        text("RKEY", 30),
        text("CLINIC", 30),
        text("ALLN", 72),
        col("RISKOFFULL", kIntDefault0),
        text("DOCTOR", 72),
        text("USER_", 10),
    });

    // Keyed on its own PID column. F0 to F6, MYMIN and PATIENTSNO are the same columns that the
    // upgrade adds to an older DOCTORS table, so both paths end with one layout.
    s << createTable("DOCTORS", {
        col("PID", kIntRequired),
        text("FIRSTN", 20),
        text("MIDDLEN", 20),
        text("LASTN", 30),
        text("ALLN", 72),
        text("AALLN", 50),
        text("EMAIL", 60),
        col("BIRTHD", kDate),
        text("TEL", 20),
        text("FAX", 20),
        text("SEX", 7),
        text("CITY", 30),
        text("ADDRESS", 100),
        col("BDATE", kDate),
        col("PNOTE", kMemo),
        col("PPICTURE", kBinary),
        text("BLOOD", 10),
        text("EGTASAS", 25),
        text("MADE", 25),
        col("F0", kDate), col("F1", kDate), col("F2", kDate), col("F3", kDate),
        col("F4", kDate), col("F5", kDate), col("F6", kDate),
        col("MYMIN", kInt),
        col("PATIENTSNO", kInt),
    });

    // Catalogues.
    s << createTable("LAB", {
        col("ID", kIntRequired),
        text("NAME", 200),
        col("PRICE", kFloat),
        text("DESCR", 50),
        col("KO", kInt),
        text("REF", 20),
    });

    // MEDICAL and XRAY are keyed on the text column S_NO, which is why it is required. ALLOPERA's
    // S_NO is optional and gets no key.
    s << createTable("MEDICAL", {
        text("S_NO", 15, true),
        text("NAME", 50),
        col("PRICE", kFloat),
        text("DESCR", 50),
        col("KO", kInt),
        text("UNIT", 20),
        text("ORIGIN", 40),
    });

    s << createTable("XRAY", {
        text("S_NO", 15, true),
        text("NAME", 150),
        col("PRICE", kFloat),
        text("DESCR", 50),
        col("KO", kInt),
        text("CODE", 15),
    });

    s << createTable("ALLOPERA", {
        text("S_NO", 15),
        text("M_NO", 2),
        text("NAME", 50),
        col("KO", kInt),
        col("BKO", kInt),
    });

    s << createTable("ALLOPERAW", {
        text("CAT", 4),
        text("CODE", 40),
        text("OPERATION", 200),
        col("SURGEON", kFloat),
        col("ANESTHESIA", kFloat),
    });

    // GARANTER has no key. Only the index on NAME from upgradeIndexStatements applies to it.
    s << createTable("GARANTER", {
        col("ID", kInt),
        text("NAME", 50),
    });

    // Accounting.
    s << createTable("ACCOUNTS", {
        text("ACCNO", 20),
        col("MID", kInt),
        text("ACCNAME", 50),
        text("ADDRESS", 100),
        text("TEL", 20),
        col("DEBIT", kFloat),
        col("CREDIT", kFloat),
        col("BALANCE", kFloat),
        text("NOTE", 200),
    });

    s << createTable("UPDTRANS", {
        col("ID", kIntRequired),
        col("MID", kInt),
        text("ACCNO", 20),
        text("ACCNAME", 50),
        col("DEBIT", kFloat),
        col("CREDIT", kFloat),
        text("DESCR", 100),
        col("TDATE", kDate),
        text("PATIENT", 50),
        text("GARANTER", 50),
    });

    // Users and settings.
    s << createTable("USERSID", {
        col("USERID", kIntRequired),
        text("USERNAME", 10, true),
        text("PASS", 128),  // holds a password hash
        text("PATIENTS", 5),
        text("EDARA", 5),
        text("RENDEZV", 5),
        text("DELET", 5),
        text("USERIP", 20),
        text("REP", 5),
        text("ENG", 10),
        text("DOCTOR", 72),
        text("LOGIN_NAME", 31),  // the user's engine login on a server (engineUserName)
    });

    s << createTable("MYOPTIONS", {
        col("ID", kInt),
        text("DOCTORNAME", 50),
        text("DOCTORTEL", 20),
        text("DOCTORSPES", 20),
        text("ADOCNAME", 50),
        text("ADOCSPES", 20),
        col("DFEE", kFloat),
        text("SERVERIP", 20),
        text("M_NO", 2),
        text("CLIENTIP", 20),
    });

    // Counters.
    for (const char *counter : kCounterTables)
        s << createTable(counter, {col("NEXT_", kInt)});

    // Tables kept for the shared datasets; nothing reads or writes them.
    for (const char *table : {"ALLDRUG", "ALLOTHER", "ALLXRAY", "ALLLAB"}) {
        // The four tables get the same layout, one CREATE TABLE per name.
        s << createTable(table, {
            col("ID", kInt),
            text("NAME", 50),
            text("CODE", 20),
            text("DGENERIC", 50),
        });
    }

    // EXPENS has no key or index among these statements.
    s << createTable("EXPENS", {
        col("EID", kInt),
        text("EXPTYPE", 50),
        col("EXPDATE", kDate),
        col("AMOUNT", kFloat),
    });

    return s;
}

// CREATE INDEX fails when the index name already exists. The upgrade runs each of these statements
// in its own group, so one that fails does not stop the rest.
QStringList upgradeIndexStatements()
{
    return {
        QStringLiteral("CREATE INDEX IX_PATIENTS_ALLN ON PATIENTS (ALLN)"),
        // The autono trigger asks for the largest number on every insert.
        QStringLiteral("CREATE DESCENDING INDEX IX_PATIENTS_AUTONO ON PATIENTS (AUTONO)"),
        QStringLiteral("CREATE INDEX IX_PATIENTSD_PID_DDATE_DTIME ON PATIENTSD (PID, DDATE, DTIME)"),
        QStringLiteral("CREATE INDEX IX_RENDEZV_RDATE_RTIME ON RENDEZV (RDATE, RTIME)"),
        QStringLiteral("CREATE INDEX IX_HAMAL_PID ON HAMAL (PID)"),
        QStringLiteral("CREATE INDEX IX_GLASSES_PID_ID ON GLASSES (PID, ID)"),
        QStringLiteral("CREATE INDEX IX_UPDTRANS_ACCNO ON UPDTRANS (ACCNO)"),
        QStringLiteral("CREATE INDEX IX_ACCOUNTS_MID_ACCNO ON ACCOUNTS (MID, ACCNO)"),
        QStringLiteral("CREATE INDEX IX_ACCOUNTS_ACCNO ON ACCOUNTS (ACCNO)"),
        QStringLiteral("CREATE INDEX IX_DOCTORS_ALLN ON DOCTORS (ALLN)"),
        QStringLiteral("CREATE INDEX IX_GARANTER_NAME ON GARANTER (NAME)"),
    };
}

// The primary keys come first, then the plain indexes. The upgrade runs only
// upgradeIndexStatements, so an older database gets none of these keys from here.
QStringList createIndexStatements()
{
    QStringList s = {
        QStringLiteral("ALTER TABLE PATIENTS ADD CONSTRAINT PK_PATIENTS PRIMARY KEY (PID)"),
        QStringLiteral("ALTER TABLE PATIENTSD ADD CONSTRAINT PK_PATIENTSD PRIMARY KEY (DID)"),
        QStringLiteral("ALTER TABLE RENDEZV ADD CONSTRAINT PK_RENDEZV PRIMARY KEY (RID)"),
        QStringLiteral("ALTER TABLE DOCTORS ADD CONSTRAINT PK_DOCTORS PRIMARY KEY (PID)"),
        QStringLiteral("ALTER TABLE UPDTRANS ADD CONSTRAINT PK_UPDTRANS PRIMARY KEY (ID)"),
        QStringLiteral("ALTER TABLE GLASSES ADD CONSTRAINT PK_GLASSES PRIMARY KEY (ID)"),
        QStringLiteral("ALTER TABLE HAMAL ADD CONSTRAINT PK_HAMAL PRIMARY KEY (ID)"),
        QStringLiteral("ALTER TABLE LAB ADD CONSTRAINT PK_LAB PRIMARY KEY (ID)"),
        QStringLiteral("ALTER TABLE MEDICAL ADD CONSTRAINT PK_MEDICAL PRIMARY KEY (S_NO)"),
        QStringLiteral("ALTER TABLE XRAY ADD CONSTRAINT PK_XRAY PRIMARY KEY (S_NO)"),
        QStringLiteral("ALTER TABLE USERSID ADD CONSTRAINT PK_USERSID PRIMARY KEY (USERID)"),
    };
    // The same statement text the upgrade runs, so the index names on a new and an upgraded
    // database match.
    s << upgradeIndexStatements();
    return s;
}

// The counter table names as QStrings, in the order of kCounterTables. The upgrade loops over them
// to repair each counter.
QStringList counterTables()
{
    QStringList out;
    for (const char *counter : kCounterTables)
        out << QString::fromLatin1(counter);
    return out;
}

// The index is computed from the constant 0, so every row has the same key. Once a table holds one
// row, a second insert breaks uniqueness. For example, NEXTP gets UX_NEXTP_ONE.
QStringList counterGuardStatements()
{
    QStringList s;
    for (const QString &t : counterTables())
        s << QStringLiteral("CREATE UNIQUE INDEX UX_%1_ONE ON %1 COMPUTED BY (0)").arg(t);
    return s;
}

// The block counts the rows and takes the largest NEXT_. When the count is not exactly 1, it
// deletes all rows and inserts that largest value, or 0 when the table is empty and MAX is null.
// For example, rows 5 and 9 become one row of 9, and a table with exactly one row is left alone.
// The second statement is the same guard that counterGuardStatements makes. The upgrade runs the
// two in one group, so a failed block skips the index.
QStringList counterRepairStatements(const QString &t)
{
    return {
        QStringLiteral("EXECUTE BLOCK AS DECLARE n INTEGER; DECLARE c INTEGER; BEGIN "
                       "SELECT COUNT(*), MAX(NEXT_) FROM %1 INTO :c, :n; "
                       "IF (c <> 1) THEN BEGIN DELETE FROM %1; INSERT INTO %1 (NEXT_) VALUES (COALESCE(:n, 0)); END "
                       "END").arg(t),
        QStringLiteral("CREATE UNIQUE INDEX UX_%1_ONE ON %1 COMPUTED BY (0)").arg(t),
    };
}

// Each counter starts at 1, the first number it gives out. The counter guards are created after
// these inserts.
QStringList initialRowStatements()
{
    QStringList s;
    for (const char *counter : kCounterTables)
        s << QStringLiteral("INSERT INTO %1 (NEXT_) VALUES (1)").arg(QString::fromLatin1(counter));
    s << QStringLiteral("INSERT INTO MYOPTIONS (ID, SERVERIP, CLIENTIP) VALUES (1, 'NA', 'NA')");
    return s;
}

// The statements run in a fixed order: the table, its key, the unique CLAIM constraint, the index
// on RDAY, then the generator. When run as one upgrade group, an existing table makes the CREATE
// fail, and the rest of the group is skipped. ID is NOT NULL with no default, so every insert must
// supply it.
QStringList reminderAttemptStatements()
{
    return {
        createTable("REMINDERS", {
            col("ID", kIntRequired),
            col("RID", kIntRequired),
            text("CHANNEL", 5, true),
            col("RDAY", "DATE NOT NULL"),
            text("ADDRESS", 80),
            col("ATTEMPTED", kDate),
            text("RESULT", 10, true),
            text("DETAIL", 200),
            text("CLAIM", 40),
            text("SENDER", 30),
        }),
        QStringLiteral("ALTER TABLE REMINDERS ADD CONSTRAINT PK_REMINDERS PRIMARY KEY (ID)"),
        QStringLiteral("ALTER TABLE REMINDERS ADD CONSTRAINT UQ_REMINDERS_CLAIM UNIQUE (CLAIM)"),
        QStringLiteral("CREATE INDEX IX_REMINDERS_RDAY ON REMINDERS (RDAY)"),
        QStringLiteral("CREATE GENERATOR GEN_REMINDERS"),
    };
}

// The key on LANG allows one text per language. PREFERRED is 0 unless it is set.
QStringList reminderTextStatements()
{
    return {
        createTable("REMINDERTEXTS", {
            text("LANG", 7, true),
            text("BODY", 1000),
            col("PREFERRED", kIntDefault0),
        }),
        QStringLiteral("ALTER TABLE REMINDERTEXTS ADD CONSTRAINT PK_REMINDERTEXTS PRIMARY KEY (LANG)"),
    };
}

// STATION is indexed to look up one station's queue. As with REMINDERS, ID has no default and must
// be supplied on insert.
QStringList handOverQueueStatements()
{
    return {
        createTable("HANDOVERS", {
            col("ID", kIntRequired),
            text("STATION", 120, true),
            col("PID", kIntRequired),
            col("SENT", kDate),
        }),
        QStringLiteral("ALTER TABLE HANDOVERS ADD CONSTRAINT PK_HANDOVERS PRIMARY KEY (ID)"),
        QStringLiteral("CREATE INDEX IX_HANDOVERS_STATION ON HANDOVERS (STATION)"),
        QStringLiteral("CREATE GENERATOR GEN_HANDOVERS"),
    };
}

// A single ALTER. It fails once PATIENTS already has RLANG, and the upgrade's group absorbs that
// failure.
QString patientReminderLanguageStatement() { return QStringLiteral("ALTER TABLE PATIENTS ADD RLANG VARCHAR(7)"); }

} // namespace core
