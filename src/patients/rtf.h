// Rich text format, as the notes of the patient records are stored: a compact reader into
// a QTextDocument (rtf_read.cpp) and a writer from one (rtf_write.cpp). The reader knows what
// word processors write for notes (bold, italic, underline, fonts, sizes and colours, with
// the separate set for right-to-left scripts; bulleted and numbered lists, tables, PNG and
// JPEG pictures, paragraphs, alignment, code-page text through \ansicpg and \'hh, Unicode
// through \uN) and skips the rest.
#pragma once
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace patients::rtf {

// True when the bytes hold RTF ("{\rtf" after optional blanks).
bool isRtf(const QByteArray& bytes);

// Replaces the document's content with the RTF text. Bytes that are not RTF are read as
// plain text in the Windows-1256 code page.
void read(const QByteArray& bytes, QTextDocument& document);

// RTF for the document, 7-bit clean: Arabic through \ansicpg1256 and \'hh, characters
// outside the code page through \uN. Pictures whose data the document cannot give are
// left out.
QByteArray write(const QTextDocument& document);

}  // namespace patients::rtf
