// What a backup or restore has done so far, read from the engine's verbose output: the
// tables it lists, the table whose data it is writing or restoring, and the rows so far.
// The engine reports a table's rows every so many records while it goes and once more
// when the table is done; only that last figure is the table's count.
#pragma once
#include "core/backup/backup_manifest.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace core {

struct BackupProgress {
    enum Stage { Writing, Checking, Restoring, Counting, Checksum };
    Stage stage = Writing;
    int tablesDone = 0;
    int tables = 0;
    qint64 rows = 0;  // in the tables done and the one under way
    int percent = 0;  // of the whole action, 0..100
};

using BackupProgressFn = std::function<void(const BackupProgress&)>;

// One line of progress in the user's language: "Checking the backup: 12 of 40 tables,
// 230,000 rows (57%)".
QString progressText(const BackupProgress& progress, bool english);

// Reads one service's output line by line.
class EngineOutput {
public:
    // expected: the rows each table should come to, when known (a restore of a backup
    // with its manifest, the check of a backup just written); the share of those rows
    // done is then the progress, else the share of tables done.
    explicit EngineOutput(const TableRows& expected = {});

    // Takes one line; true when the progress moved.
    bool take(const QString& line);

    // Every table whose data the engine wrote or restored and finished, with its final
    // count; a table still under way has no final count yet.
    TableRows finalRows() const;
    // The share done, 0..1.
    double done() const;
    int tablesDone() const { return m_tablesDone; }
    int tables() const { return m_tables; }
    qint64 rows() const { return m_rowsBefore + m_current; }

private:
    void closeTable();

    TableRows m_expected;
    qint64 m_expectedTotal = 0;
    TableRows m_final;
    QString m_table;      // the table whose data is under way
    qint64 m_current = 0; // its rows so far
    qint64 m_rowsBefore = 0;
    int m_tables = 0;
    int m_tablesDone = 0;
};

// The final counts in a whole verbose output.
TableRows tableRowsOf(const QStringList& serviceLines);

}  // namespace core
