// Merging two registrations of one person: every consultation, appointment, glasses
// prescription, pregnancy row and ledger row of the merged patient moves to the kept
// one in one transaction; the merged patient's row stays, marked, out of every list.
// Each merge remembers the rows it moved so that it can be undone. Pairs a user judged
// to be two people are remembered too.
#pragma once
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace data { class Connection; }

namespace core {

// The column that marks a merged patient (with the patient kept); the lists leave such
// patients out.
QString mergedMarkerStatement();
// The merge tables and the "not duplicates" pairs.
QStringList patientMergeStatements();

// Moves everything of `merged` to `kept` and hides `merged`; returns the merge's number.
// Nothing is written when any step fails (throws data::DataError).
int mergePatients(data::Connection& db, int kept, int merged);

// Puts back every row the merge moved and lists the merged patient again.
void undoMerge(data::Connection& db, int mergeId);

struct MergeRecord {
    int id = 0;
    int kept = 0;
    int merged = 0;
    QString keptName;
    QString mergedName;
    QDateTime at;
    QString user;
};

// Merges not undone, newest first.
QVector<MergeRecord> activeMerges(data::Connection& db);

// Remembers that two patients are not the same person.
void markNotDuplicates(data::Connection& db, int a, int b);
// The remembered pairs, as keys of pairKey().
QSet<qint64> notDuplicatePairs(data::Connection& db);

}  // namespace core
