// The wire format byte for byte: frames as senders write them, and the reader taking them
// apart as they arrive, in whole or in pieces, or refusing a malformed length.
#include "messaging/wire_format.h"

#include <gtest/gtest.h>

using messaging::FrameReader;

namespace {

// "المبلغ 25 دينار" in Windows-1256, written out by hand.
const QString kArabicFee = QString::fromUtf8("المبلغ 25 دينار");
// The explicit length makes the array hold exactly these 15 bytes, and the frame tests compare it
// byte for byte.
const QByteArray kArabicFeeBytes("\xC7\xE1\xE3\xC8\xE1\xDB\x20\x32\x35\x20\xCF\xED\xE4\xC7\xD1", 15);

TEST(WireFormat, FramesAreLengthPrefixedWindows1256WithoutTerminators)
{
    struct Case {
        QString sender, text;
        QByteArray bytes;
    };
    // Each frame is a four-digit decimal length of the sender, the sender, a four-digit byte
    // length of the text, then the text. For example, "Computer" and "1234" give
    // 0008Computer00041234, and empty fields give eight zeros.
    const Case cases[] = {
        {QStringLiteral("Fee"), kArabicFee, QByteArray("0003Fee0015") + kArabicFeeBytes},
        {QStringLiteral("Fee"), QString(), QByteArray("0003Fee0000")},
        {QStringLiteral("Computer"), QStringLiteral("1234"), QByteArray("0008Computer00041234")},
        {QString(), QString(), QByteArray("00000000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sender.toStdString() + " / " + c.text.toStdString());
        EXPECT_EQ(messaging::frame(c.sender, c.text), c.bytes);
    }
}

TEST(WireFormat, ReplyIsOkAndFourteenBlanks)
{
    EXPECT_EQ(messaging::reply(), QByteArray("OK              "));
    // The reply always has a fixed size of 16 bytes.
    EXPECT_EQ(messaging::reply().size(), 16);
}

TEST(WireFormat, TextsLongerThanTheLengthFieldAreCutToItsLimit)
{
    // 12000 characters exceed what four digits can announce. The text length field starts at
    // offset 7 (four digits plus "Fee") and reads 9999, and the whole frame is 7 + 4 + 9999 =
    // 10010 bytes.
    const QByteArray bytes = messaging::frame(QStringLiteral("Fee"), QString(12000, QLatin1Char('x')));
    EXPECT_EQ(bytes.mid(7, 4), QByteArray("9999"));
    EXPECT_EQ(bytes.size(), 7 + 4 + 9999);
}

TEST(WireFormat, ReaderTakesAFrameInAnyPiecesAndAsksForNothingBeyondIt)
{
    const QByteArray whole = QByteArray("0003Fee0015") + kArabicFeeBytes;
    // For each piece size the reader is fed at most min(piece, wanted). It ends Complete with
    // exactly the frame's bytes consumed, which shows wanted never asks beyond the frame.
    for (int piece : {1, 3, 4, 5, 7, int(whole.size())}) {
        SCOPED_TRACE(piece);
        FrameReader reader;
        qsizetype at = 0;
        while (reader.status() == FrameReader::Status::NeedMore) {
            const qsizetype n = qMin<qsizetype>(piece, reader.wanted());
            ASSERT_GT(n, 0);
            reader.feed(whole.mid(at, n));
            at += n;
        }
        EXPECT_EQ(reader.status(), FrameReader::Status::Complete);
        EXPECT_EQ(at, whole.size());
        EXPECT_EQ(reader.wanted(), 0);
        EXPECT_EQ(reader.sender(), QStringLiteral("Fee"));
        EXPECT_EQ(reader.text(), kArabicFee);
    }
}

TEST(WireFormat, ReaderGivesAnEmptyTextForALengthOfZero)
{
    FrameReader reader;
    EXPECT_EQ(reader.feed("0003Fee0000"), FrameReader::Status::Complete);
    EXPECT_EQ(reader.sender(), QStringLiteral("Fee"));
    EXPECT_TRUE(reader.text().isEmpty());
}

TEST(WireFormat, ReaderRefusesLengthsThatAreNotFourDecimalDigits)
{
    // Each input has something other than a plain decimal digit where a length must be: a letter,
    // a sign, a blank, a hex prefix, or non-ASCII bytes. A malformed reader then wants nothing
    // more.
    for (const char* bytes : {"00a3Fee0000", "-003Fee0000", " 003Fee0000", "+003Fee0000", "0x03Fee0000",
                              "0003Fee00 4abcd", "0003Fee-001", "\xd9\xa3\xd9\xa3" "Fee"}) {
        SCOPED_TRACE(bytes);
        FrameReader reader;
        EXPECT_EQ(reader.feed(bytes), FrameReader::Status::Malformed);
        EXPECT_EQ(reader.wanted(), 0);
    }
}

TEST(WireFormat, ReaderWaitsForTheBytesALengthAnnounces)
{
    FrameReader reader;
    // "9999" announces a sender of 9999 bytes. Feeding three of them leaves 9996 wanted, and the
    // reader still needs more.
    EXPECT_EQ(reader.feed("9999"), FrameReader::Status::NeedMore);
    EXPECT_EQ(reader.wanted(), 9999);
    EXPECT_EQ(reader.feed("abc"), FrameReader::Status::NeedMore);
    EXPECT_EQ(reader.wanted(), 9996);
}

}  // namespace
