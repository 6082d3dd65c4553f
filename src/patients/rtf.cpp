// A compact RTF reader and writer over QTextDocument.
#include "patients/rtf.h"

#include "data/win1256.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QVector>

namespace patients::rtf {

namespace {

// ---- reading -------------------------------------------------------------------------

struct CharProps {
    // Character state carried by each group: it is copied on '{' and dropped on '}' as part of
    // GroupState.
    bool bold = false, italic = false, underline = false;
    int font = -1;       // index in the font table
    int halfPoints = 0;  // 0: the document's default size
    int color = 0;       // 0: automatic
};

// Paragraph state belongs to the reader, not to groups. A closing brace does not restore it; only
// \pard resets it.
struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    // alignSet tells an explicit \ql apart from the default, so read sets an alignment only where
    // one was written.
    bool alignSet = false;
    int leftTwips = 0, firstTwips = 0;
    bool rtl = false;
    bool bullet = false;
    bool numbered = false;
};

// Says where text in the current group goes. Text makes runs, the two tables collect font names
// and colors, and Skip and ListText drop their text.
enum class Dest { Text, Skip, FontTable, ColorTable, ListText };

struct GroupState {
    CharProps chars;
    Dest dest = Dest::Text;
    int uc = 1;
};

struct Run {
    QString text;
    CharProps chars;
};

struct Paragraph {
    ParaProps props;
    QVector<Run> runs;
};

struct Font {
    QString name;
    int codePage = 0;  // 0: the document's code page
};

int codePageOfCharset(int charset)
{
    // Charsets 178 to 180 give code page 1256. Any other charset, symbol included, returns 0, so
    // codePage() falls back to the document's code page.
    switch (charset) {
    case 178: case 179: case 180: return 1256;  // Arabic
        case 2: return 0;  // symbol: keep bytes as they come
    default: return 0;
    }
}

QString decodeByte(uchar b, int codePage)
{
    // ASCII bytes pass as they are; for example, 0x41 becomes 'A'. Under code page 1256 a byte is
    // decoded by win1256. Under 1252, bytes 0x80 to 0x9F are looked up in the table. Every other
    // byte becomes the code point of the same value.
    if (b < 0x80)
        return QString(QChar(b));
    if (codePage == 1256) {
        const char c = char(b);
        return data::win1256::decode(&c, 1);
    }
    if (codePage == 1252) {
        static const ushort high[32] = {0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x2C6, 0x2030, 0x160, 0x2039, 0x152, 0x8D, 0x17D, 0x8F,
                                        0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x9D, 0x17E, 0x178};
        // b - 0x80 is 0 to 31 here, which matches the 32 entries of the table.
        if (b < 0xA0)
            return QString(QChar(high[b - 0x80]));
    }
    return QString(QChar(b));
}

class Reader {
public:
    explicit Reader(const QByteArray& in) : m_in(in) {}

    // Reads the input in one pass. Braces push a copy of the group state and pop it, and a
    // backslash hands over to controlWord, which returns the next index. Raw CR and LF are
    // ignored, and any other byte is text.
    void run()
    {
        // The base state is never popped (endGroup always keeps one), so a surplus closing brace
        // cannot empty the stack.
        m_stack.push_back(GroupState{});
        const qsizetype n = m_in.size();
        qsizetype i = 0;
        while (i < n) {
            const char c = m_in[i];
            if (c == '{') {
                m_stack.push_back(m_stack.back());
                m_groupStart = true;
                ++i;
                continue;
            }
            if (c == '}') {
                endGroup();
                ++i;
                continue;
            }
            if (c == '\\') {
                i = controlWord(i + 1);
                m_groupStart = false;
                continue;
            }
            m_groupStart = false;
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            text(QString(QChar(uchar(c))), true);
            ++i;
        }
        // The last paragraph is closed without a break, so text after the final \par still becomes
        // a paragraph.
        finishParagraph(false);
    }

    QVector<Paragraph> paragraphs;
    QVector<Font> fonts;
    QVector<QColor> colors;
    // Stays 1252 until \ansicpg names another page.
    int documentCodePage = 1252;
    int defaultFont = 0;

private:
    GroupState& st() { return m_stack.back(); }

    void endGroup()
    {
        // A font entry whose semicolon never came is stored when its group closes.
        if (st().dest == Dest::FontTable && !m_fontName.isEmpty()) {
            storeFont();
        }
        if (m_stack.size() > 1)
            m_stack.pop_back();
    }

    void storeFont()
    {
        QString name = m_fontName.trimmed();
        if (name.endsWith(QLatin1Char(';')))
            name.chop(1);
        // Entries are placed by their \f number, and gaps become nameless fonts. For example, \f3
        // alone makes the table four long.
        if (m_fontIndex >= 0) {
            if (fonts.size() <= m_fontIndex)
                fonts.resize(m_fontIndex + 1);
            fonts[m_fontIndex].name = name;
            fonts[m_fontIndex].codePage = m_fontCodePage;
        }
        m_fontName.clear();
    }

    int codePage() const
    {
        // Uses the current font's code page when the table gives one. Otherwise it uses the code
        // page of \deff's font, and then the document's page.
        const int f = m_stack.back().chars.font >= 0 ? m_stack.back().chars.font : defaultFont;
        if (f >= 0 && f < fonts.size() && fonts[f].codePage != 0)
            return fonts[f].codePage;
        return documentCodePage;
    }

    void text(const QString& s, bool literalChar)
    {
        if (literalChar && m_skip > 0) {
            --m_skip;
            return;
        }
        switch (st().dest) {
        case Dest::Text: {
            Paragraph& p = current();
            // Text joins the last run while the character properties match, so a stream of plain
            // bytes builds one run rather than one run per byte.
            if (!p.runs.isEmpty() && sameChars(p.runs.back().chars, st().chars))
                p.runs.back().text += s;
            else
                p.runs.push_back(Run{s, st().chars});
            break;
        }
        // The font name grows one character at a time until its ';' stores it.
        case Dest::FontTable:
            m_fontName += s;
            if (s == QLatin1String(";"))
                storeFont();
            break;
        case Dest::ColorTable:
            // Each ';' closes one color. An entry with no components is an invalid QColor, which
            // stands for the automatic color; for example, the leading ';' of "{\colortbl ;" makes
            // entry 0 invalid.
            if (s == QLatin1String(";")) {
                colors.push_back(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
                m_red = m_green = m_blue = 0;
                m_colorSet = false;
            }
            break;
        default:
            break;
        }
    }

    static bool sameChars(const CharProps& a, const CharProps& b)
    {
        return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.font == b.font &&
               a.halfPoints == b.halfPoints && a.color == b.color;
    }

    Paragraph& current()
    {
        // A paragraph is created only on its first text, with the paragraph properties as they are
        // then. finishParagraph overwrites them with the state at the break.
        if (!m_open) {
            paragraphs.push_back(Paragraph{m_para, {}});
            m_open = true;
        }
        return paragraphs.back();
    }

    // An explicit break with no text still adds an empty paragraph, so \par\par gives a blank
    // line. The end of input, where explicitBreak is false, adds none.
    void finishParagraph(bool explicitBreak)
    {
        if (m_open) {
            paragraphs.back().props = m_para;
            m_open = false;
        } else if (explicitBreak) {
            paragraphs.push_back(Paragraph{m_para, {}});
        }
    }

    qsizetype controlWord(qsizetype i)
    {
        const qsizetype n = m_in.size();
        if (i >= n)
            return i;
        const char c = m_in[i];
        if (!std::isalpha(uchar(c))) {
            // Control symbols.
            switch (c) {
            case '\\': case '{': case '}': text(QString(QChar(uchar(c))), true); return i + 1;
            case '~': text(QString(QChar(0x00A0)), true); return i + 1;
            case '_': text(QString(QChar(0x2011)), true); return i + 1;
            case '-': return i + 1;
            // \* makes the group skipped and marks the next control word as starred, so apply can
            // still tell bullet words in that group.
            case '*': st().dest = Dest::Skip; m_starGroup = true; return i + 1;
            // A backslash before a line break acts like \par: it adds a newline to the run and
            // ends the paragraph.
            case '\r': case '\n': text(QStringLiteral("\n"), false); finishParagraph(true); return i + 1;
            case '\'': {
                bool ok = false;
                // \'hh reads up to two hex digits; when they do not parse, only the quote is used
                // up. For example, \'e1 gives byte 0xE1, which is decoded with the current code
                // page.
                const int b = QByteArray(m_in.constData() + i + 1, qMin<qsizetype>(2, n - i - 1)).toInt(&ok, 16);
                if (!ok)
                    return i + 1;
                if (m_skip > 0)
                    --m_skip;
                else
                    text(decodeByte(uchar(b), codePage()), false);
                return i + 3;
            }
            default: return i + 1;
            }
        }
        qsizetype j = i;
        // The control word is a run of letters. An optional signed number follows it, and one
        // space after it only ends the word.
        while (j < n && std::isalpha(uchar(m_in[j])))
            ++j;
        const QByteArray word = m_in.mid(i, j - i);
        bool hasArg = false;
        int arg = 0;
        if (j < n && (m_in[j] == '-' || std::isdigit(uchar(m_in[j])))) {
            qsizetype k = j + 1;
            while (k < n && std::isdigit(uchar(m_in[k])))
                ++k;
            arg = m_in.mid(j, k - j).toInt();
            hasArg = true;
            j = k;
        }
        if (j < n && m_in[j] == ' ')
            ++j;
        apply(word, hasArg, arg);
        return j;
    }

    void apply(const QByteArray& w, bool hasArg, int arg)
    {
        // The starred flag applies only to the control word read right after \*.
        const bool starred = m_starGroup;
        m_starGroup = false;
        GroupState& s = st();
        CharProps& ch = s.chars;
        // A toggle without a number, or with a nonzero number, turns on; for example, \b0 turns
        // bold off.
        const bool on = !hasArg || arg != 0;
        // Destinations.
        if (w == "fonttbl") { s.dest = Dest::FontTable; return; }
        if (w == "colortbl") { s.dest = Dest::ColorTable; return; }
        // List text is its own destination, and text() drops what it holds. It still marks the
        // paragraph as a bullet.
        if (w == "pntext" || w == "listtext") { s.dest = Dest::ListText; m_para.bullet = true; return; }
        if (w == "pn") { s.dest = Dest::Skip; m_para.bullet = true; return; }
        if (w == "stylesheet" || w == "info" || w == "pict" || w == "object" || w == "header" || w == "footer" ||
            w == "headerl" || w == "headerr" || w == "footerl" || w == "footerr" || w == "fldinst" ||
            w == "listtable" || w == "listoverridetable" || w == "rsidtbl" || w == "generator" || w == "themedata" ||
            w == "colorschememapping" || w == "latentstyles" || w == "datastore" || w == "xmlnstbl" ||
            w == "footnote" || w == "annotation" || w == "bkmkstart" || w == "bkmkend" || w == "pgdsctbl" ||
            w == "fontemb" || w == "fontfile" || w == "mmathPr" || w == "falt" || w == "panose") {
            s.dest = Dest::Skip;
            return;
        }
        // Inside a skipped starred group, words do nothing except that the pn family marks a
        // bullet.
        if (starred && s.dest == Dest::Skip) {
            // An unknown starred destination stays skipped; the \*\pn family marks a bullet.
            if (w.startsWith("pn"))
                m_para.bullet = true;
            return;
        }
        // Inside the font table, each \f starts a new entry (storing any name left over), and
        // \fcharset or \cpg sets that entry's code page.
        if (s.dest == Dest::FontTable) {
            if (w == "f" && hasArg) {
                if (!m_fontName.isEmpty())
                    storeFont();
                m_fontIndex = arg;
                m_fontCodePage = 0;
            } else if (w == "fcharset" && hasArg) {
                m_fontCodePage = codePageOfCharset(arg);
            } else if (w == "cpg" && hasArg) {
                m_fontCodePage = arg;
            }
            return;
        }
        if (s.dest == Dest::ColorTable) {
            if (w == "red") { m_red = arg; m_colorSet = true; }
            else if (w == "green") { m_green = arg; m_colorSet = true; }
            else if (w == "blue") { m_blue = arg; m_colorSet = true; }
            return;
        }
        if (w == "ansicpg" && hasArg) { documentCodePage = arg; return; }
        if (w == "deff" && hasArg) { defaultFont = arg; return; }
        if (w == "uc" && hasArg) { s.uc = qMax(0, arg); return; }
        if (w == "u" && hasArg) {
            const ushort code = ushort(arg < 0 ? arg + 65536 : arg);
            text(QString(QChar(code)), false);
            m_skip = s.uc;
            return;
        }
        // Paragraph numbering details, listed so they are not taken for text properties.
        if (w.startsWith("pn")) {
            if (w == "pnlvlbody" || w == "pndec")
                m_para.numbered = true;
            m_para.bullet = true;
            return;
        }
        if (w == "ls" || w == "ilvl") { m_para.bullet = true; return; }
        // From here on, words apply only to groups that carry text, so formatting and \par inside
        // skipped groups are ignored.
        if (s.dest != Dest::Text && s.dest != Dest::ListText)
            return;
        if (w == "par") { finishParagraph(true); return; }
        if (w == "line") { text(QString(QChar(QChar::LineSeparator)), false); return; }
        if (w == "tab") { if (s.dest == Dest::Text) text(QStringLiteral("\t"), false); return; }
        if (w == "emdash") { text(QString(QChar(0x2014)), false); return; }
        if (w == "endash") { text(QString(QChar(0x2013)), false); return; }
        if (w == "bullet") { text(QString(QChar(0x2022)), false); return; }
        if (w == "lquote") { text(QString(QChar(0x2018)), false); return; }
        if (w == "rquote") { text(QString(QChar(0x2019)), false); return; }
        if (w == "ldblquote") { text(QString(QChar(0x201C)), false); return; }
        if (w == "rdblquote") { text(QString(QChar(0x201D)), false); return; }
        // \pard resets the properties of the paragraphs still to come. Finished paragraphs keep
        // theirs.
        if (w == "pard") { m_para = ParaProps{}; return; }
        if (w == "plain") { ch = CharProps{}; return; }
        if (w == "b") { ch.bold = on; return; }
        if (w == "i") { ch.italic = on; return; }
        if (w == "ul") { ch.underline = on; return; }
        if (w == "ulnone") { ch.underline = false; return; }
        if (w == "f" && hasArg) { ch.font = arg; return; }
        if (w == "fs" && hasArg) { ch.halfPoints = arg; return; }
        if (w == "cf" && hasArg) { ch.color = arg; return; }
        if (w == "ql") { m_para.align = Qt::AlignLeft; m_para.alignSet = true; return; }
        if (w == "qr") { m_para.align = Qt::AlignRight; m_para.alignSet = true; return; }
        if (w == "qc") { m_para.align = Qt::AlignHCenter; m_para.alignSet = true; return; }
        if (w == "qj") { m_para.align = Qt::AlignJustify; m_para.alignSet = true; return; }
        if (w == "li" && hasArg) { m_para.leftTwips = arg; return; }
        if (w == "fi" && hasArg) { m_para.firstTwips = arg; return; }
        if (w == "rtlpar") { m_para.rtl = true; return; }
        if (w == "ltrpar") { m_para.rtl = false; return; }
    }

    const QByteArray& m_in;
    QVector<GroupState> m_stack;
    ParaProps m_para;
    bool m_open = false;
    bool m_groupStart = false;
    bool m_starGroup = false;
    int m_skip = 0;
    QString m_fontName;
    int m_fontIndex = -1;
    int m_fontCodePage = 0;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
};

// 15 twips to a pixel, from 1440 twips per inch and 96 pixels per inch. For example, \li720 gives
// 48 pixels, which gives back 720.
int twipsToPixels(int twips) { return qRound(twips / 15.0); }
int pixelsToTwips(qreal px) { return qRound(px * 15.0); }

// ---- writing -------------------------------------------------------------------------

void escapeInto(QByteArray& out, const QString& text)
{
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            // other control characters carry nothing
        } else {
            const QByteArray b = data::win1256::encode(QString(ch));
            // The round-trip test keeps characters that encode to '?', or decode to something
            // else, from being written as a wrong byte.
            if (b.size() == 1 && b[0] != '?' && data::win1256::decode(b) == QString(ch)) {
                out += "\\'";
                out += QByteArray::number(uchar(b[0]), 16).rightJustified(2, '0');
            } else {
                // The qint16 cast writes code units above 0x7FFF as negative numbers; for example,
                // 0x8000 becomes -32768, which the reader turns back by adding 65536.
                out += "\\u" + QByteArray::number(qint16(u)) + '?';
            }
        }
    }
}

}  // namespace

bool isRtf(const QByteArray& bytes)
{
    // Leading whitespace is allowed before {\rtf.
    return bytes.trimmed().startsWith("{\\rtf");
}

void read(const QByteArray& bytes, QTextDocument& document)
{
    // The document is cleared first, so empty bytes leave an empty note.
    document.clear();
    if (bytes.isEmpty())
        return;
    QTextCursor cursor(&document);
    // Bytes that are not RTF are taken as plain text in code page 1256.
    if (!isRtf(bytes)) {
        cursor.insertText(data::win1256::decode(bytes));
        return;
    }
    Reader reader(bytes);
    reader.run();
    // Trailing empty paragraph left by the final \par.
    while (reader.paragraphs.size() > 1 && reader.paragraphs.back().runs.isEmpty())
        reader.paragraphs.pop_back();

    QTextList* list = nullptr;
    bool listNumbered = false;
    bool first = true;
    for (const Paragraph& p : std::as_const(reader.paragraphs)) {
        QTextBlockFormat bf;
        // Left and right are made absolute, so a right-to-left block keeps the side that was
        // written.
        if (p.props.alignSet)
            bf.setAlignment(p.props.align == Qt::AlignLeft || p.props.align == Qt::AlignRight
                                ? (p.props.align | Qt::AlignAbsolute)
                                : p.props.align);
        bf.setLayoutDirection(p.props.rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // Bullet paragraphs take their indent from the list, so their \li and \fi are not applied.
        if (!p.props.bullet) {
            bf.setLeftMargin(twipsToPixels(p.props.leftTwips));
            bf.setTextIndent(twipsToPixels(p.props.firstTwips));
        }
        // The first paragraph formats the document's existing empty block instead of adding a new
        // one in front of it.
        if (first)
            cursor.setBlockFormat(bf);
        else
            cursor.insertBlock(bf);
        first = false;
        if (p.props.bullet) {
            // Bullet paragraphs that follow each other and have the same kind share one list. A
            // switch between bullets and numbers, or a plain paragraph in between, starts a new
            // list.
            if (list && listNumbered == p.props.numbered) {
                list->add(cursor.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(p.props.numbered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
                list = cursor.createList(lf);
                listNumbered = p.props.numbered;
            }
        } else {
            list = nullptr;
        }
        for (const Run& r : p.runs) {
            QTextCharFormat cf;
            cf.setFontWeight(r.chars.bold ? QFont::Bold : QFont::Normal);
            cf.setFontItalic(r.chars.italic);
            cf.setFontUnderline(r.chars.underline);
            // A run without a font uses the \deff font. An index outside the table, or a nameless
            // font, keeps the default family.
            const int f = r.chars.font >= 0 ? r.chars.font : reader.defaultFont;
            if (f >= 0 && f < reader.fonts.size() && !reader.fonts[f].name.isEmpty())
                cf.setFontFamilies({reader.fonts[f].name});
            // Sizes are in half points, so \fs24 gives 12 points.
            if (r.chars.halfPoints > 0)
                cf.setFontPointSize(r.chars.halfPoints / 2.0);
            // Color 0, and indexes outside the table or pointing at an invalid entry, keep the
            // default color.
            if (r.chars.color > 0 && r.chars.color < reader.colors.size() && reader.colors[r.chars.color].isValid())
                cf.setForeground(reader.colors[r.chars.color]);
            cursor.insertText(r.text, cf);
        }
    }
}

QByteArray write(const QTextDocument& document)
{
    QStringList fonts;
    QVector<QColor> colors;
    // Fonts are numbered in order of first use, so the first family written is \f0, which \deff0
    // then names as the default.
    const auto fontIndex = [&](const QTextCharFormat& f) {
        QString family = f.fontFamilies().toStringList().value(0);
        if (family.isEmpty())
            family = document.defaultFont().family();
        if (family.isEmpty())
            family = QStringLiteral("Arial");
        int i = int(fonts.indexOf(family));
        if (i < 0) {
            fonts << family;
            i = int(fonts.size()) - 1;
        }
        return i;
    };
    // Color indexes start at 1 because the table is written with an empty first entry; 0 means no
    // color is written.
    const auto colorIndex = [&](const QTextCharFormat& f) {
        if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
            return 0;
        const QColor c = f.foreground().color();
        int i = int(colors.indexOf(c));
        if (i < 0) {
            colors << c;
            i = int(colors.size()) - 1;
        }
        return i + 1;
    };

    QByteArray body;
    // When the document's default font has no point size, 10 points is used, which is written as
    // \fs20.
    const double defaultSize = document.defaultFont().pointSizeF() > 0 ? document.defaultFont().pointSizeF() : 10.0;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        // Every block starts with \pard, so paragraph properties do not carry over from the block
        // before.
        body += "\\pard";
        if (bf.layoutDirection() == Qt::RightToLeft)
            body += "\\rtlpar";
        const Qt::Alignment a = bf.alignment();
        if (a & Qt::AlignHCenter)
            body += "\\qc";
        else if (a & Qt::AlignJustify)
            body += "\\qj";
        else if (a & Qt::AlignRight)
            body += "\\qr";
        else if (bf.hasProperty(QTextFormat::BlockAlignment))
            body += "\\ql";
        if (QTextList* list = b.textList()) {
            const bool numbered = list->format().style() == QTextListFormat::ListDecimal;
            // Items are numbered from 1: itemNumber is 0-based, so the first item writes "1.".
            if (numbered)
                body += "{\\pntext\\f0 " + QByteArray::number(list->itemNumber(b) + 1) +
                        ".\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360}";
            else
                body += "{\\pntext\\f0 \\'95\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent360{\\pntxtb\\'95}}";
            // List paragraphs always get a fixed hanging indent, \li720 with \fi-360, and their
            // own margins are not written.
            body += "\\fi-360\\li720";
        } else {
            const int li = pixelsToTwips(bf.leftMargin());
            const int fi = pixelsToTwips(bf.textIndent());
            if (li)
                body += "\\li" + QByteArray::number(li);
            if (fi)
                body += "\\fi" + QByteArray::number(fi);
        }
        body += ' ';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat f = frag.charFormat();
            // Each fragment is its own group and always names its font and size; for example, a
            // 12-point fragment writes \fs24.
            body += "{\\f" + QByteArray::number(fontIndex(f));
            const double size = f.fontPointSize() > 0 ? f.fontPointSize() : defaultSize;
            body += "\\fs" + QByteArray::number(qRound(size * 2));
            if (const int c = colorIndex(f))
                body += "\\cf" + QByteArray::number(c);
            if (f.fontWeight() >= QFont::Bold)
                body += "\\b";
            if (f.fontItalic())
                body += "\\i";
            if (f.fontUnderline())
                body += "\\ul";
            body += ' ';
            escapeInto(body, frag.text());
            body += '}';
        }
        // \par is written only between blocks, so reading the output back gives the same number of
        // blocks.
        if (b.next().isValid())
            body += "\\par\n";
    }

    // The header declares code page 1256, which matches the byte escapes written by escapeInto.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1256\\deff0\\deflang1025{\\fonttbl";
    // The font table is never empty, so \deff0 always names a font.
    if (fonts.isEmpty())
        fonts << (document.defaultFont().family().isEmpty() ? QStringLiteral("Arial") : document.defaultFont().family());
    for (int i = 0; i < fonts.size(); ++i) {
        // Every font is written with charset 178, which the reader maps back to code page 1256.
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset178 ";
        escapeInto(out, fonts[i]);
        out += ";}";
    }
    out += "}";
    if (!colors.isEmpty()) {
        // The leading ';' writes the empty entry 0 that colorIndex counts on.
        out += "{\\colortbl ;";
        for (const QColor& c : std::as_const(colors))
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                   QByteArray::number(c.blue()) + ';';
        out += "}";
    }
    out += "\n\\viewkind4\\uc1 ";
    out += body;
    out += "}\n";
    return out;
}

}  // namespace patients::rtf
