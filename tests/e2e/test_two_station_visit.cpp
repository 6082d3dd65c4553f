// The typical visit across two stations, for real: a Firebird server on loopback holds
// one practice database; the reception and the doctor's station are separate processes,
// each with its own connection to that server and its own message server on its own
// loopback address, and MYOPTIONS names the doctor's station in SERVERIP and the
// reception in CLIENTIP. Reception books an appointment and hands the patient over; the
// doctor's browser poll narrows its list to the patient, a consultation is recorded and
// saved; the fee reaches the reception, whose appointment-book poll shows it. The
// stations are driven through their windows' handlers; TCP and the server are real.
#include "appointments/appointment_rules.h"
#include "core/data_module/counters.h"
#include "data/connection.h"
#include "data/field.h"
#include "data/query.h"
#include "e2e_support.h"
#include "support/test_database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QTime>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kSysdbaPassword = QStringLiteral("visit_e2e_3050");
const QHostAddress kDoctorStation(QStringLiteral("127.0.0.2"));
const QHostAddress kReception(QStringLiteral("127.0.0.3"));

// How long a step may take before the run counts as broken: the polls wake every 10 s,
// and a loaded machine may be slow to start a station.
constexpr int kStepCapMs = 120000;

class TwoStations : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString dir = testsupport::scratchDir() + QStringLiteral("/firebird-server");
        const QString failure = server.start(dir, kSysdbaPassword);
        // No skipping: a machine where the server cannot run fails this test.
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

        databaseFile = testsupport::freshPracticeDatabase();
        db.setLocation(server.location(databaseFile));
        db.setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
        db.setParam(QStringLiteral("PASSWORD"), kSysdbaPassword);
        ASSERT_NO_THROW(db.open()) << "the server does not open the practice database";
    }

    void TearDown() override
    {
        db.close();
        server.stop();
    }

    // One station's settings file: the database on the server, its own message address,
    // the message port both stations share.
    QString stationConfig(const QString& name, const QHostAddress& listen, quint16 messagePort)
    {
        const QString path = testsupport::scratchDir() + QStringLiteral("/") + name + QStringLiteral(".conf");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[vandor]\nlocation=%1\nuser=sysdba\npassword=%2\nfallback_password=%2\n"
                               "[messaging]\nlisten_address=%3\nport=%4\npeer_port=%4\n")
                    .arg(server.location(databaseFile), kSysdbaPassword, listen.toString())
                    .arg(messagePort)
                    .toUtf8());
        return path;
    }

    QVariant scalar(const QString& sql, const QVector<QVariant>& params = {})
    {
        const auto row = db.execute(sql, params);
        return row && !row->isEmpty() ? row->at(0) : QVariant();
    }

    e2e::FirebirdServer server;
    QString databaseFile;
    data::Connection db;
};

// How the reception's book words the doctor's station's acknowledgement (an Arabic user).
QString receivedText(const QString& name) { return QStringLiteral("وصل الى قائمة انتظار الطبيب: ") + name; }

// A message port free on both stations' addresses.
quint16 sharedMessagePort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const quint16 port = e2e::freePort(kDoctorStation);
        QTcpServer probe;
        if (port && probe.listen(kReception, port))
            return port;
    }
    return 0;
}

TEST_F(TwoStations, TypicalVisitFromBookingToTheFeeAtTheReception)
{
    // The practice: two patients, a doctor who works one weekday, the two stations'
    // addresses (stored with blanks, which both senders remove) and a default fee.
    const int patient = core::drawNumber(db, QStringLiteral("NEXTP"));
    db.execute(QStringLiteral("insert into PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN, TEL) values (?, ?, ?, ?, ?, ?)"),
               {patient, QString::number(patient), QStringLiteral("سلمى"), QStringLiteral("حداد"),
                QStringLiteral("سلمى  حداد"), QStringLiteral("0791234567")});
    const int other = core::drawNumber(db, QStringLiteral("NEXTP"));
    db.execute(QStringLiteral("insert into PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN) values (?, ?, ?, ?, ?)"),
               {other, QString::number(other), QStringLiteral("Karim"), QStringLiteral("Aziz"),
                QStringLiteral("Karim  Aziz")});

    const QDate visitDay = QDate::currentDate().addDays(3);
    const int weekday = appointments::scheduleWeekday(visitDay);
    const QString doctor = QStringLiteral("د. نادر");
    db.execute(QStringLiteral("insert into DOCTORS (PID, ALLN, FAX, MYMIN, PATIENTSNO, F%1) values (?, ?, ?, ?, ?, ?)")
                   .arg(weekday),
               {core::drawNumber(db, QStringLiteral("NEXTDOCTOR")), doctor, QStringLiteral("N"), 20, 12,
                data::timeOfDay(QTime(9, 30))});
    db.execute(QStringLiteral("update MYOPTIONS set SERVERIP = ?, CLIENTIP = ?, DFEE = ?"),
               {QStringLiteral(" 127.0.0.2 "), QStringLiteral(" 127.0.0.3"), 15000.0});

    const quint16 messagePort = sharedMessagePort();
    ASSERT_NE(messagePort, 0) << "no message port free on 127.0.0.2 and 127.0.0.3";

    // The doctor's station first: its browser must be listening when the patient arrives.
    e2e::StationProcess doctorStation(QStringLiteral("doctor's station"));
    e2e::StationProcess reception(QStringLiteral("reception"));
    ASSERT_TRUE(doctorStation.start(QStringLiteral(VANDOR_E2E_STATION), {QStringLiteral("doctor"), QStringLiteral("admin"), testsupport::kAdminPassword},
                                    stationConfig(QStringLiteral("doctor"), kDoctorStation, messagePort)));
    const auto doctorReady = doctorStation.next(QStringLiteral("ready"), kStepCapMs);
    ASSERT_TRUE(doctorReady) << doctorStation.report();
    ASSERT_TRUE(reception.start(QStringLiteral(VANDOR_E2E_STATION), {QStringLiteral("reception"), QStringLiteral("admin"), testsupport::kAdminPassword},
                                stationConfig(QStringLiteral("reception"), kReception, messagePort)));
    const auto receptionReady = reception.next(QStringLiteral("ready"), kStepCapMs);
    ASSERT_TRUE(receptionReady) << reception.report();

    for (const auto& [ready, address] : {std::pair{*doctorReady, kDoctorStation}, std::pair{*receptionReady, kReception}}) {
        EXPECT_TRUE(ready.value(QStringLiteral("listening")).toBool());
        EXPECT_EQ(ready.value(QStringLiteral("address")).toString(), address.toString());
        EXPECT_EQ(ready.value(QStringLiteral("port")).toInt(), messagePort);
        EXPECT_EQ(ready.value(QStringLiteral("user")).toString(), QStringLiteral("admin"));
        EXPECT_EQ(ready.value(QStringLiteral("location")).toString(), server.location(databaseFile));
    }

    const int nextAppointment = scalar(QStringLiteral("select NEXT_ from NEXTREND")).toInt();
    const int nextConsultation = scalar(QStringLiteral("select NEXT_ from NEXTDET")).toInt();

    // 1. Reception: "New", the patient from the picker, the doctor and weekday from the
    //    schedule chooser, saved.
    static const char* const days[] = {"SAT", "SUN", "MON", "TUE", "WED", "THU", "FRI"};
    reception.send({{QStringLiteral("do"), QStringLiteral("book")},
                    {QStringLiteral("name"), QStringLiteral("سلمى")},
                    {QStringLiteral("pid"), patient},
                    {QStringLiteral("doctor"), doctor},
                    {QStringLiteral("day"), QString::fromLatin1(days[weekday])}});
    const auto booked = reception.next(QStringLiteral("booked"), kStepCapMs);
    ASSERT_TRUE(booked) << reception.report();
    const int rid = booked->value(QStringLiteral("rid")).toInt();
    EXPECT_EQ(rid, nextAppointment);
    EXPECT_EQ(booked->value(QStringLiteral("date")).toString(), visitDay.toString(Qt::ISODate));
    const auto stored = db.execute(
        QStringLiteral("select PID, ALLN, DOCTOR, RDATE, RTIME, RPLAN, USER_, CLINIC from RENDEZV where RID = ?"), {rid});
    ASSERT_TRUE(stored) << "the appointment is not in RENDEZV";
    EXPECT_EQ(stored->at(0).toInt(), patient);
    EXPECT_EQ(stored->at(1).toString(), QStringLiteral("سلمى  حداد"));
    EXPECT_EQ(stored->at(2).toString(), doctor);
    EXPECT_EQ(stored->at(3).toDateTime().date(), visitDay);
    EXPECT_EQ(stored->at(4).toDateTime().time(), QTime(9, 30));  // the doctor's first appointment that day
    EXPECT_EQ(stored->at(5).toInt(), 20);                        // the doctor's minutes per patient
    EXPECT_EQ(stored->at(6).toString(), QStringLiteral("admin"));
    EXPECT_EQ(stored->at(7).toString(), QStringLiteral("0791234567"));
    EXPECT_EQ(scalar(QStringLiteral("select NEXT_ from NEXTREND")).toInt(), nextAppointment + 1);

    // 2. The patient arrives: "ادخال المريض الى المعاينة" sends the number to SERVERIP.
    reception.send({{QStringLiteral("do"), QStringLiteral("handover")}, {QStringLiteral("rid"), rid},
                    {QStringLiteral("date"), visitDay.toString(Qt::ISODate)}});
    const auto handedOver = reception.next(QStringLiteral("handover-sent"), kStepCapMs);
    ASSERT_TRUE(handedOver) << reception.report();
    ASSERT_TRUE(handedOver->value(QStringLiteral("started")).toBool()) << "nothing was sent to the doctor's station";
    ASSERT_TRUE(handedOver->value(QStringLiteral("delivered")).toBool()) << doctorStation.report();

    // 3. Within a poll the doctor's browser asks, and on OK lists that patient alone.
    const auto asked = doctorStation.next(QStringLiteral("handover-asked"), kStepCapMs);
    ASSERT_TRUE(asked) << doctorStation.report();
    EXPECT_TRUE(asked->value(QStringLiteral("warning")).toBool());
    EXPECT_TRUE(asked->value(QStringLiteral("okCancel")).toBool());
    EXPECT_TRUE(asked->value(QStringLiteral("text")).toString().contains(QStringLiteral("سلمى  حداد")));
    const auto narrowed = doctorStation.next(QStringLiteral("narrowed"), kStepCapMs);
    ASSERT_TRUE(narrowed) << doctorStation.report();
    EXPECT_EQ(narrowed->value(QStringLiteral("pids")).toArray(), QJsonArray({patient}));
    EXPECT_EQ(narrowed->value(QStringLiteral("listed")).toInt(), 1);

    // 4-5. "New Consultation" on that patient, filled and saved.
    doctorStation.send({{QStringLiteral("do"), QStringLiteral("consult")},
                        {QStringLiteral("diagnosis"), QStringLiteral("التهاب اللوزتين")},
                        {QStringLiteral("fee"), QStringLiteral("22500")}});
    const auto consulted = doctorStation.next(QStringLiteral("consulted"), kStepCapMs);
    ASSERT_TRUE(consulted) << doctorStation.report();
    EXPECT_EQ(consulted->value(QStringLiteral("result")).toString(), QStringLiteral("saved"));
    EXPECT_EQ(consulted->value(QStringLiteral("did")).toInt(), nextConsultation);
    EXPECT_EQ(consulted->value(QStringLiteral("pid")).toInt(), patient);
    EXPECT_EQ(consulted->value(QStringLiteral("defaultFee")).toString(), QStringLiteral("15000"));
    const QString feeText = consulted->value(QStringLiteral("feeText")).toString();
    EXPECT_EQ(feeText, QStringLiteral("22500"));

    // 6. As the window is released the fee goes to CLIENTIP ...
    const auto feeSent = doctorStation.next(QStringLiteral("fee-sent"), kStepCapMs);
    ASSERT_TRUE(feeSent) << doctorStation.report();
    ASSERT_TRUE(feeSent->value(QStringLiteral("started")).toBool()) << "no fee was sent to the reception";
    ASSERT_TRUE(feeSent->value(QStringLiteral("delivered")).toBool()) << reception.report();

    // ... and the reception's appointment book shows it in the message window, as it
    // showed the doctor's station's acknowledgement of the hand-over (within one poll
    // they may come in either order).
    QStringList shownTexts;
    for (int i = 0; i < 2; ++i) {
        const auto shown = reception.next(QStringLiteral("message-shown"), kStepCapMs);
        ASSERT_TRUE(shown) << reception.report();
        shownTexts << shown->value(QStringLiteral("text")).toString();
        EXPECT_EQ(shown->value(QStringLiteral("caption")).toString(), QStringLiteral("Message"));
        EXPECT_TRUE(shown->value(QStringLiteral("onTop")).toBool());
    }
    shownTexts.sort();
    QStringList expectedTexts{feeText, receivedText(QStringLiteral("سلمى  حداد"))};
    expectedTexts.sort();
    EXPECT_EQ(shownTexts, expectedTexts);

    // The database holds the consultation under its number from NEXTDET.
    const auto consultation = db.execute(
        QStringLiteral("select PID, ALLN, FEE, PAY, DIGNOSE, DDATE, ENDTIME from PATIENTSD where DID = ?"),
        {nextConsultation});
    ASSERT_TRUE(consultation) << "PATIENTSD holds no consultation " << nextConsultation;
    EXPECT_EQ(consultation->at(0).toInt(), patient);
    EXPECT_EQ(consultation->at(1).toString(), QStringLiteral("سلمى  حداد"));
    EXPECT_DOUBLE_EQ(consultation->at(2).toDouble(), 22500.0);
    EXPECT_DOUBLE_EQ(consultation->at(3).toDouble(), 22500.0);
    EXPECT_EQ(consultation->at(4).toString(), QStringLiteral("التهاب اللوزتين"));
    EXPECT_FALSE(consultation->at(5).isNull());
    EXPECT_FALSE(consultation->at(6).isNull());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PATIENTSD")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select NEXT_ from NEXTDET")).toInt(), nextConsultation + 1);
    // With a doctor's station named, the appointment stays in the book.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from RENDEZV where RID = ?"), {rid}).toInt(), 1);

    EXPECT_EQ(doctorStation.quit(kStepCapMs), 0) << doctorStation.report();
    EXPECT_EQ(reception.quit(kStepCapMs), 0) << reception.report();
    EXPECT_TRUE(doctorStation.problems().isEmpty()) << doctorStation.problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(reception.problems().isEmpty()) << reception.problems().join(QLatin1Char('\n')).toStdString();
}

// The doctor is in a consultation while the reception hands three more patients over: none
// is dropped. Each is acknowledged to the reception at once, waits in the database, and
// is asked about after the consultation, first come first; the doctor's station restarts
// after the first of them and asks about the other two all the same.
TEST_F(TwoStations, HandOversDuringAConsultationAreAllAskedInOrderAcrossARestart)
{
    const QStringList names{QStringLiteral("سلمى  حداد"), QStringLiteral("Karim  Aziz"), QStringLiteral("ليلى  سعيد"),
                            QStringLiteral("Omar  Nasr")};
    const QDate today = QDate::currentDate();
    QList<int> pids, rids;
    for (int i = 0; i < names.size(); ++i) {
        const int pid = core::drawNumber(db, QStringLiteral("NEXTP"));
        const QStringList parts = names[i].split(QStringLiteral("  "));
        db.execute(QStringLiteral("insert into PATIENTS (PID, FILENO, FIRSTN, LASTN, ALLN) values (?, ?, ?, ?, ?)"),
                   {pid, QString::number(pid), parts[0], parts[1], names[i]});
        const int rid = core::drawNumber(db, QStringLiteral("NEXTREND"));
        db.execute(QStringLiteral("insert into RENDEZV (RID, PID, ALLN, RDATE, RTIME, RPLAN, DOCTOR) values (?, ?, ?, ?, ?, 15, ?)"),
                   {rid, pid, names[i], data::wallClock(today), data::timeOfDay(QTime(9, 0).addSecs(900 * i)),
                    QStringLiteral("د. نادر")});
        pids << pid;
        rids << rid;
    }
    db.execute(QStringLiteral("update MYOPTIONS set SERVERIP = ?, CLIENTIP = ?"),
               {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")});
    const quint16 messagePort = sharedMessagePort();
    ASSERT_NE(messagePort, 0) << "no message port free on 127.0.0.2 and 127.0.0.3";
    const QString doctorConfig = stationConfig(QStringLiteral("doctor"), kDoctorStation, messagePort);
    const QStringList doctorArgs{QStringLiteral("doctor"), QStringLiteral("admin"), testsupport::kAdminPassword};

    auto doctorStation = std::make_unique<e2e::StationProcess>(QStringLiteral("doctor's station"));
    e2e::StationProcess reception(QStringLiteral("reception"));
    ASSERT_TRUE(doctorStation->start(QStringLiteral(VANDOR_E2E_STATION), doctorArgs, doctorConfig));
    ASSERT_TRUE(doctorStation->next(QStringLiteral("ready"), kStepCapMs)) << doctorStation->report();
    ASSERT_TRUE(reception.start(QStringLiteral(VANDOR_E2E_STATION), {QStringLiteral("reception"), QStringLiteral("admin"), testsupport::kAdminPassword},
                                stationConfig(QStringLiteral("reception"), kReception, messagePort)));
    ASSERT_TRUE(reception.next(QStringLiteral("ready"), kStepCapMs)) << reception.report();

    const auto handOver = [&](int i) {
        reception.send({{QStringLiteral("do"), QStringLiteral("handover")}, {QStringLiteral("rid"), rids[i]},
                        {QStringLiteral("date"), today.toString(Qt::ISODate)}});
        const auto sent = reception.next(QStringLiteral("handover-sent"), kStepCapMs);
        ASSERT_TRUE(sent) << reception.report();
        ASSERT_TRUE(sent->value(QStringLiteral("delivered")).toBool()) << doctorStation->report();
    };
    // The doctor's station asks about patient i; OK lists that patient alone.
    const auto takes = [&](e2e::StationProcess& station, int i) {
        const auto asked = station.next(QStringLiteral("handover-asked"), kStepCapMs);
        ASSERT_TRUE(asked) << station.report();
        EXPECT_TRUE(asked->value(QStringLiteral("text")).toString().contains(names[i]))
            << "asked about " << asked->value(QStringLiteral("text")).toString().toStdString() << ", not " << i;
        const auto narrowed = station.next(QStringLiteral("narrowed"), kStepCapMs);
        ASSERT_TRUE(narrowed) << station.report();
        EXPECT_EQ(narrowed->value(QStringLiteral("pids")).toArray(), QJsonArray({pids[i]}));
    };
    const auto waitingInDatabase = [&] {
        QList<int> out;
        data::Query q(&db);
        q.setSql({QStringLiteral("select PID from HANDOVERS order by ID")});
        q.open();
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).asInteger();
        return out;
    };

    // The first patient is taken and the doctor stays in his consultation.
    handOver(0);
    takes(*doctorStation, 0);
    if (HasFatalFailure())
        return;
    doctorStation->send({{QStringLiteral("do"), QStringLiteral("consult")}, {QStringLiteral("hold"), true},
                         {QStringLiteral("diagnosis"), QStringLiteral("زكام")}, {QStringLiteral("fee"), QStringLiteral("10000")}});
    const auto consulting = doctorStation->next(QStringLiteral("consulting"), kStepCapMs);
    ASSERT_TRUE(consulting) << doctorStation->report();
    EXPECT_EQ(consulting->value(QStringLiteral("pid")).toInt(), pids[0]);

    // Three more arrive meanwhile; the reception learns of each.
    for (int i = 1; i < 4; ++i) {
        handOver(i);
        if (HasFatalFailure())
            return;
    }
    const auto acknowledged = [&] {
        QSet<QString> out;
        for (const QJsonObject& shown : reception.seen(QStringLiteral("message-shown")))
            for (const QString& line : shown.value(QStringLiteral("text")).toString().split(QLatin1Char('\n')))
                for (const QString& name : names)
                    if (line == receivedText(name))
                        out << name;
        return out;
    };
    EXPECT_TRUE(e2e::waitUntil([&] { return acknowledged().size() == names.size(); }, kStepCapMs))
        << reception.report() << "\nacknowledged: " << acknowledged().size();
    // Nobody was asked about or taken during the consultation.
    EXPECT_EQ(waitingInDatabase(), pids.mid(1));

    doctorStation->send({{QStringLiteral("do"), QStringLiteral("finish")}});
    const auto consulted = doctorStation->next(QStringLiteral("consulted"), kStepCapMs);
    ASSERT_TRUE(consulted) << doctorStation->report();
    EXPECT_EQ(consulted->value(QStringLiteral("result")).toString(), QStringLiteral("saved"));
    EXPECT_EQ(consulted->value(QStringLiteral("pid")).toInt(), pids[0]);

    // Free again, the doctor is asked about the next one.
    takes(*doctorStation, 1);
    if (HasFatalFailure())
        return;

    // The doctor's station ends and starts again: the two still waiting are asked about.
    EXPECT_EQ(doctorStation->quit(kStepCapMs), 0) << doctorStation->report();
    EXPECT_TRUE(doctorStation->problems().isEmpty()) << doctorStation->problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(waitingInDatabase(), pids.mid(2));
    doctorStation = std::make_unique<e2e::StationProcess>(QStringLiteral("doctor's station, started again"));
    ASSERT_TRUE(doctorStation->start(QStringLiteral(VANDOR_E2E_STATION), doctorArgs, doctorConfig));
    ASSERT_TRUE(doctorStation->next(QStringLiteral("ready"), kStepCapMs)) << doctorStation->report();
    takes(*doctorStation, 2);
    if (HasFatalFailure())
        return;
    doctorStation->send({{QStringLiteral("do"), QStringLiteral("consult")},
                         {QStringLiteral("diagnosis"), QStringLiteral("صداع")}, {QStringLiteral("fee"), QStringLiteral("10000")}});
    ASSERT_TRUE(doctorStation->next(QStringLiteral("consulted"), kStepCapMs)) << doctorStation->report();
    takes(*doctorStation, 3);
    EXPECT_TRUE(waitingInDatabase().isEmpty());

    EXPECT_EQ(doctorStation->quit(kStepCapMs), 0) << doctorStation->report();
    EXPECT_EQ(reception.quit(kStepCapMs), 0) << reception.report();
    EXPECT_TRUE(doctorStation->problems().isEmpty()) << doctorStation->problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(reception.problems().isEmpty()) << reception.problems().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
