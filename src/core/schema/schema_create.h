#pragma once

#include <QStringList>

namespace core {

// Statements that create every table of a new database, in order (dialect 1).
QStringList createTableStatements();

// Statements that create the keys and indexes the program's lookups and orders
// need. Meant for a new database, after createTableStatements().
QStringList createIndexStatements();

// Index statements an older database lacks; each is safe to fail when the
// index already exists. These are the plain (non-key) indexes of
// createIndexStatements(), as the same statements.
QStringList upgradeIndexStatements();

// Per counter table, statements that leave it holding exactly one row (the largest
// number it held, or 0 when it had none) and a unique index that lets it hold no
// second one. A new database gets the indexes after its first rows; the upgrade runs
// the repair on an older one.
QStringList counterRepairStatements(const QString& counterTable);
QStringList counterGuardStatements();
QStringList counterTables();

// Rows every new database starts with: one row holding 1 in each counter
// table, and the one MYOPTIONS row (ID 1, SERVERIP and CLIENTIP 'NA').
QStringList initialRowStatements();

// Appointment reminders: every attempt to send one (appointment, channel, the day it was
// for, when, result). CLAIM holds "appointment/channel/day" while a reminder is being sent
// or once it was sent, and nothing after a failure; its unique key lets one sender only
// hold a reminder, whichever station or timer tries at the same moment.
QStringList reminderAttemptStatements();
// The reminder texts, one row per language, and the language used when the patient has none.
QStringList reminderTextStatements();
// The patients handed over to a doctor's station and not yet taken there, in the order
// they came (ID from GEN_HANDOVERS), each under the station that received it.
QStringList handOverQueueStatements();
// The language a patient's reminders are written in (empty: the practice's).
QString patientReminderLanguageStatement();

} // namespace core
