/*
 * Checks the statement lists that build a new database by parsing their text rather than running
 * them. parseTables turns each CREATE TABLE statement into a TableDef whose columns are split at
 * their first space into a name and the rest as the type, and the tests look tables and columns up
 * without regard to case through findTable and TableDef::find. The tests check the tables created
 * and their order, chosen column types and the patient column order, that keys and indexes name
 * existing columns, that the initial rows fill each counter table and one options row, and that no
 * statement holds a trigger, generator, foreign key, terminator or quoted name.
 */
#include "core/schema/schema_create.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace {

struct ColumnDef {
    QString name;
    QString type;  // everything after the name, e.g. "VARCHAR(20) NOT NULL"
};

// Columns stay in statement order, which the patient column order check relies on.
struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;

    // Compares names without regard to case and returns the first match, or nullptr; the pointer
    // points into columns and stays valid only while that vector is unchanged.
    const ColumnDef *find(const QString &column) const
    {
        for (const ColumnDef &c : columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }
};

// Splits on commas that are not inside parentheses.
QStringList splitTopLevel(const QString &body)
{
    // Parenthesis depth keeps commas inside a type together: "A VARCHAR(20), B NUMERIC(15, 2)"
    // gives "A VARCHAR(20)" and "B NUMERIC(15, 2)". Quotes are not tracked, every piece is
    // trimmed, and an empty piece between two commas is kept while a blank tail is dropped.
    QStringList parts;
    int depth = 0;
    QString current;
    for (QChar ch : body) {
        if (ch == u'(')
            ++depth;
        else if (ch == u')')
            --depth;
        if (ch == u',' && depth == 0) {
            parts << current.trimmed();
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.trimmed().isEmpty())
        parts << current.trimmed();
    return parts;
}

// Parses every CREATE TABLE statement; a statement that does not parse fails the test.
std::vector<TableDef> parseTables(const QStringList &statements)
{
    // The pattern is anchored at both ends, so a statement with a trailing terminator or blanks
    // fails to parse; DotMatchesEverythingOption lets the body span lines, and the greedy group
    // runs to the last closing parenthesis.
    static const QRegularExpression re(
        QStringLiteral(R"(^CREATE TABLE (\w+) \((.*)\)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    std::vector<TableDef> tables;
    for (const QString &st : statements) {
        const auto m = re.match(st);
        // A statement that fails to parse is recorded as a failure and skipped, so the other
        // tables are still checked.
        EXPECT_TRUE(m.hasMatch()) << st.toStdString();
        if (!m.hasMatch())
            continue;
        TableDef t{m.captured(1), {}};
        for (const QString &part : splitTopLevel(m.captured(2))) {
            // A part with no space fails the expectation but is still added.
            const qsizetype sp = part.indexOf(u' ');
            EXPECT_GT(sp, 0) << part.toStdString();
            // simplified collapses runs of whitespace, so the expected types are written with
            // single spaces.
            t.columns.push_back({part.left(sp), part.mid(sp + 1).simplified()});
        }
        tables.push_back(t);
    }
    return tables;
}

// Matches without regard to case and returns the first table of that name, or nullptr.
const TableDef *findTable(const std::vector<TableDef> &tables, const QString &name)
{
    for (const TableDef &t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Splits on every comma and trims each piece; callers pass only the key and index column lists and
// the column and value lists of the initial rows.
QStringList columnList(const QString &s)
{
    QStringList cols;
    for (const QString &c : s.split(u','))
        cols << c.trimmed();
    return cols;
}

// These are the counter tables, each expected to have the single column NEXT_ and one starting
// row.
const QStringList kCounterTables = {
    QStringLiteral("NEXTP"), QStringLiteral("NEXTDET"), QStringLiteral("NEXTREND"),
    QStringLiteral("NEXTALL"), QStringLiteral("NEXTMED"), QStringLiteral("NEXTDOCTOR"),
    QStringLiteral("NEXTGLA"),
};

} // namespace

// Comparing whole lists checks the order of creation as well as the names, so a missing, extra or
// repeated table fails.
TEST(SchemaStatements, CreatesEveryTableOnceAndNothingElse)
{
    const QStringList expected = QStringLiteral(
        "PATIENTS PATIENTSD HAMAL GLASSES RENDEZV DOCTORS "
        "LAB MEDICAL XRAY ALLOPERA ALLOPERAW GARANTER "
        "ACCOUNTS UPDTRANS USERSID MYOPTIONS "
        "NEXTP NEXTDET NEXTREND NEXTALL NEXTMED NEXTDOCTOR NEXTGLA "
        "ALLDRUG ALLOTHER ALLXRAY ALLLAB EXPENS").split(u' ');
    const auto tables = parseTables(core::createTableStatements());
    QStringList created;
    for (const TableDef &t : tables)
        created << t.name.toUpper();
    EXPECT_EQ(created, expected);
}

// The expected type is the whole rest of the definition, so "INTEGER NOT NULL" must match with its
// constraint.
TEST(SchemaStatements, ColumnsHaveTheDocumentedTypes)
{
    struct Expect { const char *table; const char *column; const char *type; };
    const Expect cases[] = {
        {"PATIENTS", "FILENO", "VARCHAR(20)"},
        {"PATIENTS", "ALLN", "VARCHAR(72)"},
        {"PATIENTS", "BIRTHD", "DATE"},
        {"PATIENTS", "HIST", "BLOB SUB_TYPE 1"},
        {"PATIENTS", "PID", "INTEGER NOT NULL"},
        {"PATIENTS", "PPICTURE", "BLOB SUB_TYPE 0"},
        {"PATIENTS", "ALERGY", "VARCHAR(150)"},
        {"PATIENTS", "autono", "INTEGER"},
        {"PATIENTS", "RISKOFFULL", "INTEGER DEFAULT 0"},
        {"PATIENTSD", "DID", "INTEGER NOT NULL"},
        {"PATIENTSD", "FEE", "DOUBLE PRECISION"},
        {"PATIENTSD", "HOSPITALID", "VARCHAR(20)"},
        {"PATIENTSD", "DGRAPH", "BLOB SUB_TYPE 0"},
        {"PATIENTSD", "DIGITIZER", "BLOB SUB_TYPE 0"},
        {"PATIENTSD", "NEXTDATE", "DATE"},
        {"PATIENTSD", "RISKOFFULL", "INTEGER DEFAULT 0"},
        {"HAMAL", "ID", "INTEGER NOT NULL"},
        {"HAMAL", "EXPENNAME", "VARCHAR(50)"},
        {"GLASSES", "ID", "INTEGER NOT NULL"},
        {"GLASSES", "DPRISML", "VARCHAR(20)"},
        {"GLASSES", "GFRAME", "VARCHAR(40)"},
        {"GLASSES", "NOTE", "VARCHAR(100)"},
        {"GLASSES", "LENSDIAL", "VARCHAR(20)"},
        {"GLASSES", "NET", "DOUBLE PRECISION"},
        {"RENDEZV", "RNOTE", "BLOB SUB_TYPE 1"},
        {"RENDEZV", "DOCTOR", "VARCHAR(72)"},
        {"RENDEZV", "USER_", "VARCHAR(10)"},
        {"DOCTORS", "PID", "INTEGER NOT NULL"},
        {"DOCTORS", "F0", "DATE"},
        {"DOCTORS", "F6", "DATE"},
        {"DOCTORS", "PATIENTSNO", "INTEGER"},
        {"LAB", "NAME", "VARCHAR(200)"},
        {"MEDICAL", "S_NO", "VARCHAR(15) NOT NULL"},
        {"XRAY", "NAME", "VARCHAR(150)"},
        {"ALLOPERA", "M_NO", "VARCHAR(2)"},
        {"ALLOPERAW", "OPERATION", "VARCHAR(200)"},
        {"GARANTER", "NAME", "VARCHAR(50)"},
        {"ACCOUNTS", "ACCNO", "VARCHAR(20)"},
        {"ACCOUNTS", "BALANCE", "DOUBLE PRECISION"},
        {"UPDTRANS", "ID", "INTEGER NOT NULL"},
        {"UPDTRANS", "GARANTER", "VARCHAR(50)"},
        {"USERSID", "USERNAME", "VARCHAR(10) NOT NULL"},
        {"USERSID", "PASS", "VARCHAR(128)"},
        {"USERSID", "DOCTOR", "VARCHAR(72)"},
        {"MYOPTIONS", "CLIENTIP", "VARCHAR(20)"},
        {"ALLLAB", "DGENERIC", "VARCHAR(50)"},
        {"EXPENS", "EXPDATE", "DATE"},
    };
    const auto tables = parseTables(core::createTableStatements());
    for (const Expect &e : cases) {
        SCOPED_TRACE(std::string(e.table) + "." + e.column);
        const TableDef *t = findTable(tables, QString::fromLatin1(e.table));
        ASSERT_NE(t, nullptr);
        const ColumnDef *c = t->find(QString::fromLatin1(e.column));
        ASSERT_NE(c, nullptr);
        // Spelled as the program spells it (autono and USER_ included), never quoted.
        EXPECT_EQ(c->name, QString::fromLatin1(e.column));
        EXPECT_EQ(c->type, QString::fromLatin1(e.type));
    }

    // Column order of the patient table as the shared patient list declares it.
    const TableDef *patients = findTable(tables, QStringLiteral("PATIENTS"));
    ASSERT_NE(patients, nullptr);
    QStringList order;
    for (const ColumnDef &c : patients->columns)
        order << c.name;
    EXPECT_EQ(order.join(u' '),
              QStringLiteral("FILENO ALLN BIRTHD TEL ADDRESS HIST PID BLOOD MARAD DAMAN DARAJE "
                             "DOCTOR BDATE ALERGY PNOTE PPICTURE AALLN EMAIL FAX SEX SMOKE CITY "
                             "PSTATUS CATEGORY RESIDSTATUS LASTN FIRSTN MIDDLEN autono RISKOFFULL"));
}

TEST(SchemaStatements, KeysAndIndexesNameExistingColumns)
{
    const auto tables = parseTables(core::createTableStatements());
    // A key statement is one ALTER TABLE with a named PRIMARY KEY over a plain column list; an
    // index may be DESCENDING.
    static const QRegularExpression pkRe(
        QStringLiteral(R"(^ALTER TABLE (\w+) ADD CONSTRAINT (\w+) PRIMARY KEY \(([\w, ]+)\)$)"));
    static const QRegularExpression ixRe(
        QStringLiteral(R"(^CREATE (?:DESCENDING )?INDEX (\w+) ON (\w+) \(([\w, ]+)\)$)"));

    const QStringList all = core::createIndexStatements();
    const QStringList upgrade = core::upgradeIndexStatements();
    QStringList plain;
    QSet<QString> names;
    QSet<QString> pkTables;
    for (const QString &st : all) {
        SCOPED_TRACE(st.toStdString());
        QString table, name;
        QStringList cols;
        bool isKey = false;
        // The key pattern is tried first, and a statement matching neither pattern is reported and
        // skipped.
        if (const auto m = pkRe.match(st); m.hasMatch()) {
            table = m.captured(1);
            name = m.captured(2);
            cols = columnList(m.captured(3));
            isKey = true;
            pkTables.insert(table);
        } else if (const auto m2 = ixRe.match(st); m2.hasMatch()) {
            name = m2.captured(1);
            table = m2.captured(2);
            cols = columnList(m2.captured(3));
            // Plain indexes are collected in statement order, to be compared with the upgrade
            // list.
            plain << st;
        } else {
            ADD_FAILURE() << "unrecognised statement";
            continue;
        }
        EXPECT_LE(name.size(), 31);  // server identifier limit
        // Names are shared by keys and indexes, so a key and an index with the same name also
        // fail.
        EXPECT_FALSE(names.contains(name));
        names.insert(name);
        const TableDef *t = findTable(tables, table);
        ASSERT_NE(t, nullptr);
        for (const QString &col : cols) {
            const ColumnDef *c = t->find(col);
            ASSERT_NE(c, nullptr) << col.toStdString();
            // Every key column must be declared NOT NULL.
            if (isKey) {
                EXPECT_TRUE(c->type.endsWith(QStringLiteral("NOT NULL"))) << col.toStdString();
            }
        }
    }
    // Counts tables, not statements, so two keys on one table would count once.
    EXPECT_EQ(pkTables.size(), 11);
    // The upgrade list is exactly the plain indexes, as the same statements.
    EXPECT_EQ(upgrade, plain);
    // Both lists hold 11 statements.
    EXPECT_EQ(upgrade.size(), 11);
}

TEST(SchemaStatements, InitialRowsFillEachCounterOnceAndOneOptionsRow)
{
    const auto tables = parseTables(core::createTableStatements());
    // The captured values are the raw text of the statement, quotes included, so 'NA' is compared
    // with its quotes.
    static const QRegularExpression insRe(
        QStringLiteral(R"(^INSERT INTO (\w+) \(([\w, ]+)\) VALUES \((.+)\)$)"));
    QMap<QString, int> rowsPerTable;
    QMap<QString, QMap<QString, QString>> values;
    for (const QString &st : core::initialRowStatements()) {
        SCOPED_TRACE(st.toStdString());
        const auto m = insRe.match(st);
        ASSERT_TRUE(m.hasMatch());
        const QString table = m.captured(1).toUpper();
        const QStringList cols = columnList(m.captured(2));
        const QStringList vals = columnList(m.captured(3));
        ASSERT_EQ(cols.size(), vals.size());
        const TableDef *t = findTable(tables, table);
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < cols.size(); ++i) {
            EXPECT_NE(t->find(cols[i]), nullptr) << cols[i].toStdString();
            // Values are stored per table and upper-cased column; a second insert into the same
            // table overwrites them but is still counted by rowsPerTable.
            values[table][cols[i].toUpper()] = vals[i];
        }
        ++rowsPerTable[table];
    }
    for (const QString &counter : kCounterTables) {
        SCOPED_TRACE(counter.toStdString());
        const TableDef *t = findTable(tables, counter);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->columns.size(), 1u);
        EXPECT_EQ(t->columns[0].name, QStringLiteral("NEXT_"));
        EXPECT_EQ(rowsPerTable.value(counter), 1);
        // The text "1" is each counter's starting value.
        EXPECT_EQ(values[counter].value(QStringLiteral("NEXT_")), QStringLiteral("1"));
    }
    EXPECT_EQ(rowsPerTable.value(QStringLiteral("MYOPTIONS")), 1);
    EXPECT_EQ(values[QStringLiteral("MYOPTIONS")].value(QStringLiteral("ID")), QStringLiteral("1"));
    EXPECT_EQ(values[QStringLiteral("MYOPTIONS")].value(QStringLiteral("SERVERIP")), QStringLiteral("'NA'"));
    EXPECT_EQ(values[QStringLiteral("MYOPTIONS")].value(QStringLiteral("CLIENTIP")), QStringLiteral("'NA'"));
    // Seven counters plus MYOPTIONS: no other table receives an initial row.
    EXPECT_EQ(rowsPerTable.size(), kCounterTables.size() + 1);
}

TEST(SchemaStatements, LeavesTriggerAndFileNumberIndexToTheUpgrade)
{
    QStringList all = core::createTableStatements();
    all << core::createIndexStatements() << core::upgradeIndexStatements()
        << core::initialRowStatements();
    for (const QString &st : all) {
        SCOPED_TRACE(st.toStdString());
        EXPECT_FALSE(st.contains(QStringLiteral("PATIENTSTRIGGER2"), Qt::CaseInsensitive));
        EXPECT_FALSE(st.contains(QStringLiteral("PATIENTSINDEX2"), Qt::CaseInsensitive));
        // The substring check ignores case and covers PATIENTSTRIGGER2 too, so any name containing
        // these words also fails.
        EXPECT_FALSE(st.contains(QStringLiteral("TRIGGER"), Qt::CaseInsensitive));
        EXPECT_FALSE(st.contains(QStringLiteral("GENERATOR"), Qt::CaseInsensitive));
        EXPECT_FALSE(st.contains(QStringLiteral("FOREIGN KEY"), Qt::CaseInsensitive));
        // Statements go to the server one at a time: no terminator, no quoted names.
        EXPECT_FALSE(st.trimmed().endsWith(u';'));
        EXPECT_FALSE(st.contains(u'"'));
    }
}
