// The forms names and typed texts are compared in, for the patient search and the
// duplicate look-ups alike. One set of rules: Latin letters case-folded; the Arabic
// letter forms a receptionist may write either way made one (أ إ آ ٱ as ا, ة as ه, ى as
// ي); Arabic diacritics, tatweel and other combining marks dropped.
#pragma once
#include <QString>
#include <QStringView>

namespace core {

// The text with the rules applied and every other character kept as it is.
QString matchForm(QStringView text);

// A name as two spellings of the same person share it: the rules above, applied after
// the compatibility decomposition (so Latin accents fall away with the other marks), and
// the blanks between words made one, none at either end.
QString normalisedName(const QString& name);

// An SQL expression that puts the text column `column` into the form above, as far as the
// database's character set writes it: for comparing with matchForm() of a typed text in a
// statement. `column` is a column name of the program's own, never typed text.
QString sqlMatchForm(const QString& column);

// The digits of a telephone number (Arabic-Indic digits read as their Latin forms).
QString telephoneDigits(const QString& tel);

}  // namespace core
