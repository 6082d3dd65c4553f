// The program's rights as the database's own rules, so that they hold whatever program a
// user attaches with. The engine's owner makes them, at creation and at each upgrade:
//  - every practice user may read and write the practice's tables through the grants to
//    PUBLIC (on a practice's server its users are the engine's users), except the audit
//    trail, which users only read (its rows are written by the audited tables' triggers)
//    and the practice key, which they only read;
//  - a trigger on each table refuses a change unless the row of USERSID whose LOGIN_NAME is
//    the attachment's login holds one of the rights that table's windows need (the owner is
//    never refused); only the owner makes, renames or removes USERSID rows;
//  - only the owner changes metadata: the engine allows no one else to create, alter or
//    drop objects or switch triggers off, and no one is given the engine's admin role.
// The rights are data, changed by an administrator in the users window, so no grant ever
// has to be revoked by the one who made it.
#pragma once
#include <QString>
#include <QStringList>

namespace data { class Connection; }

namespace core {

// The exception a refused change raises; the access layer tells it in the user's language.
QString rightRefusedException();

// The condition, in the database's statements, that the attachment is the engine's owner.
QString ownerCondition();
// The program user's name of the attachment's login (USERSID.LOGIN_NAME), null for a login
// of no practice user.
QString loginUserNameExpression();

// The tables guarded by a rights trigger, each with the rights any one of which allows a
// change (USERSID's columns PATIENTS, RENDEZV, EDARA).
struct GuardedTable {
    const char* table;
    QStringList rights;
};
QList<GuardedTable> guardedTables();

// The exception and the rights triggers (CREATE OR ALTER: run again at every upgrade).
QStringList rightsTriggerStatements();
// The grants, from the tables, generators, exceptions and procedures the database holds
// now; granting what is granted already changes nothing.
QStringList grantStatements(data::Connection& db);

// The schema level this program makes; a station attached as a practice user (who may
// not upgrade) compares the database's with it.
int programSchemaLevel();
QStringList schemaLevelStatements();
void setSchemaLevel(data::Connection& db);
// 0 when the database holds none (made by an earlier version).
int databaseSchemaLevel(data::Connection& db);
// What a station tells when the levels differ (empty when they are the same): the
// database is older or newer than the program, and who can bring them together.
QString schemaLevelMismatchText(int databaseLevel, const QString& location, bool english);

}  // namespace core
