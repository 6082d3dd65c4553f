// The reminders of a day: reading them with their states, claiming, sending, recording.
#include "appointments/reminder_batch.h"

#include "appointments/reminder_ics.h"
#include "appointments/reminder_transport.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "data/field.h"
#include "data/query.h"

#include <QHash>

namespace appointments {

namespace {

// claim treats these four engine codes as another sender holding or having sent the reminder, and
// rethrows any other engine error.
constexpr int kUniqueKeyViolation = 335544665;  // isc_unique_key_violation
constexpr int kNoDuplicates = 335544349;        // isc_no_dup
constexpr int kDeadlock = 335544336;            // isc_deadlock: another sender's claim is not committed
constexpr int kLockConflict = 335544345;        // isc_lock_conflict

const QString kSending = QStringLiteral("sending");
const QString kSent = QStringLiteral("sent");
const QString kFailed = QStringLiteral("failed");

QDateTime now() { return data::wallClock(QDate::currentDate(), QTime::currentTime()); }

// Only the date and time fields are kept and any time spec is dropped, so ATTEMPTED compares as a
// plain wall-clock value. A null or unreadable value gives an invalid QDateTime.
QDateTime asWallClock(const QVariant& v)
{
    const QDateTime t = v.toDateTime();
    return t.isValid() ? QDateTime(t.date(), t.time()) : QDateTime();
}

// Any RESULT other than sent or sending reads as Failed, including failed itself and unknown text,
// and pending treats Failed as sendable again.
ReminderState stateOf(const QString& result)
{
    if (result == kSent)
        return ReminderState::Sent;
    if (result == kSending)
        return ReminderState::Sending;
    return ReminderState::Failed;
}

// The key is appointment, channel key and day. For example, rid 42 by text message gives "42/sms/"
// followed by the day's eight digits, so two senders build the same string for the same reminder.
QString claimKey(int rid, Channel channel, const QDate& day)
{
    return QStringLiteral("%1/%2/%3").arg(rid).arg(ReminderBatch::channelKey(channel), day.toString(QStringLiteral("yyyyMMdd")));
}

}  // namespace

ReminderBatch::ReminderBatch(data::Connection& db, ReminderSettings settings, QString sender)
    : m_db(db), m_settings(std::move(settings)), m_sender(std::move(sender))
{
}

// Mail gives "email" and the other channel gives "sms". These strings are written to CHANNEL and
// matched by readStates, so changing them leaves earlier rows unmatched.
QString ReminderBatch::channelKey(Channel channel)
{
    return channel == Channel::Mail ? QStringLiteral("email") : QStringLiteral("sms");
}

void ReminderBatch::load(const QDate& day)
{
    m_day = day;
    m_lines.clear();
    // A sender that died between its claim and its result leaves the claim behind; after a
    // while the reminder counts as failed and is sent again.
    m_db.execute(QStringLiteral("update REMINDERS set RESULT = ?, DETAIL = ?, CLAIM = null "
                                "where RESULT = ? and ATTEMPTED < ?"),
                 {kFailed, QStringLiteral("interrupted: no result was recorded"), kSending,
                  now().addSecs(-60 * kStaleClaimMinutes)});

    const ReminderTexts texts = ReminderTexts::load(m_db);
    ReminderFacts practice[2];
    readPractice(m_db, ReminderLanguage::Arabic, practice[0]);
    readPractice(m_db, ReminderLanguage::English, practice[1]);

    // Rows fall in the half-open range from the day's start to the next day's start. They are
    // ordered by time and then RID, so ties go by appointment.
    data::Query q(&m_db);
    q.setSql({QStringLiteral("select r.RID, r.RDATE, r.RTIME, r.RPLAN, r.ALLN, r.DOCTOR, r.RSTATUS, r.CLINIC,"),
              QStringLiteral("  p.TEL, p.EMAIL, p.RLANG"),
              QStringLiteral("from RENDEZV r left join PATIENTS p on p.PID = r.PID"),
              QStringLiteral("where r.RDATE >= :first and r.RDATE < :after"),
              QStringLiteral("order by r.RTIME, r.RID")});
    q.setParam(QStringLiteral("first"), data::wallClock(day));
    q.setParam(QStringLiteral("after"), data::wallClock(day.addDays(1)));
    q.forEachRow([&](const data::RowView& row) {
        ReminderLine l;
        l.rid = int(row.integer(0));
        l.day = row.date(1);
        l.time = row.value(2).toDateTime().time();
        // A missing RPLAN gives a 30-minute appointment, which becomes the calendar event's
        // length.
        l.minutes = row.value(3).isNull() ? 30 : int(row.integer(3));
        l.patient = row.text(4).trimmed();
        l.doctor = row.text(5).trimmed();
        l.cancelled = row.text(6).trimmed().compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0;
        // Column 7 of the appointment row wins when it is not blank, and the patient's TEL is used
        // otherwise. The chosen text is what gets normalised.
        l.telephone = row.text(7).trimmed().isEmpty() ? row.text(8).trimmed() : row.text(7).trimmed();
        l.phone = normalisePhone(l.telephone, m_settings.countryCode);
        l.email = row.text(9).trimmed();
        l.language = texts.languageFor(row.text(10));
        // Each line takes a copy of the facts for its language (index 1 for English, index 0 for
        // anything else). Patient, date, time and doctor are then overwritten before rendering, so
        // one line's facts never leak into another.
        l.facts = practice[l.language == ReminderLanguage::English ? 1 : 0];
        l.facts.patient = l.patient;
        l.facts.date = l.day;
        l.facts.time = l.time;
        l.facts.doctor = l.doctor;
        l.text = renderReminder(texts.templateFor(l.language), l.language, l.facts);
        m_lines << l;
        return true;
    });
    readStates();
}

void ReminderBatch::readStates()
{
    QHash<QString, ChannelState> attempts;  // the latest attempt by appointment and channel
    data::Query q(&m_db);
    // Rows come in ID order and a later row replaces an earlier one under the same key, so the
    // highest ID per appointment and channel wins.
    q.setSql({QStringLiteral("select RID, CHANNEL, RESULT, ATTEMPTED, DETAIL from REMINDERS"),
              QStringLiteral("where RDAY = :day order by ID")});
    q.setParam(QStringLiteral("day"), data::wallClock(m_day));
    q.forEachRow([&](const data::RowView& row) {
        attempts.insert(QStringLiteral("%1/%2").arg(row.integer(0)).arg(row.text(1).trimmed()),
                        {stateOf(row.text(2).trimmed()), asWallClock(row.value(3)), row.text(4)});
        return true;
    });
    for (ReminderLine& l : m_lines) {
        for (const Channel c : {Channel::TextMessage, Channel::Mail}) {
            ChannelState& s = l.state(c);
            const auto found = attempts.constFind(QStringLiteral("%1/%2").arg(l.rid).arg(channelKey(c)));
            const bool enabled = c == Channel::Mail ? m_settings.mailEnabled() : m_settings.smsEnabled();
            // A recorded attempt outranks everything, so a sent reminder stays Sent even if the
            // appointment was cancelled later. Otherwise the checks go cancelled, channel off,
            // then missing address, and a line passing all of them is NotSent.
            if (found != attempts.constEnd())
                s = *found;
            else if (l.cancelled)
                s = {ReminderState::Cancelled, {}, {}};
            else if (!enabled)
                s = {ReminderState::Off, {}, {}};
            else if (c == Channel::TextMessage && !l.phone.valid())
                s = {ReminderState::NoAddress, {}, l.phone.problem};
            else if (c == Channel::Mail && !isMailAddress(l.email))
                s = {ReminderState::NoAddress, {}, QStringLiteral("no e-mail address")};
            else
                s = {};
        }
    }
}

// Unsent takes NotSent, Failed takes Failed, and UnsentAndFailed takes both. Sending, Sent,
// NoAddress, Cancelled and Off are never returned.
QVector<std::pair<int, Channel>> ReminderBatch::pending(Choice choice) const
{
    QVector<std::pair<int, Channel>> out;
    for (int i = 0; i < m_lines.size(); ++i) {
        const ReminderLine& l = m_lines.at(i);
        if (l.cancelled)
            continue;
        for (const Channel c : {Channel::TextMessage, Channel::Mail}) {
            const bool enabled = c == Channel::Mail ? m_settings.mailEnabled() : m_settings.smsEnabled();
            const bool address = c == Channel::Mail ? isMailAddress(l.email) : l.phone.valid();
            const ReminderState s = l.state(c).state;
            const bool wanted = (s == ReminderState::NotSent && choice != Choice::Failed)
                                || (s == ReminderState::Failed && choice != Choice::Unsent);
            if (enabled && address && wanted)
                out.push_back({i, c});
        }
    }
    return out;
}

// The claim is an insert of a sending row that carries claimKey. A refusal with one of the listed
// codes, or an insert that returns no row, gives nullopt.
std::optional<int> ReminderBatch::claim(const ReminderLine& l, Channel channel, const QString& address)
{
    try {
        const auto row = m_db.execute(
            QStringLiteral("insert into REMINDERS (ID, RID, CHANNEL, RDAY, ADDRESS, ATTEMPTED, RESULT, CLAIM, SENDER) "
                           "values (gen_id(GEN_REMINDERS, 1), ?, ?, ?, ?, ?, ?, ?, ?) returning ID"),
            {l.rid, channelKey(channel), data::wallClock(l.day), address.left(80), now(), kSending,
             claimKey(l.rid, channel, l.day), m_sender.left(30)});
        if (row)
            return row->at(0).toInt();
        return std::nullopt;
    } catch (const data::DataError& e) {
        const int code = e.engineCode();
        if (code == kUniqueKeyViolation || code == kNoDuplicates || code == kDeadlock || code == kLockConflict)
            return std::nullopt;  // another sender has it, or has sent it
        throw;
    }
}

// Both outcomes overwrite ATTEMPTED and cut the detail to 200 characters. Only a failure clears
// CLAIM, so a sent row keeps blocking a second claim with the same key.
void ReminderBatch::record(int attempt, bool sent, const QString& detail)
{
    if (sent)
        m_db.execute(QStringLiteral("update REMINDERS set RESULT = ?, ATTEMPTED = ?, DETAIL = ? where ID = ?"),
                     {kSent, now(), detail.left(200), attempt});
    else  // the claim is given up: the next run sends it again
        m_db.execute(QStringLiteral("update REMINDERS set RESULT = ?, ATTEMPTED = ?, DETAIL = ?, CLAIM = null where ID = ?"),
                     {kFailed, now(), detail.left(200), attempt});
}

void ReminderBatch::send(int index, Channel channel)
{
    ReminderLine& l = m_lines[index];
    const QString address = channel == Channel::Mail ? l.email : l.phone.number;
    const std::optional<int> attempt = claim(l, channel, address);
    // No claim means another sender holds or finished the reminder. Re-reading the states makes
    // the line show that row instead of a stale NotSent.
    if (!attempt) {
        readStates();
        return;
    }
    // The lambdas work on a local copy of the settings and on copied address, text or message, so
    // they touch neither m_settings nor m_lines.
    const ReminderSettings settings = m_settings;
    SendOutcome outcome;
    if (channel == Channel::TextMessage) {
        const QString text = l.text;
        outcome = offThread([&settings, address, text] { return sendTextMessage(settings, address, text); });
    } else {
        MailMessage m;
        m.to = address;
        m.subject = reminderSubject(l.language, l.facts);
        m.body = l.text;
        CalendarEvent e;
        // The UID depends only on the appointment and its day, so sending again carries the same
        // event identity.
        e.uid = QStringLiteral("appointment-%1-%2@vandor").arg(l.rid).arg(l.day.toString(QStringLiteral("yyyyMMdd")));
        e.start = QDateTime(l.day, l.time.isValid() ? l.time : QTime(0, 0));
        e.minutes = l.minutes;
        e.summary = m.subject;
        e.description = l.text;
        e.location = l.facts.practiceName;
        m.calendar = calendarFile(e);
        outcome = offThread([&settings, m] { return sendMail(settings, m); });
    }
    record(*attempt, outcome.sent, outcome.detail);
    l.state(channel) = {outcome.sent ? ReminderState::Sent : ReminderState::Failed, QDateTime::currentDateTime(), outcome.detail};
}

void ReminderBatch::sendAll(Choice choice, const std::function<void(int, int)>& progress)
{
    // The work list is fixed before sending starts, so total stays the same even when a send finds
    // the reminder already claimed.
    const auto work = pending(choice);
    for (int i = 0; i < work.size(); ++i) {
        send(work.at(i).first, work.at(i).second);
        if (progress)
            progress(i + 1, int(work.size()));
    }
}

}  // namespace appointments
