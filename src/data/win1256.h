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

}  // namespace data::win1256
