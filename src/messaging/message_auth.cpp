// Signing and checking station messages with libsodium's HMAC.
#include "messaging/message_auth.h"

#include "data/win1256.h"
#include "messaging/wire_format.h"

#include <QDateTime>
#include <QList>
#include <sodium.h>
#include <stdexcept>

namespace messaging {

namespace {

constexpr int kNonceBytes = 16;
// Replays are remembered for this many nonces at most; the oldest go first.
constexpr int kMaxRemembered = 100000;

void ensureSodium()
{
    // sodium_init() runs once per process through the static. A failure is remembered, and every
    // later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

QByteArray signedPart(qint64 timeMs, const QByteArray& nonceHex, const QByteArray& senderBytes, const QByteArray& textBytes)
{
    // The header, time and hex nonce each sit on their own line, followed by the length-prefixed
    // name and text. Moving bytes between the name and the text therefore changes the signed
    // bytes.
    return QByteArray("vandor station message v1\n") + QByteArray::number(timeMs) + '\n' + nonceHex + '\n'
        + lengthPrefixed(senderBytes) + lengthPrefixed(textBytes);
}

QByteArray tagOf(const QByteArray& key, const QByteArray& part)
{
    QByteArray tag(crypto_auth_BYTES, '\0');
    crypto_auth(reinterpret_cast<unsigned char*>(tag.data()), reinterpret_cast<const unsigned char*>(part.constData()),
                quint64(part.size()), reinterpret_cast<const unsigned char*>(key.constData()));
    return tag;
}

}  // namespace

QByteArray authField(const QByteArray& key, const QByteArray& senderBytes, const QByteArray& textBytes, qint64 timeMs,
                     const QByteArray& nonce)
{
    ensureSodium();
    // crypto_auth reads a fixed-length key from key's data, so any other size throws here instead.
    if (key.size() != kPracticeKeyBytes)
        throw std::invalid_argument("a practice key has 32 bytes");
    const QByteArray nonceHex = nonce.toHex();
    // Only the first kMaxFieldBytes of the name and of the text are covered by the tag.
    const QByteArray tag = tagOf(key, signedPart(timeMs, nonceHex, senderBytes.left(kMaxFieldBytes), textBytes.left(kMaxFieldBytes)));
    return QByteArray("v1 ") + QByteArray::number(timeMs) + ' ' + nonceHex + ' ' + tag.toHex();
}

QByteArray signedFrame(const QByteArray& key, const QString& sender, const QString& text)
{
    ensureSodium();
    QByteArray nonce(kNonceBytes, '\0');
    // A fresh random nonce is drawn for each frame, so two identical messages sent in the same
    // millisecond still carry different auth fields.
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    // The tag is computed over the Windows-1256 bytes of the name and text, not over the QStrings.
    const QByteArray name = data::win1256::encode(sender), body = data::win1256::encode(text);
    return frame(sender, text)
        + lengthPrefixed(authField(key, name, body, QDateTime::currentMSecsSinceEpoch(), nonce));
}

MessageVerifier::Verdict MessageVerifier::refuse(Verdict v)
{
    ++m_refused;
    return v;
}

MessageVerifier::Verdict MessageVerifier::check(const QByteArray& senderBytes, const QByteArray& textBytes,
                                                const QByteArray* auth, qint64 nowMs)
{
    // A missing field is judged before the key is fetched. It is accepted only while unsigned
    // messages are allowed; otherwise it is counted as refused.
    if (!auth)
        return m_acceptUnsigned ? Verdict::AcceptedUnsigned : refuse(Verdict::Unsigned);
    ensureSodium();
    const QByteArray key = m_key ? m_key() : QByteArray();
    const QList<QByteArray> parts = auth->split(' ');
    bool timeOk = false;
    // The time is parsed only when there are four parts. Otherwise timeOk stays false, and the
    // check below refuses the message.
    const qint64 timeMs = parts.size() == 4 ? parts[1].toLongLong(&timeOk) : 0;
    // A missing key or any field of the wrong shape counts as Forged. The nonce must be 32 hex
    // characters and the tag 64 hex characters.
    if (key.size() != kPracticeKeyBytes || parts.size() != 4 || parts[0] != "v1" || !timeOk
        || parts[2].size() != 2 * kNonceBytes || parts[3].size() != 2 * crypto_auth_BYTES)
        return refuse(Verdict::Forged);
    // fromHex skips non-hex characters, so a tag containing them decodes shorter and fails the
    // size check.
    const QByteArray tag = QByteArray::fromHex(parts[3]);
    const QByteArray part = signedPart(timeMs, parts[2], senderBytes, textBytes);
    if (tag.size() != crypto_auth_BYTES
        || crypto_auth_verify(reinterpret_cast<const unsigned char*>(tag.constData()),
                              reinterpret_cast<const unsigned char*>(part.constData()), quint64(part.size()),
                              reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return refuse(Verdict::Forged);
    // Freshness is checked only after the tag is verified, so the time being tested is one the key
    // holder signed. For example, with nowMs at 1,000,000,000, any time from 999,700,000 to
    // 1,000,300,000 passes.
    if (timeMs < nowMs - kFreshnessMs || timeMs > nowMs + kFreshnessMs)
        return refuse(Verdict::Stale);
    // Nonces older than the freshness window can go: their messages are stale by now.
    for (auto it = m_seen.begin(); it != m_seen.end();)
        it = it.value() < nowMs - 2 * kFreshnessMs ? m_seen.erase(it) : std::next(it);
    if (m_seen.contains(parts[2]))
        return refuse(Verdict::Replayed);
    // Once 100000 nonces are held, every further signed message is refused as Replayed until
    // pruning makes room again.
    if (m_seen.size() >= kMaxRemembered)
        return refuse(Verdict::Replayed);  // more genuine messages in minutes than a practice sends: hold back
    // The nonce is stored with the message's own time, not the arrival time, and pruning goes by
    // that stored time.
    m_seen.insert(parts[2], timeMs);
    return Verdict::Accepted;
}

}  // namespace messaging
