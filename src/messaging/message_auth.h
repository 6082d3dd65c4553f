// Signed station messages. A signed message carries, after its text, one more field:
//   "v1 TIME NONCE TAG"   TIME milliseconds since 1970 (UTC) in decimal, NONCE 16 random
//                          bytes and TAG the HMAC (libsodium crypto_auth) in hex
// The tag covers the version, the time, the nonce and the name and text fields as they
// are on the wire, under the practice's key. A receiver acts only on a message whose tag
// is right, whose time is within kFreshnessMs of its own clock and whose nonce it has not
// seen in that time, so a message recorded on the network and sent again is refused.
// Stations of earlier versions read past the field and act on the message as before.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>

namespace messaging {

inline constexpr int kPracticeKeyBytes = 32;
// How far a message's time may be from the receiver's clock (either way).
inline constexpr qint64 kFreshnessMs = 5 * 60 * 1000;

// The field after the text for a message of these wire fields (name and text as their
// Windows-1256 bytes), signed with key at timeMs with the given 16-byte nonce.
QByteArray authField(const QByteArray& key, const QByteArray& senderBytes, const QByteArray& textBytes, qint64 timeMs,
                     const QByteArray& nonce);
// The whole frame of a signed message, at the present time with a fresh nonce.
QByteArray signedFrame(const QByteArray& key, const QString& sender, const QString& text);

// Checks the messages one station receives and remembers what it needs to refuse a replay.
class MessageVerifier {
public:
    enum class Verdict { Accepted, AcceptedUnsigned, Unsigned, Forged, Stale, Replayed };

    // The practice key, asked for each message (empty while it is not known: every signed
    // message is then refused).
    void setKeySource(std::function<QByteArray()> source) { m_key = std::move(source); }
    // Unsigned messages are acted on (for stations of earlier versions) when set.
    void setAcceptUnsigned(bool accept) { m_acceptUnsigned = accept; }
    bool acceptsUnsigned() const { return m_acceptUnsigned; }

    // auth: the field after the text, or nullptr when the message came without one.
    Verdict check(const QByteArray& senderBytes, const QByteArray& textBytes, const QByteArray* auth, qint64 nowMs);
    static bool acted(Verdict v) { return v == Verdict::Accepted || v == Verdict::AcceptedUnsigned; }
    // Messages refused so far.
    int refused() const { return m_refused; }

private:
    Verdict refuse(Verdict v);
    std::function<QByteArray()> m_key;
    bool m_acceptUnsigned = false;
    int m_refused = 0;
    QHash<QByteArray, qint64> m_seen;  // nonces of accepted messages, with their times
};

}  // namespace messaging
