// Number counters: single-row tables whose NEXT_ holds the next number to give. A draw
// is one statement (update and return), so stations never receive the same number.
#pragma once
#include <QString>

namespace data { class Connection; }

namespace core {

// Returns the number drawn from the counter table and advances it. A table without a
// row gives 0 and then holds 1.
int drawNumber(data::Connection& db, const QString& counterTable);
// Draws count numbers in one statement; returns the first, the others follow it.
int drawNumbers(data::Connection& db, const QString& counterTable, int count);

// Gives a drawn number back: the counter steps back only when nobody has drawn since.
// Returns whether it did.
bool giveBackNumber(data::Connection& db, const QString& counterTable, int drawn);

}  // namespace core
