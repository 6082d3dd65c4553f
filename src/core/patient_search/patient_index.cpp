// PatientIndex: the one read, the scan, and catching up by change stamp.
#include "core/patient_search/patient_index.h"

#include "core/patient_search/listed_patients.h"
#include "core/patient_search/name_match.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "data/query.h"
#include "data/win1256.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace core {

namespace {

// Because entryOf strips this character from names and find refuses any typed text that holds it,
// a match found in m_text can never run across the end of one form into the next.
constexpr QChar kEnd(0x0001);  // ends each form in the scanned text
// upsert folds m_recent back into the arrays with compact once it holds more entries than this.
constexpr size_t kRecentLimit = 4096;
// Stamps given out just before the build's read may belong to rows not committed yet.
constexpr qint64 kStampsInFlightAtBuild = 200;

// Closes first so the same query can be run again on each call and read the counter's current
// value, and closes again after, so no open cursor is left on the query.
qint64 counterValue(data::Query& q)
{
    q.close();
    q.open();
    const qint64 v = q.field(0).value().toLongLong();
    q.close();
    return v;
}

}  // namespace

// Live entries in list order, with the stamp they are current to, which adopt turns back into the
// arrays.
struct PatientIndex::Snapshot {
    std::vector<Entry> entries;  // in list order
    qint64 stamp = 0;
};

PatientIndex::PatientIndex() = default;

PatientIndex::~PatientIndex()
{
    if (m_builder.joinable())
        m_builder.join();
}

// The key bytes are the name in the Windows-1256 encoding, so that comparing them bytewise follows
// the database's order. The match form has kEnd removed, which keeps the scanned text's separators
// unambiguous. For example, a file number "A12  " is stored as the form of "A12".
PatientIndex::Entry PatientIndex::entryOf(qint32 pid, const QVariant& alln, const QString& fileno)
{
    Entry e;
    e.pid = pid;
    e.key.null = alln.isNull();
    const QString name = alln.toString();
    e.key.bytes = data::win1256::encode(name);
    e.form = matchForm(name);
    e.form.remove(kEnd);
    // The engine compares text with trailing spaces ignored.
    QString file = fileno;
    while (file.endsWith(QLatin1Char(' ')))
        file.chop(1);
    e.fileForm = matchForm(file);
    return e;
}

// Nulls come first, then the bytes, then the pid. The pid breaks ties so that two entries with the
// same name still have one definite order when recent entries are merged in. For example, two
// equal keys with pids 7 and 3 put 3 first.
bool PatientIndex::before(KeyView a, qint32 pa, KeyView b, qint32 pb)
{
    if (a.null != b.null)
        return a.null;  // nulls first, as the engine orders them ascending
    const int c = a.bytes.compare(b.bytes);
    return c != 0 ? c < 0 : pa < pb;
}

// Each starts array has one more element than there are entries, so i + 1 is in range for every
// entry, and the slice runs from an entry's start to the next entry's start.
PatientIndex::KeyView PatientIndex::keyOf(size_t i) const
{
    return {m_keyNull[i], QByteArrayView(m_keyBytes).sliced(m_keyStarts[i], m_keyStarts[i + 1] - m_keyStarts[i])};
}

QStringView PatientIndex::fileFormOf(size_t i) const
{
    return QStringView(m_fileText).sliced(m_fileStarts[i], m_fileStarts[i + 1] - m_fileStarts[i]);
}

// Binary search in m_byPid, which is sorted by pid. The loop walks over any built entries that
// share the pid and returns the first one not marked dead. It returns -1 when the patient is held
// only in m_recent or not at all.
qsizetype PatientIndex::entryOfPid(qint32 pid) const
{
    const auto it = std::lower_bound(m_byPid.begin(), m_byPid.end(), pid,
                                     [this](quint32 i, qint32 p) { return m_pids[i] < p; });
    for (auto at = it; at != m_byPid.end() && m_pids[*at] == pid; ++at)
        if (!m_dead[*at])
            return qsizetype(*at);
    return -1;
}

// Each starts array is reset to a single 0 so that append only has to push end offsets. The stamps
// and holes are left as they are; settle resets them.
void PatientIndex::clearEntries()
{
    m_text.clear();
    m_starts.assign(1, 0);
    m_pids.clear();
    m_keyBytes.clear();
    m_keyStarts.assign(1, 0);
    m_keyNull.clear();
    m_fileText.clear();
    m_fileStarts.assign(1, 0);
    m_dead.clear();
    m_byPid.clear();
    m_byFile.clear();
    m_recent.clear();
    m_live = 0;
}

// Pushes the end offset of each part, so m_starts[i + 1] lies just past entry i's kEnd. m_dead and
// the lookups are not touched here: finishEntries builds them once the last entry has been
// appended.
void PatientIndex::append(const Entry& e)
{
    m_text += e.form;
    m_text += kEnd;
    m_starts.push_back(quint32(m_text.size()));
    m_pids.push_back(e.pid);
    m_keyBytes += e.key.bytes;
    m_keyStarts.push_back(quint32(m_keyBytes.size()));
    m_keyNull.push_back(e.key.null);
    m_fileText += e.fileForm;
    m_fileStarts.push_back(quint32(m_fileText.size()));
}

// Must run after the last append and before any lookup. It gives up spare capacity, marks every
// entry live, and sorts the pid and file-number lookups over entry positions.
void PatientIndex::finishEntries()
{
    m_text.squeeze();
    m_keyBytes.squeeze();
    m_fileText.squeeze();
    for (auto* v : {&m_starts, &m_keyStarts, &m_fileStarts})
        v->shrink_to_fit();
    m_pids.shrink_to_fit();
    m_dead.assign(m_pids.size(), false);
    m_byPid.resize(m_pids.size());
    for (size_t i = 0; i < m_byPid.size(); ++i)
        m_byPid[i] = quint32(i);
    std::stable_sort(m_byPid.begin(), m_byPid.end(), [this](quint32 a, quint32 b) { return m_pids[a] < m_pids[b]; });
    m_byFile.clear();
    for (size_t i = 0; i < m_pids.size(); ++i)
        if (m_fileStarts[i + 1] > m_fileStarts[i])
            m_byFile.push_back(quint32(i));
    m_byFile.shrink_to_fit();
    // The sort is stable, so entries with equal file forms keep their list order. Entries with an
    // empty file form were left out just above and are never found by file number.
    std::stable_sort(m_byFile.begin(), m_byFile.end(), [this](quint32 a, quint32 b) { return fileFormOf(a) < fileFormOf(b); });
    m_live = int(m_pids.size());
}

// The counter is read before the rows. A row saved during the read therefore gets a stamp above
// this one and is read again by catchUp. settle also treats the stamps just below as holes,
// because their transactions may not have been visible to this read.
void PatientIndex::build(data::Connection& connection)
{
    data::Query counter(&connection);
    // gen_id with an increment of 0 reads the counter without advancing it.
    counter.setSql({QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(changeCounterName())});
    const qint64 stamp = counterValue(counter);
    clearEntries();
    data::Query all(&connection);
    all.setSql({QStringLiteral("select pid, alln, fileno from patients where ") + searchedPatients() +
                QStringLiteral(" order by alln")});
    // Rows come in list order: each goes straight into place.
    all.forEachRow([this](const data::RowView& row) {
        append(entryOf(qint32(row.integer(0)), row.value(1), row.text(2)));
        return true;
    });
    finishEntries();
    settle(stamp);
}

// Returns at once while a thread object is still joinable, whether it is running or has finished
// but not yet been joined. The thread builds a separate index on its own connection and leaves it
// in m_pending. isReady takes it over on the caller's thread.
void PatientIndex::buildInBackground(const QString& location, const QString& user, const QString& password,
                                     std::function<void()> beforeRead)
{
    if (m_builder.joinable())
        return;
    m_building = true;
    m_builder = std::thread([this, location, user, password, beforeRead = std::move(beforeRead)] {
        try {
            if (beforeRead)
                beforeRead();
            data::Connection c;
            c.setLocation(location);
            c.setParam(QStringLiteral("USER NAME"), user);
            c.setParam(QStringLiteral("PASSWORD"), password);
            c.open();
            auto reader = std::make_unique<PatientIndex>();
            reader->build(c);
            c.close();
            // Stored before m_built is set at the end, and read only after the thread is joined,
            // so the two threads never touch it at the same time.
            m_pending = std::move(reader);
#if defined(__GLIBC__)
            // The read's buffers and the engine's sort are freed by now: their pages go
            // back to the system here, not at the window's expense.
            malloc_trim(0);
#endif
        } catch (const data::DataError& e) {
            // On failure m_pending stays empty. m_built is still set, so isReady stops reporting a
            // build but the index does not become ready.
            m_buildError = e.message();
        } catch (const std::exception& e) {
            m_buildError = QString::fromLocal8Bit(e.what());
        }
        m_built = true;
    });
}

// Blocks until the thread ends and then lets isReady take the result in. When no build was
// started, it only reports the current state.
bool PatientIndex::waitUntilBuilt()
{
    if (m_builder.joinable())
        m_builder.join();
    return isReady();
}

bool PatientIndex::isReady()
{
    // A finished build is taken in only while this index is not yet ready. The join here waits at
    // most for the thread's last steps after m_built is set.
    if (!m_ready && m_built.load()) {
        if (m_builder.joinable())
            m_builder.join();
        m_built = false;
        m_building = false;
        if (m_pending) {
            takeOver(*m_pending);
            m_pending.reset();
        }
    }
    return m_ready;
}

bool PatientIndex::isBuilding()
{
    // Calls isReady first so that a build which has finished is taken in and m_building is cleared
    // before it is reported.
    isReady();
    return m_building;
}

// Swaps every array together with the stamp state, so this index takes the built one's contents
// without copying them. The built index is left holding this index's old contents until it is
// destroyed. The prepared change queries stay with this index.
void PatientIndex::takeOver(PatientIndex& built)
{
    std::swap(m_text, built.m_text);
    std::swap(m_starts, built.m_starts);
    std::swap(m_pids, built.m_pids);
    std::swap(m_keyBytes, built.m_keyBytes);
    std::swap(m_keyStarts, built.m_keyStarts);
    std::swap(m_keyNull, built.m_keyNull);
    std::swap(m_fileText, built.m_fileText);
    std::swap(m_fileStarts, built.m_fileStarts);
    std::swap(m_dead, built.m_dead);
    std::swap(m_byPid, built.m_byPid);
    std::swap(m_byFile, built.m_byFile);
    std::swap(m_recent, built.m_recent);
    std::swap(m_live, built.m_live);
    std::swap(m_known, built.m_known);
    std::swap(m_holes, built.m_holes);
    m_ready = built.m_ready;
}

void PatientIndex::adopt(Snapshot&& s)
{
    clearEntries();
    for (const Entry& e : s.entries)
        append(e);
    // The entries are already copied into the arrays, so the snapshot's copies are dropped before
    // finishEntries.
    s.entries.clear();
    finishEntries();
    settle(s.stamp);
}

// Marks the last kStampsInFlightAtBuild stamps up to stamp as holes, never going below 1, each
// dated now so that it expires after kHoleLife. For example, stamp 1000 gives holes 801 to 1000,
// while stamp 50 gives holes 1 to 50.
void PatientIndex::settle(qint64 stamp)
{
    m_known = stamp;
    m_holes.clear();
    const auto now = std::chrono::steady_clock::now();
    for (qint64 st = std::max<qint64>(1, stamp - kStampsInFlightAtBuild + 1); st <= stamp; ++st)
        m_holes.emplace(st, now);
    m_ready = true;
}

// The trigger gives every inserted or updated row the counter's next value. The index on chstamp
// serves catchUp's query for stamps above a floor.
QStringList PatientIndex::schemaStatements()
{
    return {
        QStringLiteral("alter table patients add chstamp integer"),
        QStringLiteral("create generator ") + changeCounterName(),
        QStringLiteral("create index IX_PATIENTS_CHSTAMP on patients (chstamp)"),
        QStringLiteral("CREATE TRIGGER PATIENTS_CHSTAMP FOR PATIENTS ACTIVE BEFORE INSERT OR UPDATE POSITION 100 AS\n"
                       "BEGIN\n"
                       "  new.chstamp = gen_id(%1, 1);\n"
                       "  POST_EVENT '%2';\n"
                       "END")
            .arg(changeCounterName(), QLatin1String(kChangeEvent)),
    };
}

int PatientIndex::size() const { return m_live; }

// An estimate: the QStrings' UTF-16 units at 2 bytes each, the vectors' capacities, the bit
// vectors at one bit per element, and each recent entry's struct plus its heap text.
qint64 PatientIndex::memoryBytes() const
{
    const auto vectorBytes = [](const auto& v) { return qint64(v.capacity() * sizeof(v[0])); };
    qint64 n = 2 * qint64(m_text.capacity() + m_fileText.capacity()) + m_keyBytes.capacity() + vectorBytes(m_starts) +
               vectorBytes(m_pids) + vectorBytes(m_keyStarts) + vectorBytes(m_fileStarts) + vectorBytes(m_byPid) +
               vectorBytes(m_byFile) + qint64(m_keyNull.capacity() + m_dead.capacity()) / 8;
    for (const Entry& e : m_recent)
        n += qint64(sizeof(Entry)) + 2 * (e.form.capacity() + e.fileForm.capacity()) + e.key.bytes.capacity();
    return n;
}

// A built entry is only marked dead, and its text stays until compact. A recent entry is erased
// outright. m_live drops only when the pid was found, so forgetting an unknown pid changes
// nothing.
void PatientIndex::forget(qint32 pid)
{
    const qsizetype at = entryOfPid(pid);
    if (at >= 0) {
        m_dead[size_t(at)] = true;
        --m_live;
        return;
    }
    const auto r = std::find_if(m_recent.begin(), m_recent.end(), [pid](const Entry& e) { return e.pid == pid; });
    if (r != m_recent.end()) {
        m_recent.erase(r);
        --m_live;
    }
}

void PatientIndex::upsert(Entry&& e)
{
    // Dropping the old entry first keeps a changed patient from being held or counted twice.
    forget(e.pid);
    // The insert point keeps m_recent sorted in list order by before, which the merges in compact
    // and inListOrder rely on.
    const auto at = std::lower_bound(m_recent.begin(), m_recent.end(), e, [](const Entry& a, const Entry& b) {
        return before(view(a.key), a.pid, view(b.key), b.pid);
    });
    m_recent.insert(at, std::move(e));
    ++m_live;
    if (m_recent.size() > kRecentLimit)
        compact();
}

// A merge of two list-ordered runs: the live built entries, and m_recent. Before each built entry,
// every recent entry that sorts ahead of it is taken.
void PatientIndex::compact()
{
    Snapshot s;
    s.entries.reserve(size_t(m_live));
    size_t r = 0;
    const auto takeRecentBefore = [&](const KeyView* key, qint32 pid) {
        while (r < m_recent.size() && (!key || before(view(m_recent[r].key), m_recent[r].pid, *key, pid)))
            s.entries.push_back(std::move(m_recent[r++]));
    };
    for (size_t i = 0; i < m_pids.size(); ++i) {
        if (m_dead[i])
            continue;
        const KeyView key = keyOf(i);
        takeRecentBefore(&key, m_pids[i]);
        Entry e;
        e.pid = m_pids[i];
        e.key = {key.null, key.bytes.toByteArray()};
        // The length minus one drops the entry's kEnd.
        e.form = m_text.mid(m_starts[i], m_starts[i + 1] - m_starts[i] - 1);
        e.fileForm = fileFormOf(i).toString();
        s.entries.push_back(std::move(e));
    }
    // No key means that every remaining recent entry belongs after the last built one.
    takeRecentBefore(nullptr, 0);
    s.stamp = m_known;
    // adopt's settle would replace the holes with fresh ones, so the outstanding holes are set
    // aside and restored afterwards. m_known stays the same.
    auto holes = std::move(m_holes);
    adopt(std::move(s));
    m_holes = std::move(holes);
}

void PatientIndex::catchUp(data::Connection& connection)
{
    if (!m_ready)
        return;
    // The two queries are prepared once for each connection and reused on later calls. They are
    // made again only when a different connection is passed in.
    if (m_changesOn != &connection) {
        m_counter = std::make_unique<data::Query>(&connection);
        m_counter->setSql({QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(changeCounterName())});
        m_changes = std::make_unique<data::Query>(&connection);
        // A row saved out of the list (merged away, say) leaves the index.
        m_changes->setSql({QStringLiteral("select pid, alln, fileno, chstamp, case when ") + searchedPatients() +
                           QStringLiteral(" then 1 else 0 end from patients where chstamp > :floor")});
        m_changesOn = &connection;
    }
    const auto now = std::chrono::steady_clock::now();
    // A hole older than kHoleLife is taken to be a stamp whose transaction ended without its row,
    // and is no longer waited for.
    for (auto it = m_holes.begin(); it != m_holes.end();)
        it = (now - it->second > kHoleLife) ? m_holes.erase(it) : std::next(it);
    const qint64 given = counterValue(*m_counter);
    // When the counter has not moved and no holes are open, nothing can have changed, so the
    // changes query is skipped.
    if (given <= m_known && m_holes.empty())
        return;
    // The floor reaches down to just below the oldest open hole. For example, with m_known at 1000
    // and holes {995, 998} the floor is 994. Rows read again replace their entries, because upsert
    // forgets first.
    const qint64 floor = m_holes.empty() ? m_known : std::min(m_known, m_holes.begin()->first - 1);
    m_changes->setParam(QStringLiteral("floor"), floor);
    std::vector<qint64> seen;
    m_changes->forEachRow([&](const data::RowView& row) {
        if (row.integer(4) != 0)
            upsert(entryOf(qint32(row.integer(0)), row.value(1), row.text(2)));
        else
            forget(qint32(row.integer(0)));
        // A row saved twice carries only its newest stamp. Its earlier stamp is therefore never
        // seen, and that hole lasts until it expires.
        seen.push_back(row.integer(3));
        return true;
    });
    for (const qint64 st : seen)
        m_holes.erase(st);
    std::sort(seen.begin(), seen.end());
    // Stamps given out since the last read but not seen belong to transactions not yet visible.
    // For example, with m_known at 1000, a counter at 1005, and rows read stamped 1001, 1003 and
    // 1005, the new holes are 1002 and 1004.
    for (qint64 st = m_known + 1; st <= given; ++st)
        if (!std::binary_search(seen.begin(), seen.end(), st))
            m_holes.emplace(st, now);
    m_known = std::max(m_known, given);
}

std::optional<std::vector<qint64>> PatientIndex::find(const QString& typed, data::Connection& connection)
{
    if (!isReady())
        return std::nullopt;
    const QString t = typed.trimmed();
    // These are texts that this index cannot answer the way the list's search would, so it answers
    // nothing.
    if (t.contains(QLatin1Char('%')) || t.contains(QLatin1Char('_')) || t.contains(kEnd))
        return std::nullopt;
    const QString needle = matchForm(t);
    if (needle.isEmpty())
        return std::nullopt;
    catchUp(connection);

    // The listed entries whose name holds the text, in list order.
    std::vector<size_t> hits;
    const QStringView text(m_text);
    qsizetype from = 0;
    for (;;) {
        const qsizetype pos = text.indexOf(needle, from);
        if (pos < 0)
            break;
        // The last start at or below pos is the start of the entry that holds the match. For
        // example, with starts {0, 6, 12}, pos 7 gives entry 1. Jumping to the next entry's start
        // counts each entry once, however often the text occurs in it.
        const size_t i = size_t(std::upper_bound(m_starts.begin(), m_starts.end(), pos) - m_starts.begin()) - 1;
        if (!m_dead[i])
            hits.push_back(i);
        from = m_starts[i + 1];
    }
    // And those whose file number is the text.
    bool added = false;
    const QStringView wanted(needle);
    // equal_range calls the comparator both as (element, value) and as (value, element), so the
    // lambda branches on which argument is an entry position. Only exact file forms match.
    const auto files = std::equal_range(m_byFile.begin(), m_byFile.end(), wanted, [this](const auto& a, const auto& b) {
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, quint32>)
            return fileFormOf(a) < b;
        else
            return a < fileFormOf(b);
    });
    for (auto it = files.first; it != files.second; ++it) {
        if (!m_dead[*it]) {
            hits.push_back(size_t(*it));
            added = true;
        }
    }
    // An entry can match by name and by file number. Sorting and removing duplicates drops the
    // second hit and restores the ascending order that inListOrder needs.
    if (added) {
        std::sort(hits.begin(), hits.end());
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    }

    // Recent entries are tested directly with the same two rules as the built ones.
    return inListOrder(hits, [&needle](const Entry& e) { return e.form.contains(needle) || e.fileForm == needle; });
}

std::optional<std::vector<qint64>> PatientIndex::listed(data::Connection& connection)
{
    if (!isReady())
        return std::nullopt;
    catchUp(connection);
    std::vector<size_t> all;
    all.reserve(m_pids.size());
    for (size_t i = 0; i < m_pids.size(); ++i)
        if (!m_dead[i])
            all.push_back(i);
    return inListOrder(all, [](const Entry&) { return true; });
}

// Built entries sit in list order by position, so ascending hits are already in list order. The
// recent hits are in list order too. Before each built hit, every recent hit that sorts ahead of
// it is emitted first.
std::vector<qint64> PatientIndex::inListOrder(const std::vector<size_t>& hits,
                                              const std::function<bool(const Entry&)>& recentPasses) const
{
    std::vector<const Entry*> recentHits;
    for (const Entry& e : m_recent)
        if (recentPasses(e))
            recentHits.push_back(&e);
    std::vector<qint64> pids;
    pids.reserve(hits.size() + recentHits.size());
    size_t r = 0;
    for (const size_t i : hits) {
        while (r < recentHits.size() && before(view(recentHits[r]->key), recentHits[r]->pid, keyOf(i), m_pids[i]))
            pids.push_back(recentHits[r++]->pid);
        pids.push_back(m_pids[i]);
    }
    while (r < recentHits.size())
        pids.push_back(recentHits[r++]->pid);
    return pids;
}

}  // namespace core
