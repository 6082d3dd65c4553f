// Conversion between the database's single-byte Arabic code page (Windows-1256) and
// QString. Used at the engine boundary only.
#pragma once
#include <QByteArray>
#include <QString>

namespace data::win1256 {

QString decode(const char* bytes, qsizetype length);
inline QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }
// Characters the code page lacks become '?'.
QByteArray encode(const QString& text);

// Text as the database should store it: Arabic-Indic and extended Arabic-Indic digits
// become 0-9, and letters the code page lacks but holds a twin of become that twin
// (Farsi yeh as yeh, presentation forms as their letters), and Arabic marks it lacks
// (the small alef above, Quranic signs) go, their letters kept. Other characters stay.
QString fold(const QString& text);
// Whether fold drops a mark from the text.
bool dropsMarks(const QString& text);
// Where the first character the code page cannot hold begins, or -1.
qsizetype firstUnencodable(const QString& text);

}  // namespace data::win1256
