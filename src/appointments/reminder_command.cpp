// The reminders of a day sent from the command line.
#include "appointments/reminder_command.h"

#include "appointments/reminder_batch.h"
#include "core/foundation/database_settings.h"
#include "core/data_module/p_modul.h"
#include "core/data_module/rights.h"
#include "data/data_error.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <utility>

namespace appointments {

namespace {

// Cancelled and Off give an empty string, which the caller leaves out of the line. Every other
// state names the channel.
QString stateText(Channel channel, const ChannelState& s)
{
    const QString name = channel == Channel::Mail ? QStringLiteral("e-mail") : QStringLiteral("text message");
    switch (s.state) {
    case ReminderState::Sent: return QStringLiteral("%1 sent %2").arg(name, s.at.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    case ReminderState::Failed: return QStringLiteral("%1 failed (%2)").arg(name, s.detail);
    case ReminderState::Sending: return QStringLiteral("%1 being sent by another sender").arg(name);
    case ReminderState::NoAddress: return QStringLiteral("%1 not sent (%2)").arg(name, s.detail);
    case ReminderState::NotSent: return QStringLiteral("%1 not sent").arg(name);
    case ReminderState::Cancelled:
    case ReminderState::Off: break;
    }
    return {};
}

}  // namespace

// Setup checks run in this order: channels, settings problems, database file, password file. Each
// returns 2 before any connection is made, and a startup or data error after that is written to
// err and returns 1.
int sendRemindersCommand(const QString& database, const QDate& day, const ReminderSender& sender, QTextStream& out,
                         QTextStream& err)
{
    const ReminderSettings settings = ReminderSettings::load();
    if (!settings.smsEnabled() && !settings.mailEnabled()) {
        err << "vandor: no reminder channel is set up: set sms_url or smtp_host in [reminders]\n";
        return 2;
    }
    if (const QStringList problems = settings.problems(); !problems.isEmpty()) {
        err << "vandor: [reminders]: " << problems.join(QStringLiteral("; ")) << "\n";
        return 2;
    }
    core::DatabaseSettings db = core::DatabaseSettings::load();
    db.location = database;
    // Only a local file location is checked for existence, and other locations are left to the
    // connection.
    if (core::DatabaseSettings::isLocalFile(db.location) && !QFileInfo::exists(db.location)) {
        err << "vandor: the database " << db.location << " does not exist\n";
        return 2;
    }
    QString password;
    if (!sender.user.isEmpty()) {
        QFile f(sender.passwordFile);
        if (!f.open(QIODevice::ReadOnly)) {
            err << "vandor: cannot read the password file " << sender.passwordFile << ": " << f.errorString() << "\n";
            return 2;
        }
        // The password file is read only when a user is given, and only its first line is used,
        // trimmed.
        password = QString::fromUtf8(f.readLine()).trimmed();
    }
    try {
        core::Tmodul m(db);
        if (sender.user.isEmpty()) {
            m.connectDatabase();
            m.openOptions();
            m.prepareSchema();
        } else {
            // The login a station's user makes, tried once.
            bool asked = false;
            // std::exchange returns the previous flag, so the first request for credentials gets
            // the user and password and any later request gets nullopt.
            const bool loggedIn = m.start([&](const core::Credentials&) -> std::optional<core::Credentials> {
                if (std::exchange(asked, true))
                    return std::nullopt;
                return core::Credentials{sender.user, password};
            });
            if (!loggedIn) {
                err << "vandor: the user name and password are not those of a user of this practice\n";
                return 2;
            }
            const core::UserRights rights = core::currentUserRights();
            // Either right is enough, and only a user with neither is refused.
            if (!rights.appointments && !rights.patients) {
                err << "vandor: the user " << m.session.CurrentUserName << " has no right to the appointment book\n";
                return 2;
            }
        }
        ReminderBatch batch(*m.master, settings, QStringLiteral("command line"));
        batch.load(day);
        // Both unsent and failed reminders are sent, so a rerun retries the failures of an earlier
        // run.
        batch.sendAll(ReminderBatch::Choice::UnsentAndFailed);
        int sent = 0, failed = 0, unreachable = 0, cancelled = 0;
        for (const ReminderLine& l : batch.lines()) {
            QStringList states;
            bool anySent = false, anyFailed = false, noAddress = true;
            for (const Channel c : {Channel::TextMessage, Channel::Mail}) {
                const ChannelState& s = l.state(c);
                if (const QString t = stateText(c, s); !t.isEmpty())
                    states << t;
                anySent = anySent || s.state == ReminderState::Sent;
                anyFailed = anyFailed || s.state == ReminderState::Failed;
                // noAddress stays true only when both channels are NoAddress or Off.
                noAddress = noAddress && (s.state == ReminderState::NoAddress || s.state == ReminderState::Off);
            }
            if (l.cancelled)
                states = QStringList{QStringLiteral("cancelled: no reminder")};
            // The printed number is the normalised one when valid, otherwise the text as stored.
            out << day.toString(Qt::ISODate) << ' ' << l.time.toString(QStringLiteral("HH:mm")) << "  " << l.patient << "  "
                << (l.phone.valid() ? l.phone.number : l.telephone) << "  " << states.join(QStringLiteral("; ")) << "\n";
            // Each appointment is counted once, in the order cancelled, failed, sent, unreachable.
            // For example, a sent text message with a failed e-mail counts as failed. A line with
            // no channel Sent, Failed, NoAddress or Off, such as one still Sending, falls in no
            // count, so the counts can add up to fewer than the appointments.
            if (l.cancelled)
                ++cancelled;
            else if (anyFailed)
                ++failed;
            else if (anySent)
                ++sent;
            else if (noAddress)
                ++unreachable;
        }
        out << "total: " << batch.lines().size() << " appointments, " << sent << " sent, " << failed << " failed, "
            << unreachable << " without a number or address, " << cancelled << " cancelled\n";
        return failed > 0 ? 1 : 0;
    } catch (const core::StartupError& e) {
        err << "vandor: " << e.message().simplified() << "\n";
    } catch (const data::DataError& e) {
        err << "vandor: " << e.message().simplified() << "\n";
    }
    return 1;
}

}  // namespace appointments
