// The audit trail: the AUDIT_LOG table, and the triggers that write one row into it for
// every insert, update and delete on the audited tables, whoever makes the change. The
// program user comes from the attachment's context variable APP_USER, set at login.
#pragma once
#include <QDateTime>
#include <QStringList>
#include <QVector>

namespace data { class Connection; }

namespace core {

// The tables whose changes are recorded.
QStringList auditedTables();

// The table, its generator, the exception that refuses changes to it, and the trigger
// that numbers new rows and refuses updates and deletes. The table has no index: every
// audited change writes a row, and each index would be one more page to write with it.
// CHANGES is read from CHANGES_TEXT (most changes) or CHANGES_LONG (long ones).
QStringList auditTableStatements();

// One trigger per audited table, written from the table's columns as the database holds
// them now.
QStringList auditTriggerStatements(data::Connection& db);
// The same for each trigger the database holds in another form (an older one, or one
// written before its table gained columns); none when every trigger is current.
QStringList auditTriggerRewrites(data::Connection& db);
// Brings an older AUDIT_LOG, which holds every change in the blob CHANGES, to the layout
// that keeps short changes in a text column and reads both as CHANGES; none when the
// table has it. The trigger rewrite must follow.
QStringList auditLayoutStatements(data::Connection& db);
// Drops the primary key older databases have on AUDIT_LOG: its index page is one more
// page to write at every commit, and nothing looks audit rows up by number.
QString auditKeyDropStatement();

// The program user a change is recorded under. The engine's owner's attachments (the
// embedded database, owner stations) name the user in the attachment's context; any other
// attachment is the user of its own login, whatever its context says.
QString auditUserExpression();

// Names the program user and the station in the attachment's context, for the triggers.
void setAuditUser(data::Connection& db, const QString& userName);
void setAuditStation(data::Connection& db, const QString& station);

// One changed column of a recorded change: "COLUMN: old -> new".
struct AuditChange {
    QString column;
    QString before;
    QString after;
};

// Splits the CHANGES text of an audit row into its lines.
QVector<AuditChange> parseAuditChanges(const QString& changes);

// What the Audit window asks for; empty members do not filter.
struct AuditFilter {
    QDate from;
    QDate to;
    QString user;
    QString table;
    int patient = 0;  // PID; 0 for every patient
};

// Hands the filter to the attachment's context, where the audit query (and the printed
// template, which holds the same statement) read it.
void applyAuditFilter(data::Connection& db, const AuditFilter& filter);
// The audit query, newest first, filtered as applyAuditFilter() last said.
QStringList auditQueryLines();

}  // namespace core
