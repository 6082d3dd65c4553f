// The note's rich text: reading what word processors write (Arabic through the code page
// and Unicode escapes, formatting, bullets, alignment) and writing what reads back the same.
#include "patients/rtf.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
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
    const QTextCursor c = doc.find(text);
    EXPECT_FALSE(c.isNull()) << text.toStdString();
    QTextCursor at(&doc);
    at.setPosition(c.selectionStart() + 1);
    return at.charFormat();
}

QTextBlock blockWith(QTextDocument& doc, const QString& text) { return doc.find(text).block(); }

TEST(Rtf, ReadsAWordProcessorsArabicNote)
{
    QTextDocument doc;
    rtf::read(fixture("wordpad_arabic.rtf"), doc);
    const QString plain = doc.toPlainText();
    EXPECT_TRUE(plain.contains(QStringLiteral("مريض جديد"))) << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("سلام")));
    EXPECT_TRUE(plain.contains(QStringLiteral("café")));
    EXPECT_FALSE(plain.contains(QStringLiteral("Msftedit")));
    EXPECT_FALSE(plain.contains(QStringLiteral("Arial")));
    EXPECT_EQ(doc.blockCount(), 6);

    EXPECT_EQ(formatOf(doc, QStringLiteral("جديد")).fontWeight(), QFont::Bold);
    EXPECT_NE(formatOf(doc, QStringLiteral("مريض")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf(doc, QStringLiteral("مريض")).fontPointSize(), 14.0);
    EXPECT_EQ(formatOf(doc, QStringLiteral("مريض")).fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    EXPECT_TRUE(formatOf(doc, QStringLiteral("italic")).fontItalic());
    EXPECT_TRUE(formatOf(doc, QStringLiteral("under")).fontUnderline());
    EXPECT_EQ(formatOf(doc, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(formatOf(doc, QStringLiteral("Plain")).fontItalic());

    EXPECT_EQ(blockWith(doc, QStringLiteral("مريض")).blockFormat().layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(blockWith(doc, QStringLiteral("مريض")).blockFormat().alignment() & Qt::AlignRight);
    EXPECT_TRUE(blockWith(doc, QStringLiteral("Centred")).blockFormat().alignment() & Qt::AlignHCenter);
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
    for (const char c : written)
        ASSERT_LT(uchar(c), 0x80) << "RTF stays 7-bit";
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
    EXPECT_EQ(rtf::write(again), written);  // stable from the second write on
}

TEST(Rtf, SpecialCharactersAndTextOutsideTheCodePage)
{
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
    rtf::read(QByteArray("\xe3\xd1\xed\xd6 note"), doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("مريض note"));
    EXPECT_FALSE(rtf::isRtf("plain"));
    EXPECT_TRUE(rtf::isRtf("  {\\rtf1 x}"));
}

}  // namespace
}  // namespace patients
