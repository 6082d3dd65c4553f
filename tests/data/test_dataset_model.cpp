// Tests for data::DatasetModel (grid model over a dataset) and data::FieldBinding
// (a control property bound to a column of the current row), over a real embedded
// database created for the run.

#include "data/connection.h"
#include "data/data_error.h"
#include "data/dataset_model.h"
#include "data/field.h"
#include "data/field_binding.h"
#include "data/query.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Stand-ins for widgets: a QObject with a USER property is all a binding needs.
class FakeLineEdit : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
public:
    QString text() const { return m_text; }
    // The equality guard keeps textChanged to real changes. When a binding writes the row and then
    // pushes the same text back, nothing is emitted, which is why the echo test counts exactly one
    // signal.
    void setText(const QString& t)
    {
        if (t == m_text)
            return;
        m_text = t;
        emit textChanged(t);
    }
signals:
    // This is the NOTIFY signal of the USER property. ChangingTheControlEditsTheRowWithoutEchoing
    // shows that a setText reaches the dataset field, so the binding must react to this change
    // signal.
    void textChanged(const QString&);

private:
    // It starts empty, and closing the dataset brings a bound control back to an empty string.
    QString m_text;
};

// Its USER property is a bool. The tests show a text column holding "True"/"False" and an integer
// column holding 1/0 both mapped onto it.
class FakeCheckBox : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY toggled USER true)
public:
    bool isChecked() const { return m_checked; }
    // The same guard as setText. In read-only mode a setChecked still changes the box but must
    // leave the row alone.
    void setChecked(bool on)
    {
        if (on == m_checked)
            return;
        m_checked = on;
        emit toggled(on);
    }
signals:
    void toggled(bool);

private:
    // It starts unticked, so after binding to row 1 (FLAG "True", RISK 1) the box is ticked only
    // if the binding pushed the row's value into it.
    bool m_checked = false;
};

// It exposes a QDateTime USER property. The tests compare what it holds against data::wallClock
// values, both for reading and for writing.
class FakeDateTimeEdit : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime dateTime READ dateTime WRITE setDateTime NOTIFY dateTimeChanged USER true)
public:
    QDateTime dateTime() const { return m_dt; }
    // The guard uses QDateTime equality, so setting an equal date and time emits nothing.
    void setDateTime(const QDateTime& dt)
    {
        if (dt == m_dt)
            return;
        m_dt = dt;
        emit dateTimeChanged(dt);
    }
signals:
    void dateTimeChanged(const QDateTime&);

private:
    QDateTime m_dt;
};

// Like a plain-text edit: no USER property, so the binding names "plainText".
class FakeMemo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString plainText READ plainText WRITE setPlainText NOTIFY textChanged)
public:
    // This class has no USER property, so bind without a property name yields a binding whose
    // isValid() is false. Passing "plainText" explicitly makes it work.
    QString plainText() const { return m_text; }
    void setPlainText(const QString& t)
    {
        if (t == m_text)
            return;
        m_text = t;
        emit textChanged();
    }
signals:
    // Unlike FakeLineEdit's signal, this one carries no argument, so the new text has to be read
    // through the property.
    void textChanged();

private:
    QString m_text;
};

namespace {

using data::Dataset;
using data::DatasetModel;
using data::FieldBinding;
using data::FieldDef;
using data::FieldType;
using data::Query;

// These are shared row names, so the tests can compare grid text and control text against exactly
// what SetUpTestSuite inserted.
const QString kAhmad = QStringLiteral("أحمد علي");
const QString kFatima = QStringLiteral("فاطمة حسن");
const QString kYusuf = QStringLiteral("يوسف");
// BIG holds IDs 0 to kBigRows-1. The count must exceed what a model reads at first, so that the
// fetch tests see several batches.
constexpr int kBigRows = 600;

// One database per test suite: PEOPLE with three rows, BIG with kBigRows.
class DbTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so every test shares these rows. Tests that edit PEOPLE
    // cancel instead of posting, which keeps the three rows as inserted for the tests after them.
    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        conn = std::make_unique<data::Connection>();
        conn->setLocation(dir->filePath(QStringLiteral("test.fdb")));
        conn->setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
        conn->setParam(QStringLiteral("PASSWORD"), QStringLiteral("x"));
        // The database file is created in the temporary directory before any statement runs on
        // this connection.
        conn->createDatabase();
        conn->execute(QStringLiteral(
            "create table PEOPLE (ID integer not null primary key, NAME varchar(40), BIRTHD date, "
            "FEE double precision, NOTE blob sub_type 1, FLAG varchar(5), RISK integer)"));
        conn->execute(QStringLiteral("create table BIG (ID integer not null primary key)"));
        const QString ins = QStringLiteral("insert into PEOPLE values (?, ?, ?, ?, ?, ?, ?)");
        // Row 1 has a birth date at midnight, a two-line NOTE with CRLF, FLAG "True" and RISK 1.
        // Row 2's date carries 14:30, which a date-only display format drops.
        conn->execute(ins, {1, kAhmad, data::wallClock(QDate(1980, 3, 5)), 12.5,
                            QStringLiteral("أول سطر\r\nثاني سطر"), QStringLiteral("True"), 1});
        conn->execute(ins, {2, kFatima, data::wallClock(QDate(1991, 11, 20), QTime(14, 30)), 1234.56789,
                            QStringLiteral("ملاحظة"), QStringLiteral("False"), 0});
        // Row 3 is all nulls after the name, and it drives the empty-display and null-value cases.
        conn->execute(ins, {3, kYusuf, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        // The loop inserts IDs 0 to 599, so row r of an ID-ordered read shows r. For example, the
        // last row displays 599.
        conn->execute(QStringLiteral("execute block as declare i integer = 0; begin "
                                     "while (i < %1) do begin insert into BIG (ID) values (:i); i = i + 1; end "
                                     "end")
                          .arg(kBigRows));
    }
    // The connection is released before the directory that holds its database file.
    static void TearDownTestSuite()
    {
        conn.reset();
        dir.reset();
    }

    // PEOPLE ordered by ID; live queries write to the table.
    std::unique_ptr<Query> people(bool live = true)
    {
        // The query is left unopened so a caller can declareField before open; the header and
        // format tests depend on that order.
        auto q = std::make_unique<Query>(conn.get());
        // The statement is given as lines, with "order by" kept on a line of its own.
        q->setSql({QStringLiteral("select ID, NAME, BIRTHD, FEE, NOTE, FLAG, RISK from PEOPLE"),
                   QStringLiteral("order by ID")});
        q->setRequestLive(live);
        return q;
    }

    static std::unique_ptr<QTemporaryDir> dir;
    static std::unique_ptr<data::Connection> conn;
};
std::unique_ptr<QTemporaryDir> DbTest::dir;
std::unique_ptr<data::Connection> DbTest::conn;

using DatasetModelDb = DbTest;
using FieldBindingDb = DbTest;

// Returns the text of a cell for a role, DisplayRole unless another is given.
QString display(const DatasetModel& m, int row, int column, int role = Qt::DisplayRole)
{
    return m.data(m.index(row, column), role).toString();
}

// Records the model's structural signals, with the row count each one saw.
struct ModelLog {
    // first and last come from the signal, and rowsSeen is rowCount() at the moment of emission.
    // For a rowsAboutToBeInserted that appends, first therefore equals rowsSeen.
    struct Event {
        QString what;
        int first, last, rowsSeen;
    };
    std::vector<Event> events;
    explicit ModelLog(DatasetModel& m)
    {
        // Builds one recording handler per signal name. Both the about-to-insert and
        // about-to-remove signals share the (parent, first, last) shape.
        auto rec = [this, &m](const char* what) {
            return [this, &m, what](const QModelIndex&, int first, int last) {
                events.push_back({QString::fromLatin1(what), first, last, m.rowCount()});
            };
        };
        QObject::connect(&m, &QAbstractItemModel::rowsAboutToBeInserted, rec("aboutToInsert"));
        QObject::connect(&m, &QAbstractItemModel::rowsAboutToBeRemoved, rec("aboutToRemove"));
        // A change is logged with the rows of its top-left and bottom-right indexes.
        QObject::connect(&m, &QAbstractItemModel::dataChanged, [this, &m](const QModelIndex& a, const QModelIndex& b) {
            events.push_back({QStringLiteral("changed"), a.row(), b.row(), m.rowCount()});
        });
        // A reset has no rows, so it is logged with -1 for both.
        QObject::connect(&m, &QAbstractItemModel::modelReset,
                         [this, &m] { events.push_back({QStringLiteral("reset"), -1, -1, m.rowCount()}); });
    }
    int count(const QString& what) const
    {
        return int(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.what == what; }));
    }
};

}  // namespace

// ---- display text (no database) ---------------------------------------------------

TEST(DatasetModelDisplay, FormatsByTypeAndDisplayFormat)
{
    struct Case {
        FieldType type;
        const char* format;
        QVariant value;
        const char* expected;
    };
    // Midnight and 09:05 on the same day show that an empty format prints the time only when there
    // is one.
    const QDateTime morning = data::wallClock(QDate(2024, 1, 9), QTime(9, 5));
    const QDateTime midnight = data::wallClock(QDate(2024, 1, 9));
    // With an empty format, a float keeps at most four decimals and drops trailing zeros. For
    // example, 1234.56789 becomes "1234.5679", -0.00001 becomes "0" rather than "-0", and a memo
    // shows only its first line while text keeps its newline.
    const std::vector<Case> cases = {
        {FieldType::DateTime, "", midnight, "09/01/2024"},
        {FieldType::DateTime, "", morning, "09/01/2024 09:05"},
        {FieldType::DateTime, "h:mm AP", data::timeOfDay(QTime(15, 7)), "3:07 PM"},
        {FieldType::DateTime, "h:mm AM/PM", data::timeOfDay(QTime(0, 30)), "12:30 AM"},
        {FieldType::DateTime, "yyyy-MM-dd", morning, "2024-01-09"},
        {FieldType::Float, "", 12.5, "12.5"},
        {FieldType::Float, "", 1234.56789, "1234.5679"},
        {FieldType::Float, "", 3.0, "3"},
        {FieldType::Float, "", -0.00001, "0"},
        {FieldType::Float, "0.00", 12.5, "12.50"},
        {FieldType::Float, "0.00", 7.0, "7.00"},
        {FieldType::Float, "0.##", 7.5, "7.5"},
        {FieldType::Float, "#,##0.00", -1234567.891, "-1,234,567.89"},
        {FieldType::Float, "0", 2.6, "3"},
        {FieldType::Integer, "", 42, "42"},
        {FieldType::Memo, "", QStringLiteral("first\r\nsecond"), "first"},
        {FieldType::Memo, "", QStringLiteral("only"), "only"},
        {FieldType::Text, "", QStringLiteral("a\nb"), "a\nb"},
        {FieldType::Text, "", QVariant(), ""},
        {FieldType::DateTime, "", QVariant(), ""},
    };
    for (const Case& c : cases) {
        // A bare FieldDef carrying only a type and a format is enough for displayText, with no
        // dataset involved.
        FieldDef def;
        def.type = c.type;
        def.displayFormat = QString::fromLatin1(c.format);
        SCOPED_TRACE(c.value.toString().toStdString() + " as '" + c.format + "'");
        EXPECT_EQ(data::displayText(c.value, def).toStdString(), c.expected);
    }
}

// ---- model over a dataset ---------------------------------------------------------

TEST_F(DatasetModelDb, HeadersComeFromExplicitHeaderThenLabelThenName)
{
    // The label is declared before open; the first header list expects it in place of NAME.
    auto q = people();
    q->declareField(QStringLiteral("NAME"), QStringLiteral("الاسم"));
    q->open();
    // NOTE is hidden after open, so the default columns are six: every field except the invisible
    // one.
    q->fieldDef(QStringLiteral("NOTE"))->visible = false;
    DatasetModel model(q.get());

    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"ID", "الاسم", "BIRTHD", "FEE", "FLAG", "RISK"}));

    // Column names match regardless of case ("fee"). The header list covers only the first column,
    // and an unknown name keeps itself as header, maps to dataset column -1 and gives null data.
    model.setColumns({"fee", "NAME", "MISSING"}, {"Amount"});
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Amount");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "الاسم");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "MISSING");
    EXPECT_EQ(model.datasetColumn(2), -1);
    EXPECT_EQ(model.columnOf("name"), 1);
    EXPECT_EQ(display(model, 0, 1), kAhmad);
    EXPECT_TRUE(model.data(model.index(0, 2)).isNull());
}

TEST_F(DatasetModelDb, CellsShowFormattedValuesAndEditRoleTheRawOnes)
{
    auto q = people();
    q->declareField(QStringLiteral("FEE"), {}, QStringLiteral("0.00"));
    q->declareField(QStringLiteral("BIRTHD"), {}, QStringLiteral("dd/MM/yyyy"));
    q->open();
    q->fetchAll();
    DatasetModel model(q.get());
    model.setColumns({"BIRTHD", "FEE", "NOTE", "NAME"});
    ASSERT_EQ(model.rowCount(), 3);

    EXPECT_EQ(display(model, 0, 0), "05/03/1980");
    EXPECT_EQ(display(model, 1, 0), "20/11/1991");  // the format has no time part
    EXPECT_EQ(display(model, 0, 1), "12.50");
    // The "0.00" format rounds 1234.56789 to "1234.57", where the default format would show four
    // decimals.
    EXPECT_EQ(display(model, 1, 1), "1234.57");
    EXPECT_EQ(display(model, 0, 2), "أول سطر");
    EXPECT_EQ(display(model, 2, 0), "");
    // A grid with taller rows asks for more of a memo's lines.
    model.setMemoLines(3);
    EXPECT_EQ(display(model, 0, 2), "أول سطر\nثاني سطر");
    model.setMemoLines(1);
    EXPECT_EQ(display(model, 2, 3), kYusuf);

    EXPECT_EQ(model.data(model.index(1, 0), Qt::EditRole).toDateTime(),
              data::wallClock(QDate(1991, 11, 20), QTime(14, 30)));
    EXPECT_DOUBLE_EQ(model.data(model.index(1, 1), Qt::EditRole).toDouble(), 1234.56789);
    // UserRole gives 2 for the third row, whose ID is 3, so it returns the row's position, not its
    // key.
    EXPECT_EQ(model.data(model.index(2, 3), Qt::UserRole).toInt(), 2);
    // The flags lack ItemIsEditable even over a live query, so edits go through the dataset, not
    // the grid.
    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

TEST_F(DatasetModelDb, RowsArriveInBatchesAsTheViewAsks)
{
    // The query is opened before the model exists, so the model starts from whatever rows the
    // query had read at that point.
    Query q(conn.get());
    q.setSql({QStringLiteral("select ID from BIG order by ID")});
    q.open();
    DatasetModel model(&q);
    ModelLog log(model);
    const int start = model.rowCount();
    EXPECT_LT(start, kBigRows);

    int batches = 0;
    // Each round must add at least one row and no more than FetchBatch, until canFetchMore reports
    // the end.
    while (model.canFetchMore({})) {
        const int before = model.rowCount();
        model.fetchMore({});
        ASSERT_GT(model.rowCount(), before);
        ASSERT_LE(model.rowCount() - before, DatasetModel::FetchBatch);
        ++batches;
    }
    EXPECT_EQ(model.rowCount(), kBigRows);
    // The expected count is the ceiling of the remaining rows over the batch size. With
    // illustrative numbers, 100 rows already read and a batch of 200 give (500 + 199) / 200 = 3.
    EXPECT_EQ(batches, (kBigRows - start + DatasetModel::FetchBatch - 1) / DatasetModel::FetchBatch);
    EXPECT_EQ(display(model, kBigRows - 1, 0), QString::number(kBigRows - 1));
    // Each insertion is announced while the model still has the old count.
    ASSERT_EQ(log.count("aboutToInsert"), batches);
    // Only insert announcements may appear here: a reset or change event would carry first -1 or
    // break the check.
    for (const auto& e : log.events)
        EXPECT_EQ(e.first, e.rowsSeen);
}

TEST_F(DatasetModelDb, AFirstBatchComesWithTheResetAndWholeBatchesFollow)
{
    // The model is attached before open, so open's first batch can travel inside the reset rather
    // than as inserts.
    Query q(conn.get());
    q.setSql({QStringLiteral("select ID from BIG"), QStringLiteral("where ID >= 0"), QStringLiteral("order by ID")});
    DatasetModel model(&q);
    model.setFirstBatch(30);
    ModelLog log(model);

    q.open();
    // One reset already holding the screen's rows: a view lays the list out once.
    EXPECT_EQ(log.count("reset"), 1);
    EXPECT_EQ(log.events.back().rowsSeen, 30);
    EXPECT_EQ(log.count("aboutToInsert"), 0);
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 30 + DatasetModel::FetchBatch);
    EXPECT_EQ(display(model, 30 + DatasetModel::FetchBatch - 1, 0), QString::number(30 + DatasetModel::FetchBatch - 1));

    // A list shorter than the batch is read to its end.
    q.close();
    q.setSqlLine(1, QStringLiteral("where ID < 5"));
    q.open();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_FALSE(model.canFetchMore({}));
}

TEST_F(DatasetModelDb, AForwardReadHandsEveryRowOnceAndKeepsNone)
{
    // The query is not live. forEachRow reads its rows one at a time through RowView accessors
    // indexed by column position (4 is NOTE, 6 is RISK).
    auto q = people(false);
    q->open();
    DatasetModel model(q.get());
    struct Seen { qint64 id; QString name; QDate birth; double fee; QString note; QVariant risk; };
    std::vector<Seen> seen;
    q->forEachRow([&](const data::RowView& r) {
        seen.push_back({r.integer(0), r.text(1), r.date(2), r.number(3), r.value(4).toString(), r.value(6)});
        return true;
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].id, 1);
    EXPECT_EQ(seen[0].name, kAhmad);
    EXPECT_EQ(seen[0].birth, QDate(1980, 3, 5));
    EXPECT_DOUBLE_EQ(seen[0].fee, 12.5);
    EXPECT_EQ(seen[0].note, QStringLiteral("أول سطر\r\nثاني سطر"));  // blobs are read
    EXPECT_EQ(seen[1].birth, QDate(1991, 11, 20));                  // the day of a date with a time
    EXPECT_DOUBLE_EQ(seen[1].fee, 1234.56789);
    EXPECT_EQ(seen[2].name, kYusuf);
    EXPECT_FALSE(seen[2].birth.isValid());  // nulls give empty values
    // A null FEE reads as 0.0 through number(); only value() keeps the null.
    EXPECT_EQ(seen[2].fee, 0.0);
    EXPECT_TRUE(seen[2].risk.isNull());
    // The dataset ends closed and its grid holds nothing of the read.
    EXPECT_FALSE(q->isActive());
    EXPECT_EQ(model.rowCount(), 0);

    // Stopping early, and the filter in force.
    int visited = 0;
    // The callback returns false when visited reaches 2, so the second row is the last one
    // visited.
    q->forEachRow([&](const data::RowView&) { return ++visited < 2; });
    EXPECT_EQ(visited, 2);
    // The filter applies to forEachRow too: of rows 1 to 3, only IDs 1 and 3 are handed over.
    q->setFilter(QStringLiteral("ID in (1, 3)"));
    q->setFiltered(true);
    QList<qint64> ids;
    q->forEachRow([&](const data::RowView& r) {
        ids << r.integer(0);
        return true;
    });
    EXPECT_EQ(ids, (QList<qint64>{1, 3}));
}

TEST_F(DatasetModelDb, AListByKeyIsVisitedOnceInItsOrderAndKeepsOnlyWhatItHeld)
{
    // Keys in an order the statement does not follow: some its condition leaves out (read
    // by key), one whose row is gone (listed holding just its key).
    std::vector<qint64> keys;
    // Since 7 and 600 share no factor, this covers every ID once in a scrambled order. For
    // example, i=0 gives 3, i=1 gives 10, and i=86 gives (602+3)%600 = 5.
    for (int i = 0; i < kBigRows; ++i)
        keys.push_back((i * 7 + 3) % kBigRows);
    // Key 9999 has no row, and it sits at position 40 so it falls inside the visited range.
    keys.insert(keys.begin() + 40, 9999);
    Query q(conn.get());
    // The condition leaves out keys 450 and up, so those rows can only come from reading by key.
    q.setSql({QStringLiteral("select * from BIG"), QStringLiteral("where ID < 450"), QStringLiteral("order by ID")});
    q.setKeyRows(QStringLiteral("ID"), keys);
    q.open();
    DatasetModel model(&q);
    // Reading one cell pulls in the batch around row 100 and nothing more, hence the later check
    // of fewer than 100 read rows.
    q.value(100, 0);  // the screen the user looked at: its batch is read
    const auto readRows = [&q] {
        QList<int> rows;
        for (int r = 0; r < q.fetchedRowCount(); ++r)
            if (q.isRowRead(r))
                rows << r;
        return rows;
    };
    const QList<int> held = readRows();
    ASSERT_FALSE(held.isEmpty());
    ASSERT_LT(held.size(), 100);

    struct Case {
        const char* what;
        int stopAfter;  // 0: every row
    };
    // The stopping case proves the callback's false return ends the walk after exactly 75 rows.
    for (const Case c : {Case{"every row", 0}, Case{"stopped early", 75}}) {
        SCOPED_TRACE(c.what);
        std::vector<qint64> visited;
        // The visit must follow the key list, including 9999. Rows read only for the visit are
        // dropped afterwards, so the read set stays what it was and the model keeps all 601 rows.
        q.forEachListedRow([&](int row) {
            visited.push_back(model.data(model.index(row, 0), Qt::EditRole).toLongLong());
            return c.stopAfter == 0 || int(visited.size()) < c.stopAfter;
        });
        const size_t expected = c.stopAfter ? size_t(c.stopAfter) : keys.size();
        EXPECT_EQ(visited, std::vector<qint64>(keys.begin(), keys.begin() + qsizetype(expected)));
        EXPECT_EQ(readRows(), held);
        EXPECT_EQ(model.rowCount(), int(keys.size()));
    }
}

TEST_F(DatasetModelDb, InsertEditAndCancelReachTheModel)
{
    auto q = people();
    q->open();
    q->fetchAll();
    DatasetModel model(q.get());
    model.setColumns({"NAME"});
    // Starting at -2, which no row signal sends, shows that moveTo really emitted
    // currentRowChanged.
    int current = -2;
    QObject::connect(&model, &DatasetModel::currentRowChanged, [&](int row) { current = row; });
    ModelLog log(model);

    q->moveTo(1);
    EXPECT_EQ(current, 1);
    // An insert goes before the current row: the announcement names row 1 while the model still
    // has three rows.
    q->insert();  // before the current row
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(log.events.front().what, "aboutToInsert");
    EXPECT_EQ(log.events.front().first, 1);
    EXPECT_EQ(log.events.front().rowsSeen, 3);
    // Typing into the new row shows in the grid at once, and the row that was current moves down
    // to row 2.
    q->field(QStringLiteral("NAME")).setString(QStringLiteral("جديد"));
    EXPECT_EQ(display(model, 1, 0), "جديد");
    EXPECT_GE(log.count("changed"), 1);
    EXPECT_EQ(display(model, 2, 0), kFatima);

    // Cancelling an insert removes the row through one about-to-remove announcement, and the old
    // row 1 comes back.
    q->cancel();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(log.count("aboutToRemove"), 1);
    EXPECT_EQ(display(model, 1, 0), kFatima);

    // With the log cleared, editing and cancelling an existing row must produce only dataChanged
    // events for row 1, with no inserts, removes or resets.
    log.events.clear();
    q->field(QStringLiteral("NAME")).setString(QStringLiteral("تعديل"));
    EXPECT_EQ(q->state(), Dataset::State::Edit);
    EXPECT_EQ(display(model, 1, 0), "تعديل");
    q->cancel();
    EXPECT_EQ(display(model, 1, 0), kFatima);
    ASSERT_GE(log.count("changed"), 2);
    for (const auto& e : log.events)
        EXPECT_TRUE(e.what == "changed" && e.first == 1 && e.last == 1) << e.what.toStdString() << " " << e.first;
}

TEST_F(DatasetModelDb, ClosingEmptiesAndResumedControlsResync)
{
    auto q = people();
    q->open();
    q->fetchAll();
    DatasetModel model(q.get());
    ModelLog log(model);

    // Closing empties the model with a single reset.
    q->close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(log.count("reset"), 1);

    q->open();
    // While controls are disabled the dataset can still fetch, but the model offers nothing and
    // shows neither the fetch nor the insert. enableControls then brings it up to the three stored
    // rows without any insert announcement.
    q->disableControls();
    ASSERT_TRUE(q->canFetchMore());
    EXPECT_FALSE(model.canFetchMore({}));  // no rows are read for a view that is not shown
    q->fetchAll();
    q->insert();
    const int seenWhileDisabled = model.rowCount();
    q->cancel();
    q->enableControls();
    EXPECT_EQ(log.count("aboutToInsert"), 0);
    EXPECT_LT(seenWhileDisabled, 3);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(display(model, 2, model.columnOf("NAME")), kYusuf);
}

// ---- bindings ----------------------------------------------------------------------

TEST_F(FieldBindingDb, ControlsShowTheCurrentRowAndFollowTheCursor)
{
    auto q = people();
    q->open();
    FakeLineEdit name;
    FakeMemo note;
    FakeDateTimeEdit birth;
    FakeCheckBox flag;
    data::Bindings b;
    // Without a property name, bind uses the control's USER property; FakeMemo needs "plainText"
    // given explicitly.
    b.bind(&name, q.get(), QStringLiteral("NAME"));
    b.bind(&note, q.get(), QStringLiteral("NOTE"), "plainText");
    b.bind(&birth, q.get(), QStringLiteral("BIRTHD"));
    b.bind(&flag, q.get(), QStringLiteral("FLAG"));
    FakeMemo unbound;
    EXPECT_FALSE(b.bind(&unbound, q.get(), QStringLiteral("NOTE"))->isValid());

    EXPECT_EQ(name.text(), kAhmad);
    EXPECT_EQ(note.plainText(), "أول سطر\r\nثاني سطر");
    EXPECT_EQ(birth.dateTime().date(), QDate(1980, 3, 5));
    // The text "True" in FLAG ticks the box.
    EXPECT_TRUE(flag.isChecked());

    // Moving the cursor pushes the new row into every bound control, time of day included.
    q->next();
    EXPECT_EQ(name.text(), kFatima);
    EXPECT_EQ(note.plainText(), "ملاحظة");
    EXPECT_EQ(birth.dateTime().date(), QDate(1991, 11, 20));
    EXPECT_EQ(birth.dateTime().time(), QTime(14, 30));
    EXPECT_FALSE(flag.isChecked());

    // After close, a bound text control shows an empty string.
    q->close();
    EXPECT_EQ(name.text(), "");
}

TEST_F(FieldBindingDb, ChangingTheControlEditsTheRowWithoutEchoing)
{
    auto q = people();
    q->open();
    FakeLineEdit name;
    FakeDateTimeEdit birth;
    data::Bindings b;
    b.bind(&name, q.get(), QStringLiteral("NAME"));
    b.bind(&birth, q.get(), QStringLiteral("BIRTHD"));
    int changes = 0;
    // This counts every textChanged, including any that a write back from the binding would cause.
    QObject::connect(&name, &FakeLineEdit::textChanged, [&] { ++changes; });

    // One setText puts the dataset into Edit and stores the text. A count of one shows the binding
    // did not set the control again with a different value.
    name.setText(QStringLiteral("سارة"));
    EXPECT_EQ(q->state(), Dataset::State::Edit);
    EXPECT_EQ(q->field(QStringLiteral("NAME")).asString(), "سارة");
    EXPECT_EQ(name.text(), "سارة");
    EXPECT_EQ(changes, 1);

    // A local QDateTime typed into the control is stored as the wallClock value with the same date
    // and time.
    birth.setDateTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5)));
    EXPECT_EQ(q->field(QStringLiteral("BIRTHD")).asDateTime(), data::wallClock(QDate(2001, 2, 3), QTime(4, 5)));

    // cancel restores the row, and the controls follow it back to row 1's values.
    q->cancel();
    EXPECT_EQ(name.text(), kAhmad);
    EXPECT_EQ(birth.dateTime().date(), QDate(1980, 3, 5));

    // Another binding of the same column shows what this one writes.
    FakeLineEdit twin;
    // A second control on NAME picks up the first control's write through the field.
    b.bind(&twin, q.get(), QStringLiteral("NAME"));
    name.setText(QStringLiteral("ليلى"));
    EXPECT_EQ(twin.text(), "ليلى");
    q->cancel();
}

TEST_F(FieldBindingDb, CheckBoxWritesTrueFalseToTextAndOneZeroToNumbers)
{
    struct Case {
        const char* column;
        QVariant unticked, ticked;
    };
    // A text column receives "False"/"True" and an integer column receives 0/1 for the same box.
    const std::vector<Case> cases = {
        {"FLAG", QStringLiteral("False"), QStringLiteral("True")},
        {"RISK", 0, 1},
    };
    auto q = people();
    q->open();  // first row: FLAG "True", RISK 1
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        FakeCheckBox box;
        data::Bindings b;
        b.bind(&box, q.get(), QString::fromLatin1(c.column));
        ASSERT_TRUE(box.isChecked());
        box.setChecked(false);
        EXPECT_EQ(q->field(QString::fromLatin1(c.column)).value(), c.unticked);
        box.setChecked(true);
        EXPECT_EQ(q->field(QString::fromLatin1(c.column)).value(), c.ticked);
        q->cancel();

        // Once the bindings are read-only, the box can change without writing or entering Edit.
        // refreshAll then pushes the row's value back into it.
        b.setReadOnly(true);
        box.setChecked(false);
        EXPECT_EQ(q->state(), Dataset::State::Browse);
        EXPECT_EQ(q->field(QString::fromLatin1(c.column)).value(), c.ticked);
        b.refreshAll();
        EXPECT_TRUE(box.isChecked());
    }
}

TEST_F(FieldBindingDb, AFailedWriteIsReportedAndTheControlRestored)
{
    // The query is not live, so the write is refused. The binding emits writeFailed once, the
    // dataset stays in Browse, and the control gets row 1's name back.
    auto q = people(/*live=*/false);
    q->open();
    FakeLineEdit name;
    data::Bindings b;
    b.bind(&name, q.get(), QStringLiteral("NAME"));
    QStringList failures;
    QObject::connect(&b, &data::Bindings::writeFailed, [&](const QString& m) { failures << m; });

    name.setText(QStringLiteral("لا"));
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(q->state(), Dataset::State::Browse);
    EXPECT_EQ(name.text(), kAhmad);
}

#include "test_dataset_model.moc"
