// PatientIndex: the name (ALLN) and file number of every patient the searches list
// (listed_patients.h), held in memory in the order of the patient list, in the form
// searches compare (name_match.h). Built from one
// read, in the background at start; kept current by reading the rows whose change stamp
// moved since the last read (a trigger stamps every saved row and posts an event).
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace data { class Connection; class Query; }

namespace core {

class PatientIndex {
public:
    PatientIndex();
    ~PatientIndex();
    PatientIndex(const PatientIndex&) = delete;
    PatientIndex& operator=(const PatientIndex&) = delete;

    // Reads every patient once, on an attachment of its own, in a background thread;
    // beforeRead, when given, runs in that thread first (the read starts when it returns).
    void buildInBackground(const QString& location, const QString& user, const QString& password,
                           std::function<void()> beforeRead = {});
    // Reads every patient once on this connection, now.
    void build(data::Connection& connection);
    // Waits for a build started in the background; true when the index can answer.
    bool waitUntilBuilt();
    // True once a build has finished (taking in a background build that has, at no
    // cost: the build hands over what it read as it is).
    bool isReady();
    // True while a build started in the background has not finished: a caller that wants
    // the index's answer waits for it.
    bool isBuilding();

    // Reads what changed since the last read, then gives the numbers of the patients that
    // the list's search for typed finds (its name holds the text, or its file number is
    // the text) compared in their match forms, in list order. Nothing when the index
    // cannot answer: not built yet, an SQL wildcard (% _) in the text, or a text with
    // nothing left to compare.
    std::optional<std::vector<qint64>> find(const QString& typed, data::Connection& connection);
    // Reads what changed since the last read, then gives the numbers of every listed
    // patient in list order; nothing when the index is not built.
    std::optional<std::vector<qint64>> listed(data::Connection& connection);
    // Reads the rows saved since the last read, by their change stamp.
    void catchUp(data::Connection& connection);

    // The schema the index relies on: the change stamp column, its counter, its index and
    // the trigger that stamps every saved row and posts kChangeEvent. Each statement may
    // fail on a database that has it already.
    static QStringList schemaStatements();
    static constexpr const char* kChangeEvent = "PATIENTS_CHANGED";

    // Patients held (rows not known to be gone or changed since).
    int size() const;
    // The memory the index holds, in bytes (its arrays and the text they point to).
    qint64 memoryBytes() const;

    // The statement that gives the stamp given last; the trigger stamps with its next value.
    static QString changeCounterName() { return QStringLiteral("PATIENTS_CHANGE"); }
    // A stamp not seen after this long belongs to a transaction that ended without it.
    static constexpr std::chrono::seconds kHoleLife{60};

private:
    struct Key {
        bool null = true;
        QByteArray bytes;  // as the database orders them
    };
    struct KeyView {
        bool null = true;
        QByteArrayView bytes;
    };
    struct Entry {
        qint32 pid = 0;
        Key key;
        QString form, fileForm;
    };
    struct Snapshot;
    void adopt(Snapshot&& s);
    // Building in list order: each entry appended, then the lookups sorted.
    void clearEntries();
    void append(const Entry& e);
    void finishEntries();
    // Built up to this change stamp: ready, with the stamps given just before as holes.
    void settle(qint64 stamp);
    KeyView keyOf(size_t i) const;
    QStringView fileFormOf(size_t i) const;
    // The entry of a listed patient among the built ones, or -1.
    qsizetype entryOfPid(qint32 pid) const;
    void takeOver(PatientIndex& built);
    // The listed numbers of these entries (ascending) and of the recent ones passing
    // recentPasses, in list order.
    std::vector<qint64> inListOrder(const std::vector<size_t>& hits, const std::function<bool(const Entry&)>& recentPasses) const;
    void upsert(Entry&& e);
    void forget(qint32 pid);
    void compact();
    static bool before(KeyView a, qint32 pa, KeyView b, qint32 pb);
    static KeyView view(const Key& k) { return {k.null, k.bytes}; }
    static Entry entryOf(qint32 pid, const QVariant& alln, const QString& fileno);

    // Entries in list order, each part kept one after the other in one block (a patient
    // costs about a hundred bytes): their forms, each ended by kEnd, with where each
    // starts (one more at the end); the sort keys and the file numbers' forms likewise.
    QString m_text;
    std::vector<quint32> m_starts;
    std::vector<qint32> m_pids;
    QByteArray m_keyBytes;
    std::vector<quint32> m_keyStarts;
    std::vector<bool> m_keyNull;
    QString m_fileText;
    std::vector<quint32> m_fileStarts;
    std::vector<bool> m_dead;  // changed or gone since
    std::vector<quint32> m_byPid;   // entries in the order of their numbers
    std::vector<quint32> m_byFile;  // entries with a file number, in the order of its form
    // Entries read since the build, in list order; folded into the rest when it grows.
    std::vector<Entry> m_recent;
    int m_live = 0;
    bool m_ready = false;

    // Change stamps: the last one read, and the ones given out but not seen yet.
    qint64 m_known = 0;
    std::map<qint64, std::chrono::steady_clock::time_point> m_holes;
    std::unique_ptr<data::Query> m_counter, m_changes;
    data::Connection* m_changesOn = nullptr;

    std::thread m_builder;
    std::atomic<bool> m_built{false};
    bool m_building = false;
    std::unique_ptr<PatientIndex> m_pending;
    QString m_buildError;
};

}  // namespace core
