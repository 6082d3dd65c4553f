// The duplicate index: one read of the register, look-ups by name and telephone.
#include "core/duplicates/duplicate_index.h"

#include "core/patient_search/listed_patients.h"
#include "core/patient_search/name_match.h"
#include "data/connection.h"
#include "data/query.h"

#include <algorithm>

namespace core {

namespace {

// A telephone shared by more patients than this is a placeholder, not a person.
constexpr int kLargestTelephoneGroup = 20;

}  // namespace

// Order-free: (7, 3) and (3, 7) both give 3 << 32 | 7; the quint32 cast keeps b in the low 32
// bits.
qint64 pairKey(int a, int b)
{
    if (a > b)
        std::swap(a, b);
    return (qint64(a) << 32) | quint32(b);
}

bool DuplicateIndex::load(data::Connection& db, const Progress& progress)
{
    data::Query q(&db);
    int total = 0;
    if (progress) {
        // The count is run only when progress is asked for; without it total is 0 and nothing is
        // reserved.
        const auto row = db.execute(QStringLiteral("SELECT COUNT(*) FROM PATIENTS WHERE ") + listedPatients(), {});
        total = row ? row->at(0).toInt() : 0;
    }
    q.setSql({QStringLiteral("SELECT PID, FILENO, ALLN, BIRTHD, TEL FROM PATIENTS WHERE ") + listedPatients()});
    if (total > 0) {
        m_all.reserve(total);
        m_forms.reserve(total);
        m_byPid.reserve(total);
        m_byName.reserve(total);
        m_byTel.reserve(total);
    }
    // One forward read: the index keeps what it needs, the query keeps no rows.
    int done = 0;
    bool stopped = false;
    q.forEachRow([&](const data::RowView& row) {
        // Progress is asked before rows 0, 2000, 4000 and so on; a false answer ends the read,
        // with the rows added so far left in the index.
        if (progress && done % 2000 == 0 && !progress(done, total)) {
            stopped = true;
            return false;
        }
        add({int(row.integer(0)), row.text(1), row.text(2), row.date(3), row.text(4)});
        ++done;
        return true;
    });
    if (stopped)
        return false;
    // A finished read reports total of total.
    if (progress)
        progress(total, total);
    return true;
}

void DuplicateIndex::Buckets::reserve(int n)
{
    m_buckets.reserve(n);
    m_next.reserve(n);
}

void DuplicateIndex::Buckets::add(const QString& key, int i)
{
    // m_next grows with -1 up to i, so the new member ends its chain.
    if (m_next.size() <= i)
        m_next.resize(i + 1, -1);
    // Keys go by hash, so two keys with the same qHash share one bucket.
    Bucket& b = m_buckets[qHash(key)];
    // A member is hung after the bucket's last: adding 4 then 9 under one key gives first 4,
    // m_next[4] = 9, last 9, size 2, keeping add order.
    if (b.size == 0)
        b.first = i;
    else
        m_next[b.last] = i;
    b.last = i;
    ++b.size;
}

const DuplicateIndex::Buckets::Bucket* DuplicateIndex::Buckets::find(const QString& key) const
{
    const auto it = m_buckets.constFind(qHash(key));
    return it == m_buckets.cend() ? nullptr : &*it;
}

void DuplicateIndex::add(const PatientKey& p)
{
    // i is the patient's place in both m_all and m_forms, which are pushed together.
    const int i = int(m_all.size());
    m_all.push_back(p);
    m_byPid.insert(p.pid, i);
    ComparedPatient form = comparedForm(p);
    // An empty name, or a telephone shorter than kMinTelephoneDigits, is left out of its bucket,
    // so such a patient is reached only through the other key.
    if (!form.name.isEmpty())
        m_byName.add(form.name, i);
    if (form.tel.size() >= kMinTelephoneDigits)
        m_byTel.add(form.tel, i);
    m_forms.push_back(std::move(form));
}

int DuplicateIndex::score(int i, int j) const { return duplicateScore(duplicateReason(m_forms[i], m_forms[j])); }

const PatientKey* DuplicateIndex::patient(int pid) const
{
    const auto it = m_byPid.constFind(pid);
    return it == m_byPid.cend() ? nullptr : &m_all[*it];
}

QVector<PatientKey> DuplicateIndex::find(const PatientKey& p) const
{
    QVector<std::pair<int, int>> found;  // score, index
    QSet<int> seen;
    // seen stops a patient found in both the name and the telephone bucket from being scored
    // twice; p's own PID is skipped.
    const auto consider = [&](int i) {
        const PatientKey& k = m_all[i];
        if (k.pid == p.pid || seen.contains(i))
            return;
        seen.insert(i);
        const int score = duplicateScore(duplicateReason(p, k));
        if (score > 0)
            found.push_back({score, i});
    };
    const QString name = normalisedName(p.name);
    if (const Buckets::Bucket* b = name.isEmpty() ? nullptr : m_byName.find(name))
        m_byName.forEach(*b, consider);
    const QString tel = telephoneDigits(p.tel);
    const Buckets::Bucket* t = tel.size() >= kMinTelephoneDigits ? m_byTel.find(tel) : nullptr;
    // A telephone bucket above kLargestTelephoneGroup is skipped; a name bucket never is.
    if (t && t->size <= kLargestTelephoneGroup)
        m_byTel.forEach(*t, consider);
    // Strongest score first, then index order: scores 5 at 12, 8 at 3 and 5 at 7 come out as 3, 7,
    // 12.
    std::stable_sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
    QVector<PatientKey> out;
    for (const auto& f : found)
        out << m_all[f.second];
    return out;
}

QVector<DuplicatePair> DuplicateIndex::pairs(const QSet<qint64>& apart) const
{
    // best keeps the highest score per pair key, as one pair may meet in both a name and a
    // telephone bucket.
    QHash<qint64, int> best;
    const auto consider = [&](int i, int j) {
        const PatientKey& x = m_all[i];
        const PatientKey& y = m_all[j];
        if (x.pid == y.pid)
            return;
        const qint64 key = pairKey(x.pid, y.pid);
        if (apart.contains(key))
            return;
        const int pairScore = score(i, j);
        if (pairScore > best.value(key, 0))
            best.insert(key, pairScore);
    };
    const auto eachBucket = [&](const Buckets& buckets, int largest) {
        QVector<int> members;
        for (const Buckets::Bucket& b : buckets.all()) {
            // A bucket of one has no pairs; largest 0 puts no cap on size, which only the name
            // buckets use.
            if (b.size < 2 || (largest > 0 && b.size > largest))
                continue;
            members.clear();
            buckets.forEach(b, [&members](int i) { members << i; });
            for (int i = 0; i < members.size(); ++i)
                for (int j = i + 1; j < members.size(); ++j)
                    consider(members[i], members[j]);
        }
    };
    eachBucket(m_byName, 0);
    eachBucket(m_byTel, kLargestTelephoneGroup);
    QVector<DuplicatePair> out;
    out.reserve(best.size());
    for (auto it = best.cbegin(); it != best.cend(); ++it)
        out.push_back({int(it.key() >> 32), int(it.key() & 0xffffffff), it.value()});
    return out;
}

QVector<DuplicateGroup> groupPairs(const DuplicateIndex& index, const QVector<DuplicatePair>& pairs)
{
    // Union-find over the PIDs of the pairs.
    QHash<int, int> parent;
    // root follows parent links, a missing entry being its own root, then points every PID on the
    // path straight at the root.
    const std::function<int(int)> root = [&](int x) {
        int r = x;
        while (parent.value(r, r) != r)
            r = parent.value(r, r);
        while (parent.value(x, x) != r) {
            const int next = parent.value(x, x);
            parent.insert(x, r);
            x = next;
        }
        return r;
    };
    for (const DuplicatePair& p : pairs) {
        const int ra = root(p.a), rb = root(p.b);
        if (ra != rb)
            parent.insert(std::max(ra, rb), std::min(ra, rb));
    }
    QHash<int, int> groupOf;
    QVector<DuplicateGroup> groups;
    for (const DuplicatePair& p : pairs) {
        const int r = root(p.a);
        // Groups are numbered in the order their first pair appears.
        if (!groupOf.contains(r)) {
            groupOf.insert(r, int(groups.size()));
            groups.push_back({});
        }
        DuplicateGroup& g = groups[groupOf.value(r)];
        g.pairs << p;
        g.score = std::max(g.score, p.score);
    }
    for (DuplicateGroup& g : groups) {
        QSet<int> pids;
        for (const DuplicatePair& p : g.pairs)
            pids << p.a << p.b;
        QList<int> sorted(pids.begin(), pids.end());
        std::sort(sorted.begin(), sorted.end());
        // Patients are listed by ascending PID; a PID the index lacks is left out.
        for (int pid : sorted)
            if (const PatientKey* k = index.patient(pid))
                g.patients << *k;
        std::sort(g.pairs.begin(), g.pairs.end(),
                  [](const DuplicatePair& x, const DuplicatePair& y) { return x.score > y.score; });
    }
    std::sort(groups.begin(), groups.end(), [](const DuplicateGroup& x, const DuplicateGroup& y) {
        if (x.score != y.score)
            return x.score > y.score;
        // Equal scores go by the file number of the group's lowest-PID patient, compared as text.
        return x.patients.value(0).fileNo < y.patients.value(0).fileNo;
    });
    return groups;
}

}  // namespace core
