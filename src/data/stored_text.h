// The rule for every text bound for the database, whatever way it comes in (an edited
// field, a statement's parameter, the statement itself): it is folded as
// win1256::fold says, and a character the database cannot hold, or a text longer than
// its column, is refused with a message naming the field before anything is written.
#pragma once
#include "data/data_error.h"

#include <QString>
#include <functional>
#include <optional>

namespace data {

// The refusals below speak the language data::englishMessages() says (data_error.h).

// The folded text; throws DataError naming `field` and the first character the database
// cannot hold. An empty `field` names the text itself.
QString storedText(const QString& text, const QString& field);
// Throws DataError naming `field` when the text is longer than `limit` characters
// (no limit when `limit` is 0 or less).
void checkLength(const QString& text, int limit, const QString& field);

// Numbers as typed: digits (Arabic-Indic ones too) after an optional sign, with at most
// one decimal separator ('.', ',' or the Arabic one) in a decimal. Nothing else.
std::optional<double> readDecimal(const QString& text);
// A whole number that fits in 64 bits.
std::optional<qint64> readWhole(const QString& text);
// The refusal of a number typed into `field` that is not one, or does not fit.
DataError notANumber(const QString& text, const QString& field, bool whole);
// The refusal of text that is no date for a date field.
DataError notADate(const QString& text, const QString& field);

}  // namespace data
