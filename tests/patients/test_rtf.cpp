// The note's rich text: reading what word processors write (Arabic through the code page
// and Unicode escapes, formatting of both scripts, lists, tables, pictures, alignment) and
// writing what reads back the same.
#include "build_paths.h"
#include "patients/rtf.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

namespace patients {
namespace {

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(VANDOR_SOURCE_DIR "/tests/patients/fixtures/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// The character format inside the first occurrence of a text.
QTextCharFormat formatOf(QTextDocument& doc, const QString& text)
{
    // doc.find selects the first match only, so each searched text should be unique enough in the
    // note. A cursor's charFormat reports the character before its position, so moving to
    // selectionStart() + 1 reads the first character of the match rather than its neighbour. For
    // example, a match starting at 10 is read from position 11.
    const QTextCursor c = doc.find(text);
    EXPECT_FALSE(c.isNull()) << text.toStdString();
    QTextCursor at(&doc);
    at.setPosition(c.selectionStart() + 1);
    return at.charFormat();
}

// Only the first paragraph containing the text counts, just as in formatOf.
QTextBlock blockWith(QTextDocument& doc, const QString& text) { return doc.find(text).block(); }

TEST(Rtf, ReadsAWordProcessorsArabicNote)
{
    QTextDocument doc;
    rtf::read(fixture("wordpad_arabic.rtf"), doc);
    const QString plain = doc.toPlainText();
    EXPECT_TRUE(plain.contains(QStringLiteral("مريض جديد"))) << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("سلام")));
    EXPECT_TRUE(plain.contains(QStringLiteral("café")));
    // Font table names and the generator's name must not leak into the note text.
    EXPECT_FALSE(plain.contains(QStringLiteral("Msftedit")));
    EXPECT_FALSE(plain.contains(QStringLiteral("Arial")));
    EXPECT_EQ(doc.blockCount(), 6);

    // Bold falls on the second word of the Arabic heading only, so this checks bold per word
    // rather than per paragraph.
    EXPECT_EQ(formatOf(doc, QStringLiteral("جديد")).fontWeight(), QFont::Bold);
    EXPECT_NE(formatOf(doc, QStringLiteral("مريض")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf(doc, QStringLiteral("مريض")).fontPointSize(), 14.0);
    EXPECT_EQ(formatOf(doc, QStringLiteral("مريض")).fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    EXPECT_TRUE(formatOf(doc, QStringLiteral("italic")).fontItalic());
    EXPECT_TRUE(formatOf(doc, QStringLiteral("under")).fontUnderline());
    EXPECT_EQ(formatOf(doc, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(formatOf(doc, QStringLiteral("Plain")).fontItalic());

    // Direction and alignment are separate properties, so a right-to-left paragraph is checked for
    // both.
    EXPECT_EQ(blockWith(doc, QStringLiteral("مريض")).blockFormat().layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(blockWith(doc, QStringLiteral("مريض")).blockFormat().alignment() & Qt::AlignRight);
    EXPECT_TRUE(blockWith(doc, QStringLiteral("Centred")).blockFormat().alignment() & Qt::AlignHCenter);
    // Both items must share one QTextList with two entries. The Arabic line must sit outside any
    // list.
    QTextList* list = blockWith(doc, QStringLiteral("first item")).textList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, blockWith(doc, QStringLiteral("second item")).textList());
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(blockWith(doc, QStringLiteral("سلام")).textList(), nullptr);
}

TEST(Rtf, WritesWhatReadsBackTheSame)
{
    QTextDocument doc;
    rtf::read(fixture("wordpad_arabic.rtf"), doc);
    const QByteArray written = rtf::write(doc);
    // Every byte stays below 0x80, so anything outside ASCII has to be written as an escape.
    for (const char c : written)
        ASSERT_LT(uchar(c), 0x80) << "RTF stays 7-bit";
    // The header names code page 1256, which the hex escapes below are decoded through when read
    // back.
    EXPECT_TRUE(written.startsWith("{\\rtf1\\ansi\\ansicpg1256"));
    EXPECT_TRUE(written.contains("\\'e3\\'d1\\'ed\\'d6"));  // Arabic in the code page

    QTextDocument again;
    rtf::read(written, again);
    EXPECT_EQ(again.toPlainText(), doc.toPlainText());
    EXPECT_EQ(again.blockCount(), doc.blockCount());
    for (const QString& t : {QStringLiteral("جديد"), QStringLiteral("italic"), QStringLiteral("under"), QStringLiteral("red"),
                             QStringLiteral("مريض")}) {
        const QTextCharFormat a = formatOf(doc, t), b = formatOf(again, t);
        EXPECT_EQ(a.fontWeight(), b.fontWeight()) << t.toStdString();
        EXPECT_EQ(a.fontItalic(), b.fontItalic()) << t.toStdString();
        EXPECT_EQ(a.fontUnderline(), b.fontUnderline()) << t.toStdString();
        EXPECT_EQ(a.fontPointSize(), b.fontPointSize()) << t.toStdString();
        EXPECT_EQ(a.foreground().color(), b.foreground().color()) << t.toStdString();
        EXPECT_EQ(a.fontFamilies(), b.fontFamilies()) << t.toStdString();
    }
    EXPECT_NE(blockWith(again, QStringLiteral("second item")).textList(), nullptr);
    EXPECT_TRUE(blockWith(again, QStringLiteral("Centred")).blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_EQ(blockWith(again, QStringLiteral("مريض")).blockFormat().layoutDirection(), Qt::RightToLeft);
    // The write after a read from the fixture sets the form. Reading and writing that output again
    // must give the same bytes, so later saves never drift.
    EXPECT_EQ(rtf::write(again), written);  // stable from the second write on
}

// Everything the note shows, one line per paragraph: where it is (table cell, list item),
// its paragraph format and each run's text and character format (font and size as shown).
QStringList describe(const QTextDocument& doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString line;
        // currentTable is non-null only inside a table, and cellAt(position) gives that
        // paragraph's cell. A header cell of a two-by-two table shows as "[cell 0,0 of 2x2]".
        if (QTextTable* t = QTextCursor(b).currentTable()) {
            const QTextTableCell cell = t->cellAt(b.position());
            line += QStringLiteral("[cell %1,%2 of %3x%4] ").arg(cell.row()).arg(cell.column()).arg(t->rows()).arg(t->columns());
        }
        // The list style is printed as its enum number, followed by the item's marker text, such
        // as "2." for the second numbered item.
        if (QTextList* l = b.textList())
            line += QStringLiteral("[list %1 item %2] ").arg(int(l->format().style())).arg(l->itemText(b));
        const QTextBlockFormat bf = b.blockFormat();
        line += QStringLiteral("dir=%1 align=%2 |").arg(int(bf.layoutDirection())).arg(int(bf.alignment()));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // A size of 0 means the run sets none, so the document default is shown instead. A run
            // without a size and one at the default size therefore describe the same. The colour
            // appears only when the run sets a foreground brush, and the family falls back to the
            // default font's.
            line += QStringLiteral(" <%1 w%2 i%3 u%4 %5pt %6 %7").arg(it.fragment().text()).arg(f.fontWeight())
                        .arg(f.fontItalic()).arg(f.fontUnderline())
                        .arg(f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF())
                        .arg(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : QString())
                        .arg(f.fontFamilies().toStringList().value(0, doc.defaultFont().family()));
            // A picture records its shown size, its stored image's pixel size and the pixel at
            // (1,1) in hex. It records 0 when the resource is missing, so pixel() is never called
            // on a null image.
            if (f.isImageFormat()) {
                const QTextImageFormat img = f.toImageFormat();
                const QImage data = doc.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
                line += QStringLiteral(" picture %1x%2 of %3x%4 pixel %5").arg(img.width()).arg(img.height())
                            .arg(data.width()).arg(data.height()).arg(data.isNull() ? 0 : data.pixel(1, 1), 0, 16);
            }
            line += QLatin1Char('>');
        }
        out << line;
    }
    return out;
}

struct Sample {
    const char* file;
    // When false, the blue colour check is skipped for that sample.
    bool keepsColour;  // the writer kept the Latin colour
};

class RtfSample : public testing::TestWithParam<Sample> {};

// The same note written by two programs: Arabic and Latin with bold and italic on both
// scripts, a bulleted and a numbered list, a two-column table and a PNG picture.
TEST_P(RtfSample, ReadsWithItsFormatting)
{
    QTextDocument doc;
    rtf::read(fixture(GetParam().file), doc);
    const QString plain = doc.toPlainText();
    // Arabic with Arabic-Indic digits, accented Latin, the euro sign, a dash and curly quotes must
    // all come through verbatim.
    for (const char* text : {"المريض يعاني من حساسية البنسلين منذ عام 2015، والضغط 120/80.",
                             "ملاحظة مائلة و", "Latin line: bold, italic, blue, café Müller naïve €5 — “quotes”.",
                             "السطر الأخير مع أرقام ٣٤٥ و 678."})
        EXPECT_TRUE(plain.contains(QString::fromUtf8(text))) << text << "\n" << plain.toStdString();

    // Bold spans two Arabic words, so both the phrase's start and its second word are checked.
    EXPECT_EQ(formatOf(doc, QStringLiteral("حساسية البنسلين")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf(doc, QStringLiteral("البنسلين")).fontWeight(), QFont::Bold);
    EXPECT_NE(formatOf(doc, QStringLiteral("يعاني")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(doc, QStringLiteral("مائلة")).fontItalic());
    EXPECT_FALSE(formatOf(doc, QStringLiteral("أحمر")).fontItalic());
    EXPECT_EQ(formatOf(doc, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(doc, QStringLiteral("italic")).fontItalic());
    EXPECT_NE(formatOf(doc, QStringLiteral("Latin")).fontWeight(), QFont::Bold);
    if (GetParam().keepsColour)
        EXPECT_EQ(formatOf(doc, QStringLiteral("blue")).foreground().color(), QColor(0, 0, 255));

    // Lists keep their kind and numbering; the typed bullets and numbers are not text.
    QTextList* bullets = blockWith(doc, QStringLiteral("تحليل دم")).textList();
    QTextList* numbers = blockWith(doc, QStringLiteral("First numbered")).textList();
    ASSERT_NE(bullets, nullptr);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(bullets, blockWith(doc, QStringLiteral("صورة صدر")).textList());
    EXPECT_EQ(numbers, blockWith(doc, QStringLiteral("Second numbered")).textList());
    EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(numbers->itemText(blockWith(doc, QStringLiteral("Second numbered"))), QStringLiteral("2."));
    EXPECT_EQ(blockWith(doc, QStringLiteral("First numbered")).text(), QStringLiteral("First numbered"));
    EXPECT_FALSE(plain.contains(QChar(0x2022)));

    // The table is a table, and the paragraph after it stands apart.
    QTextTable* table = QTextCursor(blockWith(doc, QStringLiteral("Amoxicillin"))).currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(QTextCursor(table->cellAt(0, 0).firstCursorPosition()).block().text(), QStringLiteral("الدواء"));
    EXPECT_EQ(QTextCursor(table->cellAt(0, 1).firstCursorPosition()).block().text(), QStringLiteral("الجرعة"));
    EXPECT_EQ(QTextCursor(table->cellAt(1, 1).firstCursorPosition()).block().text(), QStringLiteral("500 mg"));
    // The following paragraph must not be swallowed into the table's last cell.
    EXPECT_EQ(QTextCursor(blockWith(doc, QStringLiteral("Image follows"))).currentTable(), nullptr);

    // The PNG picture sits in its paragraph at its size, which stays an ordinary paragraph.
    const QTextBlock imageBlock = blockWith(doc, QStringLiteral("Image follows"));
    // The picture stands in the paragraph as a single U+FFFC object replacement character.
    EXPECT_EQ(imageBlock.text(), QStringLiteral("Image follows: \uFFFC after image."));
    EXPECT_EQ(imageBlock.textList(), nullptr);
    EXPECT_EQ(plain.count(QChar(QChar::ObjectReplacementCharacter)), 1);
    QTextCursor at(imageBlock);
    // The cursor is moved past the replacement character, because charFormat reports the character
    // before the cursor. This yields the picture's image format.
    at.setPosition(imageBlock.position() + int(imageBlock.text().indexOf(QChar(QChar::ObjectReplacementCharacter))) + 1);
    ASSERT_TRUE(at.charFormat().isImageFormat());
    const QTextImageFormat img = at.charFormat().toImageFormat();
    EXPECT_EQ(img.width(), 40);
    EXPECT_EQ(img.height(), 30);
    const QImage data = doc.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
    ASSERT_FALSE(data.isNull());
    EXPECT_EQ(data.size(), QSize(40, 30));
    // The stored image must keep its pixels as well as its size, so the colour at (5,5) is
    // compared.
    EXPECT_EQ(QColor(data.pixel(5, 5)), QColor(0xcc, 0x22, 0x22));  // the sample's red
}

// Only the first writer keeps the Latin colour, so only it runs the blue check.
INSTANTIATE_TEST_SUITE_P(Writers, RtfSample,
                         testing::Values(Sample{"libreoffice_note.rtf", true}, Sample{"pandoc_note.rtf", false}));

// A note with every feature, written by the program, reads back the same; bold and italic
// are written for both scripts.
TEST(Rtf, NoteWithEveryFeatureRoundTrips)
{
    QTextDocument doc;
    rtf::read(fixture("libreoffice_note.rtf"), doc);
    // This appends things the fixture lacks: a red, underlined, 9-point Arabic run and a
    // lower-alpha lettered list item. The round trip then covers them too.
    QTextCursor end(&doc);
    end.movePosition(QTextCursor::End);
    QTextCharFormat red;
    red.setForeground(QColor(192, 0, 0));
    red.setFontUnderline(true);
    red.setFontPointSize(9);
    end.insertText(QStringLiteral(" نص أحمر"), red);
    end.insertBlock();
    QTextListFormat lettered;
    lettered.setStyle(QTextListFormat::ListLowerAlpha);
    end.insertList(lettered);
    end.insertText(QStringLiteral("a lettered item"));

    const QByteArray written = rtf::write(doc);
    for (const char c : written)
        ASSERT_LT(uchar(c), 0x80) << "RTF stays 7-bit";
    // Bold is written both as the plain control and as the second control, which applies to
    // right-to-left runs.
    EXPECT_TRUE(written.contains("\\b\\ab")) << "bold is written for Arabic runs too";

    QTextDocument again;
    rtf::read(written, again);
    // Sizes are compared first and the full dump is printed on failure, so a missing or extra
    // paragraph is visible. Paragraphs are then compared line by line.
    const QStringList before = describe(doc), after = describe(again);
    ASSERT_EQ(after.size(), before.size()) << after.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].toStdString(), before[i].toStdString()) << i;
    EXPECT_EQ(rtf::write(again), written);
}

// A pasted picture whose data cannot be had, or a stray placeholder, is left out cleanly.
TEST(Rtf, PicturesWithoutDataAreLeftOut)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("before "));
    // The image name points at a file that is never loaded into the document, so the writer has no
    // data for it.
    QTextImageFormat missing;
    missing.setName(QStringLiteral("file:///nowhere/pasted.png"));
    c.insertImage(missing);
    // A placeholder character typed as ordinary text has no image format behind it.
    c.insertText(QString(QChar(QChar::ObjectReplacementCharacter)) + QStringLiteral(" after"));
    const QByteArray written = rtf::write(doc);
    // U+FFFC as a signed 16-bit RTF Unicode escape is 65532 - 65536 = -4. Its absence shows the
    // placeholder was dropped rather than written as text.
    EXPECT_FALSE(written.contains("\\u-4")) << written.toStdString();
    EXPECT_FALSE(written.contains("\\pict"));
    QTextDocument back;
    rtf::read(written, back);
    // Two spaces remain, one from "before " and one from " after", because both placeholders are
    // dropped.
    EXPECT_EQ(back.toPlainText(), QStringLiteral("before  after"));
    EXPECT_EQ(back.begin().textList(), nullptr);
}

TEST(Rtf, SpecialCharactersAndTextOutsideTheCodePage)
{
    // The cases are braces and a backslash that need escaping, a tab, Greek and Chinese outside
    // the code page, Arabic punctuation, and an emoji whose surrogate pair must recombine after
    // being written as two units.
    const QString cases[] = {QStringLiteral("braces {x} and \\ back"), QStringLiteral("tab\there"),
                             QStringLiteral("Ελληνικά and 中文"), QStringLiteral("علامة ؟ و ، فاصلة"),
                             QStringLiteral("emoji 😀 pair")};
    for (const QString& text : cases) {
        QTextDocument doc;
        QTextCursor(&doc).insertText(text);
        QTextDocument back;
        rtf::read(rtf::write(doc), back);
        EXPECT_EQ(back.toPlainText(), text) << text.toStdString();
    }
}

TEST(Rtf, PlainBytesAreReadAsCodePageText)
{
    QTextDocument doc;
    // Bytes without an RTF header are still read, decoded through the code page rather than
    // refused.
    rtf::read(QByteArray("\xe3\xd1\xed\xd6 note"), doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("مريض note"));
    EXPECT_FALSE(rtf::isRtf("plain"));
    // Leading whitespace before the RTF header is allowed.
    EXPECT_TRUE(rtf::isRtf("  {\\rtf1 x}"));
}

}  // namespace
}  // namespace patients
