// How the Audit window shows a recorded value. The triggers write values as the engine
// casts them to text ("13-DEC-2026 10:30:00.0000", "1250.750000000000"); the window shows
// them as the program's own windows do.
#pragma once
#include <QHash>
#include <QString>
#include <QVariant>

namespace data { class Connection; }

namespace core {

enum class AuditValueKind { Text, Number, Moment };

// The kind of every non-text column of the audited tables, keyed "TABLE.COLUMN".
QHash<QString, AuditValueKind> auditValueKinds(data::Connection& db);

// The value as the windows show it: dates dd/MM/yyyy, times of day h:mm AM, numbers
// without the engine's trailing zeros. Text, and anything not in the engine's form,
// is shown as recorded.
QString readableAuditValue(const QString& recorded, AuditValueKind kind);

// The recorded date, time of day, moment (QDate, QTime, QDateTime) or number (double)
// itself; nothing for a text, or a value not in the engine's form.
QVariant auditValue(const QString& recorded, AuditValueKind kind);

// A recorded CHANGES text of a row of a table, one "COLUMN: before -> after" line per
// changed column, with every value as the windows show it.
QString readableAuditChanges(const QString& changes, const QString& table,
                             const QHash<QString, AuditValueKind>& kinds);

}  // namespace core
