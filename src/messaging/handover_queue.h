// The hand-overs waiting on a doctor's station. Every hand-over for a patient who exists
// is kept in HANDOVERS, under the station that received it, until the doctor takes it or
// removes it: a doctor busy in a consultation, or a station that restarts, loses none.
#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace data {
class Connection;
}

namespace messaging {

struct StationSettings;

struct WaitingHandOver {
    int id = 0;       // arrival order
    int pid = 0;
    QString name;     // ALLN as the patient list shows it
    QDateTime sent;   // when it came, by the receiving station's clock
};

// Names this station among the practice's stations: its host and the address and port its
// message server listens on (two stations on one host listen on different ones).
QString stationKey(const StationSettings& settings);
// The key of the station this program runs as.
QString thisStation();

class HandOverQueue {
public:
    HandOverQueue(data::Connection& db, QString station) : m_db(db), m_station(std::move(station)) {}

    // Queues the patient of that number behind those already waiting. A patient merged
    // into another is queued as the one kept; one already waiting keeps his place.
    // Returns the patient queued, or nothing when no patient has the number.
    std::optional<WaitingHandOver> add(int pid);

    // Everyone waiting here, first come first.
    QList<WaitingHandOver> waiting() const;
    std::optional<WaitingHandOver> first() const;
    // Taken or removed: off the list. False when it was no longer there.
    bool remove(int id);

    const QString& station() const { return m_station; }

private:
    data::Connection& m_db;
    QString m_station;
};

}  // namespace messaging
