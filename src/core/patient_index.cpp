// PatientIndex: the one read, the scan, and catching up by change stamp.
#include "core/patient_index.h"

#include "core/listed_patients.h"
#include "core/name_match.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "data/query.h"
#include "data/win1256.h"

#include <algorithm>

namespace core {

namespace {

// Each entry's form is followed by this character in m_text; entryOf removes it from forms and
// find refuses typed text holding it, so a match can never run across two names.
constexpr QChar kEnd(0x0001);  // ends each form in the scanned text
// Once m_recent holds more entries than this, upsert calls compact to merge them into the scanned
// arrays.
constexpr size_t kRecentLimit = 4096;
// Stamps given out just before the build's read may belong to rows not committed yet.
constexpr qint64 kStampsInFlightAtBuild = 200;

// The query is closed and reopened so each call reads the generator afresh; gen_id with an
// increment of 0 reads the value without advancing it.
qint64 counterValue(data::Query& q)
{
    q.close();
    q.open();
    const qint64 v = q.field(0).value().toLongLong();
    q.close();
    return v;
}

}  // namespace

// Entries are in before() order; stamp is the counter value read before the rows, the point from
// which catchUp picks up changes.
struct PatientIndex::Snapshot {
    std::vector<Entry> entries;  // in list order
    qint64 stamp = 0;
};

PatientIndex::PatientIndex() = default;

// Joining here keeps the builder thread from outliving the members it writes.
PatientIndex::~PatientIndex()
{
    if (m_builder.joinable())
        m_builder.join();
}

// The key keeps the name's Windows-1256 bytes and whether it was null, so before() can order
// entries byte-wise with nulls first.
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
    // Example: a file number "A12  " is stored with the form "a12", so typing "a12" finds it.
    while (file.endsWith(QLatin1Char(' ')))
        file.chop(1);
    e.fileForm = matchForm(file);
    return e;
}

// Equal names are ordered by pid, which gives every entry one fixed position for lower_bound and
// the merges in compact and inListOrder.
bool PatientIndex::before(const Key& a, qint32 pa, const Key& b, qint32 pb)
{
    if (a.null != b.null)
        return a.null;  // nulls first, as the engine orders them ascending
    const int c = a.bytes.compare(b.bytes);
    return c != 0 ? c < 0 : pa < pb;
}

void PatientIndex::build(data::Connection& connection)
{
    Snapshot s;
    data::Query counter(&connection);
    counter.setSql({QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(changeCounterName())});
    // The counter is read before the rows, so a change stamped after this value is left for
    // catchUp; rows stamped shortly before may still be uncommitted, which the holes opened in
    // adopt cover.
    s.stamp = counterValue(counter);
    data::Query all(&connection);
    all.setSql({QStringLiteral("select pid, alln, fileno from patients where ") + searchedPatients() +
                QStringLiteral(" order by alln")});
    all.forEachRow([&s](const data::RowView& row) {
        s.entries.push_back(entryOf(qint32(row.integer(0)), row.value(1), row.text(2)));
        return true;
    });
    adopt(std::move(s));
}

void PatientIndex::buildInBackground(const QString& location, const QString& user, const QString& password,
                                     std::function<void()> beforeRead)
{
    // Only one build runs at a time: while the thread is still joinable (running, or finished but
    // not yet collected by isReady), a call does nothing.
    if (m_builder.joinable())
        return;
    m_building = true;
    // The thread opens and closes a connection of its own and fills a separate PatientIndex, which
    // isReady later swaps into this one on the calling thread.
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
            // m_pending is stored before m_built is set, and isReady joins the thread before it
            // reads m_pending.
            m_pending = std::move(reader);
        } catch (const data::DataError& e) {
            // A failed build leaves its message in m_buildError and no m_pending; m_built is still
            // set, so isReady ends the attempt with the index not ready.
            m_buildError = e.message();
        } catch (const std::exception& e) {
            m_buildError = QString::fromLocal8Bit(e.what());
        }
        m_built = true;
    });
}

bool PatientIndex::waitUntilBuilt()
{
    if (m_builder.joinable())
        m_builder.join();
    return isReady();
}

bool PatientIndex::isReady()
{
    // A finished build is collected once: after the join the flags are reset, so buildInBackground
    // may start another thread.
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
    isReady();
    return m_building;
}

// Every piece of index state is swapped, so the built object's empty contents go away when
// m_pending is reset; the prepared change queries stay with this object.
void PatientIndex::takeOver(PatientIndex& built)
{
    std::swap(m_text, built.m_text);
    std::swap(m_starts, built.m_starts);
    std::swap(m_pids, built.m_pids);
    std::swap(m_keys, built.m_keys);
    std::swap(m_fileForms, built.m_fileForms);
    std::swap(m_dead, built.m_dead);
    std::swap(m_recent, built.m_recent);
    std::swap(m_where, built.m_where);
    std::swap(m_byFile, built.m_byFile);
    std::swap(m_live, built.m_live);
    std::swap(m_known, built.m_known);
    std::swap(m_holes, built.m_holes);
    m_ready = built.m_ready;
}

// adopt lays the entries out as one text: for the forms "ali" and "sam", m_text is "ali", kEnd,
// "sam", kEnd, and m_starts is {0, 4, 8}, so entry i spans m_starts[i] to m_starts[i+1] - 1 and
// the last offset closes the final entry. m_where maps each pid to its index.
void PatientIndex::adopt(Snapshot&& s)
{
    m_text.clear();
    m_starts.clear();
    m_pids.clear();
    m_keys.clear();
    m_fileForms.clear();
    m_recent.clear();
    m_where.clear();
    m_byFile.clear();
    qsizetype chars = 0;
    for (const Entry& e : s.entries)
        chars += e.form.size() + 1;
    m_text.reserve(chars);
    m_starts.reserve(s.entries.size() + 1);
    m_pids.reserve(s.entries.size());
    m_keys.reserve(s.entries.size());
    m_fileForms.reserve(s.entries.size());
    m_where.reserve(qsizetype(s.entries.size()));
    for (Entry& e : s.entries) {
        const qsizetype at = qsizetype(m_pids.size());
        m_starts.push_back(m_text.size());
        m_text += e.form;
        m_text += kEnd;
        m_pids.push_back(e.pid);
        m_where.insert(e.pid, at);
        if (!e.fileForm.isEmpty())
            m_byFile.insert(e.fileForm, e.pid);
        m_keys.push_back(std::move(e.key));
        m_fileForms.push_back(std::move(e.fileForm));
    }
    m_starts.push_back(m_text.size());
    m_dead.assign(m_pids.size(), false);
    m_live = int(m_pids.size());
    m_known = s.stamp;
    m_holes.clear();
    const auto now = std::chrono::steady_clock::now();
    // Example: a stamp of 500 opens holes 301 to 500, each timed now; a stamp of 50 opens 1 to 50,
    // since the lower bound never drops under 1.
    for (qint64 st = std::max<qint64>(1, s.stamp - kStampsInFlightAtBuild + 1); st <= s.stamp; ++st)
        m_holes.emplace(st, now);
    m_ready = true;
}

QStringList PatientIndex::schemaStatements()
{
    // The statements must run in this order: the trigger uses the column and the generator created
    // before it, stamping each insert or update with the next counter value and posting the change
    // event.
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

// This is an estimate from capacities, not exact: m_dead is counted at one bit per element, and
// the hash node sizes are approximations.
qint64 PatientIndex::memoryBytes() const
{
    // A heap block of Qt's shared arrays carries a header of about this size.
    constexpr qint64 kBlock = 32;
    const auto textBytes = [](const QString& s) { return s.capacity() ? kBlock + 2 * qint64(s.capacity()) : 0; };
    qint64 n = textBytes(m_text) + qint64(m_starts.capacity() * sizeof(qsizetype)) +
               qint64(m_pids.capacity() * sizeof(qint32)) + qint64(m_dead.capacity() / 8) +
               qint64(m_keys.capacity() * sizeof(Key)) + qint64(m_fileForms.capacity() * sizeof(QString));
    for (const Key& k : m_keys)
        n += k.bytes.capacity() ? kBlock + k.bytes.capacity() : 0;
    for (const QString& f : m_fileForms)
        n += textBytes(f);
    // Hash nodes: the key, the value and the bucket's share.
    n += qint64(m_where.capacity()) * qint64(sizeof(qint32) + sizeof(qsizetype) + 8);
    // (their text is shared with the file forms above).
    n += qint64(m_byFile.size()) * qint64(sizeof(QString) + sizeof(qint32) + 16);
    for (const Entry& e : m_recent)
        n += qint64(sizeof(Entry)) + textBytes(e.form) + textBytes(e.fileForm) + e.key.bytes.capacity();
    return n;
}

void PatientIndex::forget(qint32 pid)
{
    const auto it = m_where.constFind(pid);
    if (it == m_where.constEnd())
        return;
    // An index of 0 or more points into the scanned arrays, where the entry is only marked dead
    // and keeps its text until compact; -1 means the entry lives in m_recent and is erased there.
    // An unknown pid changes nothing, m_live included.
    const qsizetype at = *it;
    QString fileForm;
    if (at >= 0) {
        m_dead[size_t(at)] = true;
        fileForm = m_fileForms[size_t(at)];
    } else {
        const auto r = std::find_if(m_recent.begin(), m_recent.end(), [pid](const Entry& e) { return e.pid == pid; });
        fileForm = r->fileForm;
        m_recent.erase(r);
    }
    if (!fileForm.isEmpty())
        m_byFile.remove(fileForm, pid);
    m_where.erase(it);
    --m_live;
}

void PatientIndex::upsert(Entry&& e)
{
    // Forgetting first keeps a changed row from being listed twice; the new entry then goes into
    // m_recent at its before() position, so m_recent stays sorted.
    forget(e.pid);
    const auto at = std::lower_bound(m_recent.begin(), m_recent.end(), e, [](const Entry& a, const Entry& b) {
        return before(a.key, a.pid, b.key, b.pid);
    });
    if (!e.fileForm.isEmpty())
        m_byFile.insert(e.fileForm, e.pid);
    m_where.insert(e.pid, -1);
    m_recent.insert(at, std::move(e));
    ++m_live;
    if (m_recent.size() > kRecentLimit)
        compact();
}

void PatientIndex::compact()
{
    // Both the live scanned entries and m_recent are sorted by before(), so one pass merges them
    // into a sorted snapshot for adopt; each form is cut from m_text without its kEnd.
    Snapshot s;
    s.entries.reserve(size_t(m_live));
    size_t r = 0;
    const auto takeRecentBefore = [&](const Key* key, qint32 pid) {
        while (r < m_recent.size() && (!key || before(m_recent[r].key, m_recent[r].pid, *key, pid)))
            s.entries.push_back(std::move(m_recent[r++]));
    };
    for (size_t i = 0; i < m_pids.size(); ++i) {
        if (m_dead[i])
            continue;
        takeRecentBefore(&m_keys[i], m_pids[i]);
        Entry e;
        e.pid = m_pids[i];
        e.key = std::move(m_keys[i]);
        e.form = m_text.mid(m_starts[i], m_starts[i + 1] - m_starts[i] - 1);
        e.fileForm = std::move(m_fileForms[i]);
        s.entries.push_back(std::move(e));
    }
    takeRecentBefore(nullptr, 0);
    s.stamp = m_known;
    // adopt would refill the holes as if this were a fresh build, so the open holes are kept and
    // put back, and m_known carries over as the stamp.
    auto holes = std::move(m_holes);
    adopt(std::move(s));
    m_holes = std::move(holes);
}

void PatientIndex::catchUp(data::Connection& connection)
{
    if (!m_ready)
        return;
    // The queries are prepared once per connection and prepared again when another connection is
    // passed in.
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
    for (auto it = m_holes.begin(); it != m_holes.end();)
        it = (now - it->second > kHoleLife) ? m_holes.erase(it) : std::next(it);
    const qint64 given = counterValue(*m_counter);
    if (given <= m_known && m_holes.empty())
        return;
    // Example: with m_known 500 and holes {480, 495}, floor is 479, so the rows stamped in the
    // holes are read again along with the new ones.
    const qint64 floor = m_holes.empty() ? m_known : std::min(m_known, m_holes.begin()->first - 1);
    m_changes->setParam(QStringLiteral("floor"), floor);
    std::vector<qint64> seen;
    m_changes->forEachRow([&](const data::RowView& row) {
        // Column 4 is 1 when the row still meets the search condition; otherwise the row leaves
        // the index.
        if (row.integer(4) != 0)
            upsert(entryOf(qint32(row.integer(0)), row.value(1), row.text(2)));
        else
            forget(qint32(row.integer(0)));
        seen.push_back(row.integer(3));
        return true;
    });
    for (const qint64 st : seen)
        m_holes.erase(st);
    std::sort(seen.begin(), seen.end());
    // Example: with m_known 500, counter 505 and stamps 501, 502 and 504 seen, stamps 503 and 505
    // become holes to look at again on later calls.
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
    // nullopt means the index cannot answer: it is not ready, the text holds a LIKE wildcard or
    // kEnd, or its form is empty (blanks or marks only).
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
        // upper_bound minus one finds the entry holding the match: with starts {0, 4, 8}, position
        // 5 gives entry 1; the scan resumes at the next entry's start, so one name counts once
        // however often it matches.
        const size_t i = size_t(std::upper_bound(m_starts.begin(), m_starts.end(), pos) - m_starts.begin()) - 1;
        if (!m_dead[i])
            hits.push_back(i);
        from = m_starts[i + 1];
    }
    // And those whose file number is the text.
    bool added = false;
    for (auto it = m_byFile.constFind(needle); it != m_byFile.constEnd() && it.key() == needle; ++it) {
        // Entries in m_recent map to -1 and are skipped here; inListOrder tests them with the
        // predicate instead.
        const qsizetype at = m_where.value(it.value(), -1);
        if (at >= 0) {
            hits.push_back(size_t(at));
            added = true;
        }
    }
    // File hits were appended after the name hits, which are already in order, so sorting restores
    // list order and unique drops an entry matched both ways.
    if (added) {
        std::sort(hits.begin(), hits.end());
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    }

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
    // Every live scanned entry is taken along with every entry in m_recent.
    return inListOrder(all, [](const Entry&) { return true; });
}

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
    // Ascending indices are in before() order and m_recent is sorted the same way, so the two are
    // merged like sorted runs; each recent hit goes before the first scanned hit it precedes.
    for (const size_t i : hits) {
        while (r < recentHits.size() && before(recentHits[r]->key, recentHits[r]->pid, m_keys[i], m_pids[i]))
            pids.push_back(recentHits[r++]->pid);
        pids.push_back(m_pids[i]);
    }
    while (r < recentHits.size())
        pids.push_back(recentHits[r++]->pid);
    return pids;
}

}  // namespace core
