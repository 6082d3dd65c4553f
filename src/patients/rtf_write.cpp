// Writing a QTextDocument as RTF that word processors read with its formatting: both the
// Latin and the associated (right-to-left script) character properties, list tables with
// their numbering, tables, and pictures as PNG.
#include "patients/rtf.h"

#include "data/win1256.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVector>

namespace patients::rtf {

namespace {

// Converts pixels to twips at 15 per pixel, so a 10 px margin becomes 150 twips and 6.4 px rounds
// to 96.
int pixelsToTwips(qreal px) { return qRound(px * 15.0); }

void escapeInto(QByteArray& out, const QString& text)
{
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        // Backslash and braces are RTF syntax, so they get a preceding backslash to stay literal
        // text.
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
        } else if (u < 0x20 || u == QChar::ObjectReplacementCharacter) {
            // control characters and the place of a picture that has no data carry nothing
        } else {
            const QByteArray b = data::win1256::encode(QString(ch));
            if (b.size() == 1 && b[0] != '?' && data::win1256::decode(b) == QString(ch)) {
                out += "\\'";
                out += QByteArray::number(uchar(b[0]), 16).rightJustified(2, '0');
            } else {
                out += "\\u" + QByteArray::number(qint16(u)) + '?';
            }
        }
    }
}

// True as soon as any character has strong right-to-left direction; writeRun uses this to open the
// run with \rtlch instead of \ltrch.
bool hasRtlLetter(const QString& text)
{
    for (const QChar c : text)
        if (c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
            return true;
    return false;
}

// \levelnfc of a list style, and whether the style is numbered.
int levelNfc(QTextListFormat::Style style)
{
    // Every style outside the five numbered ones maps to 23, which listTables and writeParagraph
    // treat as the unnumbered, bulleted case.
    switch (style) {
    case QTextListFormat::ListDecimal: return 0;
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    default: return 23;
    }
}

// Document image resources may be held as QImage, QPixmap or encoded bytes; any other variant
// yields a null image, which writePictures skips.
QImage imageOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QImage)
        return v.value<QImage>();
    if (v.typeId() == QMetaType::QPixmap)
        return v.value<QPixmap>().toImage();
    if (v.typeId() == QMetaType::QByteArray)
        return QImage::fromData(v.toByteArray());
    return {};
}

// Walks the document once, collecting fonts, colors and lists into tables while buffering the
// body, then prefixes the header.
class Writer {
public:
    explicit Writer(const QTextDocument& document) : m_doc(document)
    {
        // QFont reports a point size of -1 when the font is sized in pixels, so 10 pt is used
        // instead.
        m_defaultSize = document.defaultFont().pointSizeF() > 0 ? document.defaultFont().pointSizeF() : 10.0;
    }

    QByteArray run()
    {
        // The body must be written first, because writing it is what fills the font, color and
        // list tables that the header below lists.
        writeFrame(m_doc.rootFrame());
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1256\\deff0\\deflang1025{\\fonttbl";
        // A document with no text runs still gets one font entry, so that \deff0 refers to an
        // existing font.
        if (m_fonts.isEmpty())
            m_fonts << (m_doc.defaultFont().family().isEmpty() ? QStringLiteral("Arial") : m_doc.defaultFont().family());
        for (int i = 0; i < m_fonts.size(); ++i) {
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset178 ";
            escapeInto(out, m_fonts[i]);
            out += ";}";
        }
        out += "}";
        if (!m_colors.isEmpty()) {
            // The color table opens with an empty entry, so \cf0 means the reader's automatic
            // color and stored colors start at index 1.
            out += "{\\colortbl ;";
            for (const QColor& c : std::as_const(m_colors))
                out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                       QByteArray::number(c.blue()) + ';';
            out += "}";
        }
        if (!m_lists.isEmpty())
            out += listTables();
        out += "\n\\viewkind4\\uc1 ";
        out += m_body;
        out += "}\n";
        return out;
    }

private:
    // Fonts are matched by exact family string; the returned position is the \f number, and new
    // families are appended in order of first use.
    int fontIndex(const QTextCharFormat& f)
    {
        QString family = f.fontFamilies().toStringList().value(0);
        if (family.isEmpty())
            family = m_doc.defaultFont().family();
        if (family.isEmpty())
            family = QStringLiteral("Arial");
        int i = int(m_fonts.indexOf(family));
        if (i < 0) {
            m_fonts << family;
            i = int(m_fonts.size()) - 1;
        }
        return i;
    }

    int colorIndex(const QTextCharFormat& f)
    {
        // Zero means no explicit color, and writeRun then omits \cf.
        if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
            return 0;
        const QColor c = f.foreground().color();
        int i = int(m_colors.indexOf(c));
        if (i < 0) {
            m_colors << c;
            i = int(m_colors.size()) - 1;
        }
        return i + 1;
    }

    // Returns a 1-based \ls number; the same QTextList pointer always maps to the same number, so
    // separate lists keep separate numbering.
    int listIndex(QTextList* list)
    {
        int i = int(m_lists.indexOf(list));
        if (i < 0) {
            m_lists << list;
            i = int(m_lists.size()) - 1;
        }
        return i + 1;
    }

    QByteArray listTables() const
    {
        // Each collected list becomes a single-level list whose listid, listtemplateid and
        // override number are all its 1-based position, so override n points to list n.
        QByteArray out = "{\\*\\listtable";
        for (int i = 0; i < m_lists.size(); ++i) {
            const int nfc = levelNfc(m_lists[i]->format().style());
            out += "{\\list\\listtemplateid" + QByteArray::number(i + 1) + "\\listsimple{\\listlevel\\levelnfc" +
                   QByteArray::number(nfc) + "\\leveljc0\\levelstartat1\\levelfollow0";
            // The unnumbered level text is a single character; the numbered one is a level-0
            // placeholder followed by a dot, matching the "n." that writeParagraph puts in
            // \listtext.
            if (nfc == 23)
                out += "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}";
            else
                out += "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}";
            // The -360/720 indent matches the one written on each list paragraph.
            out += "\\fi-360\\li720}\\listid" + QByteArray::number(i + 1) + "}";
        }
        out += "}{\\*\\listoverridetable";
        for (int i = 0; i < m_lists.size(); ++i)
            out += "{\\listoverride\\listid" + QByteArray::number(i + 1) + "\\listoverridecount0\\ls" +
                   QByteArray::number(i + 1) + "}";
        out += "}";
        return out;
    }

    // Recurses into nested frames, and sends tables to writeTable because their cells need row and
    // cell markup.
    void writeFrame(const QTextFrame* frame)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (const QTextFrame* child = it.currentFrame()) {
                if (const auto* table = qobject_cast<const QTextTable*>(child))
                    writeTable(table);
                else
                    writeFrame(child);
                continue;
            }
            const QTextBlock b = it.currentBlock();
            if (!b.isValid())
                continue;
            writeParagraph(b, false);
            // \par goes between blocks but not after the document's last block, so the output does
            // not end with an extra empty paragraph.
            if (b.next().isValid())
                m_body += "\\par\n";
        }
    }

    void writeTable(const QTextTable* table)
    {
        const int columns = table->columns();
        const QVector<QTextLength> widths = table->format().columnWidthConstraints();
        for (int r = 0; r < table->rows(); ++r) {
            m_body += "\\trowd\\trgaph108";
            int right = 0;
            for (int c = 0; c < columns; ++c) {
                const QTextLength w = widths.value(c);
                // \cellx takes cumulative right edges. Widths that are not fixed fall back to 9000
                // twips shared evenly; for example, three such columns give edges 3000, 6000 and
                // 9000.
                right += w.type() == QTextLength::FixedLength ? pixelsToTwips(w.rawValue()) : 9000 / columns;
                m_body += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                          "\\clbrdrr\\brdrs\\brdrw10\\cellx" +
                          QByteArray::number(right);
            }
            m_body += '\n';
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // cellAt returns the spanning cell for covered positions, so only a cell's
                // top-left position writes its content.
                if (cell.row() == r && cell.column() == c) {
                    bool first = true;
                    for (auto it = cell.begin(); !it.atEnd(); ++it) {
                        const QTextBlock b = it.currentBlock();
                        if (!b.isValid())
                            continue;
                        if (!first)
                            m_body += "\\par\n";
                        writeParagraph(b, true);
                        first = false;
                    }
                } else {
                    // The placeholder still ends with \cell, so each row has as many cells as
                    // \cellx edges.
                    m_body += "\\pard\\intbl ";  // covered by a merged cell
                }
                m_body += "\\cell\n";
            }
            m_body += "\\row\n";
        }
    }

    void writeParagraph(const QTextBlock& b, bool inTable)
    {
        const QTextBlockFormat bf = b.blockFormat();
        m_body += "\\pard";
        if (inTable)
            m_body += "\\intbl";
        m_body += bf.layoutDirection() == Qt::RightToLeft ? "\\rtlpar" : "\\ltrpar";
        const Qt::Alignment a = bf.alignment();
        // Center takes precedence over justify and right; \ql is written only when an alignment
        // was explicitly set.
        if (a & Qt::AlignHCenter)
            m_body += "\\qc";
        else if (a & Qt::AlignJustify)
            m_body += "\\qj";
        else if (a & Qt::AlignRight)
            m_body += "\\qr";
        else if (bf.hasProperty(QTextFormat::BlockAlignment))
            m_body += "\\ql";
        if (QTextList* list = b.textList()) {
            const int ls = listIndex(list);
            const bool numbered = levelNfc(list->format().style()) != 23;
            m_body += "{\\listtext\\f0 ";
            // itemNumber is zero-based, so the third item reads "3.".
            m_body += numbered ? QByteArray::number(list->itemNumber(b) + 1) + '.' : QByteArray("\\'95");
            m_body += "\\tab}\\ls" + QByteArray::number(ls) + "\\ilvl0\\fi-360\\li720";
        } else {
            // Margins and indent are written only when non-zero after conversion.
            const int li = pixelsToTwips(bf.leftMargin());
            const int fi = pixelsToTwips(bf.textIndent());
            if (li)
                m_body += "\\li" + QByteArray::number(li);
            if (fi)
                m_body += "\\fi" + QByteArray::number(fi);
        }
        m_body += ' ';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.isValid())
                writeRun(frag);
        }
    }

    // One run with the same properties for both scripts, so it shows the same whichever
    // set a reader applies to its characters.
    void writeRun(const QTextFragment& frag)
    {
        const QTextCharFormat f = frag.charFormat();
        const QByteArray font = QByteArray::number(fontIndex(f));
        // Point sizes go out in half points, so 12 pt becomes \fs24 and 10.3 pt rounds to \fs21.
        const double size = f.fontPointSize() > 0 ? f.fontPointSize() : m_defaultSize;
        const QByteArray halfPoints = QByteArray::number(qRound(size * 2));
        m_body += hasRtlLetter(frag.text()) ? "{\\rtlch" : "{\\ltrch";
        m_body += "\\f" + font + "\\af" + font + "\\fs" + halfPoints + "\\afs" + halfPoints;
        if (const int c = colorIndex(f))
            m_body += "\\cf" + QByteArray::number(c);
        // Bold means a weight of QFont::Bold or heavier.
        if (f.fontWeight() >= QFont::Bold)
            m_body += "\\b\\ab";
        if (f.fontItalic())
            m_body += "\\i\\ai";
        if (f.fontUnderline())
            m_body += "\\ul";
        m_body += ' ';
        // Each object replacement character in an image fragment stands for one picture, so the
        // same image is written that many times.
        if (f.isImageFormat())
            writePictures(f.toImageFormat(), int(frag.text().count(QChar(QChar::ObjectReplacementCharacter))));
        else
            escapeInto(m_body, frag.text());
        m_body += '}';
    }

    void writePictures(const QTextImageFormat& f, int count)
    {
        // The picture is looked up among the document's image resources by its name.
        const QImage image = imageOf(m_doc.resource(QTextDocument::ImageResource, QUrl(f.name())));
        if (image.isNull())
            return;  // nothing to keep: the picture is left out
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The display size comes from the format when it is set, otherwise from the pixel size; a
        // 200×100 image with width 100 set gives \picwgoal1500 and \pichgoal1500.
        const qreal w = f.width() > 0 ? f.width() : image.width();
        const qreal h = f.height() > 0 ? f.height() : image.height();
        const QByteArray hex = png.toHex();
        for (int n = 0; n < count; ++n) {
            m_body += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
                      QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(pixelsToTwips(w)) +
                      "\\pichgoal" + QByteArray::number(pixelsToTwips(h)) + '\n';
            // The PNG hex is broken into lines of 128 characters.
            for (qsizetype i = 0; i < hex.size(); i += 128)
                m_body += hex.mid(i, 128) + '\n';
            m_body += '}';
        }
    }

    // A reference only, so the writer must not outlive the document it was built from.
    const QTextDocument& m_doc;
    double m_defaultSize = 10.0;
    QStringList m_fonts;
    QVector<QColor> m_colors;
    QVector<QTextList*> m_lists;
    // The body is collected separately because the header tables are complete only after the whole
    // body is written.
    QByteArray m_body;
};

}  // namespace

QByteArray write(const QTextDocument& document)
{
    // Each call uses a fresh Writer, because run appends to tables and body that would otherwise
    // carry over between documents.
    return Writer(document).run();
}

}  // namespace patients::rtf
