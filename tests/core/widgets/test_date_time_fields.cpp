// The program's date and time editors: what text is a value, and empty text is no value.
#include "core/widgets/date_time_fields.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Each row pairs a text with the ok flag and the value parse must give. Blank or whitespace-only
// text is ok with a null date. Text that is not a whole day/month/year date fails with a null
// value: "31/02/2027" fails because February has no 31st, and "13/12" fails because it has no
// year.
TEST(DateTimeFields, TextToValue)
{
    const struct {
        const char* text;
        bool ok;
        QDate date;
    } dates[] = {
        {"", true, {}}, {"  ", true, {}}, {"13/12/2026", true, {2026, 12, 13}}, {"1/2/2027", true, {2027, 2, 1}},
        {"31/02/2027", false, {}}, {"13/12", false, {}}, {"2026-12-13", false, {}}, {"12/13/x", false, {}},
        {"١٣/١٢/٢٠٢٦", true, {2026, 12, 13}},  // Arabic-Indic digits
    };
    for (const auto& c : dates) {
        bool ok = false;
        // fromUtf8 is needed because one row holds Arabic-Indic digits, which must parse to the
        // same date as "13/12/2026".
        EXPECT_EQ(core::DateField::parse(QString::fromUtf8(c.text), &ok), c.date) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // With an AM/PM suffix, 12 AM maps to 0:00, 12:15 PM stays 12:15 and 1:15 PM becomes 13:15. An
    // hour above 12 with a suffix, hour 25, or a bare hour with no minutes fails.
    const struct {
        const char* text;
        bool ok;
        QTime time;
    } times[] = {
        {"", true, {}},           {"9:05", true, {9, 5}},        {"09:05", true, {9, 5}}, {"21:40:30", true, {21, 40, 30}},
        {"9:00 AM", true, {9, 0}}, {"12:00 am", true, {0, 0}},  {"12:15PM", true, {12, 15}}, {"1:15 pm", true, {13, 15}},
        {"13:00 PM", false, {}},  {"25:00", false, {}},        {"9", false, {}},
    };
    for (const auto& c : times) {
        bool ok = false;
        // fromLatin1 is enough here because every time text is ASCII.
        EXPECT_EQ(core::TimeField::parse(QString::fromLatin1(c.text), &ok), c.time) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST(DateTimeFields, HalfTypedTextKeepsTheLastValueAndEmptyTextIsNone)
{
    core::DateField date;
    int changes = 0;
    // dateChanged is counted across four edits and expected three times, so one of the edits
    // passes without a signal.
    QObject::connect(&date, &core::DateField::dateChanged, [&changes] { ++changes; });
    date.setDate(QDate(2026, 12, 13));
    EXPECT_EQ(date.text(), QStringLiteral("13/12/2026"));
    // A partial date leaves date() at the last whole value and makes isAcceptable false, so the
    // half-typed text is never reported as a value.
    date.setText(QStringLiteral("14/12/20"));  // being typed
    EXPECT_EQ(date.date(), QDate(2026, 12, 13));
    EXPECT_FALSE(date.isAcceptable());
    date.setText(QStringLiteral("14/12/2026"));
    EXPECT_EQ(date.date(), QDate(2026, 12, 14));
    EXPECT_TRUE(date.isAcceptable());
    date.clear();
    EXPECT_FALSE(date.date().isValid());
    EXPECT_EQ(changes, 3);

    // With the format "h:mm AP", midnight shows as 12:00 AM and a null time shows as empty text.
    // The field stays left to right.
    core::TimeField time(QStringLiteral("h:mm AP"));
    time.setTime(QTime(0, 0));
    EXPECT_EQ(time.text(), QStringLiteral("12:00 AM"));
    time.setTime(QTime());
    EXPECT_EQ(time.text(), QString());
    EXPECT_EQ(time.layoutDirection(), Qt::LeftToRight);
}

// What keeps a field from being stored, named as the window names it: by its label when it
// has one, else by what it is.
TEST(DateTimeFields, ProblemsNameTheFieldByItsLabel)
{
    QWidget window;
    // The ampersand marks a shortcut in the label text; the checks below only need "Birth date" to
    // appear in the problem.
    auto* label = new QLabel(QStringLiteral("&Birth date:"), &window);
    auto* date = new core::DateField(&window);
    label->setBuddy(date);
    auto* time = new core::TimeField(QStringLiteral("hh:mm"), &window);

    // An empty field that is not required has no problem. A bad text's problem quotes the text and
    // names the buddy label. Clearing removes the problem until setRequired makes emptiness a
    // problem itself.
    EXPECT_EQ(date->problem(), QString());
    date->setText(QStringLiteral("31/02/1980"));
    EXPECT_TRUE(date->problem().contains(QStringLiteral("31/02/1980")));
    EXPECT_TRUE(date->problem().contains(QStringLiteral("Birth date"))) << date->problem().toStdString();
    date->clear();
    EXPECT_EQ(date->problem(), QString());
    date->setRequired(true);
    EXPECT_TRUE(date->problem().contains(QStringLiteral("Birth date")));

    time->setText(QStringLiteral("25:00"));
    // With no buddy label, the time field is named by a generic Arabic word for a time, until
    // setCaption gives it a name.
    EXPECT_TRUE(time->problem().contains(QStringLiteral("الوقت"))) << time->problem().toStdString();
    time->setCaption(QStringLiteral("Next visit"));
    EXPECT_TRUE(time->problem().contains(QStringLiteral("Next visit")));
}

}  // namespace
