// The engine's verbose backup and restore lines read into progress and final counts.
#include "core/backup/backup_progress.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace core {

namespace {

// "writing table X" / "restoring table X": the table list, before any data.
const QRegularExpression& tableDeclared()
{
    // Anchored to the end of the line, so only a line ending in a table name counts; take tests
    // dataStarts before this pattern.
    static const QRegularExpression re(QStringLiteral("(?:writing|restoring) table (\\S+)\\s*$"));
    return re;
}

const QRegularExpression& dataStarts()
{
    static const QRegularExpression re(QStringLiteral("(?:writing|restoring) data for table (\\S+)"));
    return re;
}

const QRegularExpression& recordCount()
{
    // Takes an optional "gbak:" prefix, as in "gbak: 20000 records written", and captures the
    // count.
    static const QRegularExpression re(QStringLiteral("^(?:gbak:)?\\s*(\\d+) records (?:written|restored)\\s*$"));
    return re;
}

}  // namespace

QString progressText(const BackupProgress& p, bool english)
{
    static const char* const englishStage[] = {"Writing the backup", "Checking the backup", "Restoring", "Counting the rows",
                                                "Checking the file"};
    static const char* const arabicStage[] = {"كتابة النسخة الاحتياطية", "التحقق من النسخة الاحتياطية", "الاسترجاع", "عد السجلات",
                                               "فحص الملف"};
    // English grouping in both languages: 230000 becomes "230,000".
    const QString rows = QLocale(QLocale::English).toString(p.rows);
    // The enum order indexes both arrays, from Writing at 0 to Checksum at 4.
    const QString stage = QString::fromUtf8(english ? englishStage[p.stage] : arabicStage[p.stage]);
    // Before any table is listed, only the stage and percent are shown, as "Restoring (40%)".
    if (p.tables == 0)  // not yet known
        return QStringLiteral("%1 (%2%)").arg(stage).arg(p.percent);
    if (english)
        return QStringLiteral("%1: %2 of %3 tables, %4 rows (%5%)")
            .arg(stage)
            .arg(p.tablesDone)
            .arg(p.tables)
            .arg(rows)
            .arg(p.percent);
    return QStringLiteral("%1: %2 من %3 جدولا، %4 سجلا (%5%)")
        .arg(stage)
        .arg(p.tablesDone)
        .arg(p.tables)
        .arg(rows)
        .arg(p.percent);
}

EngineOutput::EngineOutput(const TableRows& expected) : m_expected(expected)
{
    // Negative expected counts are taken as 0 so they do not lower the total.
    for (const qint64 n : expected)
        m_expectedTotal += std::max<qint64>(n, 0);
}

// Records the current table's last figure as its final count and adds it to the rows already done.
void EngineOutput::closeTable()
{
    if (m_table.isEmpty())
        return;
    m_final[m_table] = m_current;
    m_rowsBefore += m_current;
    m_current = 0;
    m_table.clear();
    ++m_tablesDone;
}

bool EngineOutput::take(const QString& line)
{
    // A count before any data section has no table to belong to and is ignored.
    if (const auto c = recordCount().match(line); c.hasMatch()) {
        if (m_table.isEmpty())
            return false;
        // Every figure of the table so far; the one before the table's section ends is final.
        m_current = c.captured(1).toLongLong();
        return true;
    }
    // A new section closes the previous one: after "A", "100 records written" and "250 records
    // written", the next section records A as 250.
    if (const auto d = dataStarts().match(line); d.hasMatch()) {
        closeTable();
        m_table = d.captured(1);
        m_current = 0;
        return true;
    }
    // Any other line also ends the table under way, so its last count before that line becomes
    // final.
    closeTable();
    // The list of tables comes before any data (a later "writing table constraints" is not one).
    if (m_tablesDone == 0 && tableDeclared().match(line).hasMatch()) {
        ++m_tables;
        return true;
    }
    return false;
}

TableRows EngineOutput::finalRows() const { return m_final; }

double EngineOutput::done() const
{
    // With 1000 rows expected and 250 counted, the share is 0.25, capped at 1.
    if (m_expectedTotal > 0)
        return std::min(1.0, double(rows()) / double(m_expectedTotal));
    // At least one table in the divisor, so with no tables listed the share is 0 rather than a
    // division by zero.
    const int tables = std::max(m_tables, 1);
    return std::min(1.0, double(m_tablesDone) / tables);
}

TableRows tableRowsOf(const QStringList& serviceLines)
{
    EngineOutput out;
    for (const QString& line : serviceLines)
        out.take(line);
    return out.finalRows();
}

}  // namespace core
