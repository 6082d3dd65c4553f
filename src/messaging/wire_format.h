// The station-message exchange on the wire: one connection per message carrying the
// sender name and the text, each as four ASCII digits of length and then its bytes in
// Windows-1256, answered by a 16-byte reply. No terminators anywhere. A signed message
// carries one more field of the same form after the text (message_auth.h); a reader
// that does not ask for it never reads it.
#pragma once
#include <QByteArray>
#include <QString>

namespace messaging {

inline constexpr quint16 kDefaultPort = 6711;
// Connecting, sending and waiting for the peer give up after this long.
inline constexpr int kTimeoutMs = 5000;
// The four-digit length field bounds every name and text.
inline constexpr int kMaxFieldBytes = 9999;
inline constexpr int kReplyBytes = 16;

// "OK" followed by 14 blanks.
QByteArray reply();

// The bytes a sender writes. Characters the code page lacks become '?'; a name or text
// longer than the length field can say is cut to its first 9999 bytes.
QByteArray frame(const QString& sender, const QString& text);
// One field: its length in four digits, then the bytes (cut to 9999).
QByteArray lengthPrefixed(const QByteArray& bytes);

// Reads one message from the bytes as they arrive. It asks for no more than the frame
// still needs, so bytes beyond the message stay unread, and it never trusts a length
// beyond the bytes actually received.
class FrameReader {
public:
    enum class Status { NeedMore, Complete, Malformed };

    // withAuthField: the frame goes on after the text with the field of a signed message,
    // and is complete only once that is read.
    explicit FrameReader(bool withAuthField = false) : m_withAuth(withAuthField) {}

    // How many bytes the frame still needs at most (0 once complete or malformed).
    qsizetype wanted() const;
    // Takes bytes (no more than wanted()); returns the state after them.
    Status feed(const QByteArray& bytes);
    Status status() const { return m_status; }

    QString sender() const;
    QString text() const;
    // The name and the text as they came, for checking a signature over them.
    QByteArray senderBytes() const { return m_sender; }
    QByteArray textBytes() const { return m_text; }
    // The text is whole and not a byte of the field after it has come.
    bool waitingAfterText() const { return m_part == Part::AuthLength && m_buffer.isEmpty(); }
    QByteArray authField() const { return m_auth; }

private:
    enum class Part { SenderLength, Sender, TextLength, Text, AuthLength, Auth, Done };
    void advance();

    Part m_part = Part::SenderLength;
    Status m_status = Status::NeedMore;
    QByteArray m_buffer;  // the part being read
    int m_length = 0;     // of the name or text being read
    QByteArray m_sender, m_text, m_auth;
    bool m_withAuth = false;
};

// A length field as four ASCII decimal digits; -1 when it is anything else.
int parseLength(const QByteArray& field);

}  // namespace messaging
