// The ".csv" reader: a list of values as a spreadsheet program saves it. The text is
// UTF-8 (with or without its byte-order mark) or, when it is not, Windows-1256; the
// separator is the one of comma, semicolon and tab that the first line holds most of,
// outside quotes. Quoted values may hold separators, doubled quotes and line breaks.
#include "patients/workbook/workbook_read.h"

#include <QFile>
#include <QStringDecoder>

namespace patients::workbook {

namespace {

QString decoded(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder arabic("windows-1256");
    if (!arabic.isValid())
        incorrect();
    return arabic(bytes);
}

QChar separatorOf(const QString& text)
{
    int counts[3] = {0, 0, 0};
    const QChar candidates[3] = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted)
            for (int k = 0; k < 3; ++k)
                counts[k] += c == candidates[k];
    }
    int best = 0;
    for (int k = 1; k < 3; ++k)
        if (counts[k] > counts[best])
            best = k;
    return candidates[best];
}

}  // namespace

Sheet readCsv(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxUncompressedBytes)
        incorrect();
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        incorrect();  // no text
    const QString text = decoded(bytes);
    const QChar separator = separatorOf(text);
    RangeBuilder range;
    int row = 0, column = 0;
    QString value;
    bool quoted = false, wasQuoted = false;
    const auto endValue = [&] {
        range.set(row, column, value);
        value.clear();
        wasQuoted = false;
        ++column;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                value += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c != QLatin1Char('\r') || i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n')) {
                value += c;  // a line break inside quotes is one line feed
            }
        } else if (c == QLatin1Char('"') && value.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == separator) {
            endValue();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endValue();
            ++row;
            column = 0;
        } else {
            value += c;
        }
    }
    if (quoted)
        incorrect();  // a quote never closed
    if (!value.isEmpty() || column > 0)
        endValue();
    return range.take();
}

}  // namespace patients::workbook
