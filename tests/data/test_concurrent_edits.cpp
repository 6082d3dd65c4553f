// Two stations (connections) and two datasets of one station editing one row: an update
// or delete goes through only while the row holds what the station read, a derived
// column is built from the row as stored, and a station's own earlier write is no conflict.
#include "data/connection.h"
#include "data/data_error.h"
#include "data/query.h"
#include "data/stored_text.h"
#include "support/test_database.h"

#include <gtest/gtest.h>
#include <functional>
#include <numeric>
#include <memory>

using namespace data;

namespace {

class ConcurrentEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = testsupport::freshEmptyDatabase();
        a = connect();
        b = connect();
        a->execute(QStringLiteral("create table P (ID integer not null primary key, FIRSTN varchar(20), "
                                  "LASTN varchar(20), ALLN varchar(45), TEL varchar(15))"));
        a->execute(QStringLiteral("insert into P values (1, 'Karim', 'George', 'Karim George', '111')"));
        setEnglishMessages([] { return true; });
    }
    void TearDown() override { setEnglishMessages({}); }

    std::unique_ptr<Connection> connect()
    {
        auto c = std::make_unique<Connection>();
        c->setLocation(path);
        c->setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
        c->setParam(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
        return c;
    }

    // The patient list as a window edits it: ALLN is built from the names before posting.
    std::unique_ptr<Query> list(Connection* c)
    {
        auto q = std::make_unique<Query>(c);
        q->setSql({QStringLiteral("select * from P order by ID")});
        q->setRequestLive(true);
        q->beforePost = [](Dataset& ds) {
            ds.field(QStringLiteral("ALLN"))
                .setString(ds.field(QStringLiteral("FIRSTN")).asString() + QLatin1Char(' ') +
                           ds.field(QStringLiteral("LASTN")).asString());
        };
        q->open();
        return q;
    }

    QString stored(const QString& sql)
    {
        const auto row = a->execute(sql, {});
        return row ? row->at(0).toString() : QStringLiteral("<none>");
    }
    QString row1() { return stored(QStringLiteral("select FIRSTN || '|' || LASTN || '|' || ALLN || '|' || TEL from P where ID = 1")); }

    static void set(Dataset& ds, const char* column, const char* value)
    {
        ds.field(QLatin1String(column)).setString(QString::fromUtf8(value));
    }

    QString path;
    std::unique_ptr<Connection> a, b;
};

TEST_F(ConcurrentEdits, TheSecondStationIsRefusedAndTheStoredRowIsTheFirstsWhole)
{
    auto atA = list(a.get());
    auto atB = list(b.get());
    set(*atA, "FIRSTN", "Changed-by-A");
    atA->post();
    for (const char* column : {"LASTN", "TEL"}) {
        SCOPED_TRACE(column);
        set(*atB, column, "Changed-by-B");
        try {
            atB->post();
            ADD_FAILURE() << "posted over the other station's change";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Another station"))) << e.message().toStdString();
        }
        // B keeps its typing; the row is A's, whole.
        EXPECT_EQ(atB->state(), Dataset::State::Edit);
        EXPECT_EQ(atB->field(QLatin1String(column)).asString(), QStringLiteral("Changed-by-B"));
        EXPECT_EQ(row1(), QStringLiteral("Changed-by-A|George|Changed-by-A George|111"));
        atB->cancel();
    }
    EXPECT_THROW(atB->remove(), DataError);  // deleting a changed row is refused too
    EXPECT_EQ(stored(QStringLiteral("select count(*) from P")), QStringLiteral("1"));

    // Reloaded, B's change goes on top of A's and the full name is built from both.
    atB->refresh();
    set(*atB, "LASTN", "Changed-by-B");
    atB->post();
    EXPECT_EQ(row1(), QStringLiteral("Changed-by-A|Changed-by-B|Changed-by-A Changed-by-B|111"));
    // A row edited twice by one station, and one a trigger filled, are still its own.
    set(*atB, "TEL", "222");
    atB->post();
    EXPECT_EQ(row1(), QStringLiteral("Changed-by-A|Changed-by-B|Changed-by-A Changed-by-B|222"));
}

TEST_F(ConcurrentEdits, ACachedApplyWithAConflictingRowWritesNothing)
{
    auto atA = list(a.get());
    auto atB = list(b.get());
    atB->setCachedUpdates(true);
    set(*atB, "TEL", "from-B");
    atB->post();
    atB->append();
    atB->field(QStringLiteral("ID")).setInteger(2);
    set(*atB, "FIRSTN", "New");
    atB->post();
    set(*atA, "FIRSTN", "Changed-by-A");
    atA->post();
    EXPECT_THROW(atB->applyUpdates(), DataError);
    EXPECT_TRUE(atB->updatesPending());
    EXPECT_EQ(stored(QStringLiteral("select count(*) from P")), QStringLiteral("1"));
    EXPECT_EQ(row1(), QStringLiteral("Changed-by-A|George|Changed-by-A George|111"));
}

TEST_F(ConcurrentEdits, TwoDatasetsOfOneStationSeeEachOthersChange)
{
    a->execute(QStringLiteral("create trigger FILL for P before insert as begin new.TEL = coalesce(new.TEL, 'filled'); end"));
    auto first = list(a.get());
    auto second = list(a.get());
    set(*first, "FIRSTN", "Changed-by-first");
    first->post();
    EXPECT_EQ(second->field(QStringLiteral("FIRSTN")).asString(), QStringLiteral("Changed-by-first"));
    set(*second, "LASTN", "Changed-by-second");
    second->post();
    EXPECT_EQ(row1(), QStringLiteral("Changed-by-first|Changed-by-second|Changed-by-first Changed-by-second|111"));

    // A row a trigger completed on insert is updated afterwards without a false conflict.
    first->append();
    first->field(QStringLiteral("ID")).setInteger(3);
    set(*first, "FIRSTN", "Third");
    first->post();
    EXPECT_EQ(first->field(QStringLiteral("TEL")).asString(), QStringLiteral("filled"));
    set(*first, "LASTN", "Row");
    first->post();
    EXPECT_EQ(stored(QStringLiteral("select ALLN || '|' || TEL from P where ID = 3")), QStringLiteral("Third Row|filled"));
}

// A save reads the stored row again in the other lists of the table in its place: the
// list is not read again, whatever its length, and its current row stays. A list whose
// columns are not the table's reads its rows again.
TEST_F(ConcurrentEdits, OtherListsReadOnlyTheStoredRowAgain)
{
    for (int id = 2; id <= 60; ++id)
        a->execute(QStringLiteral("insert into P (ID, FIRSTN) values (?, ?)"), {id, QStringLiteral("n%1").arg(id)});
    auto editor = list(a.get());
    auto plain = list(a.get());
    Query byKeyList(a.get());  // a list of some rows read by their key, as a search gives
    byKeyList.setSql({QStringLiteral("select * from P"), QStringLiteral("order by ID")});
    byKeyList.setRequestLive(true);
    byKeyList.setKeyRows(QStringLiteral("ID"), {45, 30, 2});
    byKeyList.open();
    Query* byKey = &byKeyList;
    Query narrow(a.get());
    narrow.setSql({QStringLiteral("select ID, FIRSTN from P order by ID")});
    narrow.setRequestLive(true);
    narrow.open();
    plain->fetchAll();
    plain->moveTo(50);
    byKey->moveTo(2);
    narrow.fetchAll();
    struct Seen {
        int resets = 0;
        QList<int> changed;
    };
    Seen seen[3];
    Dataset* lists[3] = {plain.get(), byKey, &narrow};
    for (int i = 0; i < 3; ++i) {
        QObject::connect(lists[i], &Dataset::reset, [&seen, i] { ++seen[i].resets; });
        QObject::connect(lists[i], &Dataset::rowChanged, [&seen, i](int row) { seen[i].changed << row; });
    }
    ASSERT_TRUE(editor->locate(QStringLiteral("ID"), 30));
    set(*editor, "FIRSTN", "Thirty");
    editor->post();

    EXPECT_EQ(seen[0].resets, 0);
    EXPECT_EQ(seen[0].changed, QList<int>{29});
    EXPECT_EQ(plain->value(29, plain->fieldIndex(QStringLiteral("FIRSTN"))).toString(), QStringLiteral("Thirty"));
    EXPECT_EQ(plain->recNo(), 50);
    EXPECT_EQ(plain->fetchedRowCount(), 60);
    EXPECT_EQ(seen[1].resets, 0);
    EXPECT_EQ(seen[1].changed, QList<int>{1});
    EXPECT_EQ(byKey->value(1, byKey->fieldIndex(QStringLiteral("FIRSTN"))).toString(), QStringLiteral("Thirty"));
    EXPECT_EQ(byKey->recNo(), 2);
    EXPECT_GE(seen[2].resets, 1);
    ASSERT_TRUE(narrow.locate(QStringLiteral("ID"), 30));
    EXPECT_EQ(narrow.field(QStringLiteral("FIRSTN")).asString(), QStringLiteral("Thirty"));
    // The row read again is the row as stored: the next edit of it is no conflict.
    plain->moveTo(29);
    set(*plain, "LASTN", "Again");
    plain->post();
    EXPECT_EQ(stored(QStringLiteral("select FIRSTN || '|' || LASTN from P where ID = 30")), QStringLiteral("Thirty|Again"));
}

// The other list finds the stored row by its key through an index it keeps as its rows
// change: rows it fetched after the index was made, a row inserted among them, a key
// changed there, rows read again under another statement and a row removed before it.
TEST_F(ConcurrentEdits, OtherListsFindTheStoredRowByItsKeyWhateverTheyDidMeanwhile)
{
    struct Case {
        const char* what;
        std::function<void(Query&)> change;
        int saved;  // the key the editor then saves
    };
    a->execute(QStringLiteral("create generator G_P"));
    a->execute(QStringLiteral("set generator G_P to 499"));
    a->execute(QStringLiteral("create trigger P_KEY for P before insert as begin "
                              "if (new.ID is null) then new.ID = gen_id(G_P, 1); end"));
    const Case cases[] = {
        {"rows fetched later", [](Query& q) { q.fetchAll(); }, 50},
        {"a row inserted among them, its key given by the database",
         [](Query& q) {
             ASSERT_TRUE(q.locate(QStringLiteral("ID"), 11));
             q.fieldDef(QStringLiteral("ID"))->required = false;
             q.insert();
             set(q, "FIRSTN", "Inserted");
             q.post();
             ASSERT_EQ(q.value(10, q.fieldIndex(QStringLiteral("ID"))).toInt(), 500);
         },
         500},
        {"a key changed",
         [](Query& q) {
             ASSERT_TRUE(q.locate(QStringLiteral("ID"), 15));
             q.field(QStringLiteral("ID")).setInteger(600);
             q.post();
         },
         600},
        {"read again under another statement",
         [](Query& q) {
             q.close();
             q.setSql({QStringLiteral("select * from P where ID > 30 order by ID")});
             q.open();
             q.fetchAll();
         },
         45},
        {"a list read by number, the row read after the list made its index",
         [this](Query& q) {
             std::vector<qint64> keys(60);
             std::iota(keys.begin(), keys.end(), 1);
             q.close();
             q.setSql({QStringLiteral("select * from P"), QStringLiteral("order by ID")});
             q.setKeyRows(QStringLiteral("ID"), keys);
             q.open();
             auto editor = list(a.get());
             ASSERT_TRUE(editor->locate(QStringLiteral("ID"), 4));
             set(*editor, "FIRSTN", "Before");
             editor->post();
             ASSERT_FALSE(q.isRowRead(44));
             q.value(44, q.fieldIndex(QStringLiteral("FIRSTN")));
         },
         45},
        {"a row removed before it",
         [](Query& q) {
             ASSERT_TRUE(q.locate(QStringLiteral("ID"), 5));
             q.remove();
         },
         12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->execute(QStringLiteral("delete from P"));
        for (int id = 1; id <= 60; ++id)
            a->execute(QStringLiteral("insert into P (ID, FIRSTN) values (?, ?)"), {id, QStringLiteral("n%1").arg(id)});
        auto other = list(a.get());
        other->fetchMore(20);
        ASSERT_LT(other->fetchedRowCount(), 60);
        // A first save elsewhere: the other list makes its index over the rows it holds.
        {
            auto editor = list(a.get());
            ASSERT_TRUE(editor->locate(QStringLiteral("ID"), 3));
            set(*editor, "FIRSTN", "First");
            editor->post();
        }
        ASSERT_EQ(other->value(2, other->fieldIndex(QStringLiteral("FIRSTN"))).toString(), QStringLiteral("First"));

        c.change(*other);
        if (HasFatalFailure())
            return;
        int resets = 0;
        QObject::connect(other.get(), &Dataset::reset, [&resets] { ++resets; });
        auto editor = list(a.get());
        ASSERT_TRUE(editor->locate(QStringLiteral("ID"), c.saved));
        set(*editor, "FIRSTN", "Saved");
        editor->post();

        const int id = other->fieldIndex(QStringLiteral("ID")), first = other->fieldIndex(QStringLiteral("FIRSTN"));
        int holding = -1;
        for (int r = 0; r < other->fetchedRowCount(); ++r)
            if (other->value(r, id).toInt() == c.saved)
                holding = r;
        ASSERT_GE(holding, 0);
        EXPECT_EQ(other->value(holding, first).toString(), QStringLiteral("Saved"));
        EXPECT_EQ(resets, 0);  // read again in place, not the whole list
        // Its neighbours are as they were.
        for (const int r : {holding - 1, holding + 1})
            if (r >= 0 && r < other->fetchedRowCount())
                EXPECT_NE(other->value(r, first).toString(), QStringLiteral("Saved")) << r;
    }
}

// A text blob and a floating-point column take part in the check like any other: the
// second station's save of the same row is refused and the row stays the first's. A
// station's own second save of the row, and a row it just inserted, are no conflict.
TEST_F(ConcurrentEdits, TextBlobsAndFloatsAreComparedToo)
{
    a->execute(QStringLiteral("create table N (ID integer not null primary key, NOTE blob sub_type 1, PRICE double precision, "
                              "REST varchar(10))"));
    a->execute(QStringLiteral("insert into N values (1, ?, 12.3456789, 'r')"), {QString(QStringLiteral("سطر ")).repeated(3000)});
    const auto table = [](Connection* c) {
        auto q = std::make_unique<Query>(c);
        q->setSql({QStringLiteral("select * from N order by ID")});
        q->setRequestLive(true);
        q->open();
        return q;
    };
    struct Case {
        const char* column;
        QVariant first, second;
    };
    const Case cases[] = {
        {"NOTE", QStringLiteral("from A ") + QString(QStringLiteral("x")).repeated(70000), QStringLiteral("from B")},
        {"PRICE", 0.1 + 0.2, 7.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        auto atA = table(a.get());
        auto atB = table(b.get());
        atA->field(QLatin1String(c.column)).setValue(c.first);
        atA->post();
        atB->field(QLatin1String(c.column)).setValue(c.second);
        EXPECT_THROW(atB->post(), DataError);
        EXPECT_EQ(atB->field(QLatin1String(c.column)).value(), c.second);
        // B changing another column of the row is refused too: the row is no longer what B read.
        atB->cancel();
        atB->field(QStringLiteral("REST")).setString(QStringLiteral("from B"));
        EXPECT_THROW(atB->post(), DataError);
        atB->cancel();
        const auto row = a->execute(QStringLiteral("select %1, REST from N where ID = 1").arg(QLatin1String(c.column)), {});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->at(0), c.first);
        EXPECT_EQ(row->at(1).toString(), QStringLiteral("r"));
        // A's own next save of the row goes through.
        atA->field(QStringLiteral("REST")).setString(QStringLiteral("again A"));
        atA->post();
        EXPECT_EQ(stored(QStringLiteral("select REST from N where ID = 1")), QStringLiteral("again A"));
        a->execute(QStringLiteral("update N set REST = 'r' where ID = 1"));
    }
}

}  // namespace
