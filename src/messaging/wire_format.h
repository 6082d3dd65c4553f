// The station-message exchange on the wire: one connection per message carrying the
// sender name and the text, each as four ASCII digits of length and then its bytes in
// Windows-1256, answered by a 16-byte reply. No terminators anywhere.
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

// Reads one message from the bytes as they arrive. It asks for no more than the frame
// still needs, so bytes beyond the message stay unread, and it never trusts a length
// beyond the bytes actually received.
class FrameReader {
public:
    enum class Status { NeedMore, Complete, Malformed };

    // How many bytes the frame still needs at most (0 once complete or malformed).
    qsizetype wanted() const;
    // Takes bytes (no more than wanted()); returns the state after them.
    Status feed(const QByteArray& bytes);
    Status status() const { return m_status; }

    QString sender() const;
    QString text() const;

private:
    enum class Part { SenderLength, Sender, TextLength, Text, Done };
    void advance();

    Part m_part = Part::SenderLength;
    Status m_status = Status::NeedMore;
    QByteArray m_buffer;  // the part being read
    int m_length = 0;     // of the name or text being read
    QByteArray m_sender, m_text;
};

// A length field as four ASCII decimal digits; -1 when it is anything else.
int parseLength(const QByteArray& field);

}  // namespace messaging
