// The station-message wire format: writing a frame and reading one as it arrives.
#include "messaging/wire_format.h"

#include "data/win1256.h"

namespace messaging {

QByteArray lengthPrefixed(const QByteArray& value)
{
    QByteArray bytes = value;
    if (bytes.size() > kMaxFieldBytes)
        bytes.truncate(kMaxFieldBytes);  // single-byte code page: no character is split
    // The length is left-padded to four digits: 5 bytes give "0005", and 9999 is the most the
    // field can say.
    return QByteArray::number(bytes.size()).rightJustified(4, '0') + bytes;
}

// "OK" padded with spaces to 16 bytes.
QByteArray reply() { return QByteArray("OK").leftJustified(kReplyBytes, ' '); }

QByteArray frame(const QString& sender, const QString& text)
{
    return lengthPrefixed(data::win1256::encode(sender)) + lengthPrefixed(data::win1256::encode(text));
}

int parseLength(const QByteArray& f)
{
    // A sign, a space or any field not exactly four bytes long gives -1; four digits cannot exceed
    // 9999, so n cannot overflow.
    if (f.size() != 4)
        return -1;
    int n = 0;
    for (char c : f) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

qsizetype FrameReader::wanted() const
{
    switch (m_part) {
    case Part::SenderLength:
    case Part::TextLength:
    case Part::AuthLength:
        // A length part needs whatever is left of its four bytes; a name, text or signature part
        // needs whatever is left of the length just parsed.
        return 4 - m_buffer.size();
    case Part::Sender:
    case Part::Text:
    case Part::Auth:
        return m_length - m_buffer.size();
    case Part::Done:
        break;
    }
    return 0;
}

FrameReader::Status FrameReader::feed(const QByteArray& bytes)
{
    qsizetype at = 0;
    while (m_status == Status::NeedMore && at < bytes.size()) {
        // Each step takes at most what the current part still needs. For "0003Bob0002Hi" fed in
        // one call, the steps take 4, 3, 4 and 2 bytes, in that order.
        const qsizetype take = qMin(wanted(), bytes.size() - at);
        m_buffer.append(bytes.constData() + at, take);
        at += take;
        advance();
    }
    // Bytes beyond the frame are not the message's; a caller asking wanted() sends none.
    return m_status;
}

void FrameReader::advance()
{
    // Moves on while the current part is whole (a zero length completes the next part at once).
    while (m_status == Status::NeedMore && wanted() == 0) {
        switch (m_part) {
        case Part::SenderLength:
        case Part::TextLength:
        case Part::AuthLength: {
            const int n = parseLength(m_buffer);
            if (n < 0) {
                m_status = Status::Malformed;
                return;
            }
            m_length = n;
            m_buffer.clear();
            // Each length part leads to the payload part it measures.
            m_part = m_part == Part::SenderLength ? Part::Sender : m_part == Part::TextLength ? Part::Text : Part::Auth;
            break;
        }
        case Part::Sender:
            // std::exchange hands over the buffer and leaves it empty for the next part.
            m_sender = std::exchange(m_buffer, {});
            m_part = Part::TextLength;
            break;
        case Part::Text:
            m_text = std::exchange(m_buffer, {});
            // A reader expecting a signature is not complete after the text; it goes on to the
            // signature's length field.
            if (m_withAuth) {
                m_part = Part::AuthLength;
                break;
            }
            m_part = Part::Done;
            m_status = Status::Complete;
            break;
        case Part::Auth:
            m_auth = std::exchange(m_buffer, {});
            m_part = Part::Done;
            m_status = Status::Complete;
            break;
        case Part::Done:
            return;
        }
    }
}

// The raw Windows-1256 bytes are decoded on every call; senderBytes and textBytes keep them
// undecoded.
QString FrameReader::sender() const { return data::win1256::decode(m_sender); }
QString FrameReader::text() const { return data::win1256::decode(m_text); }

}  // namespace messaging
