#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace bn::zurilink {

// A link frame: a 4-byte big-endian length N, an 8-character token and a
// UTF-8 payload of N - 8 bytes. N counts token and payload, never itself.
inline constexpr int kLengthSize = 4;
inline constexpr int kTokenSize = 8;
inline constexpr int kBareFrameSize = kLengthSize + kTokenSize;
// The largest N accepted from the terminal. A selection's rows come one RIG
// at a time, so nothing real comes near it; a larger length is a broken or
// hostile stream and must not make the buffer wait for it.
inline constexpr uint32_t kMaxFrameLength = 16u * 1024u * 1024u;

namespace token {
inline constexpr char CMD[] = "VaNtUCMD";
inline constexpr char GET[] = "VaNtUGET";
inline constexpr char SQL[] = "VaNtUSQL";
inline constexpr char SEL[] = "VaNtUSEL";
inline constexpr char FLD[] = "VaNtUFLD";
inline constexpr char SET[] = "VaNtUSET";
inline constexpr char ACK[] = "VaNtUACK";
inline constexpr char CAN[] = "VaNtUCAN";
inline constexpr char ERR[] = "VaNtUERR";
inline constexpr char RIG[] = "VaNtURIG";
inline constexpr char EOT[] = "VaNtUEOT";
inline constexpr char DLY[] = "VaNtUDLY";
inline constexpr char DIS[] = "VaNtUDIS";
} // namespace token

// The frame of a text made of the token followed directly by the payload.
QByteArray EncodeFrame(const QString& text);
// `count` bytes of `bytes` from offset `start` as UTF-8 (invalid sequences
// become replacement characters); a count of 0 gives the empty text.
QString DecodeUTF8(const QByteArray& bytes, qsizetype start, qsizetype count);
// A 12-byte frame without payload (ACK, CAN, EOT, DLY).
QByteArray bareFrame(const char* tok);

// One frame cut from the stream.
struct Frame {
    uint32_t length = 0; // N
    QByteArray token;    // the 8 token bytes
    QByteArray payload;  // N - 8 bytes
    QString text() const { return DecodeUTF8(payload, 0, payload.size()); }
    bool is(const char* tok) const { return token == tok; }
};

// The bytes received and not yet cut into frames, oldest first. Taking bytes
// from the front moves a start mark instead of the bytes, so a burst of many
// small frames is cut in linear time; the space is reclaimed as it goes.
class InBuffer {
public:
    int32_t BytesArrived() const { return static_cast<int32_t>(m_data.size() - m_head); }
    const char* data() const { return m_data.constData() + m_head; }
    QByteArray bytes() const { return m_data.mid(m_head); }

    void append(const char* bytes, qsizetype count);
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    // Removes `count` bytes (at most all of them) from the front.
    void DropBytes(qsizetype count);
    void clear();

private:
    QByteArray m_data;
    qsizetype m_head = 0;
};

// How a pass of the cutter ended.
enum class CutEnd {
    NeedMore,  // no complete frame at the front: wait for more data
    Halted,    // the handler asked to stop after a frame
    BadLength, // the length field at the front is below 8 or above the cap
};

// Cuts the complete frames at the front of `buffer`, each removed whole
// (N + 4 bytes) before it is handed to `handle`, until the buffer holds no
// complete frame, `handle` returns false, or a length is out of bounds (then
// `badLength` receives it and the buffer is left as it was).
CutEnd cutFrames(InBuffer& buffer, const std::function<bool(const Frame&)>& handle,
                 uint32_t* badLength = nullptr);

} // namespace bn::zurilink
