// The glasses window: prices, numbers, the cache, stepping patients, printing.
#include "followup/p_glass.h"
#include "core/widgets/date_time_fields.h"
#include "core/grids/dataset_search.h"
#include "followup_fixture.h"
#include "support/typing.h"
#include "support/button_hints.h"

#include "core/grids/db_navigator.h"
#include "data/table.h"
#include "reports/report_engine.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

namespace followup_test {
namespace {

using Nav = core::DbNavigator::Button;

class GlassesTest : public FollowupTest {
protected:
    void addPrescription(int id, int pid, const QString& frame, double price)
    {
        db()->execute(QStringLiteral("INSERT INTO GLASSES (ID, PID, IDATE, GFRAME, PRFRAME, TOTAL, NET) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {id, pid, data::wallClock(QDate(2024, 3, 1)), frame, price, price, price});
    }
    // Opens the window as the browser does and acts on it; the window is closed after.
    int openGlasses(std::function<int(followup::Tf_glass&)> act)
    {
        script.push_back([act](QDialog& d) { return act(static_cast<followup::Tf_glass&>(d)); });
        return core::openWindow(QStringLiteral("Tf_glass"), nullptr);
    }
    // Types into a field's edit as the user does.
    static void type(followup::Tf_glass& w, const QString& column, const QString& text)
    {
        QLineEdit* e = w.editFor(column);
        ASSERT_NE(e, nullptr) << column.toStdString();
        e->setText(text);
    }
    static QList<int> ids(data::Dataset& ds)
    {
        QList<int> out;
        const int col = ds.fieldIndex(QStringLiteral("ID"));
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.value(r, col).toInt();
        return out;
    }
    int rowsInDatabase() { return count(QStringLiteral("SELECT COUNT(*) FROM GLASSES")); }
};

TEST_F(GlassesTest, PricesAddUpAsFixedPointSums)
{
    openGlasses([&](followup::Tf_glass& w) {
        struct Step { const char* column; const char* text; const char* total; const char* net; };
        const Step steps[] = {
            {"PRFRAME", "100", "100", "100"},
            {"PRLENSE", "50.5", "150.5", "150.5"},
            {"PRLENS", "20", "150.5", "170.5"},
            {"PRFRAME", "", "50.5", "70.5"},         // an empty price counts as 0
            {"PRFRAME", "0.1", "50.6", "70.6"},
            {"PRLENSE", "0.2", "0.3", "20.3"},        // exactly 0.3, as money adds up
            {"PRLENS", "0.00004", "0.3", "0.3"},     // rounded to four decimals
        };
        for (const Step& s : steps) {
            type(w, QLatin1String(s.column), QLatin1String(s.text));
            EXPECT_EQ(w.glasses->field(QStringLiteral("TOTAL")).asFloat(), QString::fromLatin1(s.total).toDouble())
                << s.column << "=" << s.text;
            EXPECT_EQ(w.glasses->field(QStringLiteral("NET")).asFloat(), QString::fromLatin1(s.net).toDouble())
                << s.column << "=" << s.text;
        }
        EXPECT_EQ(w.editFor(QStringLiteral("TOTAL"))->text(), QStringLiteral("0.3"));

        // TOTAL typed by hand: NET stays, and the next price change overwrites TOTAL.
        type(w, QStringLiteral("TOTAL"), QStringLiteral("999"));
        EXPECT_EQ(w.glasses->field(QStringLiteral("TOTAL")).asFloat(), 999.0);
        EXPECT_EQ(w.glasses->field(QStringLiteral("NET")).asFloat(), 0.3);
        type(w, QStringLiteral("PRFRAME"), QStringLiteral("100"));
        EXPECT_EQ(w.glasses->field(QStringLiteral("TOTAL")).asFloat(), 100.2);
        EXPECT_EQ(w.glasses->field(QStringLiteral("NET")).asFloat(), 100.2);
        return int(QDialog::Rejected);
    });
}

TEST_F(GlassesTest, ANewPrescriptionTakesItsNumberAtOnceEvenWhenCancelled)
{
    const int next = counter(QStringLiteral("NEXTGLA"));
    openGlasses([&](followup::Tf_glass& w) {
        w.DBNavigator1->click(Nav::Insert);
        EXPECT_EQ(w.glasses->field(QStringLiteral("ID")).asInteger(), next);
        EXPECT_EQ(w.glasses->field(QStringLiteral("PID")).asInteger(), 9001);
        EXPECT_EQ(w.glasses->field(QStringLiteral("ALLN")).asString(), QStringLiteral("Huda Salem"));
        EXPECT_EQ(w.glasses->field(QStringLiteral("IDATE")).asDate(), QDate::currentDate());
        EXPECT_EQ(w.dateEdit()->date(), QDate::currentDate());
        EXPECT_EQ(counter(QStringLiteral("NEXTGLA")), next + 1);  // written at once
        w.SpeedButton3Click();
        EXPECT_EQ(w.glasses->recordCount(), 0);
        w.DBNavigator1->click(Nav::Insert);
        EXPECT_EQ(w.glasses->field(QStringLiteral("ID")).asInteger(), next + 1);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(counter(QStringLiteral("NEXTGLA")), next + 2);
    EXPECT_EQ(rowsInDatabase(), 0);
}

TEST_F(GlassesTest, ClosingWithoutApplyLeavesTheDatabaseAsItWas)
{
    addPrescription(70, 9001, QStringLiteral("Steel"), 80);
    openGlasses([&](followup::Tf_glass& w) {
        EXPECT_EQ(w.editFor(QStringLiteral("GFRAME"))->text(), QStringLiteral("Steel"));
        type(w, QStringLiteral("GFRAME"), QStringLiteral("Titanium"));
        type(w, QStringLiteral("PRFRAME"), QStringLiteral("120"));
        w.DBNavigator1->click(Nav::Insert);
        type(w, QStringLiteral("DSPHR"), QStringLiteral("-1.25"));
        w.glasses->post();
        EXPECT_TRUE(w.glasses->updatesPending());
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(rowsInDatabase(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT GFRAME FROM GLASSES WHERE ID = 70")).toString(), QStringLiteral("Steel"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PRFRAME FROM GLASSES WHERE ID = 70")).toDouble(), 80.0);
}

TEST_F(GlassesTest, ClosingWithTypedChangesAsksAndCancelKeepsThemUntilDiscarded)
{
    addPrescription(70, 9001, QStringLiteral("Steel"), 80);
    bool keptOpen = false, closed = false;
    QString kept;
    openGlasses([&](followup::Tf_glass& w) {
        QLineEdit* frame = w.editFor(QStringLiteral("GFRAME"));
        frame->end(false);
        testsupport::typeKeys(frame, QStringLiteral(" 2"));
        script.push_back(answer(QMessageBox::Cancel));
        w.close();
        keptOpen = w.isVisible();
        kept = frame->text();
        script.push_back(answer(QMessageBox::Discard));
        testsupport::pressKey(&w, Qt::Key_Escape);
        closed = !w.isVisible();
        return w.result();
    });
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(kept, QStringLiteral("Steel 2"));
    EXPECT_TRUE(closed);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT GFRAME FROM GLASSES WHERE ID = 70")).toString(), QStringLiteral("Steel"));

    // Applied, the changes are stored: closing asks nothing.
    messages.clear();
    openGlasses([&](followup::Tf_glass& w) {
        w.editFor(QStringLiteral("GFRAME"))->selectAll();
        testsupport::typeKeys(w.editFor(QStringLiteral("GFRAME")), QStringLiteral("Gold"));
        w.SpeedButton2Click();
        w.close();
        closed = !w.isVisible();
        return w.result();
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT GFRAME FROM GLASSES WHERE ID = 70")).toString(), QStringLiteral("Gold"));
}

TEST_F(GlassesTest, ButtonsWithoutAWordSayWhatTheyDoInTheUsersLanguage)
{
    ASSERT_FALSE(core::isEnglishUser());
    followup::Tf_glass glasses;
    EXPECT_EQ(testsupport::buttonsWithoutHint(glasses), QStringList());
}

TEST_F(GlassesTest, ApplyWritesEverythingAndReturnsToTheRow)
{
    addPrescription(70, 9001, QStringLiteral("Steel"), 80);
    addPrescription(71, 9001, QStringLiteral("Horn"), 90);
    openGlasses([&](followup::Tf_glass& w) {
        EXPECT_EQ(ids(*w.glasses), (QList<int>{70, 71}));
        type(w, QStringLiteral("TINT"), QStringLiteral("grey"));  // on 70
        w.DBNavigator1->click(Nav::Last);
        w.DBNavigator1->click(Nav::Insert);
        const int id = w.glasses->field(QStringLiteral("ID")).asInteger();
        type(w, QStringLiteral("LENSSPHR"), QStringLiteral("+2.00"));
        type(w, QStringLiteral("PRLENS"), QStringLiteral("35"));
        w.SpeedButton2Click();
        EXPECT_FALSE(w.glasses->updatesPending());
        EXPECT_EQ(w.glasses->field(QStringLiteral("ID")).asInteger(), id);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GLASSES WHERE ID = ? AND PID = 9001 AND "
                                       "LENSSPHR = '+2.00' AND NET = 35 AND ALLN = 'Huda Salem'"),
                        {id}),
                  1);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(scalar(QStringLiteral("SELECT TINT FROM GLASSES WHERE ID = 70")).toString(), QStringLiteral("grey"));
    EXPECT_EQ(rowsInDatabase(), 3);
}

// A prescription's date typed and applied: a date is stored, empty text stores null, and
// text that is no date is refused with a message naming the field, the typing kept and
// nothing applied.
TEST_F(GlassesTest, ApplyStoresTypedDatesAndRefusesTextThatIsNoDate)
{
    addPrescription(70, 9001, QStringLiteral("Steel"), 80);
    // Each case types into the row the case before it left.
    const struct { const char* typed; bool refused; QDate stored; } cases[] = {
        {"31/02/2025", true, {2024, 3, 1}}, {"", false, {}}, {"5/6/2025", false, {2025, 6, 5}}, {"x1", true, {2025, 6, 5}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QStringList shown;
        openGlasses([&](followup::Tf_glass& w) {
            w.dateEdit()->setText(QString::fromLatin1(c.typed));
            if (c.refused)
                script.push_front([&shown](QDialog& d) {
                    shown << static_cast<QMessageBox&>(d).text();
                    return int(QMessageBox::Ok);
                });
            w.SpeedButton2Click();
            if (c.refused)
                EXPECT_EQ(w.dateEdit()->text(), QString::fromLatin1(c.typed));
            else
                EXPECT_EQ(w.dateEdit()->date(), c.stored);
            return int(QDialog::Rejected);
        });
        if (c.refused) {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].contains(QStringLiteral("DATE"))) << shown[0].toStdString();
        }
        const QVariant stored = scalar(QStringLiteral("SELECT IDATE FROM GLASSES WHERE ID = 70"));
        EXPECT_EQ(stored.isNull() ? QDate() : stored.toDateTime().date(), c.stored);
    }
}

TEST_F(GlassesTest, AFailedApplyShowsTheMessageAndKeepsTheChanges)
{
    openGlasses([&](followup::Tf_glass& w) {
        w.DBNavigator1->click(Nav::Insert);
        const int id = w.glasses->field(QStringLiteral("ID")).asInteger();
        type(w, QStringLiteral("GFRAME"), QStringLiteral("Acetate"));
        // Another station wrote a prescription with that number meanwhile.
        addPrescription(id, 9003, QStringLiteral("other"), 1);
        script.push_back(answer(QMessageBox::Ok));
        w.SpeedButton2Click();
        EXPECT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.value(0).startsWith(QStringLiteral("لم يتم حفظ وصفات النظارات."))) << messages.value(0).toStdString();
        EXPECT_TRUE(messages.value(0).contains(QStringLiteral("PK_GLASSES"), Qt::CaseInsensitive) ||
                    messages.value(0).contains(QStringLiteral("violation"), Qt::CaseInsensitive))
            << messages.value(0).toStdString();
        EXPECT_TRUE(w.glasses->updatesPending());
        EXPECT_EQ(w.editFor(QStringLiteral("GFRAME"))->text(), QStringLiteral("Acetate"));

        db()->execute(QStringLiteral("DELETE FROM GLASSES WHERE PID = 9003"), {});
        w.SpeedButton2Click();
        EXPECT_FALSE(w.glasses->updatesPending());
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(scalar(QStringLiteral("SELECT GFRAME FROM GLASSES WHERE PID = 9001")).toString(), QStringLiteral("Acetate"));
}

TEST_F(GlassesTest, DeletingAsksFirst)
{
    addPrescription(70, 9001, QStringLiteral("Steel"), 80);
    addPrescription(71, 9001, QStringLiteral("Horn"), 90);
    openGlasses([&](followup::Tf_glass& w) {
        script.push_back(answer(QMessageBox::Cancel));
        w.DBNavigator1->click(Nav::Delete);
        EXPECT_EQ(ids(*w.glasses), (QList<int>{70, 71}));
        script.push_back(answer(QMessageBox::Ok));
        w.DBNavigator1->click(Nav::Delete);
        EXPECT_EQ(ids(*w.glasses), (QList<int>{71}));
        EXPECT_EQ(rowsInDatabase(), 2);  // until applied
        w.SpeedButton2Click();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Delete record?"), QStringLiteral("Delete record?")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GLASSES WHERE ID = 70")), 0);
}

TEST_F(GlassesTest, StepsThroughThePatientsWithTheirPrescriptions)
{
    addPrescription(70, 9001, QStringLiteral("Steel"), 80);
    addPrescription(71, 9001, QStringLiteral("Horn"), 90);
    addPrescription(72, 9002, QStringLiteral("Rimless"), 150);
    openGlasses([&](followup::Tf_glass& w) {
        // The list is ordered by name: Huda, Omar, Rana.
        EXPECT_EQ(ids(*w.glasses), (QList<int>{70, 71}));
        w.DBNavigator2Next();
        EXPECT_EQ(modul->qpatients->field(QStringLiteral("PID")).asInteger(), 9003);
        EXPECT_EQ(ids(*w.glasses), QList<int>{});
        EXPECT_EQ(w.editFor(QStringLiteral("ALLN"))->text(), QStringLiteral("Omar Nasser"));
        w.DBNavigator2Last();
        EXPECT_EQ(ids(*w.glasses), QList<int>{72});
        EXPECT_EQ(w.editFor(QStringLiteral("GFRAME"))->text(), QStringLiteral("Rimless"));
        EXPECT_EQ(w.editFor(QStringLiteral("TEL"))->text(), QStringLiteral("555-9002"));
        w.DBNavigator2First();
        EXPECT_EQ(ids(*w.glasses), (QList<int>{70, 71}));

        // The search moves the list as well.
        script.push_back([](QDialog& d) {
            auto& search = static_cast<core::SearchDialog&>(d);
            search.templateEdit()->setText(QStringLiteral("rana"));
            return int(QDialog::Accepted);
        });
        w.SpeedButton1Click();
        EXPECT_EQ(modul->qpatients->field(QStringLiteral("PID")).asInteger(), 9002);
        EXPECT_EQ(ids(*w.glasses), QList<int>{72});
        return int(QDialog::Rejected);
    });
}

// Stepping to another patient would drop the pending prescriptions of this one: the
// window asks whether to apply them first.
TEST_F(GlassesTest, PendingChangesAreNotLostWhenThePatientChanges)
{
    addPrescription(70, 9001, QStringLiteral("Steel"), 80);
    openGlasses([&](followup::Tf_glass& w) {
        type(w, QStringLiteral("GFRAME"), QStringLiteral("Gold"));

        script.push_back(answer(QMessageBox::Cancel));  // stay
        w.DBNavigator2Next();
        EXPECT_EQ(modul->qpatients->field(QStringLiteral("PID")).asInteger(), 9001);
        EXPECT_EQ(w.editFor(QStringLiteral("GFRAME"))->text(), QStringLiteral("Gold"));

        script.push_back(answer(QMessageBox::Yes));  // apply, then move
        w.DBNavigator2Next();
        EXPECT_EQ(modul->qpatients->field(QStringLiteral("PID")).asInteger(), 9003);
        EXPECT_EQ(scalar(QStringLiteral("SELECT GFRAME FROM GLASSES WHERE ID = 70")).toString(), QStringLiteral("Gold"));

        w.DBNavigator1->click(Nav::Insert);
        type(w, QStringLiteral("GFRAME"), QStringLiteral("Plastic"));
        script.push_back(answer(QMessageBox::No));  // discard, then move
        w.DBNavigator2Next();
        EXPECT_EQ(modul->qpatients->field(QStringLiteral("PID")).asInteger(), 9002);

        w.DBNavigator2Next();  // nothing pending: no question
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(messages.size(), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GLASSES")), 1);
}

TEST_F(GlassesTest, PrintsTheOrdersWithValuesNotYetApplied)
{
    addPrescription(70, 9001, QStringLiteral("Steel"), 80);
    openGlasses([&](followup::Tf_glass& w) {
        type(w, QStringLiteral("GFRAME"), QStringLiteral("Unsaved frame"));
        type(w, QStringLiteral("PRFRAME"), QStringLiteral("100"));
        type(w, QStringLiteral("LENSTYPE"), QStringLiteral("Monthly soft"));
        type(w, QStringLiteral("PRLENS"), QStringLiteral("20"));
        const struct { void (followup::Tf_glass::*print)(); const char* expected; } prints[] = {
            {&followup::Tf_glass::SpeedButton6Click, "Unsaved frame"},
            {&followup::Tf_glass::SpeedButton5Click, "Monthly soft"},
        };
        for (const auto& p : prints) {
            QString pages;
            script.push_back([&](QDialog&) {
                const reports::PreparedReport prepared = w.ppReport1->prepare();
                for (int i = 0; i < prepared.pageCount(); ++i)
                    pages += prepared.pageTexts(i).join(QLatin1Char('\n'));
                return int(QDialog::Accepted);
            });
            (w.*p.print)();
            EXPECT_TRUE(pages.contains(QLatin1String(p.expected))) << pages.toStdString();
            EXPECT_TRUE(pages.contains(QStringLiteral("Huda Salem"))) << pages.toStdString();
        }
        EXPECT_TRUE(w.ppReport1->fileName.endsWith(QStringLiteral("LENSE.RTM")));
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(scalar(QStringLiteral("SELECT GFRAME FROM GLASSES WHERE ID = 70")).toString(), QStringLiteral("Steel"));
}

TEST_F(GlassesTest, AMissingTemplateIsReported)
{
    QTemporaryDir empty;
    const QString before = QDir::currentPath();
    QDir::setCurrent(empty.path());
    reports::Trepmodul::setProgramFolder(empty.path());
    openGlasses([&](followup::Tf_glass& w) {
        script.push_back(answer(QMessageBox::Ok));
        w.SpeedButton6Click();
        return int(QDialog::Rejected);
    });
    QDir::setCurrent(before);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("GLASSES.RTM"))) << messages[0].toStdString();
}

}  // namespace
}  // namespace followup_test
