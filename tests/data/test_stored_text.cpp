// Text bound for the database, by every way in (an edited row, a statement's parameter,
// the statement itself): what the database holds afterwards for each kind of input, and
// a refusal that names the field and the character with nothing written.
#include "data/connection.h"
#include "data/data_error.h"
#include "data/field_binding.h"
#include "data/query.h"
#include "data/stored_text.h"
#include "support/test_database.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

using namespace data;

namespace {

// Each test gets a freshly created database with PEOPLE (NAME limited to 12 characters, NOTE a
// text blob) holding row 1 named 'Old', and LEDGER holding row 1 with QTY and AMOUNT null.
class StoredText : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = testsupport::freshEmptyDatabase();
        db = std::make_unique<Connection>();
        db->setLocation(path);
        db->setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
        db->setParam(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
        db->execute(QStringLiteral("create table PEOPLE (ID integer not null primary key, NAME varchar(12), "
                                   "NOTE blob sub_type 1)"));
        db->execute(QStringLiteral("insert into PEOPLE (ID, NAME) values (1, 'Old')"));
        db->execute(QStringLiteral("create table LEDGER (ID integer not null primary key, QTY integer, "
                                   "AMOUNT double precision)"));
        db->execute(QStringLiteral("insert into LEDGER (ID) values (1)"));
        // Messages are set to English through a callback returning true; TearDown clears it with
        // an empty callable, and the language test installs one returning false.
        setEnglishMessages([] { return true; });
    }
    void TearDown() override { setEnglishMessages({}); }

    // An editable query over PEOPLE ordered by ID, so row 1 is current after open; NAME gets the
    // label "First name", which the refusals are expected to name.
    std::unique_ptr<Query> people()
    {
        auto q = std::make_unique<Query>(db.get());
        q->setSql({QStringLiteral("select * from PEOPLE order by ID")});
        q->setRequestLive(true);
        q->declareField(QStringLiteral("NAME"), QStringLiteral("First name"));
        return q;
    }

    QString stored(int id)
    {
        const auto row = db->execute(QStringLiteral("select NAME from PEOPLE where ID = ?"), {id});
        return row ? row->at(0).toString() : QStringLiteral("<none>");
    }

    QString path;
    std::unique_ptr<Connection> db;
};

struct Input {
    const char* typed;
    const char* stored;    // what the database holds; nullptr when refused
    const char* named;     // what the refusal names
};

// Arabic-Indic and Persian digits become ASCII, Farsi yeh and the lam-alef presentation form
// become standard Arabic letters, é, à and ç are kept while á and the emoji are refused by code
// point, and the 12-character limit counts characters, not bytes.
const Input kInputs[] = {
    {"٠١٢٣", "0123", nullptr},                  // Arabic-Indic digits
    {"۴۵۶۷", "4567", nullptr},                  // extended (Persian) digits
    {"سمير ٣٠", "سمير 30", nullptr},
    {"علی", "علي", nullptr},                    // Farsi yeh
    {"ﻻ", "لا", nullptr},                       // presentation form of lam-alef
    {"é à ç", "é à ç", nullptr},               // held by the code page
    {"Seán", nullptr, "\"á\" (U+00E1)"},
    {"ok 😀", nullptr, "(U+1F600)"},
    {"Abcdefghijklm", nullptr, "12"},           // one character too many
    {"Abcdefghijkl", "Abcdefghijkl", nullptr},  // exactly as long as the column
    {"سميرسميرسمير", "سميرسميرسمير", nullptr},  // twelve Arabic letters: twelve characters, not bytes
};

TEST_F(StoredText, EditedRowsAreFoldedOrRefusedNamingTheFieldWithNothingWritten)
{
    for (const Input& in : kInputs) {
        SCOPED_TRACE(in.typed);
        // A fresh query each time, so a refused edit cancelled at the end of the loop body cannot
        // carry into the next input.
        auto q = people();
        q->open();
        q->edit();
        q->field(QStringLiteral("NAME")).setString(QString::fromUtf8(in.typed));
        if (in.stored) {
            q->post();
            EXPECT_EQ(stored(1), QString::fromUtf8(in.stored));
            continue;
        }
        try {
            // The refusal must come from post as a DataError naming both the field's label and the
            // offending character or the column's length.
            q->post();
            ADD_FAILURE() << "posted";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("First name"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(in.named))) << e.message().toStdString();
        }
        // The typing stays in the edit, and the database keeps what it had.
        EXPECT_EQ(q->state(), Dataset::State::Edit);
        EXPECT_EQ(q->field(QStringLiteral("NAME")).asString(), QString::fromUtf8(in.typed));
        // Row 1 still holds 'Old', which differs from every typed input, so this shows nothing was
        // written.
        EXPECT_NE(stored(1), QString::fromUtf8(in.typed));
        q->cancel();
    }
}

TEST_F(StoredText, CachedInsertsAreCheckedWhenPostedAndAppliedRowsAreFolded)
{
    auto q = people();
    q->setCachedUpdates(true);
    q->open();
    q->append();
    q->field(QStringLiteral("ID")).setInteger(2);
    q->field(QStringLiteral("NAME")).setString(QStringLiteral("Seán"));
    // With cached updates the text is still checked at post rather than at applyUpdates, and the
    // failed post leaves the row in Insert so it can be corrected.
    EXPECT_THROW(q->post(), DataError);
    EXPECT_EQ(q->state(), Dataset::State::Insert);
    q->field(QStringLiteral("NAME")).setString(QStringLiteral("٤٥"));
    // The blob column is folded too: the Arabic-Indic seven is stored as 7.
    q->field(QStringLiteral("NOTE")).setString(QStringLiteral("ملاحظة ٧"));
    q->post();
    q->applyUpdates();
    EXPECT_EQ(stored(2), QStringLiteral("45"));
    EXPECT_EQ(db->execute(QStringLiteral("select NOTE from PEOPLE where ID = 2"), {})->at(0).toString(),
              QStringLiteral("ملاحظة 7"));
}

TEST_F(StoredText, ParametersAndStatementTextsFollowTheSameRule)
{
    db->execute(QStringLiteral("insert into PEOPLE (ID, NAME) values (?, ?)"), {3, QStringLiteral("٠٧٩١")});
    EXPECT_EQ(stored(3), QStringLiteral("0791"));
    // A search typed with either kind of digits finds the number.
    for (const QString& typed : {QStringLiteral("٠٧٩"), QStringLiteral("۰۷۹"), QStringLiteral("079")}) {
        Query q(db.get());
        q.setSql({QStringLiteral("select ID from PEOPLE where NAME starting with :s")});
        q.setParam(QStringLiteral("S"), typed);
        q.open();
        EXPECT_EQ(q.recordCount(), 1) << typed.toStdString();
        Query literal(db.get());
        literal.setSql({QStringLiteral("select ID from PEOPLE where NAME starting with '%1'").arg(typed)});
        literal.open();
        EXPECT_EQ(literal.recordCount(), 1) << typed.toStdString();
    }
    EXPECT_THROW(db->execute(QStringLiteral("insert into PEOPLE (ID, NAME) values (?, ?)"), {4, QStringLiteral("Seán")}),
                 DataError);
    EXPECT_THROW(db->execute(QStringLiteral("insert into PEOPLE (ID, NAME) values (5, 'Seán')")), DataError);
    // Only rows 1 and 3 exist, so neither refused insert wrote a row.
    EXPECT_EQ(db->execute(QStringLiteral("select count(*) from PEOPLE"), {})->at(0).toInt(), 2);
}

TEST_F(StoredText, TheRefusalIsInTheUsersLanguage)
{
    setEnglishMessages([] { return false; });
    try {
        // storedText is called directly with the value and the field's name; with English off the
        // message must open with the non-English field wording and still give the code point.
        storedText(QStringLiteral("Seán"), QStringLiteral("الاسم"));
        FAIL() << "accepted";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("الحقل \"الاسم\""))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("U+00E1")));
    }
}

TEST_F(StoredText, AnEditorBoundToATextColumnTakesNoMoreThanTheColumnHolds)
{
    auto q = people();
    q->open();
    QLineEdit edit;
    FieldBinding binding(&edit, q.get(), QStringLiteral("NAME"));
    // The binding takes its limit from NAME's varchar(12).
    EXPECT_EQ(edit.maxLength(), 12);
}

TEST_F(StoredText, NumbersTakeKeyboardDigitsAndOneSeparatorAndNeverWrap)
{
    struct Case { const char* column; const char* typed; const char* stored; };  // stored nullptr: refused
    // Digits of either Arabic script are folded; 99999999999 is beyond an integer column and
    // refused rather than wrapped; a lone comma or the Arabic decimal separator counts as the
    // decimal point, but a thousands separator together with a point is refused.
    const Case cases[] = {
        {"QTY", "٤٢", "42"},          {"QTY", "-۱۲", "-12"},        {"QTY", "99999999999", nullptr},
        {"QTY", "12.5", nullptr},     {"QTY", "12a", nullptr},      {"AMOUNT", "1250.75", "1250.75"},
        {"AMOUNT", "12,5", "12.5"},   {"AMOUNT", "١٢٫٥", "12.5"},   {"AMOUNT", "1,250.75x", nullptr},
        {"AMOUNT", "1,250.75", nullptr},
    };
    Query q(db.get());
    q.setSql({QStringLiteral("select * from LEDGER")});
    q.setRequestLive(true);
    q.declareField(QStringLiteral("AMOUNT"), QStringLiteral("Amount"));
    q.open();
    QLineEdit amount, qty;
    Bindings bindings;
    bindings.bind(&amount, &q, QStringLiteral("AMOUNT"));
    bindings.bind(&qty, &q, QStringLiteral("QTY"));
    QStringList failures;
    // Bindings reports a refused value through writeFailed instead of throwing, so each message is
    // collected here.
    QObject::connect(&bindings, &Bindings::writeFailed, [&](const QString& m) { failures << m; });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.typed);
        QLineEdit& edit = QLatin1String(c.column) == QLatin1String("QTY") ? qty : amount;
        failures.clear();
        // Setting the text writes it into the field straight away, which is why failures is
        // checked right after.
        edit.setText(QString::fromUtf8(c.typed));
        if (c.stored) {
            EXPECT_TRUE(failures.isEmpty());
            q.post();
            const auto row = db->execute(QStringLiteral("select %1 from LEDGER").arg(QLatin1String(c.column)), {});
            EXPECT_EQ(row->at(0).toDouble(), QString::fromUtf8(c.stored).toDouble());
        } else {
            // Refused naming the field, and the typing stays for the user to correct.
            ASSERT_EQ(failures.size(), 1);
            // AMOUNT is named by its declared label; QTY has none, so its column name appears
            // instead.
            EXPECT_TRUE(failures[0].contains(QLatin1String(c.column == std::string("QTY") ? "QTY" : "Amount")))
                << failures[0].toStdString();
            EXPECT_EQ(edit.text(), QString::fromUtf8(c.typed));
            // Cancel drops the refused edit so the next case starts from the stored row.
            q.cancel();
        }
    }
}

}  // namespace
