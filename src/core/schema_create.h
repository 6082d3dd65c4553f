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

// Rows every new database starts with: one row holding 1 in each counter
// table, and the one MYOPTIONS row (ID 1, SERVERIP and CLIENTIP 'NA').
QStringList initialRowStatements();

} // namespace core
