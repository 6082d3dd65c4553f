// Parameter markers in statement texts: ":name" becomes a positional marker and "::"
// passes one colon through. Quoted literals and comments are left alone.
#pragma once
#include <QString>
#include <QStringList>

namespace data {

struct ParsedSql {
    QString sql;          // with '?' for every parameter
    QStringList params;   // parameter names in order of appearance, upper case
};

ParsedSql parseParams(const QString& text);

// Text placed between the quotes of an SQL literal: every quote doubled, so that the
// literal ends where the statement says and nowhere else.
QString literalText(const QString& text);
// The same inside its quotes: 'text'.
QString quotedLiteral(const QString& text);

}  // namespace data
