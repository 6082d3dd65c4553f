// Reading RTF into a QTextDocument.
//
// Text is read in two passes: a tokenizer that turns the RTF into paragraphs, tables and
// pictures with the character and paragraph properties in force, and a builder that puts them
// into the document. Formatting that word processors keep apart for right-to-left scripts
// (\ab, \ai, \af, \afs under \rtlch) is applied to the characters of those scripts.
#include "patients/rtf.h"

#include "data/win1256.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVector>

namespace patients::rtf {

namespace {

// What a character shows: the result of the Latin and the associated properties for it.
struct Props {
    // Two characters join the same Run only when every field here compares equal, so any change of
    // font, size, colour, style or picture index starts a new run.
    bool bold = false, italic = false, underline = false;
    int font = -1;       // index in the font table; -1: the document's default font
    int halfPoints = 0;  // 0: the document's default size
    int color = 0;       // 0: automatic
    int image = -1;      // index of a picture; the run's text is one U+FFFC
    // text() compares a new character's Props with the last run's using this. A picture's image
    // index differs from the -1 of text, so text after a picture always starts a new run.
    bool operator==(const Props&) const = default;
};

// The properties set by the control words of a group.
struct CharState {
    // run() copies the enclosing group's CharState into each new group and pops it at '}', so any
    // setting made inside braces ends with them.
    bool bold = false, italic = false, underline = false;
    int font = -1, halfPoints = 0, color = 0;
    // Associated properties for right-to-left scripts; -1 (or 0 for the size): as the Latin ones.
    int abold = -1, aitalic = -1, afont = -1, ahalfPoints = 0;
    int dir = 0;  // 1: \rtlch, -1: \ltrch, 0: neither
};

// ParaProps lives in Reader::m_para, outside the group stack, so it outlasts the group that set
// it. Only \pard resets it, and finishParagraph copies it into each paragraph it ends.
struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    bool alignSet = false;
    int leftTwips = 0, firstTwips = 0;
    bool rtl = false;
    bool list = false;
    int nfc = -1;  // the numbering (\levelnfc values, 23 a bullet); -1: not known from the paragraph's own words
    // ls stays 0 outside list overrides; listStyle looks up the list table only when ls is above
    // 0.
    int ls = 0, ilvl = 0;
    bool inTable = false;
};

// Dest says where the text and control words of the current group go. Skip drops both until the
// group closes.
enum class Dest { Text, Skip, FontTable, ColorTable, ListText, Pn, ListTable, ListOverride, Pict };

struct GroupState {
    CharState chars;
    Dest dest = Dest::Text;
    int uc = 1;
};

struct Run {
    QString text;
    Props props;
};

struct Paragraph {
    ParaProps props;
    QVector<Run> runs;
    QString listText;  // the number or bullet the writer put before the paragraph
};

struct Row {
    QVector<QVector<Paragraph>> cells;
    QVector<int> rightTwips;  // \cellx of each cell
};

// A paragraph, or a table when rows is not empty.
struct Block {
    // The builder writes a table when rows is not empty and otherwise writes para.
    Paragraph para;
    QVector<Row> rows;
};

struct Font {
    QString name;
    int codePage = 0;  // 0: the document's code page
};

struct Picture {
    QByteArray data;
    QString format;  // "png" or "jpeg"; anything else is dropped
    // goalw and goalh are in twips and scalex and scaley are percentages. insertRun multiplies the
    // goal size by the scale.
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    // Hex digits collected from the picture's text. endPicture puts their decoded bytes in front
    // of any \bin data.
    QByteArray hex;
};

// Maps a \fcharset value to a code page. 0 means the font has none of its own, so codePage() falls
// back to documentCodePage.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 178: case 179: case 180: return 1256;  // Arabic
    default: return 0;
    }
}

// Bytes below 0x80 are taken as they are. Under 1256 the byte goes through win1256::decode; under
// 1252 only 0x80..0x9F go through the table. Every other byte becomes the code point of its own
// value, so 0xE9 gives U+00E9.
QString decodeByte(uchar b, int codePage)
{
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
        // The table only covers 0x80..0x9F; bytes from 0xA0 fall through to their own code point.
        if (b < 0xA0)
            return QString(QChar(high[b - 0x80]));
    }
    return QString(QChar(b));
}

// Only DirR and DirAL count as right-to-left letters. Digits and blanks match neither test, so
// propsFor decides their direction from context.
bool isRtlLetter(QChar c)
{
    const QChar::Direction d = c.direction();
    return d == QChar::DirR || d == QChar::DirAL;
}

bool isLtrLetter(QChar c) { return c.direction() == QChar::DirL; }

// Reader is the first pass. run() walks the bytes once and leaves its results in the public
// blocks, fonts, colors and pictures, which Builder then reads.
class Reader {
public:
    explicit Reader(const QByteArray& in) : m_in(in) {}

    void run()
    {
        // The base group is pushed first and endGroup never pops it, so st() always has a state,
        // even with unbalanced braces.
        m_stack.push_back(GroupState{});
        const qsizetype n = m_in.size();
        qsizetype i = 0;
        while (i < n) {
            const char c = m_in[i];
            if (c == '{') {
                m_stack.push_back(m_stack.back());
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
                continue;
            }
            // Bare line breaks in the stream are dropped; only a backslash before a newline ends a
            // paragraph.
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            text(QString(QChar(uchar(c))), true);
            ++i;
        }
        // finishParagraph(false) adds the last paragraph only when it holds text, so input ending
        // in \par gains no extra paragraph here. endTable then flushes a table still pending.
        finishParagraph(false);
        endTable();
    }

    QVector<Block> blocks;
    QVector<Font> fonts;
    QVector<QColor> colors;
    QVector<Picture> pictures;
    // Stays 1252 unless \ansicpg gives another page.
    int documentCodePage = 1252;
    int defaultFont = 0;

private:
    GroupState& st() { return m_stack.back(); }

    // A last font entry without ';' is stored when the font table closes. A picture ends only when
    // the outermost \pict group closes, since nested plain groups inherit Dest::Pict. Its parent
    // is passed so endPicture can check that the parent is Text.
    void endGroup()
    {
        if (st().dest == Dest::FontTable && !m_fontName.isEmpty())
            storeFont();
        if (st().dest == Dest::Pict && m_stack.size() > 1 && m_stack[m_stack.size() - 2].dest != Dest::Pict)
            endPicture(m_stack[m_stack.size() - 2]);
        if (m_stack.size() > 1)
            m_stack.pop_back();
    }

    // The trailing ';' is cut off. The vector grows to the index, so \f3 as the first entry leaves
    // entries 0..2 with empty names and code page 0. An entry read before any \f (index -1) is
    // dropped.
    void storeFont()
    {
        QString name = m_fontName.trimmed();
        if (name.endsWith(QLatin1Char(';')))
            name.chop(1);
        if (m_fontIndex >= 0) {
            if (fonts.size() <= m_fontIndex)
                fonts.resize(m_fontIndex + 1);
            fonts[m_fontIndex].name = name;
            fonts[m_fontIndex].codePage = m_fontCodePage;
        }
        m_fontName.clear();
    }

    // The code page for \'hh bytes follows the group, not the character: under \rtlch with \afN
    // set, font N is used, otherwise \f or \deff. A font out of range or without a code page gives
    // documentCodePage.
    int codePage() const
    {
        const CharState& ch = m_stack.back().chars;
        int f = ch.font >= 0 ? ch.font : defaultFont;
        if (ch.dir > 0 && ch.afont >= 0)
            f = ch.afont;
        if (f >= 0 && f < fonts.size() && fonts[f].codePage != 0)
            return fonts[f].codePage;
        return documentCodePage;
    }

    // What a character shows under the group's properties: letters of right-to-left scripts,
    // and the blanks and digits of a \rtlch run, take the associated properties.
    Props propsFor(QChar c)
    {
        // Neutral characters take the group's \rtlch or \ltrch first, then the direction of the
        // paragraph's last strong letter, then the paragraph's \rtlpar. So "12" right after an
        // Arabic letter, with neither word set, takes the associated bold, italic, font and size.
        const CharState& s = st().chars;
        bool rtl;
        if (isRtlLetter(c))
            rtl = true;
        else if (isLtrLetter(c))
            rtl = false;
        else
            rtl = s.dir != 0 ? s.dir > 0 : m_lastStrong != 0 ? m_lastStrong > 0 : m_para.rtl;
        // Only strong letters update m_lastStrong, so digits and blanks never change the context
        // for the characters after them.
        if (isRtlLetter(c) || isLtrLetter(c))
            m_lastStrong = rtl ? 1 : -1;
        Props p;
        p.underline = s.underline;
        p.color = s.color;
        // abold and aitalic at -1 and ahalfPoints at 0 mean "not set", and the Latin value is
        // used. Underline and colour have no associated form.
        p.bold = rtl && s.abold >= 0 ? s.abold > 0 : s.bold;
        p.italic = rtl && s.aitalic >= 0 ? s.aitalic > 0 : s.italic;
        p.font = rtl && s.afont >= 0 ? s.afont : s.font;
        p.halfPoints = rtl && s.ahalfPoints > 0 ? s.ahalfPoints : s.halfPoints;
        return p;
    }

    void text(const QString& s, bool literalChar)
    {
        if (literalChar && m_skip > 0) {
            --m_skip;
            return;
        }
        switch (st().dest) {
        case Dest::Text: {
            // current() opens the paragraph on its first character, so control words alone never
            // create one.
            Paragraph& p = current();
            for (const QChar c : s) {
                const Props props = propsFor(c);
                if (!p.runs.isEmpty() && p.runs.back().props == props)
                    p.runs.back().text += c;
                else
                    p.runs.push_back(Run{QString(c), props});
            }
            break;
        }
        case Dest::ListText:
            m_listText += s;
            break;
        // Characters arrive one at a time, so a lone ';' ends the current font entry.
        case Dest::FontTable:
            m_fontName += s;
            if (s == QLatin1String(";"))
                storeFont();
            break;
        // Text in the colour table matters only at ';'. Each ';' adds one colour, and an entry
        // with no \red, \green or \blue becomes an invalid QColor, which insertRun never applies.
        case Dest::ColorTable:
            if (s == QLatin1String(";")) {
                colors.push_back(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
                m_red = m_green = m_blue = 0;
                m_colorSet = false;
            }
            break;
        // Only hex digits are kept, so blanks and line breaks inside the picture data do no harm.
        case Dest::Pict:
            for (const QChar c : s)
                if (std::isxdigit(uchar(c.toLatin1())))
                    m_picture.hex += c.toLatin1();
            break;
        default:
            break;
        }
    }

    // The paragraph is opened with the properties in force at that moment. finishParagraph
    // replaces them with those in force at its end.
    Paragraph& current()
    {
        if (!m_open) {
            m_paragraph = Paragraph{m_para, {}, {}};
            m_open = true;
        }
        return m_paragraph;
    }

    // explicitBreak is true for \par and backslash-newline, which produce a paragraph even when it
    // is empty. With false, only an open paragraph is ended.
    void finishParagraph(bool explicitBreak)
    {
        if (!m_open && !explicitBreak)
            return;
        Paragraph p = m_open ? m_paragraph : Paragraph{m_para, {}, {}};
        // Paragraph words may come after the text; taking m_para at the paragraph's end lets words
        // such as \qc anywhere before \par apply.
        p.props = m_para;
        p.listText = m_listText;
        m_listText.clear();
        m_open = false;
        // Direction context does not carry over into the next paragraph.
        m_lastStrong = 0;
        // m_para.inTable stays set until \pard, so every paragraph until then goes into the
        // current cell.
        if (p.props.inTable) {
            m_cell.push_back(p);
            return;
        }
        // A paragraph outside a table first closes any pending table, so the table's block comes
        // before it in blocks.
        endTable();
        blocks.push_back(Block{p, {}});
    }

    // Setting inTable sends the paragraph being closed into the cell, even without \intbl.
    void endCell()
    {
        m_para.inTable = true;
        if (m_open)
            finishParagraph(false);
        // A cell's last paragraph mark comes before \cell; it leaves no empty paragraph.
        if (m_cell.size() > 1 && m_cell.back().runs.isEmpty())
            m_cell.pop_back();
        m_row.cells.push_back(m_cell);
        m_cell.clear();
    }

    // The first row opens a new table block. Later rows append to blocks.back() until endTable
    // clears m_inTable. A row with no cells adds nothing.
    void endRow()
    {
        if (m_open || !m_cell.isEmpty())
            endCell();
        if (m_row.cells.isEmpty())
            return;
        if (!m_inTable) {
            blocks.push_back(Block{});
            m_inTable = true;
        }
        blocks.back().rows.push_back(m_row);
        m_row = Row{};
    }

    void endTable()
    {
        if (!m_cell.isEmpty() || !m_row.cells.isEmpty())
            endRow();
        m_inTable = false;
    }

    // A picture without \pngblip or \jpegblip has an empty format and is dropped. So is one whose
    // parent group is not Text.
    void endPicture(GroupState& parent)
    {
        Picture pic = m_picture;
        m_picture = Picture{};
        if (pic.format.isEmpty() || parent.dest != Dest::Text)
            return;  // metafiles and other formats are left out
        pic.data = QByteArray::fromHex(pic.hex) + pic.data;
        pic.hex.clear();
        // Data Qt cannot decode is dropped, so each stored picture decodes; insertRun relies on
        // this for its size.
        if (QImage::fromData(pic.data).isNull())
            return;
        pictures.push_back(pic);
        Paragraph& p = current();
        // The picture takes the character properties in force. U+FFFC is not a strong letter, so
        // it leaves m_lastStrong unchanged.
        Props props = propsFor(QChar(QChar::ObjectReplacementCharacter));
        props.image = int(pictures.size()) - 1;
        p.runs.push_back(Run{QString(QChar(QChar::ObjectReplacementCharacter)), props});
    }

    // i is the index just after the backslash. The return value is the index of the first byte not
    // yet read.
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
            // \* turns the group to Skip at once. A known destination word right after it
            // (\*\listtable, for example) still sets its own destination in apply, while unknown
            // ones stay skipped.
            case '*': st().dest = Dest::Skip; m_starGroup = true; return i + 1;
            // A backslash before a line break ends a paragraph as \par does.
            case '\r': case '\n':
                if (st().dest == Dest::Text)
                    finishParagraph(true);
                return i + 1;
            case '\'': {
                bool ok = false;
                // Reads up to two hex digits without running past the end. If they do not parse,
                // only the quote is consumed.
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
        while (j < n && std::isalpha(uchar(m_in[j])))
            ++j;
        const QByteArray word = m_in.mid(i, j - i);
        bool hasArg = false;
        int arg = 0;
        // An optional signed number follows the letters and becomes the argument.
        if (j < n && (m_in[j] == '-' || std::isdigit(uchar(m_in[j])))) {
            qsizetype k = j + 1;
            while (k < n && std::isdigit(uchar(m_in[k])))
                ++k;
            arg = m_in.mid(j, k - j).toInt();
            hasArg = true;
            j = k;
        }
        // One space after a control word is its delimiter, not text.
        if (j < n && m_in[j] == ' ')
            ++j;
        // \binN data is raw and must not be parsed as RTF. It is cut off at the end of input and
        // kept only inside a picture.
        if (word == "bin" && hasArg && arg > 0) {
            // Binary picture data follows the word.
            const qsizetype len = qMin<qsizetype>(arg, n - j);
            if (st().dest == Dest::Pict)
                m_picture.data += m_in.mid(j, len);
            return j + len;
        }
        apply(word, hasArg, arg);
        return j;
    }

    // Words inside \listtable and \listoverridetable: which lists are numbered.
    void applyListTable(const QByteArray& w, bool hasArg, int arg)
    {
        // \list clears the levels and each \listlevel adds one, decimal (0) by default, until
        // \levelnfc sets it. \listid stores the levels collected so far, so levels after it in the
        // same list are not recorded.
        if (st().dest == Dest::ListTable) {
            if (w == "list") m_levels.clear();
            else if (w == "listlevel") m_levels.push_back(0);
            else if ((w == "levelnfc" || w == "levelnfcn") && hasArg && !m_levels.isEmpty()) m_levels.back() = arg;
            else if (w == "listid" && hasArg) m_listLevels[arg] = m_levels;
        } else {
            // \listid inside an override is remembered, and the \ls after it maps to that list.
            if (w == "listid" && hasArg) m_overrideList = arg;
            else if (w == "ls" && hasArg) m_listOfOverride[arg] = m_overrideList;
        }
    }

    // Other picture words are ignored. Picture data is kept only when one of the two blip words
    // sets a format.
    void applyPicture(const QByteArray& w, bool hasArg, int arg)
    {
        if (w == "pngblip") m_picture.format = QStringLiteral("png");
        else if (w == "jpegblip") m_picture.format = QStringLiteral("jpeg");
        else if (w == "picw" && hasArg) m_picture.picw = arg;
        else if (w == "pich" && hasArg) m_picture.pich = arg;
        else if (w == "picwgoal" && hasArg) m_picture.goalw = arg;
        else if (w == "pichgoal" && hasArg) m_picture.goalh = arg;
        else if (w == "picscalex" && hasArg) m_picture.scalex = arg;
        else if (w == "picscaley" && hasArg) m_picture.scaley = arg;
    }

    void apply(const QByteArray& w, bool hasArg, int arg)
    {
        // Taken and cleared first, so only the word right after \* sees it.
        const bool starred = m_starGroup;
        m_starGroup = false;
        GroupState& s = st();
        CharState& ch = s.chars;
        // A word with no argument or a non-zero one turns its property on: \b sets bold and \b0
        // clears it.
        const bool on = !hasArg || arg != 0;
        // Destinations.
        if (w == "fonttbl") { s.dest = Dest::FontTable; return; }
        if (w == "colortbl") { s.dest = Dest::ColorTable; return; }
        if (w == "listtable") { s.dest = Dest::ListTable; return; }
        if (w == "listoverridetable") { s.dest = Dest::ListOverride; return; }
        // The list marker the writer typed goes into m_listText; finishParagraph attaches it to
        // the paragraph that owns it.
        if (w == "pntext" || w == "listtext") {
            s.dest = Dest::ListText;
            m_para.list = true;
            m_listText.clear();
            return;
        }
        if (w == "pn") { s.dest = Dest::Pn; m_para.list = true; return; }
        if (w == "pict") {
            // A \pict that is not in Text (for example within \nonshppict, which is skipped) is
            // skipped.
            s.dest = s.dest == Dest::Text ? Dest::Pict : Dest::Skip;
            m_picture = Picture{};
            return;
        }
        // \shppict's group reads as text, so the \pict inside it is taken.
        if (w == "shppict") { s.dest = Dest::Text; return; }  // the picture in its modern form
        if (w == "nonshppict" || w == "stylesheet" || w == "info" || w == "object" || w == "header" ||
            w == "footer" || w == "headerl" || w == "headerr" || w == "footerl" || w == "footerr" ||
            w == "fldinst" || w == "rsidtbl" || w == "generator" || w == "themedata" ||
            w == "colorschememapping" || w == "latentstyles" || w == "datastore" || w == "xmlnstbl" ||
            w == "footnote" || w == "annotation" || w == "bkmkstart" || w == "bkmkend" || w == "pgdsctbl" ||
            w == "fontemb" || w == "fontfile" || w == "mmathPr" || w == "falt" || w == "panose" ||
            w == "userprops" || w == "ftnsep") {
            s.dest = Dest::Skip;
            return;
        }
        switch (s.dest) {
        case Dest::Skip:
            return;  // an unknown starred destination, or one the note has no use for
        case Dest::FontTable:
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
        case Dest::ColorTable:
            if (w == "red") { m_red = arg; m_colorSet = true; }
            else if (w == "green") { m_green = arg; m_colorSet = true; }
            else if (w == "blue") { m_blue = arg; m_colorSet = true; }
            return;
        case Dest::ListTable:
        case Dest::ListOverride:
            applyListTable(w, hasArg, arg);
            return;
        case Dest::Pict:
            applyPicture(w, hasArg, arg);
            return;
        // These values match \levelnfc numbering, so listStyle reads both the same way.
        case Dest::Pn:
            if (w == "pndec" || w == "pnord" || w == "pncard" || w == "pnordt") m_para.nfc = 0;
            else if (w == "pnucrm") m_para.nfc = 1;
            else if (w == "pnlcrm") m_para.nfc = 2;
            else if (w == "pnucltr") m_para.nfc = 3;
            else if (w == "pnlcltr") m_para.nfc = 4;
            else if (w == "pnlvlblt") m_para.nfc = 23;
            return;
        case Dest::Text:
        case Dest::ListText:
            break;
        }
        if (starred)
            return;
        // Bytes read after this decode through the new code page; earlier ones keep the old one.
        if (w == "ansicpg" && hasArg) { documentCodePage = arg; return; }
        if (w == "deff" && hasArg) { defaultFont = arg; return; }
        // Negative counts are clamped to 0.
        if (w == "uc" && hasArg) { s.uc = qMax(0, arg); return; }
        if (w == "u" && hasArg) {
            const ushort code = ushort(arg < 0 ? arg + 65536 : arg);
            text(QString(QChar(code)), false);
            // Set after the character is added, so only the characters that follow count as
            // fallback.
            m_skip = s.uc;
            return;
        }
        // \ls and \ilvl also apply inside \listtext, where the marker's paragraph is being
        // described.
        if (w == "ls" && hasArg) { m_para.list = true; m_para.ls = arg; return; }
        if (w == "ilvl" && hasArg) { m_para.ilvl = arg; return; }
        // Other words inside the typed marker are ignored, so its formatting does not reach the
        // paragraph.
        if (s.dest == Dest::ListText)
            return;
        // Tables.
        if (w == "intbl") { m_para.inTable = true; return; }
        if (w == "cell") { endCell(); return; }
        if (w == "row") { endRow(); return; }
        // Each row definition starts a new list of cell boundaries.
        if (w == "trowd") { m_row.rightTwips.clear(); return; }
        if (w == "cellx" && hasArg) { m_row.rightTwips.push_back(arg); return; }
        // Paragraphs and characters.
        if (w == "par") { finishParagraph(true); return; }
        if (w == "line") { text(QString(QChar(QChar::LineSeparator)), false); return; }
        if (w == "tab") { text(QStringLiteral("\t"), false); return; }
        if (w == "emdash") { text(QString(QChar(0x2014)), false); return; }
        if (w == "endash") { text(QString(QChar(0x2013)), false); return; }
        if (w == "bullet") { text(QString(QChar(0x2022)), false); return; }
        if (w == "lquote") { text(QString(QChar(0x2018)), false); return; }
        if (w == "rquote") { text(QString(QChar(0x2019)), false); return; }
        if (w == "ldblquote") { text(QString(QChar(0x201C)), false); return; }
        if (w == "rdblquote") { text(QString(QChar(0x201D)), false); return; }
        // This also clears inTable, so a paragraph after \pard without \intbl ends the table.
        if (w == "pard") { m_para = ParaProps{}; return; }
        // Resets only the current group's character state; the outer groups keep theirs.
        if (w == "plain") { ch = CharState{}; return; }
        if (w == "b") { ch.bold = on; return; }
        if (w == "i") { ch.italic = on; return; }
        if (w == "ab") { ch.abold = on ? 1 : 0; return; }
        if (w == "ai") { ch.aitalic = on ? 1 : 0; return; }
        if (w == "ul") { ch.underline = on; return; }
        if (w == "ulnone") { ch.underline = false; return; }
        if (w == "f" && hasArg) { ch.font = arg; return; }
        if (w == "af" && hasArg) { ch.afont = arg; return; }
        if (w == "fs" && hasArg) { ch.halfPoints = arg; return; }
        if (w == "afs" && hasArg) { ch.ahalfPoints = arg; return; }
        if (w == "cf" && hasArg) { ch.color = arg; return; }
        if (w == "rtlch") { ch.dir = 1; return; }
        if (w == "ltrch") { ch.dir = -1; return; }
        if (w == "ql") { m_para.align = Qt::AlignLeft; m_para.alignSet = true; return; }
        if (w == "qr") { m_para.align = Qt::AlignRight; m_para.alignSet = true; return; }
        if (w == "qc") { m_para.align = Qt::AlignHCenter; m_para.alignSet = true; return; }
        if (w == "qj") { m_para.align = Qt::AlignJustify; m_para.alignSet = true; return; }
        if (w == "li" && hasArg) { m_para.leftTwips = arg; return; }
        if (w == "fi" && hasArg) { m_para.firstTwips = arg; return; }
        if (w == "rtlpar") { m_para.rtl = true; return; }
        if (w == "ltrpar") { m_para.rtl = false; return; }
    }

public:
    // How a list paragraph is numbered: from its own words, its list's definition, or the
    // number its writer put before it.
    QTextListFormat::Style listStyle(const Paragraph& p) const
    {
        // The paragraph's own \pn words come first. Next comes the list definition, via \ls to
        // \listid and then the \ilvl-th level. Last comes the typed marker: "1." or "12)" means
        // decimal and anything else a bullet.
        int nfc = p.props.nfc;
        if (nfc < 0 && p.props.ls > 0 && m_listOfOverride.contains(p.props.ls)) {
            const QVector<int> levels = m_listLevels.value(m_listOfOverride.value(p.props.ls));
            if (p.props.ilvl >= 0 && p.props.ilvl < levels.size())
                nfc = levels[p.props.ilvl];
        }
        if (nfc < 0) {
            static const QRegularExpression number(QStringLiteral("^\\s*[0-9]{1,4}[.)]"));
            nfc = number.match(p.listText).hasMatch() ? 0 : 23;
        }
        switch (nfc) {
        // These values all give decimal numbers. Any value not listed, 23 included, gives a disc.
        case 0: case 5: case 6: case 7: case 22: return QTextListFormat::ListDecimal;
        case 1: return QTextListFormat::ListUpperRoman;
        case 2: return QTextListFormat::ListLowerRoman;
        case 3: return QTextListFormat::ListUpperAlpha;
        case 4: return QTextListFormat::ListLowerAlpha;
        default: return QTextListFormat::ListDisc;
        }
    }

private:
    // Only a reference is kept; the bytes must outlive the Reader, as they do in read().
    const QByteArray& m_in;
    QVector<GroupState> m_stack;
    ParaProps m_para;
    Paragraph m_paragraph;
    bool m_open = false;
    bool m_starGroup = false;
    int m_lastStrong = 0;  // the direction of the paragraph's last letter: 1 right-to-left, -1 left-to-right
    int m_skip = 0;
    QString m_listText;
    QString m_fontName;
    int m_fontIndex = -1;
    int m_fontCodePage = 0;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
    // Paragraphs of the cell being read; endCell moves them into m_row.
    QVector<Paragraph> m_cell;
    Row m_row;
    // True while blocks.back() is the table receiving rows.
    bool m_inTable = false;
    Picture m_picture;
    QVector<int> m_levels;
    QHash<int, QVector<int>> m_listLevels;  // \listid -> \levelnfc of each level
    QHash<int, int> m_listOfOverride;       // \ls -> \listid
    int m_overrideList = 0;
};

// 1440 twips per inch at 96 pixels per inch makes 15 twips a pixel, so 720 twips give 48 pixels.
int twipsToPixels(int twips) { return qRound(twips / 15.0); }

// Writers without list tables type the bullet or number and a tab before a hanging
// paragraph; such a paragraph is a list item.
void takeTypedListMarker(Paragraph& p)
{
    // Only a paragraph not yet a list, with a hanging first line (negative \fi) and text first, is
    // checked. The marker must sit at the start of the first run and be followed by a tab:
    // "1.\tText" becomes a decimal item reading "Text".
    if (p.props.list || p.props.firstTwips >= 0 || p.runs.isEmpty() || p.runs.front().props.image >= 0)
        return;
    static const QRegularExpression marker(QStringLiteral("^(\\x{2022}|[0-9]{1,3}[.)])\\s*\\t"));
    const QRegularExpressionMatch m = marker.match(p.runs.front().text);
    if (!m.hasMatch())
        return;
    p.props.list = true;
    p.props.nfc = m.captured(1) == QString(QChar(0x2022)) ? 23 : 0;
    p.runs.front().text.remove(0, m.capturedLength());
    if (p.runs.front().text.isEmpty())
        p.runs.removeFirst();
}

// Builder is the second pass, run after Reader::run(). It writes blocks in order from the start of
// the document. m_fresh is true while the cursor's block is still empty and waiting to be
// formatted instead of followed by a new block.
class Builder {
public:
    Builder(Reader& reader, QTextDocument& document) : m_reader(reader), m_doc(document), m_cursor(&document) {}

    void build()
    {
        // Pictures are registered as resources named rtf-picture:1, rtf-picture:2 and so on before
        // any text, so the image formats inserted later find them by name.
        for (int i = 0; i < m_reader.pictures.size(); ++i) {
            const Picture& pic = m_reader.pictures[i];
            m_doc.addResource(QTextDocument::ImageResource, pictureUrl(i), QImage::fromData(pic.data));
        }
        for (Block& b : m_reader.blocks) {
            if (b.rows.isEmpty())
                paragraph(b.para);
            else
                table(b.rows);
        }
    }

private:
    static QUrl pictureUrl(int i) { return QUrl(QStringLiteral("rtf-picture:%1").arg(i + 1)); }

    // Left and right alignment are made absolute so a right-to-left paragraph does not mirror
    // them.
    void paragraph(Paragraph& p)
    {
        takeTypedListMarker(p);
        QTextBlockFormat bf;
        if (p.props.alignSet)
            bf.setAlignment(p.props.align == Qt::AlignLeft || p.props.align == Qt::AlignRight
                                ? (p.props.align | Qt::AlignAbsolute)
                                : p.props.align);
        bf.setLayoutDirection(p.props.rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // List paragraphs drop the RTF indents; the QTextList gives their indent.
        if (!p.props.list) {
            bf.setLeftMargin(twipsToPixels(p.props.leftTwips));
            bf.setTextIndent(twipsToPixels(p.props.firstTwips));
        }
        if (m_fresh)
            m_cursor.setBlockFormat(bf);
        else
            m_cursor.insertBlock(bf);
        m_fresh = false;
        if (p.props.list) {
            const QTextListFormat::Style style = m_reader.listStyle(p);
            // Consecutive list paragraphs with the same style and \ls join one list. A paragraph
            // outside a list, or a table, sets m_list to null, so numbering starts again after it.
            if (m_list && m_list->format().style() == style && m_listId == p.props.ls) {
                m_list->add(m_cursor.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(style);
                m_list = m_cursor.createList(lf);
                m_listId = p.props.ls;
            }
        } else {
            m_list = nullptr;
        }
        for (const Run& r : std::as_const(p.runs))
            insertRun(r);
    }

    void insertRun(const Run& r)
    {
        QTextCharFormat cf;
        cf.setFontWeight(r.props.bold ? QFont::Bold : QFont::Normal);
        cf.setFontItalic(r.props.italic);
        cf.setFontUnderline(r.props.underline);
        // A run without its own font uses \deff; unknown indexes and empty names leave the family
        // unset.
        const int f = r.props.font >= 0 ? r.props.font : m_reader.defaultFont;
        if (f >= 0 && f < m_reader.fonts.size() && !m_reader.fonts[f].name.isEmpty())
            cf.setFontFamilies({m_reader.fonts[f].name});
        // \fs24 is 24 half-points, which gives 12 points.
        if (r.props.halfPoints > 0)
            cf.setFontPointSize(r.props.halfPoints / 2.0);
        // Colour 0 means automatic and is never applied, nor is an invalid colour table entry.
        if (r.props.color > 0 && r.props.color < m_reader.colors.size() && m_reader.colors[r.props.color].isValid())
            cf.setForeground(m_reader.colors[r.props.color]);
        if (r.props.image < 0) {
            m_cursor.insertText(r.text, cf);
            return;
        }
        const Picture& pic = m_reader.pictures[r.props.image];
        const QSize px = QImage::fromData(pic.data).size();
        QTextImageFormat img;
        img.merge(cf);
        img.setName(pictureUrl(r.props.image).toString());
        // The goal size is scaled by the percentage: picwgoal 2880 at picscalex 50 gives 1440
        // twips, which is 96 pixels. Without a goal, the image's own pixel size is used.
        img.setWidth(pic.goalw > 0 ? twipsToPixels(pic.goalw * pic.scalex / 100) : px.width());
        img.setHeight(pic.goalh > 0 ? twipsToPixels(pic.goalh * pic.scaley / 100) : px.height());
        m_cursor.insertImage(img);
    }

    // The column count is that of the row with the most cells. Widths come from the first row's
    // \cellx only when it has that many cells. Each width is the gap between neighbouring
    // boundaries, so \cellx1500 and \cellx3000 give 100 and 100 pixels.
    void table(QVector<Row>& rows)
    {
        int columns = 0;
        for (const Row& r : std::as_const(rows))
            columns = qMax(columns, int(r.cells.size()));
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setCellPadding(2);
        tf.setCellSpacing(0);
        tf.setBorderCollapse(true);
        const Row& widest = rows.front();
        if (widest.rightTwips.size() == columns) {
            QVector<QTextLength> widths;
            int left = 0;
            for (int x : widest.rightTwips) {
                widths << QTextLength(QTextLength::FixedLength, twipsToPixels(x - left));
                left = x;
            }
            tf.setColumnWidthConstraints(widths);
        }
        // At least one column, so a table is always valid. Cells missing from shorter rows stay
        // empty.
        QTextTable* t = m_cursor.insertTable(int(rows.size()), qMax(1, columns), tf);
        m_list = nullptr;
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows[r].cells.size(); ++c) {
                // Each cell already holds an empty block, and m_fresh makes its first paragraph
                // use it.
                m_cursor = t->cellAt(r, c).firstCursorPosition();
                m_fresh = true;
                for (Paragraph& p : rows[r].cells[c])
                    paragraph(p);
                m_list = nullptr;
            }
        }
        // The cursor moves to the block the document keeps after a table. m_fresh makes the next
        // paragraph use that block instead of adding an empty one.
        m_cursor = t->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_fresh = true;  // the block after the table takes the next paragraph
    }

    Reader& m_reader;
    QTextDocument& m_doc;
    QTextCursor m_cursor;
    bool m_fresh = true;
    QTextList* m_list = nullptr;
    int m_listId = 0;
};

}  // namespace

bool isRtf(const QByteArray& bytes)
{
    // Leading blanks are trimmed before the check.
    return bytes.trimmed().startsWith("{\\rtf");
}

void read(const QByteArray& bytes, QTextDocument& document)
{
    // Cleared first, so empty input leaves an empty document.
    document.clear();
    if (bytes.isEmpty())
        return;
    if (!isRtf(bytes)) {
        // The whole input is decoded as one plain-text run, with no formatting.
        QTextCursor(&document).insertText(data::win1256::decode(bytes));
        return;
    }
    // Reader keeps a reference to bytes, which stay alive for the whole call.
    Reader reader(bytes);
    reader.run();
    // Trailing empty paragraph left by the final \par.
    while (reader.blocks.size() > 1 && reader.blocks.back().rows.isEmpty() && reader.blocks.back().para.runs.isEmpty())
        reader.blocks.pop_back();
    Builder(reader, document).build();
}

}  // namespace patients::rtf
