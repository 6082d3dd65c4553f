// The text layer of the PDF files the program writes. Qt's PDF writer tells a reader which
// characters each glyph stands for from the font's character map alone, so the joined
// forms of Arabic letters (and ligatures) come out as presentation forms (U+FBxx, U+FExx)
// instead of the letters typed; a search for a name in the file then finds nothing.
#pragma once
#include <QByteArray>

namespace reports {

// The PDF with every glyph that stands for a presentation form mapped back to the letters
// it shows (its compatibility decomposition). Pages draw exactly as before; bytes that are
// not a PDF as Qt writes it come back unchanged.
QByteArray withLetterText(const QByteArray& pdf);

}  // namespace reports
