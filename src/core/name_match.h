// The form of a name or typed text that searches compare: Latin letters case-folded;
// the Arabic letter forms a receptionist may write either way made one (أ إ آ as ا,
// ة as ه, ى as ي); Arabic diacritics and tatweel dropped.
#pragma once
#include <QString>
#include <QStringView>

namespace core {

QString matchForm(QStringView text);

}  // namespace core
