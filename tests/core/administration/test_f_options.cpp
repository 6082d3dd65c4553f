// The options window as the hub runs it: OK posts the row (the doctor's name in
// capitals), anything else asks after typing and then cancels it, an empty table gets its row,
// the station addresses have their fields, and a failed post is reported with the window
// back on what was typed.
#include "core/administration/p_direct.h"
#include "core/administration/p_option.h"
#include "core/widgets/discard_question.h"
#include "data/data_error.h"
#include "core/window_script.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using windowtest::Db;
using windowtest::ModalScript;
using windowtest::typeInto;

class OptionsWindow : public ::testing::Test {
protected:
    void SetUp() override { path = testsupport::freshPracticeDatabase(); }
    void start() { m = testsupport::startModul(path); }
    // Presses "خيارات البرنامج" in the hub; act types into the window and closes it,
    // message boxes answered as script->messageAnswer says meanwhile.
    void throughHub(std::function<void(core::Tf_options&)> act)
    {
        ModalScript script;
        this->script = &script;
        script.on<core::Tf_options>([&act](core::Tf_options& w) {
            w.show();
            act(w);
            return w.result();
        });
        core::Tf_direct hub;
        hub.VrShadowButton3Click();
        messages = script.messages;
        this->script = nullptr;
    }
    QString option(const char* column)
    {
        return Db(path).text(QStringLiteral("select %1 from MYOPTIONS").arg(QLatin1String(column)));
    }
    int rows() { return Db(path).value(QStringLiteral("select count(*) from MYOPTIONS")).toInt(); }

    QString path;
    std::unique_ptr<core::Tmodul> m;
    QStringList messages;
    ModalScript* script = nullptr;
};

TEST_F(OptionsWindow, OkStoresTheDoctorsNameInCapitals)
{
    start();
    throughHub([](core::Tf_options& w) {
        EXPECT_EQ(w.focusWidget(), w.DBEdit1);  // it opens on the doctor's name
        typeInto(w.DBEdit1, QStringLiteral("dr. salim haddad"));
        typeInto(w.DBEdit4, QStringLiteral("سليم حداد"));
        typeInto(w.DBEdit6, QStringLiteral("25.5"));
        EXPECT_EQ(w.DBEdit1->text(), QStringLiteral("DR. SALIM HADDAD"));
        w.BitBtn1->click();
    });
    EXPECT_EQ(option("DOCTORNAME"), QStringLiteral("DR. SALIM HADDAD"));
    EXPECT_EQ(option("ADOCNAME"), QStringLiteral("سليم حداد"));
    EXPECT_DOUBLE_EQ(Db(path).value(QStringLiteral("select DFEE from MYOPTIONS")).toDouble(), 25.5);
    EXPECT_EQ(m->myoptions->state(), data::Dataset::State::Browse);
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(OptionsWindow, AnythingButOkAsksAfterTypingAndLeavesTheRowUnchanged)
{
    Db(path).exec(QStringLiteral("update MYOPTIONS set DOCTORNAME = 'KEPT', DFEE = 10"));
    start();
    const std::vector<std::function<void(core::Tf_options&)>> closes = {
        [](core::Tf_options& w) { w.BitBtn2->click(); },
        [](core::Tf_options& w) { w.close(); },  // the title-bar close box
        [](core::Tf_options& w) { w.reject(); },  // Escape
    };
    for (const auto& close : closes) {
        throughHub([&close, this](core::Tf_options& w) {
            typeInto(w.DBEdit1, QStringLiteral("other"));
            typeInto(w.DBEdit6, QStringLiteral("99"));
            // Cancel goes back to the window with the typing; Discard closes it.
            script->messageAnswer = QMessageBox::Cancel;
            close(w);
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.DBEdit1->text(), QStringLiteral("OTHER"));  // it opened on the name, selected
            script->messageAnswer = QMessageBox::Discard;
            close(w);
            EXPECT_FALSE(w.isVisible());
        });
        EXPECT_EQ(messages, QStringList(2, core::DiscardQuestion::questionText()));
        EXPECT_EQ(option("DOCTORNAME"), QStringLiteral("KEPT"));
        EXPECT_DOUBLE_EQ(Db(path).value(QStringLiteral("select DFEE from MYOPTIONS")).toDouble(), 10.0);
        EXPECT_EQ(m->myoptions->state(), data::Dataset::State::Browse);
        EXPECT_EQ(m->myoptions->field(QStringLiteral("DOCTORNAME")).asString(), QStringLiteral("KEPT"));
    }
    // Nothing typed: the window closes without a word.
    throughHub([](core::Tf_options& w) {
        w.BitBtn2->click();
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(OptionsWindow, AnEmptyTableGetsItsRowThroughTheWindow)
{
    Db(path).exec(QStringLiteral("delete from MYOPTIONS"));
    start();
    ASSERT_TRUE(m->myoptions->isEmpty());
    throughHub([](core::Tf_options& w) {
        typeInto(w.DBEdit1, QStringLiteral("new practice"));
        w.BitBtn1->click();
    });
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(option("DOCTORNAME"), QStringLiteral("NEW PRACTICE"));
    // Station addresses left empty mean "no such station".
    EXPECT_EQ(option("SERVERIP"), QStringLiteral("NA"));
    EXPECT_EQ(option("CLIENTIP"), QStringLiteral("NA"));
}

TEST_F(OptionsWindow, StationAddressesAreSetInTheWindow)
{
    start();
    throughHub([](core::Tf_options& w) {
        EXPECT_EQ(w.ServerIp->text(), QStringLiteral("NA"));
        w.ServerIp->selectAll();
        typeInto(w.ServerIp, QStringLiteral("192.168.1.20 "));  // the blank is refused
        w.ClientIp->selectAll();
        typeInto(w.ClientIp, QStringLiteral("reception-pc"));
        w.BitBtn1->click();
    });
    EXPECT_EQ(option("SERVERIP"), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(option("CLIENTIP"), QStringLiteral("reception-pc"));
}

TEST_F(OptionsWindow, AFailedPostIsReportedAndTheWindowComesBackWithTheTyping)
{
    Db(path).exec(QStringLiteral("update MYOPTIONS set DOCTORNAME = 'KEPT'"));
    start();
    // The database refuses the row, as a lost server or a rejected value would.
    m->myoptions->beforePost = [](data::Dataset&) { throw data::DataError(QStringLiteral("connection lost")); };
    int shows = 0;
    QString shownAgain;
    throughHub([&](core::Tf_options& w) {
        if (++shows == 1) {
            typeInto(w.DBEdit1, QStringLiteral("other"));
            w.BitBtn1->click();
        } else {
            shownAgain = w.DBEdit1->text();
            w.BitBtn2->click();  // given up: nothing is written
        }
    });
    m->myoptions->beforePost = nullptr;
    EXPECT_EQ(shows, 2);
    EXPECT_TRUE(shownAgain.endsWith(QStringLiteral("OTHER"))) << shownAgain.toStdString();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("connection lost"))) << messages.first().toStdString();
    EXPECT_EQ(option("DOCTORNAME"), QStringLiteral("KEPT"));
    EXPECT_EQ(m->myoptions->state(), data::Dataset::State::Browse);
    EXPECT_EQ(m->myoptions->field(QStringLiteral("DOCTORNAME")).asString(), QStringLiteral("KEPT"));
}

TEST_F(OptionsWindow, KeysAndDirectionsOfTheEdits)
{
    start();
    m->myoptions->edit();
    core::Tf_options w;
    EXPECT_TRUE(w.BitBtn1->isDefault());
    EXPECT_EQ(w.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(w.DBEdit4->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(w.DBEdit5->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(w.DBEdit1->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(w.DBEdit7->maxLength(), 2);  // M_NO holds two characters
    m->myoptions->cancel();
}

}  // namespace
