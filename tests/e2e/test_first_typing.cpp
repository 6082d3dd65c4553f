// Where the keyboard starts: every window the program registers, the core's own windows and
// the dialogs their first buttons open come up with the focus in the field the user types
// into first (a search box, the first field of a record, the list to choose from).
#include "app/window_registration.h"
#include "support/test_database.h"
#include "window_walk.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QMap>
#include <QMetaObject>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QDateTime day(const QDate& d) { return QDateTime(d, QTime(0, 0), Qt::UTC); }

// A patient with a consultation, a doctor, an account and a catalogue entry: every list
// the windows open on has a row.
void fillPractice(data::Connection& db)
{
    db.execute(QStringLiteral("insert into DOCTORS (PID, FIRSTN, LASTN, ALLN, MYMIN) values (1, 'Rana', 'Khoury', "
                              "'Rana Khoury', 20)"));
    db.execute(QStringLiteral("insert into PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN, SEX) "
                              "values (1, '101', 'Maya', 'Nasser', 'Maya Nasser', 'Female')"));
    db.execute(QStringLiteral("insert into PATIENTSD (DID, PID, ALLN, DDATE, MARAD, FEE, PAY) "
                              "values (1, 1, 'Maya Nasser', ?, 'Otitis media', 25, 25)"),
               {day(QDate::currentDate().addDays(-3))});
    db.execute(QStringLiteral("insert into ACCOUNTS (ACCNO, MID, ACCNAME, DEBIT, CREDIT, BALANCE) "
                              "values ('1', 1, 'Rent', 0, 0, 0)"));
    db.execute(QStringLiteral("insert into MEDICAL (S_NO, NAME) values ('1', 'Amoxicillin 500 mg')"));
}

// The field with the window's focus, by name (the inner line of a combo box, a spin box or
// a calendar stands for its control); "(none)" when nothing in it takes the keyboard.
QString focusOf(const QWidget& w)
{
    const QWidget* f = w.focusWidget();
    if (!f || f == &w)
        return QStringLiteral("(none)");
    while (f->objectName().isEmpty() || f->objectName().startsWith(QLatin1String("qt_"))) {
        if (!f->parentWidget() || f->parentWidget() == &w)
            return QLatin1String(f->metaObject()->className());
        f = f->parentWidget();
    }
    return f->objectName();
}

class FirstTyping : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::registerWindows();
        m = testsupport::startModul(testsupport::freshPracticeDatabase());
        fillPractice(*m->master);
        m->qpatients->close();
        m->qpatients->open();
        m->PATIENTSD->close();
        m->PATIENTSD->open();
    }
    void TearDown() override
    {
        core::setModalRunner({});
        m.reset();
    }

    std::unique_ptr<core::Tmodul> m;
};

TEST_F(FirstTyping, EveryWindowStartsWhereItsFirstTypingGoes)
{
    const QMap<QString, QStringList> opens = {
        {QStringLiteral("TF_RENDEZV"), {QStringLiteral("NewClick")}},
        {QStringLiteral("Tf_accounts"), {QStringLiteral("NewAccountClick"), QStringLiteral("DebitClick")}},
        {QStringLiteral("Tf_ndetpati"), {QStringLiteral("OperaClick"), QStringLiteral("Image1Click")}},
        {QStringLiteral("Tf_patlist"), {QStringLiteral("SpeedButton1Click")}},
    };
    const QMap<QString, QVariantMap> args = {
        {QStringLiteral("Tf_newp"), {{QStringLiteral("readOnly"), false}}},
        {QStringLiteral("Tf_ndetpati"), {{QStringLiteral("mode"), QStringLiteral("view")}}},
        {QStringLiteral("Tf_docch"), {{QStringLiteral("date"), QDate::currentDate()}}},
        {QStringLiteral("Tf_mess"), {{QStringLiteral("text"), QStringLiteral("Maya Nasser is waiting")}}},
    };
    // Window path -> the field (or, where nothing is typed, the control) the keyboard starts in.
    const QMap<QString, QString> expected = {
        {QStringLiteral("Tf_main"), QStringLiteral("btnbar")},
        {QStringLiteral("Tf_brow"), QStringLiteral("URLs")},                    // the search
        {QStringLiteral("Tf_newp"), QStringLiteral("FIRSTN")},
        {QStringLiteral("Tf_patlist"), QStringLiteral("DBGrid1")},              // typing looks up a name
        {QStringLiteral("Tf_patlist > core::SearchDialog"), QStringLiteral("template")},
        {QStringLiteral("TF_extdata2"), QStringLiteral("Edit1")},
        {QStringLiteral("Tf_allsik"), QStringLiteral("cxGrid1DBTableView1")},
        {QStringLiteral("Tf_ndetpati"), QStringLiteral("dbhala")},
        {QStringLiteral("Tf_ndetpati > consultations::Tf_medic"), QStringLiteral("SearchEdit")},
        {QStringLiteral("Tf_ndetpati > consultations::Tf_operad"), QStringLiteral("Edit1")},
        {QStringLiteral("Tf_mess"), QStringLiteral("BitBtn1")},
        {QStringLiteral("Tf_accounts"), QStringLiteral("AccountList")},
        {QStringLiteral("Tf_accounts > accounting::Tf_newacc"), QStringLiteral("ACCNO")},
        {QStringLiteral("Tf_accounts > accounting::Tf_newtran"), QStringLiteral("AMOUNT")},
        {QStringLiteral("Tf_glass"), QStringLiteral("IDATE")},
        {QStringLiteral("Tf_hamal"), QStringLiteral("DBGrid1")},
        {QStringLiteral("Tf_repch"), QStringLiteral("btnPatients")},
        {QStringLiteral("TF_RENDEZV"), QStringLiteral("MYDATE")},               // the day
        {QStringLiteral("TF_RENDEZV > appointments::Tf_newrend"), QStringLiteral("PatientButton")},
        {QStringLiteral("Tf_doctor"), QStringLiteral("Search")},
        {QStringLiteral("Tf_docch"), QStringLiteral("Search")},
        {QStringLiteral("Tf_reminders"), QStringLiteral("DayEdit")},
        {QStringLiteral("Tf_direct"), QStringLiteral("VrShadowButton1")},
        {QStringLiteral("Tf_options"), QStringLiteral("DBEdit1")},
        {QStringLiteral("Tf_backup"), QStringLiteral("BackupButton")},
        {QStringLiteral("Tf_duplicates"), QStringLiteral("BtnFind")},
    };

    QMap<QString, QString> seen;
    e2e::WindowWalk walk{opens, args};
    walk.run([&seen](const QWidget& w, const QString& path) { seen[path] = focusOf(w); });
    EXPECT_EQ(walk.missing, QStringList());

    QStringList wrong;
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (seen.value(it.key()) != it.value())
            wrong << it.key() + QStringLiteral(": ") + seen.value(it.key(), QStringLiteral("(not shown)")) +
                         QStringLiteral(" instead of ") + it.value();
    QStringList all;
    for (auto it = seen.begin(); it != seen.end(); ++it)
        all << it.key() + QStringLiteral(" -> ") + it.value();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString() << "\n\nall windows:\n"
                                 << all.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
