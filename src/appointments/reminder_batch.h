// ReminderBatch: the reminders of one day — each appointment with its number, address,
// text and the state of each channel — and their sending. Every attempt is a row of
// REMINDERS; a reminder is claimed in a transaction of its own before it is sent, and the
// unique claim lets one sender only have it, so a reminder goes out once however many
// stations and timers send at the same moment. A failed one gives its claim up and is sent
// again by the next run; an appointment moved to another day is a new reminder there.
#pragma once
#include "appointments/phone_number.h"
#include "appointments/reminder_settings.h"
#include "appointments/reminder_text.h"

#include <QDateTime>
#include <QVector>
#include <functional>

namespace data {
class Connection;
}

namespace appointments {

enum class Channel { TextMessage, Mail };

enum class ReminderState {
    NotSent,
    Sending,    // claimed by a sender that has not recorded the result yet
    Sent,
    Failed,
    NoAddress,  // no usable number (or e-mail address): reported, never sent
    Cancelled,  // the appointment is cancelled: nothing is sent
    Off,        // the channel is not set up in the settings
};

struct ChannelState {
    ReminderState state = ReminderState::NotSent;
    QDateTime at;    // of the last attempt
    QString detail;  // the gateway's or server's answer, or why there is no address
};

struct ReminderLine {
    int rid = 0;
    QDate day;
    QTime time;
    int minutes = 30;
    QString patient;
    QString doctor;
    QString telephone;  // as stored with the appointment (or the patient)
    PhoneNumber phone;
    QString email;
    bool cancelled = false;
    ReminderLanguage language = ReminderLanguage::Arabic;
    ReminderFacts facts;
    QString text;
    ChannelState textMessage;
    ChannelState mail;

    const ChannelState& state(Channel c) const { return c == Channel::Mail ? mail : textMessage; }
    ChannelState& state(Channel c) { return c == Channel::Mail ? mail : textMessage; }
};

class ReminderBatch {
public:
    ReminderBatch(data::Connection& db, ReminderSettings settings, QString sender);

    // The appointments of the day, in time order, with the state of each reminder. Claims
    // left "sending" for longer than kStaleClaimMinutes (a sender that died) count as failed.
    void load(const QDate& day);
    QDate day() const { return m_day; }
    const QVector<ReminderLine>& lines() const { return m_lines; }
    const ReminderSettings& settings() const { return m_settings; }

    enum class Choice { Unsent, Failed, UnsentAndFailed };
    // The (line, channel) pairs the choice sends, in line order.
    QVector<std::pair<int, Channel>> pending(Choice choice) const;
    // Claims, sends and records one reminder; the line's state shows the outcome. A
    // reminder another sender holds or has sent is not sent again.
    void send(int line, Channel channel);
    // Sends every pending reminder of the choice; progress(done, total) after each.
    void sendAll(Choice choice, const std::function<void(int done, int total)>& progress = {});

    static QString channelKey(Channel channel);
    static constexpr int kStaleClaimMinutes = 30;

private:
    void readStates();
    std::optional<int> claim(const ReminderLine& line, Channel channel, const QString& address);
    void record(int attempt, bool sent, const QString& detail);

    data::Connection& m_db;
    ReminderSettings m_settings;
    QString m_sender;
    QDate m_day;
    QVector<ReminderLine> m_lines;
};

}  // namespace appointments
