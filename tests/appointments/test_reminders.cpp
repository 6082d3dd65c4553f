// Sending reminders through a loopback gateway and mail server: once per appointment and
// channel however often and by how many senders it runs, failures kept and sent again,
// the texts in both languages, the calendar file read back by another program's parser.
#include "reminder_fixture.h"

#include "appointments/reminder_text.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QUrlQuery>

using namespace apptest;
using appointments::ReminderBatch;
using appointments::ReminderState;

namespace {

using Choice = ReminderBatch::Choice;

// Turns a state into the lower-case words the tests compare against; a value outside the listed
// cases gives an empty string.
QString stateName(ReminderState s)
{
    switch (s) {
    case ReminderState::NotSent: return QStringLiteral("not sent");
    case ReminderState::Sending: return QStringLiteral("sending");
    case ReminderState::Sent: return QStringLiteral("sent");
    case ReminderState::Failed: return QStringLiteral("failed");
    case ReminderState::NoAddress: return QStringLiteral("no address");
    case ReminderState::Cancelled: return QStringLiteral("cancelled");
    case ReminderState::Off: return QStringLiteral("off");
    }
    return {};
}

// The text message state of each line, in the order the batch lists them.
QStringList smsStates(const ReminderBatch& b)
{
    QStringList out;
    for (const auto& l : b.lines())
        out << stateName(l.textMessage.state);
    return out;
}

}  // namespace

TEST_F(ReminderFixture, TwoRunsAndTwoStationsSendEachReminderOnce)
{
    Gateway g;
    ASSERT_EQ(g.start("ok"), QString());
    // Two bookings on the fixture's default day, the second with its own number and a later time.
    book({});
    book({.first = QStringLiteral("Rima"), .tel = QStringLiteral("0933 222 111"), .time = QTime(11, 0)});
    const auto settings = gatewaySettings(g);
    const ReminderBatch first = run(settings);
    EXPECT_EQ(smsStates(first), (QStringList{QStringLiteral("sent"), QStringLiteral("sent")}));
    // The detail keeps the gateway's status and its answer.
    EXPECT_EQ(first.lines().at(0).textMessage.detail, QStringLiteral("HTTP 200: OK queued"));
    // A second run on the same day finds both reminders sent and makes no request.
    run(settings);
    // A second station with its own connection, as another program would.
    const core::DatabaseSettings db = testsupport::settingsFor(m->master->location());
    data::Connection other;
    other.setLocation(db.location);
    other.setParam(QStringLiteral("USER NAME"), db.user);
    other.setParam(QStringLiteral("PASSWORD"), db.password);
    ReminderBatch station(other, settings, QStringLiteral("station 2"));
    station.load(QDate(2024, 1, 4));
    // What the first station stored counts for this one too: nothing is pending.
    EXPECT_TRUE(station.pending(Choice::UnsentAndFailed).isEmpty());
    station.sendAll(Choice::UnsentAndFailed);
    // Sending with nothing pending makes no request; the states read back from the database are
    // sent.
    EXPECT_EQ(smsStates(station), (QStringList{QStringLiteral("sent"), QStringLiteral("sent")}));

    const auto requests = g.requests();
    // Exactly two requests over three runs by two stations, one per appointment, in booking order.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).value(QStringLiteral("query")).toObject().value(QStringLiteral("to")).toString(), QStringLiteral("+963944123456"));
    EXPECT_EQ(requests.at(1).value(QStringLiteral("query")).toObject().value(QStringLiteral("to")).toString(), QStringLiteral("+963933222111"));
    // One sent attempt and one REMINDERS row for each appointment on the text message channel.
    EXPECT_EQ(attempts(QStringLiteral("sent")), 2);
    EXPECT_EQ(count(QStringLiteral("REMINDERS")), 2);
}

TEST_F(ReminderFixture, FailedOnesAreKeptAndSentAtTheNextRun)
{
    Gateway broken, working;
    ASSERT_EQ(broken.start("fail"), QString());
    ASSERT_EQ(working.start("ok"), QString());
    book({});
    const ReminderBatch failed = run(gatewaySettings(broken));
    ASSERT_EQ(smsStates(failed), QStringList{QStringLiteral("failed")});
    // The failure detail keeps the HTTP status and the gateway's answer.
    EXPECT_EQ(failed.lines().at(0).textMessage.detail, QStringLiteral("HTTP 500: Gateway error: no credit left"));
    // The failure is stored and read back as such by the next load.
    ReminderBatch again(*m->master, gatewaySettings(working), QStringLiteral("test"));
    again.load(QDate(2024, 1, 4));
    EXPECT_EQ(smsStates(again), QStringList{QStringLiteral("failed")});
    // Unsent leaves the failed line out; Failed picks it up alone; UnsentAndFailed sends it.
    EXPECT_TRUE(again.pending(Choice::Unsent).isEmpty());
    EXPECT_EQ(again.pending(Choice::Failed).size(), 1);
    again.sendAll(Choice::UnsentAndFailed);
    EXPECT_EQ(smsStates(again), QStringList{QStringLiteral("sent")});
    // A further run finds the reminder sent and makes no request, so each gateway saw exactly one.
    run(gatewaySettings(working));
    EXPECT_EQ(broken.requests().size(), 1);
    EXPECT_EQ(working.requests().size(), 1);
    // The failed attempt is stored apart from the sent one: one of each.
    EXPECT_EQ(attempts(QStringLiteral("failed")), 1);
    EXPECT_EQ(attempts(QStringLiteral("sent")), 1);
}

TEST_F(ReminderFixture, HangingGatewayIsLeftAfterTheTimeoutAndTheRestGoOut)
{
    Gateway g;
    // This gateway never answers the first request it receives and answers the rest.
    ASSERT_EQ(g.start("hangfirst"), QString());
    for (const int hour : {9, 10, 11})
        book({.tel = QStringLiteral("094412345%1").arg(hour), .time = QTime(hour, 0)});
    QElapsedTimer t;
    t.start();
    // The second argument sets the timeout to 1 second, which the stored detail names.
    const ReminderBatch b = run(gatewaySettings(g, 1));
    // The hung request costs only about its timeout, so the whole run stays well under 15 seconds.
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_EQ(smsStates(b), (QStringList{QStringLiteral("failed"), QStringLiteral("sent"), QStringLiteral("sent")}));
    EXPECT_EQ(b.lines().at(0).textMessage.detail, QStringLiteral("no answer within 1 s"));
    // All three requests reached the gateway, including the one that got no answer.
    EXPECT_EQ(g.requests().size(), 3);
}

TEST_F(ReminderFixture, CancelledAndImpossibleNumbersAreReportedNotSent)
{
    Gateway g;
    ASSERT_EQ(g.start("ok"), QString());
    // The cancelled booking keeps the fixture's default number but is reported as cancelled and
    // not sent.
    book({.status = QStringLiteral("Cancel")});
    // Text that is no telephone number and an empty number are both reported as no address, each
    // with its own detail.
    book({.tel = QStringLiteral("call the office"), .time = QTime(11, 0)});
    book({.tel = QString(), .time = QTime(12, 0)});
    // The default number written in Arabic-Indic digits is read as the same number and sent.
    book({.tel = QStringLiteral("٠٩٤٤١٢٣٤٥٦"), .time = QTime(13, 0)});
    const ReminderBatch b = run(gatewaySettings(g));
    EXPECT_EQ(smsStates(b), (QStringList{QStringLiteral("cancelled"), QStringLiteral("no address"), QStringLiteral("no address"),
                                         QStringLiteral("sent")}));
    EXPECT_EQ(b.lines().at(1).textMessage.detail, QStringLiteral("not a telephone number"));
    EXPECT_EQ(b.lines().at(2).textMessage.detail, QStringLiteral("no telephone number"));
    // Only the last booking produced a request, with the normalised number.
    ASSERT_EQ(g.requests().size(), 1);
    EXPECT_EQ(g.requests().at(0).value(QStringLiteral("query")).toObject().value(QStringLiteral("to")).toString(), QStringLiteral("+963944123456"));
}

TEST_F(ReminderFixture, AnAppointmentMovedToAnotherDayGetsANewReminder)
{
    Gateway g;
    ASSERT_EQ(g.start("ok"), QString());
    // book returns the appointment's RID, used below to move it.
    const int rid = book({});
    run(gatewaySettings(g));
    // Moving the appointment to another day through SQL leaves its stored reminder on the old day.
    m->master->execute(QStringLiteral("update RENDEZV set RDATE = ? where RID = ?"), {data::wallClock(QDate(2024, 1, 6)), rid});
    // The old day now lists no lines at all.
    EXPECT_TRUE(run(gatewaySettings(g)).lines().isEmpty());
    // On the new day it is a new reminder and is sent, even though the same appointment was
    // reminded on its old day.
    const ReminderBatch moved = run(gatewaySettings(g), QDate(2024, 1, 6));
    EXPECT_EQ(smsStates(moved), QStringList{QStringLiteral("sent")});
    // A second run on the new day sends nothing, so the gateway saw two requests in all.
    run(gatewaySettings(g), QDate(2024, 1, 6));
    const auto requests = g.requests();
    ASSERT_EQ(requests.size(), 2);
    // The second text names the new day's date.
    EXPECT_TRUE(requests.at(1).value(QStringLiteral("query")).toObject().value(QStringLiteral("text")).toString().contains(QStringLiteral("06/01/2024")));
}

TEST_F(ReminderFixture, AClaimHeldByAnotherSenderIsNotSentAgain)
{
    Gateway g;
    ASSERT_EQ(g.start("ok"), QString());
    const int rid = book({});
    // Another station is sending this very reminder right now.
    m->master->execute(QStringLiteral("insert into REMINDERS (ID, RID, CHANNEL, RDAY, ATTEMPTED, RESULT, CLAIM) values "
                                      "(gen_id(GEN_REMINDERS, 1), ?, 'sms', ?, ?, 'sending', ?)"),
                       {rid, data::wallClock(QDate(2024, 1, 4)), data::wallClock(QDate::currentDate(), QTime::currentTime()),
                        QStringLiteral("%1/sms/20240104").arg(rid)});
    // A fresh claim is reported as sending and no request goes out.
    EXPECT_EQ(smsStates(run(gatewaySettings(g))), QStringList{QStringLiteral("sending")});
    EXPECT_EQ(g.requests().size(), 0);
    // A claim older than any transfer is one whose sender died: it is sent again.
    m->master->execute(QStringLiteral("update REMINDERS set ATTEMPTED = ?"),
                       {data::wallClock(QDate::currentDate(), QTime::currentTime()).addSecs(-60 * (ReminderBatch::kStaleClaimMinutes + 1))});
    // The abandoned claim is taken over and sent: one request.
    EXPECT_EQ(smsStates(run(gatewaySettings(g))), QStringList{QStringLiteral("sent")});
    EXPECT_EQ(g.requests().size(), 1);
}

TEST_F(ReminderFixture, TextsInBothLanguagesGoOutAsUtf8)
{
    Gateway g;
    ASSERT_EQ(g.start("ok"), QString());
    setPractice(QStringLiteral("NOOR CLINIC"), QStringLiteral("عيادة النور"), QStringLiteral("011 555 66"));
    // Templates in both languages with every placeholder, the English one ending in an ampersand
    // to check it goes out as written.
    appointments::ReminderTexts texts;
    texts.arabic = QStringLiteral("مرحباً {name}، موعدك {date} {time} مع {doctor} في {practice} ({practice_tel})");
    texts.english = QStringLiteral("Hello {name}, {date} {time} with {doctor} at {practice} ({practice_tel}) & more");
    // English is preferred for patients with no language of their own.
    texts.preferred = appointments::ReminderLanguage::English;
    texts.save(*m->master);
    // This patient asks for Arabic and has a doctor of their own; the second booking gives no
    // language, so it takes the preferred English.
    book({.first = QStringLiteral("سامر"), .last = QStringLiteral("حداد"), .time = QTime(16, 15), .language = QStringLiteral("Arabic"),
          .doctor = QStringLiteral("د. لينا")});
    book({.first = QStringLiteral("John"), .last = QStringLiteral("Smith"), .tel = QStringLiteral("0933 111 222"), .time = QTime(17, 0)});
    run(gatewaySettings(g));
    const auto requests = g.requests();
    ASSERT_EQ(requests.size(), 2);
    const auto text = [&](int i) { return requests.at(i).value(QStringLiteral("query")).toObject().value(QStringLiteral("text")).toString(); };
    // The Arabic text uses the Arabic form of the time and the Arabic practice name.
    EXPECT_EQ(text(0), QStringLiteral("مرحباً سامر حداد، موعدك 04/01/2024 4:15 م مع د. لينا في عيادة النور (011 555 66)"));
    // The English text takes the default doctor and the English practice name, and the ampersand
    // arrives unchanged.
    EXPECT_EQ(text(1), QStringLiteral("Hello John Smith, 04/01/2024 5:00 PM with LINA NASSER at NOOR CLINIC (011 555 66) & more"));
}

TEST_F(ReminderFixture, PostedJsonAndFormBodiesWithTheKeyHeader)
{
    Gateway g;
    ASSERT_EQ(g.start("ok"), QString());
    const QString keyFile = testsupport::newPath(QStringLiteral("key"));
    {
        // The key file ends in a newline; the header sent carries the key without it.
        QFile f(keyFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("k-123-secret\n");
    }
    // Quotes, an apostrophe and an ampersand in the name check the escaping for both a JSON body
    // and a form body.
    book({.first = QStringLiteral("Sam \"Q\""), .last = QStringLiteral("O'Neil & Co"), .language = QStringLiteral("English")});
    auto s = gatewaySettings(g);
    s.smsUrl = g.url(QStringLiteral("/api"));
    s.smsMethod = QStringLiteral("POST");
    s.smsContentType = QStringLiteral("json");
    // The placeholders sit inside JSON string quotes, so the text must be escaped for the body to
    // parse below.
    s.smsBody = QStringLiteral("{\"to\": \"{phone}\", \"message\": \"{text}\"}");
    s.smsHeader = QStringLiteral("X-Api-Key: {key}");
    s.smsKeyFile = keyFile;
    run(s);
    s.smsContentType = QStringLiteral("form");
    s.smsBody = QStringLiteral("to={phone}&message={text}");
    // Deleting the stored reminders lets the second run send the same appointment again, this time
    // as a form body.
    m->master->execute(QStringLiteral("delete from REMINDERS"));
    run(s);
    const auto requests = g.requests();
    ASSERT_EQ(requests.size(), 2);
    // The JSON body parses and keeps the full name with its quotes, apostrophe and ampersand.
    const QJsonObject json = QJsonDocument::fromJson(requests.at(0).value(QStringLiteral("body")).toString().toUtf8()).object();
    EXPECT_EQ(json.value(QStringLiteral("to")).toString(), QStringLiteral("+963944123456"));
    EXPECT_TRUE(json.value(QStringLiteral("message")).toString().startsWith(QStringLiteral("Dear Sam \"Q\" O'Neil & Co,")));
    // Header names arrive in lower case from the gateway's record; the key is read from the file
    // and trimmed.
    EXPECT_EQ(requests.at(0).value(QStringLiteral("headers")).toObject().value(QStringLiteral("x-api-key")).toString(), QStringLiteral("k-123-secret"));
    EXPECT_TRUE(requests.at(0).value(QStringLiteral("headers")).toObject().value(QStringLiteral("content-type")).toString().startsWith(QStringLiteral("application/json")));
    // The form body is parsed as a URL query; decoded, its message equals the JSON message.
    const QUrlQuery form(requests.at(1).value(QStringLiteral("body")).toString());
    EXPECT_EQ(form.queryItemValue(QStringLiteral("message"), QUrl::FullyDecoded), json.value(QStringLiteral("message")).toString());
    EXPECT_EQ(form.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded), QStringLiteral("+963944123456"));
    // The key is nowhere in the database.
    EXPECT_EQ(count(QStringLiteral("REMINDERS"), QStringLiteral("DETAIL containing 'secret' or ADDRESS containing 'secret'")), 0);
}

namespace {

// Undoes the calendar format's line folding: carriage returns are removed, a line that starts with
// a space is joined to the line before it without that space, and empty lines are dropped.
QStringList unfoldedLines(const QString& ics)
{
    QStringList out;
    for (const QString& line : ics.split(QStringLiteral("\n"))) {
        const QString l = QString(line).remove(QLatin1Char('\r'));
        if (l.startsWith(QLatin1Char(' ')))
            out.last() += l.mid(1);
        else if (!l.isEmpty())
            out << l;
    }
    return out;
}

}  // namespace

TEST_F(ReminderFixture, MailCarriesTheTextAndACalendarFile)
{
    // A loopback mail server that records each message it receives.
    MailSink sink;
    ASSERT_EQ(sink.start(), QString());
    setPractice(QStringLiteral("NOOR CLINIC"), QStringLiteral("عيادة النور"), QStringLiteral("011 555 66"));
    const int rid = book({.first = QStringLiteral("سامر"), .last = QStringLiteral("حداد"), .time = QTime(16, 30),
                          .email = QStringLiteral("samer@example.org")});
    // An address that is a folder path, not a mail address, is reported as no address.
    book({.time = QTime(17, 0), .email = QStringLiteral("a folder\\link")});
    // Only mail settings are given, so the text message channel is off for every line.
    appointments::ReminderSettings s;
    s.smtpHost = QStringLiteral("127.0.0.1");
    s.smtpPort = sink.server.port();
    s.smtpSecurity = QStringLiteral("none");
    s.smtpFrom = QStringLiteral("clinic@example.org");
    const ReminderBatch b = run(s);
    EXPECT_EQ(b.lines().at(0).mail.state, ReminderState::Sent);
    EXPECT_EQ(b.lines().at(1).mail.state, ReminderState::NoAddress);
    EXPECT_EQ(b.lines().at(0).textMessage.state, ReminderState::Off);
    // A second run sends no further mail; the server holds one message.
    run(s);
    const auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 1);
    const QJsonObject mail = mails.at(0);
    EXPECT_EQ(mail.value(QStringLiteral("to")).toArray().at(0).toString(), QStringLiteral("samer@example.org"));
    EXPECT_EQ(mail.value(QStringLiteral("subject")).toString(), QStringLiteral("تذكير بموعد: 04/01/2024 4:30 م"));
    // The mail body is the line's reminder text, apart from surrounding whitespace.
    EXPECT_EQ(mail.value(QStringLiteral("text")).toString().trimmed(), b.lines().at(0).text);
    EXPECT_TRUE(b.lines().at(0).text.contains(QStringLiteral("عيادة النور")));
    const QJsonArray attachments = mail.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(attachments.size(), 1);
    const QJsonObject ics = attachments.at(0).toObject();
    EXPECT_EQ(ics.value(QStringLiteral("filename")).toString(), QStringLiteral("appointment.ics"));
    EXPECT_EQ(ics.value(QStringLiteral("type")).toString(), QStringLiteral("text/calendar"));
    // The calendar file is unfolded before its lines are compared whole.
    const QStringList lines = unfoldedLines(ics.value(QStringLiteral("content")).toString());
    // The start is the booked time, the end 17:00, half an hour after the 16:30 start, the UID is
    // built from the RID and the day, and the location is the Arabic practice name.
    for (const QString& expected : {QStringLiteral("DTSTART:20240104T163000"), QStringLiteral("DTEND:20240104T170000"),
                                    QStringLiteral("UID:appointment-%1-20240104@vandor").arg(rid),
                                    QStringLiteral("LOCATION:عيادة النور")})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString();
}

TEST_F(ReminderFixture, MailOverStartTlsWithALogin)
{
    const QString dir = testsupport::newPath(QStringLiteral("tls"));
    QDir().mkpath(dir);
    const QString cert = dir + QStringLiteral("/cert.pem"), key = dir + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                              QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                              QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                                              QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    // Waits up to 60 seconds for the certificate; a failure shows the tool's error output.
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0) << openssl.readAllStandardError().toStdString();
    MailSink sink;
    // The mail server is started with the certificate and key.
    ASSERT_EQ(sink.start({cert, key}), QString());
    const QString passwordFile = dir + QStringLiteral("/password");
    {
        QFile f(passwordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The password file ends in a newline, as a hand-written file would.
        f.write("mailsecret\n");
    }
    book({.email = QStringLiteral("samer@example.org")});
    appointments::ReminderSettings s;
    s.smtpHost = QStringLiteral("127.0.0.1");
    s.smtpPort = sink.server.port();
    s.smtpUser = QStringLiteral("clinic");
    s.smtpPasswordFile = passwordFile;
    s.smtpFrom = QStringLiteral("clinic@example.org");
    // A 10 second timeout for the TLS exchange.
    s.timeoutSeconds = 10;
    // Without trusting the practice's own certificate the server is refused.
    EXPECT_EQ(run(s).lines().at(0).mail.state, ReminderState::Failed);
    // With the certificate given as the trusted authority, the same settings succeed.
    s.caFile = cert;
    const ReminderBatch b = run(s);
    EXPECT_EQ(b.lines().at(0).mail.state, ReminderState::Sent) << b.lines().at(0).mail.detail.toStdString();
    const auto mails = sink.messages();
    // The refused first run left no message at the server; the one message came with the
    // configured login.
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.at(0).value(QStringLiteral("login")).toString(), QStringLiteral("clinic"));
}
