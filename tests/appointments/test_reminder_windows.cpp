// The reminder windows as a user drives them: the book's "Reminders…" window lists the
// day's appointments with their states and sends with a progress bar, Retry sends the
// failed ones, the call list and chat links; the texts window of the options with its
// live examples, for the administration right only.
#include "reminder_fixture.h"

#include "appointments/p_remindtexts.h"
#include "appointments/p_reminders.h"
#include "appointments/p_rendezv.h"
#include "core/administration/p_option.h"

#include <QComboBox>
#include "core/widgets/date_time_fields.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QUrlQuery>

using namespace apptest;
using appointments::Tf_reminders;

namespace appointments {
void registerWindows();
}

namespace {

// Collects the text of column c for every row, top to bottom, putting an empty string where a row
// has no item in that cell so each list index still matches its row number.
QStringList column(QTableWidget* t, int c)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}

// Edits the current user's row to set ENG to the English value or clear it, and posts at once; the
// open reminders window only shows the change after FormActivate and DayChange are called, as the
// book test does.
void setEnglish(core::Tmodul& m, bool english)
{
    m.USERSID->edit();
    m.USERSID->field(QStringLiteral("ENG")).setString(english ? QStringLiteral("English") : QString());
    m.USERSID->post();
}

}  // namespace

TEST_F(ReminderFixture, BookWindowListsStatesAndSendsWithProgress)
{
    // Two loopback gateways: one answers every request with an error, the other accepts. The
    // broken one is used once, before most bookings exist, so only the first appointment carries a
    // stored failure.
    Gateway broken, working;
    ASSERT_EQ(broken.start("fail"), QString());
    ASSERT_EQ(working.start("ok"), QString());
    const QDate tomorrow = QDate::currentDate().addDays(1);
    book({.first = QStringLiteral("Failed"), .time = QTime(9, 0), .day = tomorrow});
    // Only the "Failed" booking exists at this point, so this run makes exactly one request to the
    // broken gateway (counted at the end) and stores its failure for the window to read.
    run(gatewaySettings(broken), tomorrow);  // its reminder failed earlier
    // A booking with an empty telephone, one cancelled, two waiting with their own numbers, and
    // one on the following day that must not appear in tomorrow's list.
    book({.first = QStringLiteral("Nonumber"), .tel = QString(), .time = QTime(10, 0), .day = tomorrow});
    book({.first = QStringLiteral("Cancelled"), .time = QTime(11, 0), .status = QStringLiteral("Cancel"), .day = tomorrow});
    book({.first = QStringLiteral("Waiting"), .tel = QStringLiteral("0933 111 222"), .time = QTime(12, 0), .day = tomorrow});
    book({.first = QStringLiteral("Second"), .tel = QStringLiteral("0933 111 333"), .time = QTime(13, 0), .day = tomorrow});
    book({.first = QStringLiteral("Other day"), .time = QTime(9, 0), .day = tomorrow.addDays(1)});
    // Kept as a local for the whole test so the window opened below finds the working gateway's
    // address and the country code in its settings.
    ReminderConfig config({{QStringLiteral("sms_url"), working.url()}, {QStringLiteral("country_code"), QStringLiteral("963")}});

    bool shown = false;
    // Answers every modal window the book opens; any dialog that is not the reminders window is
    // rejected without checks, and the shown flag proves the reminders window was reached.
    onOther = [&](QDialog& d) {
        auto* w = qobject_cast<Tf_reminders*>(&d);
        if (!w)
            return int(QDialog::Rejected);
        shown = true;
        QTableWidget* t = w->table();
        EXPECT_EQ(w->dayEdit()->date(), tomorrow);
        EXPECT_EQ(column(t, Tf_reminders::NameColumn),
                  (QStringList{QStringLiteral("Failed Haddad"), QStringLiteral("Nonumber Haddad"), QStringLiteral("Cancelled Haddad"),
                               QStringLiteral("Waiting Haddad"), QStringLiteral("Second Haddad")}));
        // Row 3 is the "Waiting" booking: its local number with the leading zero and spaces
        // dropped and the country code put in front gives the shown value.
        EXPECT_EQ(column(t, Tf_reminders::TelColumn).at(3), QStringLiteral("+963933111222"));
        const QStringList before = column(t, Tf_reminders::TextMessageColumn);
        // The failure stored by the earlier run is shown with the gateway's status and answer; the
        // next four rows show the states for no number, cancelled, and not sent twice.
        EXPECT_EQ(before.at(0), QStringLiteral("فشل: HTTP 500: Gateway error: no credit left"));
        EXPECT_EQ(before.mid(1), (QStringList{QStringLiteral("لا يوجد رقم"), QStringLiteral("ملغى"), QStringLiteral("لم يرسل"),
                                              QStringLiteral("لم يرسل")}));
        // The preview follows the selected row.
        t->setCurrentCell(3, 0);
        // Selecting row 3 refills the preview with that row's text, which begins with the
        // patient's full name and the Arabic comma.
        EXPECT_TRUE(w->preview()->toPlainText().startsWith(QStringLiteral("Waiting Haddad،")));
        // A chat link exists only for rows with a usable number; row 1 has none, so its cell has
        // no widget.
        EXPECT_TRUE(t->cellWidget(3, Tf_reminders::ChatColumn) != nullptr);
        EXPECT_TRUE(t->cellWidget(1, Tf_reminders::ChatColumn) == nullptr);

        QList<int> progress;
        QObject::connect(w->progress(), &QProgressBar::valueChanged, w, [&](int v) { progress << v; });
        // Send goes only to the not-sent rows with numbers, "Waiting" and "Second", so the bar's
        // maximum is 2 and it steps 1 then 2; the failed row is left to Retry and keeps its
        // failure text.
        w->SendClick();
        EXPECT_EQ(w->progress()->maximum(), 2);
        EXPECT_EQ(progress, (QList<int>{1, 2}));
        const QStringList after = column(t, Tf_reminders::TextMessageColumn);
        EXPECT_TRUE(after.at(0).startsWith(QStringLiteral("فشل:")));
        EXPECT_TRUE(after.at(3).startsWith(QStringLiteral("أرسل في "))) << after.at(3).toStdString();
        EXPECT_TRUE(after.at(4).startsWith(QStringLiteral("أرسل في ")));
        progress.clear();
        // Retry takes only the failed row: the bar resets to 0 for the batch of one, then reaches
        // 1, and row 0 turns to sent.
        w->RetryClick();
        EXPECT_EQ(progress, (QList<int>{0, 1}));  // the bar starts again for the new batch
        EXPECT_TRUE(column(t, Tf_reminders::TextMessageColumn).at(0).startsWith(QStringLiteral("أرسل في ")));

        // English captions and states.
        setEnglish(*m, true);
        // FormActivate rereads the user's language for captions and direction; DayChange reloads
        // the rows so the state texts follow it.
        w->FormActivate();
        w->DayChange();
        EXPECT_EQ(t->horizontalHeaderItem(Tf_reminders::TextMessageColumn)->text(), QStringLiteral("Text message"));
        EXPECT_EQ(column(t, Tf_reminders::TextMessageColumn).at(1), QStringLiteral("no number"));
        EXPECT_TRUE(column(t, Tf_reminders::TextMessageColumn).at(3).startsWith(QStringLiteral("sent at ")));
        EXPECT_EQ(w->layoutDirection(), Qt::LeftToRight);

        // Another day.
        w->dayEdit()->setDate(tomorrow.addDays(1));
        EXPECT_EQ(column(t, Tf_reminders::NameColumn), QStringList{QStringLiteral("Other day Haddad")});
        return int(QDialog::Rejected);
    };
    // The book window is built after showDay and registerWindows; RemindersClick opens the
    // reminders dialog through the modal runner, which hands it to onOther above.
    showDay(tomorrow);
    appointments::registerWindows();
    appointments::TF_RENDEZV bookWindow;
    bookWindow.RemindersClick();
    EXPECT_TRUE(shown);
    // Three requests reach the working gateway: two from Send and one from Retry. The broken one
    // saw only the single request made before the window opened.
    EXPECT_EQ(working.requests().size(), 3);
    EXPECT_EQ(broken.requests().size(), 1);
}

TEST_F(ReminderFixture, CallListAndChatLinks)
{
    const QDate tomorrow = QDate::currentDate().addDays(1);
    book({.first = QStringLiteral("سامر"), .last = QStringLiteral("حداد"), .time = QTime(9, 30), .day = tomorrow});
    book({.first = QStringLiteral("Cancelled"), .time = QTime(11, 0), .status = QStringLiteral("Cancel"), .day = tomorrow});
    // No gateway address is configured, only the country code, so there is no channel to send
    // through.
    ReminderConfig config({{QStringLiteral("country_code"), QStringLiteral("963")}});
    // The window is built directly here, not through a modal runner, with the settings read from
    // the configuration above.
    appointments::Tf_reminders w(*m->master, appointments::ReminderSettings::load());
    // With no channel the notice is shown and the call list is what the user works from.
    EXPECT_TRUE(w.notice()->isVisibleTo(&w));  // no channel: the call list is the way
    const QString list = w.callList()->toPlainText();
    EXPECT_TRUE(list.contains(QStringLiteral("سامر حداد")));
    // The number is the fixture's default telephone for a booking, normalised with the country
    // code.
    EXPECT_TRUE(list.contains(QStringLiteral("+963944123456")));
    EXPECT_TRUE(list.contains(QStringLiteral("9:30 AM")));
    // The list also carries the doctor the fixture books when none is given.
    EXPECT_TRUE(list.contains(QStringLiteral("LINA NASSER")));
    // Cancelled appointments are left out of the call list.
    EXPECT_FALSE(list.contains(QStringLiteral("Cancelled")));
    auto* link = qobject_cast<QLabel*>(w.table()->cellWidget(0, Tf_reminders::ChatColumn));
    ASSERT_NE(link, nullptr);
    // The label holds a link whose address sits between its first pair of double quotes; the
    // section call takes exactly that part.
    const QString href = link->text().section(QLatin1Char('"'), 1, 1);
    const QUrl url(href);
    EXPECT_EQ(url.host(), QStringLiteral("wa.me"));
    EXPECT_EQ(url.path(), QStringLiteral("/963944123456"));
    // The decoded text parameter equals the reminder text of row 0, so the chat opens with the
    // same message the gateway would get.
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), w.batch().lines().at(0).text);
}

TEST_F(ReminderFixture, TextsWindowShowsLiveExamplesAndSaves)
{
    // Sets the practice's English name, Arabic name and telephone, which the examples below fill
    // in for their placeholders.
    setPractice(QStringLiteral("NOOR CLINIC"), QStringLiteral("عيادة النور"), QStringLiteral("011 555"));
    bool shown = false;
    onOther = [&](QDialog& d) {
        auto* w = qobject_cast<appointments::Tf_remindtexts*>(&d);
        if (!w)
            return int(QDialog::Rejected);
        shown = true;
        // With no stored texts the English editor starts from the built-in English template.
        EXPECT_EQ(w->englishEdit()->toPlainText(), appointments::ReminderTexts::builtIn(appointments::ReminderLanguage::English));
        w->englishEdit()->setPlainText(QStringLiteral("Hi {name}: {date} {time}, {practice} {practice_tel}"));
        // Editing the template updates the example at once: it fills a sample patient, tomorrow's
        // date as dd/MM/yyyy, a 10:30 AM time and the practice's name and telephone.
        EXPECT_TRUE(w->englishExample()->text().startsWith(
            QStringLiteral("Hi Samer Haddad: %1 10:30 AM, NOOR CLINIC 011 555").arg(QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy")))))
            << w->englishExample()->text().toStdString();
        w->arabicEdit()->setPlainText(QStringLiteral("{name} - {practice}"));
        EXPECT_TRUE(w->arabicExample()->text().startsWith(QStringLiteral("سامر حداد - عيادة النور")));
        // Index 1 is the entry that is stored as the English preference, as the load at the end
        // shows.
        w->languageBox()->setCurrentIndex(1);
        w->OkClick();
        // The dialog's own result after OkClick is passed back as the answer.
        return w->result();
    };
    // The options window offers the texts to an administrator.
    appointments::registerWindows();
    // The options row is put into editing before the options window is built and cancelled after,
    // so nothing in it is stored by this test.
    m->myoptions->edit();
    core::Tf_options options;
    // The texts button is offered because the fixture's user holds the administration right; it is
    // taken away at the end of the test.
    ASSERT_TRUE(options.ReminderTexts->isVisibleTo(&options));
    options.ReminderTexts->click();
    m->myoptions->cancel();
    EXPECT_TRUE(shown);
    // The texts are read back from the database, proving OkClick stored both templates and the
    // preferred language.
    const auto texts = appointments::ReminderTexts::load(*m->master);
    EXPECT_EQ(texts.english, QStringLiteral("Hi {name}: {date} {time}, {practice} {practice_tel}"));
    EXPECT_EQ(texts.arabic, QStringLiteral("{name} - {practice}"));
    EXPECT_EQ(texts.preferred, appointments::ReminderLanguage::English);

    // Without the administration right the window does not open.
    shown = false;
    m->USERSID->edit();
    // Clearing EDARA and posting removes the administration right from the current user.
    m->USERSID->field(QStringLiteral("EDARA")).setString(QString());
    m->USERSID->post();
    // openWindow returns -1 for a window the user may not open, and the dialog never reaches
    // onOther.
    EXPECT_EQ(core::openWindow(QStringLiteral("Tf_remindtexts"), nullptr), -1);
    EXPECT_FALSE(shown);
}
