// DuplicateIndex: the register read once (number, file number, name, birth date,
// telephone) and kept by normalised name and by telephone digits, so that many patients
// can be checked against it quickly: the rows of an import, or the whole register.
#pragma once
#include "core/duplicates/duplicate_patients.h"

#include <QHash>
#include <QSet>
#include <functional>

namespace core {

// Two patients that look alike, with the score of the strongest reason.
struct DuplicatePair {
    int a = 0;  // PIDs, a < b
    int b = 0;
    int score = 0;
};

// Patients linked by likely-duplicate pairs; the score is that of the strongest pair.
struct DuplicateGroup {
    QVector<PatientKey> patients;
    QVector<DuplicatePair> pairs;
    int score = 0;
};

class DuplicateIndex {
public:
    // Called with the rows read so far and the rows in all; false stops the reading.
    using Progress = std::function<bool(int done, int total)>;

    // Reads every listed patient (merged ones excluded); returns false when stopped.
    bool load(data::Connection& db, const Progress& progress = {});
    void add(const PatientKey& p);

    // Registered patients that look like p (p's own number excluded), strongest first.
    QVector<PatientKey> find(const PatientKey& p) const;

    // Every likely pair of the register, without the pairs in `apart` (keys a*2^32+b).
    QVector<DuplicatePair> pairs(const QSet<qint64>& apart = {}) const;

    int size() const { return int(m_all.size()); }
    const PatientKey* patient(int pid) const;

private:
    // The rules over two indexed patients, from their forms kept at add().
    int score(int i, int j) const;

    QVector<PatientKey> m_all;
    QVector<ComparedPatient> m_forms;
    QHash<int, int> m_byPid;

    // Patients sharing a key, chained through their indexes: no allocation per patient,
    // which on a register of hundreds of thousands is most of the time spent. Buckets go
    // by the key's hash: two keys sharing one share a bucket, which costs nothing but a
    // comparison, for the rules compare the keys themselves.
    class Buckets {
    public:
        struct Bucket {
            int first = -1;
            int last = -1;
            int size = 0;
        };
        void reserve(int n);
        void add(const QString& key, int i);
        const Bucket* find(const QString& key) const;
        // The members of a bucket, in the order they were added.
        template <typename F>
        void forEach(const Bucket& b, F&& f) const
        {
            for (int i = b.first; i >= 0; i = m_next[i])
                f(i);
        }
        const QHash<size_t, Bucket>& all() const { return m_buckets; }

    private:
        QHash<size_t, Bucket> m_buckets;
        QVector<int> m_next;  // by patient index; -1 ends a chain
    };
    Buckets m_byName;
    Buckets m_byTel;
};

// Key of a pair for DuplicateIndex::pairs' set: the smaller PID first.
qint64 pairKey(int a, int b);

// Joins pairs into groups (strongest group first, then by the first file number).
QVector<DuplicateGroup> groupPairs(const DuplicateIndex& index, const QVector<DuplicatePair>& pairs);

}  // namespace core
