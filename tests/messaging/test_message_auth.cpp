// Checking signed station messages: the verifier's verdict for each way a message can be
// wrong (another key, a changed name or text, an old or future time, a nonce seen before,
// a field that is not a signature, none at all), and how many it refused.
#include "messaging/message_auth.h"
#include "messaging/wire_format.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <optional>

using messaging::MessageVerifier;
using V = MessageVerifier::Verdict;

namespace {

const QByteArray kKey(32, '\x11');
const QByteArray kOtherKey(32, '\x22');
constexpr qint64 kNow = 1'800'000'000'000;

QByteArray nonce(char c) { return QByteArray(16, c); }

TEST(MessageAuth, VerdictsForEachWayAMessageCanBeWrong)
{
    const QByteArray name("Computer"), text("42");
    struct Case {
        const char* what;
        QByteArray sender, body;
        std::optional<QByteArray> auth;
        bool acceptUnsigned;
        V verdict;
    };
    const Case cases[] = {
        {"signed", name, text, messaging::authField(kKey, name, text, kNow, nonce('a')), false, V::Accepted},
        {"the same again", name, text, messaging::authField(kKey, name, text, kNow, nonce('a')), false, V::Replayed},
        {"the same nonce a second later", name, text, messaging::authField(kKey, name, text, kNow + 1000, nonce('a')), false, V::Replayed},
        {"another nonce", name, text, messaging::authField(kKey, name, text, kNow, nonce('b')), false, V::Accepted},
        {"another key", name, text, messaging::authField(kOtherKey, name, text, kNow, nonce('c')), false, V::Forged},
        {"text changed", name, "43", messaging::authField(kKey, name, text, kNow, nonce('d')), false, V::Forged},
        {"name changed", "Fee", text, messaging::authField(kKey, name, text, kNow, nonce('e')), false, V::Forged},
        {"time changed", name, text,
         messaging::authField(kKey, name, text, kNow, nonce('f')).replace(QByteArray::number(kNow), QByteArray::number(kNow + 1)),
         false, V::Forged},
        {"six minutes old", name, text, messaging::authField(kKey, name, text, kNow - 6 * 60 * 1000, nonce('g')), false, V::Stale},
        {"six minutes ahead", name, text, messaging::authField(kKey, name, text, kNow + 6 * 60 * 1000, nonce('h')), false, V::Stale},
        {"four minutes old", name, text, messaging::authField(kKey, name, text, kNow - 4 * 60 * 1000, nonce('i')), false, V::Accepted},
        {"not a signature", name, text, QByteArray("v1 1 2 3"), false, V::Forged},
        {"empty field", name, text, QByteArray(), false, V::Forged},
        {"unsigned", name, text, std::nullopt, false, V::Unsigned},
        {"unsigned, accepted for now", name, text, std::nullopt, true, V::AcceptedUnsigned},
    };
    MessageVerifier verifier;
    verifier.setKeySource([] { return kKey; });
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        verifier.setAcceptUnsigned(c.acceptUnsigned);
        EXPECT_EQ(verifier.check(c.sender, c.body, c.auth ? &*c.auth : nullptr, kNow), c.verdict);
        refused += MessageVerifier::acted(c.verdict) ? 0 : 1;
        EXPECT_EQ(verifier.refused(), refused);
    }
}

TEST(MessageAuth, WithoutTheKeyNothingSignedIsAccepted)
{
    MessageVerifier verifier;
    const QByteArray auth = messaging::authField(kKey, "Fee", "10", kNow, nonce('a'));
    EXPECT_EQ(verifier.check("Fee", "10", &auth, kNow), V::Forged);
    verifier.setKeySource([] { return QByteArray(); });
    EXPECT_EQ(verifier.check("Fee", "10", &auth, kNow), V::Forged);
    verifier.setKeySource([] { return kKey; });
    EXPECT_EQ(verifier.check("Fee", "10", &auth, kNow), V::Accepted);
    EXPECT_EQ(verifier.refused(), 2);
}

// A signed frame is the plain frame with one more field after it, so that stations of an
// earlier version read the message as before; that field checks out against the frame.
TEST(MessageAuth, ASignedFrameIsThePlainFrameAndOneMoreField)
{
    const QString fee = QString::fromUtf8("المبلغ 25 دينار");
    const QByteArray plain = messaging::frame(QStringLiteral("Fee"), fee);
    const QByteArray whole = messaging::signedFrame(kKey, QStringLiteral("Fee"), fee);
    ASSERT_TRUE(whole.startsWith(plain));
    messaging::FrameReader reader(true);
    reader.feed(whole);
    ASSERT_EQ(reader.status(), messaging::FrameReader::Status::Complete);
    EXPECT_EQ(reader.text(), fee);
    EXPECT_EQ(whole.size(), plain.size() + 4 + reader.authField().size());
    MessageVerifier verifier;
    verifier.setKeySource([] { return kKey; });
    const QByteArray auth = reader.authField();
    EXPECT_EQ(verifier.check(reader.senderBytes(), reader.textBytes(), &auth, QDateTime::currentMSecsSinceEpoch()), V::Accepted);
    // Two frames of the same message differ: each has its own nonce.
    EXPECT_NE(messaging::signedFrame(kKey, QStringLiteral("Fee"), fee), whole);
}

}  // namespace
