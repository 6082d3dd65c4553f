// e2e_station: one station of the multi-station tests. It starts as the program starts
// (every work area's windows, the data module on the database of $VANDOR_CONFIG with its
// message components, the login), opens the window of its role and then follows the
// commands arriving on standard input, one JSON object a line, reporting what happened
// on standard output the same way. Modal windows are answered by the script below
// through the modal seam; the windows themselves, the database and the network are real.
//
//   e2e_station reception|doctor USER PASSWORD
//
// Commands  {"do":"book","name":..,"pid":..,"doctor":..,"day":"SAT".."FRI"}   reception
//           {"do":"handover","rid":..,"date":"yyyy-MM-dd"}                      reception
//           {"do":"consult","diagnosis":..,"fee":..[,"hold":true]}              doctor
//           {"do":"finish"}  fills and saves the consultation held open          doctor
//           {"do":"type","name":..}  a new patient typed, not saved               either
//           {"do":"quit"}  (or the end of standard input)
// Events    ready, typed, booked, handover-sent, handover-asked, narrowed, consulting (a held
//           consultation is open), consulted, fee-sent, message-shown; "unexpected" for any window the script does not know, "failed"
//           when a step cannot be done.
#include "app/window_registration.h"
#include "appointments/p_docch.h"
#include "appointments/p_newrend.h"
#include "appointments/p_rendezv.h"
#include "consultations/p_ndetpati.h"
#include "core/foundation/database_settings.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/termination.h"
#include "data/field.h"
#include "messaging/mesclient.h"
#include "messaging/messerver.h"
#include "messaging/p_mess.h"
#include "messaging/station.h"
#include "patients/p_brow.h"
#include "patients/p_patlist.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// Matched only as the start of a message box's text on a doctor station; answer() replies Ok to a
// box that begins with it and reports every other box as "unexpected".
const QString kHandOverQuestion = QStringLiteral("هل تريد استقبال الامر من السكرتيريا");

// Writes one compact JSON object per line on standard output and flushes at once, so the test
// reading the pipe gets each event as it happens rather than when the stdio buffer fills. "event"
// is inserted last, so it replaces any "event" key in fields; fields is a copy, so the caller's
// object is untouched.
void report(const QString& event, QJsonObject fields = {})
{
    fields.insert(QStringLiteral("event"), event);
    const QByteArray line = QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// The test side's next() stops waiting as soon as it meets a "failed" event, so this ends the step
// it is waiting on.
void fail(const QString& step, const QString& text)
{
    report(QStringLiteral("failed"), {{QStringLiteral("step"), step}, {QStringLiteral("text"), text}});
}

// Reports the end of the next message exchange of the station's client as `event`, or
// at once when the action that should have sent a message started none.
class ExchangeWatch {
public:
    // Takes the count of pending exchanges before the action and connects a one-shot handler: the
    // lambda owns shared copies of the event name, the flag and its own connection, so it can
    // report and disconnect itself even after the watch is gone.
    ExchangeWatch(core::Tmodul& m, const QString& event)
        : m_client(messaging::stationClient(m)), m_event(event), m_ended(std::make_shared<bool>(false))
    {
        // With no client nothing is connected and m_connection stays null; check() returns before
        // touching it.
        if (!m_client)
            return;
        m_before = m_client->pendingExchanges();
        // The handle lives in a shared_ptr because the lambda needs it to disconnect itself, and
        // it is only known after connect() returns.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(m_client, &messaging::MessageClient::exchangeEnded, m_client,
                                       [event, connection, ended = m_ended](bool delivered) {
                                           // Disconnected first, so a later exchange of the same
                                           // client is not reported again under this event.
                                           QObject::disconnect(*connection);
                                           *ended = true;
                                           report(event, {{QStringLiteral("started"), true},
                                                          {QStringLiteral("delivered"), delivered}});
                                       });
        // Kept so check() can drop the handler when no exchange started.
        m_connection = connection;
    }

    // After the action: no exchange started (and none ended already) means none was sent.
    void check()
    {
        if (!m_client) {
            fail(m_event, QStringLiteral("the station has no message client"));
            return;
        }
        // Three cases: the exchange already ended during the action (m_ended is true, already
        // reported); one is still running (count grew, e.g. 0 before and 1 now, the handler
        // reports later); or none started (count unchanged), reported here and the handler dropped
        // so a later unrelated exchange is not taken for this one.
        if (!*m_ended && m_client->pendingExchanges() == m_before) {
            QObject::disconnect(*m_connection);
            report(m_event, {{QStringLiteral("started"), false}, {QStringLiteral("delivered"), false}});
        }
    }

private:
    // May be null when the module has no station client.
    messaging::MessageClient* m_client;
    QString m_event;
    std::shared_ptr<bool> m_ended;
    std::shared_ptr<QMetaObject::Connection> m_connection;
    int m_before = 0;
};

// Holds the role's window, the command being carried out and the results the modal handlers
// collect; answer() is the modal runner for the whole process.
class Station {
public:
    // The module is held by reference and must outlive the station.
    Station(core::Tmodul& m, bool reception) : m(m), m_reception(reception) {}

    // Only one of m_book and m_browser is set, and command() checks it, so a reception command
    // sent to a doctor station ends in "failed".
    void openWindow()
    {
        if (m_reception) {
            m_book = std::make_unique<appointments::TF_RENDEZV>();
            m_book->show();
        } else {
            m_browser = std::make_unique<patients::Tf_brow>();
            m_browser->show();
        }
    }

    void closeWindow()
    {
        m_book.reset();
        m_browser.reset();
    }

    // Every command ends in exactly one handler or in a "failed" event; "finish" is taken only
    // while a held consultation waits in its nested loop.
    void command(const QJsonObject& c)
    {
        const QString what = c.value(QStringLiteral("do")).toString();
        if (what == QLatin1String("book") && m_book)
            book(c);
        else if (what == QLatin1String("handover") && m_book)
            handOver(c);
        else if (what == QLatin1String("consult") && m_browser)
            consult(c);
        else if (what == QLatin1String("finish") && m_held)
            m_held->quit();
        else if (what == QLatin1String("type"))
            typePatient(c.value(QStringLiteral("name")).toString());
        else if (what == QLatin1String("quit"))
            QCoreApplication::quit();
        else
            fail(QStringLiteral("command"), QStringLiteral("not a command of this station: ") + what);
    }

    // A new patient's name typed into the patient list's dataset and left unsaved.
    void typePatient(const QString& name)
    {
        // Errors of open, append or setString become a "failed" type step instead of escaping into
        // the event loop.
        try {
            m.qpatients->open();
            m.qpatients->append();
            m.qpatients->field(QStringLiteral("FIRSTN")).setString(name);
            // The row is appended but never posted, so the dataset is expected to still be
            // editing.
            report(QStringLiteral("typed"), {{QStringLiteral("editing"), m.qpatients->isEditing()}});
        } catch (const data::DataError& e) {
            fail(QStringLiteral("type"), e.message());
        }
    }

    // Every modal window of the station comes here.
    int answer(QDialog& d)
    {
        // The dialog is shown first, so it is a visible window while the handlers below drive it;
        // the returned int stands for the dialog's result.
        d.show();
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            // Only a doctor station expects this question. Its icon and its exact button set (Ok
            // and Cancel, nothing more) are reported so the test can check them.
            if (!m_reception && box->text().startsWith(kHandOverQuestion)) {
                const auto buttons = box->standardButtons();
                report(QStringLiteral("handover-asked"),
                       {{QStringLiteral("warning"), box->icon() == QMessageBox::Warning},
                        {QStringLiteral("okCancel"), buttons == (QMessageBox::Ok | QMessageBox::Cancel)},
                        {QStringLiteral("text"), box->text()}});
                // The browser narrows its list once this answer is back; look after that.
                QTimer::singleShot(0, m_browser.get(), [this] { reportNarrowed(); });
                return QMessageBox::Ok;
            }
            // Any other message box is reported and cancelled, so the step goes on instead of
            // hanging.
            report(QStringLiteral("unexpected"), {{QStringLiteral("window"), QStringLiteral("QMessageBox")},
                                                  {QStringLiteral("text"), box->text()}});
            return QMessageBox::Cancel;
        }
        // Each known window type is driven by its own handler, which returns that window's result;
        // these run nested inside whatever click opened the window.
        if (auto* entry = qobject_cast<appointments::Tf_newrend*>(&d))
            return fillAppointment(*entry);
        if (auto* picker = qobject_cast<patients::Tf_patlist*>(&d))
            return pickPatient(*picker);
        if (auto* chooser = qobject_cast<appointments::Tf_docch*>(&d))
            return chooseDoctor(*chooser);
        if (auto* record = qobject_cast<consultations::Tf_ndetpati*>(&d))
            return writeConsultation(*record);
        // Text, caption and the stay-on-top flag are reported; its button is then clicked and the
        // result that click leaves is returned.
        if (auto* mess = qobject_cast<messaging::Tf_mess*>(&d)) {
            report(QStringLiteral("message-shown"), {{QStringLiteral("text"), mess->Label1->text()},
                                                     {QStringLiteral("caption"), mess->windowTitle()},
                                                     {QStringLiteral("onTop"), bool(mess->windowFlags() & Qt::WindowStaysOnTopHint)}});
            mess->BitBtn1Click();
            return mess->result();
        }
        // A window of an unknown type is reported with its class name and rejected.
        report(QStringLiteral("unexpected"), {{QStringLiteral("window"), QString::fromLatin1(d.metaObject()->className())}});
        return QDialog::Rejected;
    }

private:
    // ---- reception ----

    void book(const QJsonObject& c)
    {
        // The nested handlers (entry, picker, chooser) read m_request while NewClick runs;
        // m_booking is cleared so that an empty object afterwards means the entry was never
        // accepted.
        m_request = c;
        m_booking = {};
        m_book->NewClick();
        if (m_booking.isEmpty())
            fail(QStringLiteral("book"), QStringLiteral("the appointment entry was not saved"));
        else
            report(QStringLiteral("booked"), m_booking);
    }

    // The patient and doctor buttons open the picker and the chooser, which come back through
    // answer(); the save then runs with what they chose.
    int fillAppointment(appointments::Tf_newrend& e)
    {
        e.PatientClick();
        e.DoctorClick();
        e.SaveClick();
        if (e.result() == QDialog::Accepted) {
            // Read from the appointments query's current row after the accepted save; time as
            // HH:mm, date as yyyy-MM-dd.
            data::Query* r = m.rendezv;
            m_booking = {{QStringLiteral("rid"), r->field(QStringLiteral("RID")).asInteger()},
                         {QStringLiteral("pid"), r->field(QStringLiteral("PID")).asInteger()},
                         {QStringLiteral("name"), r->field(QStringLiteral("ALLN")).asString()},
                         {QStringLiteral("doctor"), r->field(QStringLiteral("DOCTOR")).asString()},
                         {QStringLiteral("date"), r->field(QStringLiteral("RDATE")).asDate().toString(Qt::ISODate)},
                         {QStringLiteral("time"), r->field(QStringLiteral("RTIME")).asTime().toString(QStringLiteral("HH:mm"))},
                         {QStringLiteral("minutes"), r->field(QStringLiteral("RPLAN")).asInteger()}};
        }
        return e.result();
    }

    int pickPatient(patients::Tf_patlist& p)
    {
        // The name from the book command is typed into the picker's search box.
        p.searchBox()->setText(m_request.value(QStringLiteral("name")).toString());
        QCoreApplication::processEvents();  // the search runs once the typing is taken in
        const int pid = m_request.value(QStringLiteral("pid")).toInt();
        // The patient must be among the rows the search left in the patients dataset; if not, the
        // picker is closed and the booking fails there.
        if (!m.qpatients->locate(QStringLiteral("PID"), pid)) {
            fail(QStringLiteral("book"), QStringLiteral("the picker's search does not list patient %1").arg(pid));
            p.closeButton()->click();
            return p.result();
        }
        // Ok is clicked with the dataset positioned on the located patient.
        p.okButton()->click();
        return p.result();
    }

    int chooseDoctor(appointments::Tf_docch& c)
    {
        const QString doctor = m_request.value(QStringLiteral("doctor")).toString();
        // The doctor is located by full name in the chooser's list; the day text (e.g. "SAT") goes
        // into the day box as typed.
        if (!c.doctors()->locate(QStringLiteral("ALLN"), doctor)) {
            fail(QStringLiteral("book"), QStringLiteral("the chooser does not list the doctor ") + doctor);
            c.CancelClick();
            return c.result();
        }
        c.dayList()->setEditText(m_request.value(QStringLiteral("day")).toString());
        c.OKClick();
        return c.result();
    }

    void handOver(const QJsonObject& c)
    {
        // An unparsable date yields an invalid QDate; the appointment is then searched for in
        // whatever book MYDATEClick leaves.
        const QDate date = QDate::fromString(c.value(QStringLiteral("date")).toString(), Qt::ISODate);
        const int rid = c.value(QStringLiteral("rid")).toInt();
        m_book->calendar()->setSelectedDate(date);
        m_book->MYDATEClick();
        if (!m.rendezv->locate(QStringLiteral("RID"), rid)) {
            fail(QStringLiteral("handover"), QStringLiteral("appointment %1 is not in the book of %2").arg(rid).arg(date.toString(Qt::ISODate)));
            return;
        }
        // Created before the click, so its count of pending exchanges is taken before the
        // hand-over can start one.
        ExchangeWatch watch(m, QStringLiteral("handover-sent"));
        m_book->N1Click();  // "ادخال المريض الى المعاينة"
        watch.check();
    }

    // ---- doctor ----

    void reportNarrowed()
    {
        // Walks the patients dataset from first to eof, collecting every PID it holds, and reports
        // them next to the count the browser says it lists, so the two can be compared. The walk
        // moves that dataset's cursor.
        QJsonArray pids;
        try {
            data::Query* list = m.qpatients;
            for (list->first(); !list->eof(); list->next())
                pids.append(list->field(QStringLiteral("PID")).asInteger());
        } catch (const data::DataError& e) {
            fail(QStringLiteral("narrowed"), e.message());
            return;
        }
        report(QStringLiteral("narrowed"), {{QStringLiteral("pids"), pids},
                                            {QStringLiteral("listed"), m_browser->listedCount()}});
    }

    void consult(const QJsonObject& c)
    {
        // m_consultation is filled by writeConsultation during the click; if no consultation
        // window opened, "consulted" is reported with an empty object.
        m_request = c;
        m_consultation = {};
        // A consultation held open sends other messages meanwhile: its fee is the next
        // exchange only from the moment it is finished.
        m_feeWatch.reset();
        // Without hold the watch starts before the click; with hold writeConsultation starts it
        // once the held loop ends.
        if (!c.value(QStringLiteral("hold")).toBool())
            m_feeWatch.emplace(m, QStringLiteral("fee-sent"));
        m_browser->RzBitBtn4Click();  // "New Consultation"
        // For a held consultation this checks the watch emplaced inside writeConsultation, after
        // "finish".
        if (m_feeWatch)
            m_feeWatch->check();
        report(QStringLiteral("consulted"), m_consultation);
    }

    int writeConsultation(consultations::Tf_ndetpati& w)
    {
        // The ids come from the patient detail dataset, and defaultFee is the fee field's text as
        // the window opened, before the request's fee replaces it.
        data::Dataset* pd = m.PATIENTSD;
        m_consultation.insert(QStringLiteral("did"), pd->field(QStringLiteral("DID")).asInteger());
        m_consultation.insert(QStringLiteral("pid"), pd->field(QStringLiteral("PID")).asInteger());
        m_consultation.insert(QStringLiteral("defaultFee"), w.FEE->text());
        if (m_request.value(QStringLiteral("hold")).toBool()) {
            // The doctor is busy with the patient until "finish" comes.
            QEventLoop held;
            m_held = &held;
            report(QStringLiteral("consulting"), {{QStringLiteral("pid"), m_consultation.value(QStringLiteral("pid"))}});
            held.exec();
            // Cleared right after, so a second "finish" ends in "failed" instead of using a
            // finished loop.
            m_held = nullptr;
            m_feeWatch.emplace(m, QStringLiteral("fee-sent"));
        }
        w.dbhala->setPlainText(m_request.value(QStringLiteral("diagnosis")).toString());
        w.FEE->setText(m_request.value(QStringLiteral("fee")).toString());
        // The outcome and the fee text the window reports are recorded after the save.
        w.SaveClick();
        m_consultation.insert(QStringLiteral("result"), w.result() == QDialog::Accepted ? "saved" : "not saved");
        m_consultation.insert(QStringLiteral("feeText"), w.feeText());
        return w.result();
    }

    core::Tmodul& m;
    bool m_reception;
    std::unique_ptr<appointments::TF_RENDEZV> m_book;
    std::unique_ptr<patients::Tf_brow> m_browser;
    QJsonObject m_request;
    QJsonObject m_booking;
    QJsonObject m_consultation;
    std::optional<ExchangeWatch> m_feeWatch;
    QEventLoop* m_held = nullptr;
};

// Commands from standard input, a line at a time; its end ends the station.
class CommandReader {
public:
    // The notifier fires whenever standard input has bytes or has reached its end.
    explicit CommandReader(Station& station) : m_station(station), m_notifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, &m_notifier, [this] { readSome(); });
    }

private:
    void readSome()
    {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // Zero bytes (end of input) or an error both end the station; the notifier is disabled so
        // it does not keep firing meanwhile.
        if (n <= 0) {
            m_notifier.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        // A partial line waits in m_pending: {"do":"qu followed by it"}\n makes one command.
        m_pending.append(chunk, n);
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            if (!doc.isObject())
                fail(QStringLiteral("command"), QStringLiteral("not a JSON object: ") + QString::fromUtf8(line));
            else  // from the event loop: a command that holds a window open lets the next one in
                QTimer::singleShot(0, &m_notifier, [this, c = doc.object()] { m_station.command(c); });
        }
    }

    Station& m_station;
    QSocketNotifier m_notifier;
    QByteArray m_pending;
};

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, since the platform is chosen then; a value already in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    core::installTerminationHandlers();
    const QStringList args = QCoreApplication::arguments();
    // Exactly three arguments with a known role; anything else prints the usage and exits with 2.
    if (args.size() != 4 || (args[1] != QLatin1String("reception") && args[1] != QLatin1String("doctor"))) {
        std::fprintf(stderr, "usage: e2e_station reception|doctor USER PASSWORD\n");
        return 2;
    }
    const bool reception = args[1] == QLatin1String("reception");
    const core::Credentials login{args[2], args[3]};

    app::registerWindows();

    core::Tmodul modul(core::DatabaseSettings::load());
    Station station(modul, reception);
    // Installed before start, so any dialog raised during start or login already goes through
    // answer(), while no station window exists yet.
    core::setModalRunner([&station](QDialog& d) { return station.answer(d); });
    try {
        // The first request gets the credentials from the command line; any later request gets no
        // credentials, so the same login is offered only once.
        const bool in = modul.start([&login, asked = false](const core::Credentials&) mutable -> std::optional<core::Credentials> {
            if (asked)
                return std::nullopt;
            asked = true;
            return login;
        });
        if (!in) {
            fail(QStringLiteral("start"), QStringLiteral("the login was refused"));
            return 1;
        }
    } catch (const core::StartupError& e) {
        fail(QStringLiteral("start"), e.message());
        return 1;
    } catch (const data::DataError& e) {
        fail(QStringLiteral("start"), e.message());
        return 1;
    }

    core::installTerminationHandlers();  // as the program does once it is logged in
    station.openWindow();
    CommandReader reader(station);
    // With no station server, "ready" still comes, with listening false, an empty address and port
    // 0.
    const messaging::MessageServer* server = messaging::stationServer(modul);
    report(QStringLiteral("ready"),
           {{QStringLiteral("listening"), server && server->isListening()},
            {QStringLiteral("address"), server ? server->serverAddress().toString() : QString()},
            {QStringLiteral("port"), server ? int(server->serverPort()) : 0},
            {QStringLiteral("user"), modul.session.CurrentUserName},
            {QStringLiteral("location"), modul.settings.location}});
    // Returns once "quit" is received or standard input ends.
    const int code = app.exec();
    // The windows go before the modal runner is cleared, while the station and the module still
    // exist.
    station.closeWindow();
    core::setModalRunner({});
    return code;
}
