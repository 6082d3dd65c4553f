// A whole session of a user whose language is English: every window the program registers,
// the core's own windows and the dialogs their first buttons open read in English, laid
// out left to right. The practice's data are Latin, so any Arabic letter is a caption.
#include "app/window_registration.h"
#include "core/administration/addp.h"
#include "core/administration/audit_window.h"
#include "core/duplicates/duplicates_window.h"
#include "core/foundation/modal.h"
#include "core/backup/p_backup.h"
#include "core/administration/p_direct.h"
#include "core/home/p_main.h"
#include "core/data_module/p_modul.h"
#include "core/administration/p_option.h"
#include "core/foundation/window_registry.h"
#include "data/field.h"
#include "data/query.h"
#include "support/test_database.h"
#include "support/visible_text.h"
#include "window_walk.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Midnight UTC on the given day, for columns that hold a date alone.
QDateTime day(const QDate& d) { return QDateTime(d, QTime(0, 0), Qt::UTC); }
// Puts a time of day on the fixed date 1899-12-30, for the time columns DTIME and RTIME; QTime(10,
// 30) gives 1899-12-30 10:30 UTC.
QDateTime clock(const QTime& t) { return QDateTime(QDate(1899, 12, 30), t, Qt::UTC); }

// A small practice in Latin letters: a woman with two consultations, an appointment, a
// doctor, an account with a transaction, a pregnancy entry and a catalogue entry.
void fillPractice(data::Connection& db)
{
    // Read once, so every date below is offset from the same day even if the run crosses midnight.
    const QDate today = QDate::currentDate();
    db.execute(QStringLiteral("insert into DOCTORS (PID, FIRSTN, LASTN, ALLN, MYMIN) values (1, 'Rana', 'Khoury', "
                              "'Rana Khoury', 20)"));
    db.execute(QStringLiteral("insert into PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN, SEX, TEL, ADDRESS, BIRTHD) "
                              "values (1, '101', 'Maya', 'Nasser', 'Maya Nasser', 'Female', '+1 555 0101', "
                              "'12 Elm St', ?)"),
               {day(QDate(1984, 3, 7))});
    // DID 1 is dated 30 days back with weight 61, and DID 2 is dated 60 days back with weight 62.
    for (int did : {1, 2})
        db.execute(QStringLiteral("insert into PATIENTSD (DID, PID, ALLN, DDATE, DTIME, MARAD, DWEIGTH, DHEIGTH, FEE, "
                                  "PAY, DIGNOSE) values (?, 1, 'Maya Nasser', ?, ?, 'Otitis media', ?, 160, 25, 25, "
                                  "'Temp 38.5 C')"),
                   {did, day(today.addDays(-30 * did)), clock(QTime(10, 30)), 60 + did});
    // Dated today at 11:00, so the appointment book has a row on the day it opens.
    db.execute(QStringLiteral("insert into RENDEZV (RID, PID, ALLN, RDATE, RTIME, RSTATUS, RPLAN, CLINIC, DOCTOR) "
                              "values (1, 1, 'Maya Nasser', ?, ?, 'Normal', 20, '+1 555 0101', 'Rana Khoury')"),
               {day(today), clock(QTime(11, 0))});
    db.execute(QStringLiteral("insert into ACCOUNTS (ACCNO, MID, ACCNAME, TEL, DEBIT, CREDIT, BALANCE) "
                              "values ('1', 1, 'Rent', '0933 777 888', 0, 0, 0)"));
    db.execute(QStringLiteral("insert into UPDTRANS (ID, MID, ACCNO, ACCNAME, DEBIT, CREDIT, DESCR, TDATE, PATIENT) "
                              "values (1, 1, '1', 'Rent', 120, 0, 'December', ?, '')"),
               {day(today.addDays(-2))});
    // Begun 10 days ago and ending in 20 days; EXECUTED 0 leaves it open.
    db.execute(QStringLiteral("insert into HAMAL (ID, PID, EXPENNAME, HDATE, EDATE, EXECUTED) "
                              "values (1, 1, 'Ultrasound', ?, ?, 0)"),
               {day(today.addDays(-10)), day(today.addDays(20))});
    db.execute(QStringLiteral("insert into MEDICAL (S_NO, NAME) values ('1', 'Amoxicillin 500 mg')"));
}

class EnglishSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fills the window registry the walk reads; the walk counts on it in walk.registered.
        app::registerWindows();
        m = testsupport::startModul(testsupport::freshPracticeDatabase());
        fillPractice(*m->master);
        // The user's ENG field set to "English" and posted is what makes the windows choose
        // English; it is stored before any window opens.
        m->USERSID->edit();
        m->USERSID->field(QStringLiteral("ENG")).setString(QStringLiteral("English"));
        m->USERSID->post();
        // These queries were opened before fillPractice inserted rows, so they are reopened to
        // read the new patient and consultations.
        m->qpatients->close();
        m->qpatients->open();
        m->PATIENTSD->close();
        m->PATIENTSD->open();
    }
    void TearDown() override
    {
        // Empties the modal runner before the module goes, so no runner set during the walk
        // outlives this test.
        core::setModalRunner({});
        m.reset();
    }

    // Looks at the window: its captions and its direction; the window is named by path.
    void look(const QWidget& w, const QString& path)
    {
        // Counts every window and dialog looked at; the test compares this with the number
        // registered.
        ++looked;
        // Each Arabic caption is kept with its window path as "path | caption", so a failure names
        // both.
        for (const QString& caption : testsupport::arabicCaptions(w))
            arabic << path + QStringLiteral(" | ") + caption;
        if (w.layoutDirection() != Qt::LeftToRight)
            rightToLeft << path;
    }

    std::unique_ptr<core::Tmodul> m;
    QStringList arabic, rightToLeft;
    int looked = 0;
};

TEST_F(EnglishSession, EveryWindowReadsInEnglishLeftToRight)
{
    // The dialogs each window's first buttons open (handlers run in this order).
    const QMap<QString, QStringList> opens = {
        {QStringLiteral("Tf_brow"),
         {QStringLiteral("RzBitBtn6Click"), QStringLiteral("RzBitBtn5Click"), QStringLiteral("RzBitBtn1Click"),
          QStringLiteral("SpeedButton5Click"), QStringLiteral("N4Click"), QStringLiteral("abcMouseLabel8Click"),
          QStringLiteral("BtnWaitingClick")}},
        {QStringLiteral("TF_RENDEZV"), {QStringLiteral("NewClick")}},
        {QStringLiteral("Tf_accounts"), {QStringLiteral("NewAccountClick"), QStringLiteral("DebitClick")}},
        {QStringLiteral("Tf_ndetpati"),
         {QStringLiteral("OperaClick"), QStringLiteral("Image1Click"), QStringLiteral("DigitizerClick")}},
        {QStringLiteral("Tf_patlist"), {QStringLiteral("SpeedButton1Click")}},
    };
    // Arguments each window gets by class name when the walk opens it, such as the date for
    // Tf_docch and the text for Tf_mess.
    const QMap<QString, QVariantMap> args = {
        {QStringLiteral("Tf_newp"), {{QStringLiteral("readOnly"), true}}},
        {QStringLiteral("Tf_ndetpati"), {{QStringLiteral("mode"), QStringLiteral("view")}}},
        {QStringLiteral("Tf_docch"), {{QStringLiteral("date"), QDate::currentDate()}}},
        {QStringLiteral("Tf_mess"), {{QStringLiteral("text"), QStringLiteral("Maya Nasser is waiting")}}},
    };

    e2e::WindowWalk walk{opens, args};
    walk.run([this](const QWidget& w, const QString& path) { look(w, path); });
    // Stops here if fewer than 15 windows were registered, since a near-empty walk would find no
    // Arabic and pass on nothing.
    ASSERT_GE(walk.registered, 15);

    // At least six windows beyond the registered ones must be looked at; with 15 registered that
    // is 21 or more.
    EXPECT_GE(looked, walk.registered + 6);
    // Compared with an empty list so that a failure prints every offending path and caption, one
    // per line.
    EXPECT_EQ(arabic, QStringList()) << arabic.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rightToLeft, QStringList()) << rightToLeft.join(QLatin1Char('\n')).toStdString();
    // A window that could not be found or opened, or one that did not close, fails here even when
    // everything looked at was English.
    EXPECT_EQ(walk.missing, QStringList());
    EXPECT_EQ(walk.stuck, QStringList());
}

}  // namespace
