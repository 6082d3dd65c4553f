// The waiting hand-overs of a station, read and written in HANDOVERS.
#include "messaging/handover_queue.h"

#include "core/patient_search/listed_patients.h"
#include "data/connection.h"
#include "data/field.h"
#include "data/query.h"
#include "messaging/station_settings.h"

#include <QSysInfo>

namespace messaging {

namespace {

// Following merges more than this many steps means a loop in the data: stop there.
constexpr int kMaxMergeSteps = 16;

}  // namespace

QString stationKey(const StationSettings& settings)
{
    return QStringLiteral("%1 %2:%3")
        .arg(QSysInfo::machineHostName(), settings.listenAddress.toString())
        .arg(settings.port)
        .left(120);
}

QString thisStation() { return stationKey(StationSettings::load()); }

std::optional<WaitingHandOver> HandOverQueue::add(int pid)
{
    // A number merged away stands for the patient kept.
    for (int step = 0;; ++step) {
        // Follows MERGED_INTO one patient at a time. An unknown PID or a failed query gives
        // nothing, and so does a chain of more than 16 merges, because the step check comes before
        // the row is read.
        const auto row = m_db.execute(QStringLiteral("select MERGED_INTO from PATIENTS where PID = ?"), {pid});
        if (!row || row->isEmpty() || step > kMaxMergeSteps)
            return std::nullopt;
        if (row->at(0).isNull())
            break;
        pid = row->at(0).toInt();
    }
    // The patient must also meet the condition of core::listedPatients(), so a patient the list
    // hides is not queued.
    const auto listed = m_db.execute(
        QStringLiteral("select PID, ALLN from PATIENTS where PID = ? and ") + core::listedPatients(), {pid});
    if (!listed || listed->isEmpty() || listed->at(0).isNull())
        return std::nullopt;
    WaitingHandOver h;
    h.pid = pid;
    h.name = listed->at(1).toString();
    // If this station already holds the patient, the earliest row's ID and SENT are returned
    // unchanged, so a second add keeps the first place and time.
    const auto already = m_db.execute(
        QStringLiteral("select first 1 ID, SENT from HANDOVERS where STATION = ? and PID = ? order by ID"),
        {m_station, h.pid});
    if (already && !already->isEmpty() && !already->at(0).isNull()) {
        h.id = already->at(0).toInt();
        h.sent = already->at(1).toDateTime();
        return h;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Milliseconds are dropped, so the inserted time and the returned time are the same value.
    h.sent = data::wallClock(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // The ID comes from GEN_HANDOVERS and is read back through returning. waiting() orders rows by
    // this ID, which is what makes the queue first come first served.
    const auto inserted = m_db.execute(
        QStringLiteral("insert into HANDOVERS (ID, STATION, PID, SENT) values (gen_id(GEN_HANDOVERS, 1), ?, ?, ?) "
                       "returning ID"),
        {m_station, h.pid, h.sent});
    // A failed insert still returns the patient, but with id 0.
    h.id = inserted && !inserted->isEmpty() ? inserted->at(0).toInt() : 0;
    return h;
}

QList<WaitingHandOver> HandOverQueue::waiting() const
{
    data::Query q(&m_db);
    // The left join keeps hand-overs whose patient row no longer exists; for those rows ALLN comes
    // back null.
    q.setSql({QStringLiteral("select h.ID, h.PID, p.ALLN, h.SENT from HANDOVERS h "
                             "left join PATIENTS p on p.PID = h.PID where h.STATION = :station order by h.ID")});
    q.setParam(QStringLiteral("station"), m_station);
    q.open();
    QList<WaitingHandOver> out;
    for (q.first(); !q.eof(); q.next())
        out.push_back({q.field(0).asInteger(), q.field(1).asInteger(), q.field(2).asString(), q.field(3).asDateTime()});
    q.close();
    return out;
}

std::optional<WaitingHandOver> HandOverQueue::first() const
{
    // Reads the whole list and keeps only its entry with the lowest ID.
    const QList<WaitingHandOver> all = waiting();
    if (all.isEmpty())
        return std::nullopt;
    return all.front();
}

bool HandOverQueue::remove(int id)
{
    // The station is part of the condition, so an ID from another station's queue is left alone.
    // Returning ID shows whether a row was actually deleted.
    const auto gone = m_db.execute(QStringLiteral("delete from HANDOVERS where ID = ? and STATION = ? returning ID"),
                                   {id, m_station});
    return gone && !gone->isEmpty() && !gone->at(0).isNull();
}

}  // namespace messaging
