// The practice key: 32 random bytes kept in the database (table PRACTICE_KEY, one row),
// with which the stations sign the messages they send each other. Only the practice's
// users can read it; a station reads it once its user has logged in.
#pragma once
#include <QByteArray>
#include <QStringList>

namespace data { class Connection; }

namespace core {

// The table, for the upgrade.
QStringList practiceKeyStatements();
// Puts a fresh random key in the table when it holds none.
void ensurePracticeKey(data::Connection& db);
// The key; empty when there is none or it cannot be read.
QByteArray readPracticeKey(data::Connection& db);

}  // namespace core
