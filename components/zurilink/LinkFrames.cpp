/*
 * Turns text into length-prefixed frames and cuts a received byte stream back into them. Arriving
 * bytes gather in an InBuffer, and cutFrames reads the length at its front, copies out token and
 * payload, drops those bytes and then calls the handler. An incomplete frame stays in the buffer
 * until a later pass finds the rest.
 */
#include "components/zurilink/LinkFrames.h"

#include <algorithm>

#include <cstring>

namespace bn::zurilink {

// N counts UTF-8 bytes, not characters, so the text is converted before it is measured. An
// 8-character ASCII token followed by "AB" gives N = 10, the header bytes 0, 0, 0, 10 and a frame
// of 14 bytes.
QByteArray EncodeFrame(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const auto n = static_cast<uint32_t>(utf8.size());
    QByteArray frame(kLengthSize, Qt::Uninitialized);
    frame[0] = static_cast<char>((n >> 24) & 0xFF);
    frame[1] = static_cast<char>((n >> 16) & 0xFF);
    frame[2] = static_cast<char>((n >> 8) & 0xFF);
    frame[3] = static_cast<char>(n & 0xFF);
    frame.append(utf8);
    return frame;
}

QString DecodeUTF8(const QByteArray& bytes, qsizetype start, qsizetype count) {
    if (count <= 0 || start < 0 || start >= bytes.size()) return QString();
    return QString::fromUtf8(bytes.constData() + start, std::min(count, bytes.size() - start));
}

QByteArray bareFrame(const char* tok) { return EncodeFrame(QString::fromLatin1(tok)); }

void InBuffer::append(const char* bytes, qsizetype count) {
    if (count <= 0) return;
    if (m_head == m_data.size()) {
        m_data.resize(0);
        m_head = 0;
    }
    m_data.append(bytes, count);
}

void InBuffer::DropBytes(qsizetype count) {
    m_head += std::clamp<qsizetype>(count, 0, m_data.size() - m_head);
    if (m_head == m_data.size()) {
        // Keep the allocation: the next arrival fills it again.
        m_data.resize(0);
        m_head = 0;
    } else if (m_head >= 64 * 1024 && m_head * 2 >= m_data.size()) {
        // Compacting waits until the dropped part is at least half the data, so a move never
        // copies more bytes than were dropped: with the mark at 70000 of 100000, 30000 bytes move.
        m_data.remove(0, m_head);
        m_head = 0;
    }
}

void InBuffer::clear() {
    m_data.clear();
    m_head = 0;
}

CutEnd cutFrames(InBuffer& buffer, const std::function<bool(const Frame&)>& handle, uint32_t* badLength) {
    for (;;) {
        const qsizetype held = buffer.BytesArrived();
        if (held < kLengthSize) return CutEnd::NeedMore;
        // Read as unsigned, because a plain char above 0x7F could sign-extend and spoil the
        // length.
        const auto* p = reinterpret_cast<const unsigned char*>(buffer.data());
        const uint32_t n = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        // Checked before anything waits for the frame: a length of 2^31 or
        // more, or one below the token's own size, can never be cut.
        if (n < kTokenSize || n > kMaxFrameLength) {
            if (badLength) *badLength = n;
            return CutEnd::BadLength;
        }
        // With N = 10 and 13 bytes held, 10 > 9, so the last byte is still awaited.
        if (qsizetype(n) > held - kLengthSize) return CutEnd::NeedMore;
        Frame frame;
        frame.length = n;
        // Token and payload are deep copies, since DropBytes may move or overwrite the bytes that
        // data() points to.
        frame.token = QByteArray(buffer.data() + kLengthSize, kTokenSize);
        frame.payload = QByteArray(buffer.data() + kBareFrameSize, qsizetype(n) - kTokenSize);
        buffer.DropBytes(qsizetype(n) + kLengthSize);
        if (!handle(frame)) return CutEnd::Halted;
    }
}

} // namespace bn::zurilink
