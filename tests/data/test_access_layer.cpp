// The access layer against a real embedded database: statements and parameters,
// cursors and locate, editing and required columns, cached updates, master-detail,
// filters, typed fields, code-page text and lazy fetching.
#include "data/amount.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "data/data_source.h"
#include "data/query.h"
#include "data/sql_params.h"
#include "data/table.h"
#include "support/test_database.h"

#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <memory>

using namespace data;

namespace {

// Each test gets a fresh empty database. PEOPLE has IDs 1 to 4, two of them differing only in
// case, one with an apostrophe and one in Arabic. VISITS belongs to IDs 1 and 2 only. LOOSE has no
// primary key.
class AccessLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = testsupport::freshEmptyDatabase();
        db = connect();
        db->execute(QStringLiteral("create table PEOPLE (ID integer not null primary key, NAME varchar(30) not null, "
                                   "CITY varchar(20), FLAG varchar(5), FEE double precision, BORN date, NOTE blob sub_type 1, "
                                   "PIC blob sub_type 0)"));
        db->execute(QStringLiteral("create table VISITS (VID integer not null primary key, ID integer, WHAT varchar(20))"));
        db->execute(QStringLiteral("create table LOOSE (A integer, B varchar(10), TOTAL double precision)"));
        const char* rows[][3] = {{"1", "Salma", "Tripoli"}, {"2", "salma", "Sidon"}, {"3", "O'Brien", "Cork"}, {"4", "سلمى", "صيدا"}};
        for (auto& r : rows)
            db->execute(QStringLiteral("insert into PEOPLE (ID, NAME, CITY) values (?, ?, ?)"),
                        {QString::fromUtf8(r[0]).toInt(), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])});
        // v <= 3 gives visits 1 to 3 to ID 1 and visits 4 and 5 to ID 2. The detail tests rely on
        // these counts of 3 and 2, and on IDs 3 and 4 having none.
        for (int v = 1; v <= 5; ++v)
            db->execute(QStringLiteral("insert into VISITS values (?, ?, ?)"), {v, v <= 3 ? 1 : 2, QStringLiteral("visit %1").arg(v)});
    }

    // Returns an unopened connection owned by the caller. SetUp executes on it without calling
    // open first.
    std::unique_ptr<Connection> connect()
    {
        auto c = std::make_unique<Connection>();
        c->setLocation(path);
        c->setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
        c->setParam(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
        return c;
    }

    std::unique_ptr<Query> people(Connection* c = nullptr)
    {
        auto q = std::make_unique<Query>(c ? c : db.get());
        q->setSql({QStringLiteral("select * from PEOPLE"), QStringLiteral(""), QStringLiteral("order by ID")});
        q->setRequestLive(true);
        return q;
    }

    // The first column of the first row as an integer, for count(*) statements.
    int count(const QString& sql) { return db->execute(sql, {})->at(0).toInt(); }

    QString path;
    std::unique_ptr<Connection> db;
};

// Each :name becomes ? and its upper-cased name is listed in order, repeats included. A doubled
// colon becomes one colon and is no parameter. Colons inside quoted strings or after -- are left
// alone. For example, "b=:Pid or c=:pid" gives two markers and {"PID", "PID"}.
TEST(SqlParams, NamesBecomeMarkersAndDoubledColonsPassOneThrough)
{
    struct Case { const char* text; const char* sql; QStringList names; };
    const Case cases[] = {
        {"select * from t where a=:mydate", "select * from t where a=?", {"MYDATE"}},
        {"select max(x) from t into ::myi; new.a=::myi+1;", "select max(x) from t into :myi; new.a=:myi+1;", {}},
        {"where a = ':x' and b = :y", "where a = ':x' and b = ?", {"Y"}},
        {"where a = 'it''s :x' or b=:Pid or c=:pid", "where a = 'it''s :x' or b=? or c=?", {"PID", "PID"}},
        {"-- :note\nwhere a=:a", "-- :note\nwhere a=?", {"A"}},
        {"time '10:30'", "time '10:30'", {}},
    };
    for (const Case& c : cases) {
        const ParsedSql p = parseParams(QString::fromUtf8(c.text));
        EXPECT_EQ(p.sql, QString::fromUtf8(c.sql)) << c.text;
        EXPECT_EQ(p.params, c.names) << c.text;
    }
}

// A failed statement throws DataError carrying the engine's message, here naming the table.
TEST_F(AccessLayer, ExecuteFailsWithTheEngineMessageAndAcceptsWarnings)
{
    try {
        db->execute(QStringLiteral("select * from NO_SUCH_TABLE"));
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("NO_SUCH_TABLE"))) << e.message().toStdString();
    }
    // The engine warns about the type name "date" in dialect 1; that is not a failure.
    EXPECT_NO_THROW(db->execute(QStringLiteral("alter table LOOSE add D date")));
}

// setSqlLine replaces the where line and closes the query, so the next open uses the new text.
// Named parameters are set without the colon, one setter per type. The Arabic city matches only ID
// 4.
TEST_F(AccessLayer, QueryLinesAndNamedParametersOfEachType)
{
    Query q(db.get());
    q.setSql({QStringLiteral("select ID from PEOPLE"), QStringLiteral("where ID > :low"), QStringLiteral("order by ID")});
    q.setParamInteger(QStringLiteral("low"), 2);
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    q.setSqlLine(1, QStringLiteral("where CITY = :city"));  // closes the query
    EXPECT_FALSE(q.isActive());
    q.setParamText(QStringLiteral("city"), QStringLiteral("صيدا"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(QStringLiteral("ID")).asInteger(), 4);

    db->execute(QStringLiteral("update PEOPLE set BORN = '2001-02-03' where ID = 2"));
    q.setSqlLine(1, QStringLiteral("where BORN = :day"));
    q.setParamDate(QStringLiteral("day"), QDate(2001, 2, 3));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(QStringLiteral("ID")).asInteger(), 2);
}

// locate compares the whole value, including case. From the row moveTo chose, "SALMA" and the
// prefix "Salm" fail and leave recNo where it was. "salma" lands on ID 2.
TEST_F(AccessLayer, LocateIsExactAndCaseSensitiveAndStaysPutWhenNothingIsFound)
{
    auto q = people();
    q->open();
    q->moveTo(1);
    EXPECT_FALSE(q->locate(QStringLiteral("NAME"), QStringLiteral("SALMA")));
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_FALSE(q->locate(QStringLiteral("NAME"), QStringLiteral("Salm")));
    EXPECT_TRUE(q->locate(QStringLiteral("NAME"), QStringLiteral("salma")));
    EXPECT_EQ(q->field(QStringLiteral("ID")).asInteger(), 2);
    EXPECT_TRUE(q->locate(QStringLiteral("ID"), 4));
    EXPECT_EQ(q->field(QStringLiteral("NAME")).asString(), QStringLiteral("سلمى"));
}

// last() reports eof while standing on the final row, so prior() then reaches ID 3. prior() from
// the first row sets bof and stays on ID 1.
TEST_F(AccessLayer, CursorWalksForwardAndBackAndReportsTheEnds)
{
    auto q = people();
    q->open();
    QList<int> ids;
    for (q->first(); !q->eof(); q->next())
        ids << q->field(QStringLiteral("ID")).asInteger();
    EXPECT_EQ(ids, (QList<int>{1, 2, 3, 4}));
    q->last();
    EXPECT_TRUE(q->eof());
    q->prior();
    EXPECT_EQ(q->field(QStringLiteral("ID")).asInteger(), 3);
    q->first();
    q->prior();
    EXPECT_TRUE(q->bof());
    EXPECT_EQ(q->field(QStringLiteral("ID")).asInteger(), 1);
}

// Without cached updates, each post and remove writes at once. A second connection sees 4 rows,
// one added and one removed.
TEST_F(AccessLayer, EditingWritesAtOnceAndArabicTextRoundTrips)
{
    auto q = people();
    q->open();
    q->locate(QStringLiteral("ID"), 3);
    q->edit();
    q->field(QStringLiteral("CITY")).setString(QStringLiteral("طرابلس"));
    q->post();
    q->append();
    q->field(QStringLiteral("ID")).setInteger(9);
    q->field(QStringLiteral("NAME")).setString(QStringLiteral("Karim"));
    q->post();
    q->locate(QStringLiteral("ID"), 1);
    q->remove();

    // The query does not release this connection, so it is deleted by hand at the end.
    auto check = people(connect().release());
    check->open();
    EXPECT_EQ(check->recordCount(), 4);
    ASSERT_TRUE(check->locate(QStringLiteral("ID"), 3));
    EXPECT_EQ(check->field(QStringLiteral("CITY")).asString(), QStringLiteral("طرابلس"));
    EXPECT_TRUE(check->locate(QStringLiteral("ID"), 9));
    EXPECT_FALSE(check->locate(QStringLiteral("ID"), 1));
    delete check->connection();
}

// NAME is declared not null, so the post fails with a message naming that column. The row stays in
// Insert so it can be completed. cancel drops it, leaving the count at 4.
TEST_F(AccessLayer, PostingWithoutARequiredColumnNamesItAndKeepsTheRowInInsertMode)
{
    auto q = people();
    q->open();
    q->insert();
    q->field(QStringLiteral("ID")).setInteger(10);
    try {
        q->post();
        FAIL() << "posted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field 'NAME' must have a value"));
    }
    EXPECT_EQ(q->state(), Dataset::State::Insert);
    q->cancel();
    EXPECT_EQ(count(QStringLiteral("select count(*) from PEOPLE")), 4);
}

// A dataset with no rows has nothing to edit, so edit() starts an insert.
TEST_F(AccessLayer, EditOnAnEmptyDatasetInserts)
{
    Query q(db.get());
    q.setSql({QStringLiteral("select * from PEOPLE where ID < 0")});
    q.setRequestLive(true);
    q.open();
    q.edit();
    EXPECT_EQ(q.state(), Dataset::State::Insert);
}

// LOOSE has no key, so each update finds its row by all the values it was read with. After
// ordering by A, next() stands on A = 2, and only that row changes.
TEST_F(AccessLayer, TableWithoutKeyIsUpdatedByItsOriginalValuesAndAChangeElsewhereIsNoticed)
{
    db->execute(QStringLiteral("insert into LOOSE (A, B) values (1, 'x')"));
    db->execute(QStringLiteral("insert into LOOSE (A, B) values (2, 'y')"));
    Table t(db.get(), QStringLiteral("LOOSE"));
    t.setIndexFieldNames(QStringLiteral("A"));
    t.open();
    t.next();
    t.field(QStringLiteral("B")).setString(QStringLiteral("z"));
    t.post();
    EXPECT_EQ(count(QStringLiteral("select count(*) from LOOSE where B = 'z' and A = 2")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from LOOSE where B = 'x'")), 1);

    // A floating-point column changed elsewhere is a change like any other; read again,
    // the row is found by its values as read.
    db->execute(QStringLiteral("update LOOSE set TOTAL = 12.3 where A = 2"));
    // TOTAL was changed elsewhere, so the values as read no longer match and the post throws.
    // cancel and refresh read TOTAL 12.3, after which the row is found again.
    t.field(QStringLiteral("B")).setString(QStringLiteral("again"));
    EXPECT_THROW(t.post(), DataError);
    t.cancel();
    t.refresh();
    t.field(QStringLiteral("B")).setString(QStringLiteral("again"));
    t.post();
    t.field(QStringLiteral("B")).setString(QStringLiteral("third"));  // a row edited twice is still found
    t.post();
    EXPECT_EQ(count(QStringLiteral("select count(*) from LOOSE where B = 'third' and TOTAL = 12.3")), 1);
    // "cached2" is stored, so the second applyUpdates found the row by the values the first one
    // wrote.
    t.setCachedUpdates(true);
    for (const char* text : {"cached1", "cached2"}) {
        t.field(QStringLiteral("B")).setString(QLatin1String(text));
        t.post();
        t.applyUpdates();
    }
    t.setCachedUpdates(false);
    EXPECT_EQ(count(QStringLiteral("select count(*) from LOOSE where B = 'cached2'")), 1);

    // Row A = 1 is changed elsewhere while this dataset still holds its old B, so the post from
    // first() finds no row and throws.
    db->execute(QStringLiteral("update LOOSE set B = 'other' where A = 1"));
    t.first();
    t.field(QStringLiteral("B")).setString(QStringLiteral("mine"));
    EXPECT_THROW(t.post(), DataError);
}

// With cached updates, the edit, append and remove are only held. The database is unchanged, so
// the count matches only the still-present ID 1. cancelUpdates restores the four rows as read.
TEST_F(AccessLayer, CachedUpdatesStayUntilAppliedOrCancelled)
{
    auto q = people();
    q->open();
    q->setCachedUpdates(true);
    q->locate(QStringLiteral("ID"), 2);
    q->field(QStringLiteral("CITY")).setString(QStringLiteral("Tyre"));
    q->post();
    q->append();
    q->field(QStringLiteral("ID")).setInteger(20);
    q->field(QStringLiteral("NAME")).setString(QStringLiteral("Nour"));
    q->post();
    q->first();
    q->remove();
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(count(QStringLiteral("select count(*) from PEOPLE where CITY = 'Tyre' or ID in (1, 20)")), 1);  // only ID 1

    q->cancelUpdates();
    EXPECT_FALSE(q->updatesPending());
    EXPECT_EQ(q->recordCount(), 4);
    EXPECT_TRUE(q->locate(QStringLiteral("ID"), 1));
    EXPECT_FALSE(q->locate(QStringLiteral("ID"), 20));

    q->locate(QStringLiteral("ID"), 2);
    q->field(QStringLiteral("CITY")).setString(QStringLiteral("Tyre"));
    q->append();  // posts the edit first
    q->field(QStringLiteral("ID")).setInteger(20);
    q->field(QStringLiteral("NAME")).setString(QStringLiteral("Nour"));
    // No post is called for the appended row, yet ID 20 is stored after applyUpdates, so moving
    // with first() posts the pending insert.
    q->first();
    q->remove();
    q->applyUpdates();
    EXPECT_FALSE(q->updatesPending());
    EXPECT_EQ(count(QStringLiteral("select count(*) from PEOPLE where CITY = 'Tyre'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PEOPLE where ID = 20")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PEOPLE where ID = 1")), 0);
}

// The appended key 3 collides, so the apply throws and writes neither change, not even the valid
// Tyre edit. Both changes stay pending. Changing the key in the cached row (last()) and applying
// again writes both.
TEST_F(AccessLayer, AFailingApplyWritesNothingAndKeepsThePendingChanges)
{
    auto q = people();
    q->open();
    q->setCachedUpdates(true);
    q->locate(QStringLiteral("ID"), 2);
    q->field(QStringLiteral("CITY")).setString(QStringLiteral("Tyre"));
    q->post();
    q->append();
    q->field(QStringLiteral("ID")).setInteger(3);  // the key is taken
    q->field(QStringLiteral("NAME")).setString(QStringLiteral("Twin"));
    q->post();
    EXPECT_THROW(q->applyUpdates(), DataError);
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(count(QStringLiteral("select count(*) from PEOPLE where CITY = 'Tyre'")), 0);
    q->last();
    q->field(QStringLiteral("ID")).setInteger(30);
    q->applyUpdates();
    EXPECT_EQ(count(QStringLiteral("select count(*) from PEOPLE where CITY = 'Tyre' or ID = 30")), 2);
}

// Visits linked on ID follow the master's current row: 3 rows for ID 1, 2 rows for ID 2 starting
// at VID 4, and none for ID 3. A new detail row takes the master's ID 3.
TEST_F(AccessLayer, DetailFollowsTheMasterRowAndNewDetailRowsTakeTheMasterValue)
{
    auto master = people();
    DataSource src(QStringLiteral("dpeople"), master.get());
    Table visits(db.get(), QStringLiteral("VISITS"));
    visits.setIndexFieldNames(QStringLiteral("ID;VID"));
    visits.setMasterSource(&src, {QStringLiteral("ID")});
    master->open();
    visits.open();
    EXPECT_EQ(visits.recordCount(), 3);
    master->next();
    EXPECT_EQ(visits.recordCount(), 2);
    EXPECT_EQ(visits.field(QStringLiteral("VID")).asInteger(), 4);
    master->next();
    EXPECT_TRUE(visits.isEmpty());
    visits.insert();
    EXPECT_EQ(visits.field(QStringLiteral("ID")).asInteger(), 3);
    visits.field(QStringLiteral("VID")).setInteger(6);
    visits.post();
    EXPECT_EQ(count(QStringLiteral("select count(*) from VISITS where ID = 3")), 1);

    // A query linked to the master takes same-named parameters from its current row.
    Query byMaster(db.get());
    byMaster.setSql({QStringLiteral("select * from VISITS where ID = :ID")});
    // With an empty field list, :ID is filled from the master's current row by its name alone.
    byMaster.setMasterSource(&src, {});
    master->first();
    byMaster.open();
    EXPECT_EQ(byMaster.recordCount(), 3);
    master->next();
    EXPECT_EQ(byMaster.recordCount(), 2);
}

// disableControls holds back both the currentChanged signal and the detail refresh. enableControls
// then emits once for two moves and refreshes the detail for ID 3.
TEST_F(AccessLayer, DisabledControlsHoldBackDetailsAndNotificationsUntilResumed)
{
    auto master = people();
    DataSource src(QStringLiteral("dpeople"), master.get());
    Table visits(db.get(), QStringLiteral("VISITS"));
    visits.setMasterSource(&src, {QStringLiteral("ID")});
    master->open();
    visits.open();
    int moves = 0;
    QObject::connect(master.get(), &Dataset::currentChanged, [&moves](int) { ++moves; });
    master->disableControls();
    master->next();
    master->next();
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(visits.recordCount(), 3);  // still the first patient's
    master->enableControls();
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(visits.isEmpty());  // patient 3 has none
}

// 'S%' leaves out "salma", so like is case sensitive here. Replacing the filter while filtered
// reapplies it at once, and turning filtering off restores all 4 rows.
TEST_F(AccessLayer, FilterExpressionNarrowsAnOpenDataset)
{
    auto q = people();
    q->open();
    q->setFilter(QStringLiteral("NAME like 'S%' or ID in (3, 4)"));
    q->setFiltered(true);
    EXPECT_EQ(q->recordCount(), 3);  // Salma, O'Brien, the Arabic name
    q->setFilter(QStringLiteral("CITY = 'Cork'"));
    EXPECT_EQ(q->recordCount(), 1);
    q->setFiltered(false);
    EXPECT_EQ(q->recordCount(), 4);
}

// Text values "True", "t", "Yes" and "y" read as true. "False", "no", empty and null read as
// false. setBoolean stores "T" or "F". The loop edits the first row each time.
TEST_F(AccessLayer, TypedFieldsBooleansAmountsAndClosedDatasets)
{
    auto q = people();
    q->open();
    struct Case { const char* stored; bool expected; };
    const Case flags[] = {{"True", true}, {"t", true}, {"Yes", true}, {"y", true}, {"False", false},
                          {"no", false}, {"", false}, {nullptr, false}};
    for (const Case& c : flags) {
        q->edit();
        q->field(QStringLiteral("FLAG")).setValue(c.stored ? QVariant(QString::fromUtf8(c.stored)) : QVariant());
        q->post();
        EXPECT_EQ(q->field(QStringLiteral("FLAG")).asBoolean(), c.expected) << (c.stored ? c.stored : "null");
    }
    q->field(QStringLiteral("FLAG")).setBoolean(true);
    q->post();
    EXPECT_EQ(q->field(QStringLiteral("FLAG")).asString(), QStringLiteral("T"));
    q->field(QStringLiteral("FLAG")).setBoolean(false);
    q->post();
    EXPECT_EQ(q->field(QStringLiteral("FLAG")).asString(), QStringLiteral("F"));

    // Amounts hold units of 0.0001. For example, 0.1 + 0.2 becomes 3000 units, 1234.56789 rounds
    // to 12345679, and 0.00004 rounds to nothing, leaving 12.35. A comma is read as the decimal
    // point, and the sign of -0.0001 is kept.
    q->field(QStringLiteral("FEE")).setFloat(0.1 + 0.2);
    q->post();
    EXPECT_EQ(q->field(QStringLiteral("FEE")).asAmount(), Amount::fromUnits(3000));
    EXPECT_EQ((Amount::fromText(QStringLiteral("12,35")) + Amount::fromDouble(0.00004)).toString(), QStringLiteral("12.35"));
    EXPECT_EQ(Amount::fromDouble(-0.0001).toString(), QStringLiteral("-0.0001"));
    EXPECT_EQ(Amount::fromDouble(1234.56789).units(), 12345679);

    // Once the dataset is closed, fields read as empty text or 0 rather than failing.
    q->close();
    EXPECT_EQ(q->field(QStringLiteral("NAME")).asString(), QString());
    EXPECT_EQ(q->field(QStringLiteral("ID")).asInteger(), 0);
}

// Dates are reset first so each pass starts from two non-null rows. The trace shows the text
// length: 0, 0 and 3.
TEST_F(AccessLayer, EmptyTextToADateColumnStoresNull)
{
    // Through an edited row and through a statement's parameter, blanks alone as well.
    for (const QString& typed : {QString(), QStringLiteral(""), QStringLiteral("   ")}) {
        SCOPED_TRACE(typed.size());
        db->execute(QStringLiteral("update PEOPLE set BORN = '2001-02-03' where ID in (1, 2)"));
        auto q = people();
        q->open();
        q->edit();
        q->field(QStringLiteral("BORN")).setString(typed);
        q->post();
        db->execute(QStringLiteral("update PEOPLE set BORN = ? where ID = 2"), {typed});
        EXPECT_EQ(count(QStringLiteral("select count(*) from PEOPLE where ID in (1, 2) and BORN is null")), 2);
    }
}

// The explicit length of 16 keeps the NUL byte inside the picture, so the round trip checks raw
// bytes. Loading a missing file throws. The post has already written, so cancel discards nothing
// stored.
TEST_F(AccessLayer, BlobsLoadFromFilesAndMemosHoldArabicText)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    const QByteArray picture("\x89PNG\r\n\x1a\n\0binary", 16);
    file.write(picture);
    file.close();
    auto q = people();
    q->open();
    q->field(QStringLiteral("PIC")).loadFromFile(file.fileName());
    q->field(QStringLiteral("NOTE")).setString(QStringLiteral("ملاحظة طويلة"));
    q->post();
    EXPECT_THROW(q->field(QStringLiteral("PIC")).loadFromFile(QStringLiteral("/no/such/file")), DataError);
    q->cancel();

    auto again = people();
    again->open();
    EXPECT_EQ(again->field(QStringLiteral("PIC")).asBytes(), picture);
    EXPECT_EQ(again->field(QStringLiteral("NOTE")).asString(), QStringLiteral("ملاحظة طويلة"));
}

// The block adds IDs 100 to 3099, 3000 rows, which with the 4 existing make 3004. Opening fetches
// fewer than 10 rows, and recordCount fetches the rest.
TEST_F(AccessLayer, OpeningReadsLazilyAndCountingReadsEverything)
{
    db->execute(QStringLiteral("execute block as declare i integer = 100; begin while (i < 3100) do begin "
                               "insert into PEOPLE (ID, NAME) values (:i, 'n' || :i); i = i + 1; end end"));
    auto q = people();
    q->open();
    EXPECT_LT(q->fetchedRowCount(), 10);
    EXPECT_TRUE(q->canFetchMore());
    EXPECT_EQ(q->recordCount(), 3004);
    EXPECT_FALSE(q->canFetchMore());
}

// Closing the connection deactivates its datasets, and opening one reconnects it.
TEST_F(AccessLayer, ClosingTheConnectionClosesItsDatasets)
{
    auto q = people();
    q->open();
    db->close();
    EXPECT_FALSE(q->isActive());
    q->open();  // connects again
    EXPECT_EQ(q->recordCount(), 4);
}

// The connection is never opened successfully here, and the error must include the location it was
// given.
TEST_F(AccessLayer, AnUnreachableDatabaseNamesItsLocation)
{
    Connection c;
    c.setLocation(testsupport::newPath(QStringLiteral("missing")));
    c.setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
    try {
        c.open();
        FAIL() << "opened";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains(c.location())) << e.message().toStdString();
    }
}

}  // namespace
