// The link frames as bytes on the wire, and the cutting of a byte stream
// into frames (partial arrivals, bursts, refusals, lengths out of bounds).
#include "components/zurilink/LinkFrames.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

namespace bn::zurilink {
namespace {

QByteArray bytes(const char* literal, size_t size) { return QByteArray(literal, static_cast<qsizetype>(size)); }
// The size is passed explicitly because every frame starts with zero bytes, where a plain C string
// would end. The minus one drops the literal's closing zero, so the argument has to be a literal
// and not a pointer.
#define BYTES(lit) bytes(lit, sizeof(lit) - 1)

struct FrameCase {
    const char* name;
    QString text; // token and payload
    QByteArray wire;
    // The length the header announces: token and payload in UTF-8 bytes, without the header's own
    // four. "VaNtUCMDpiù" has 11 characters but counts 12, since the accented letter takes two
    // bytes.
    uint32_t n;
};

// Every frame of the exchanges, as the terminal and the workstation see it.
QList<FrameCase> frameCases() {
    // The statement is plain ASCII, so toLatin1() below gives the same bytes as UTF-8. An accented
    // letter added here would make the expected wire bytes wrong.
    const QString statement = QStringLiteral(
        "INSERT INTO 'lista' SELECT 'ABC123' AS 'codice', '' as 'subcode1', '' AS 'subcode2', 'ABC123' AS "
        "'barcode', 'L''ORIGINALE' AS 'descrizione', 0 as 'qta', 1.2 AS 'price', 1.2 AS 'real_price' UNION SELECT "
        "'X9', '','','X9', 'GOMMA',0,12,12 ");
    return {
        {"bare ACK", QStringLiteral("VaNtUACK"), BYTES("\x00\x00\x00\x08VaNtUACK"), 8},
        {"ACK with a version", QStringLiteral("VaNtUACK1.2"), BYTES("\x00\x00\x00\x0bVaNtUACK1.2"), 11},
        {"CMD with an accented letter", QStringLiteral("VaNtUCMDpi\u00f9"), BYTES("\x00\x00\x00\x0cVaNtUCMDpi\xc3\xb9"),
         12},
        {"CMD progress", QStringLiteral("VaNtUCMDPROGRESS: 500"), BYTES("\x00\x00\x00\x15VaNtUCMDPROGRESS: 500"), 21},
        {"SET", QStringLiteral("VaNtUSETA=1"), BYTES("\x00\x00\x00\x0bVaNtUSETA=1"), 11},
        {"SQL of two articles", QStringLiteral("VaNtUSQL") + statement,
         BYTES("\x00\x00\x00\xf4VaNtUSQL") + statement.toLatin1(), 244},
        {"GET PGM", QStringLiteral("VaNtUGETPGM"), BYTES("\x00\x00\x00\x0bVaNtUGETPGM"), 11},
        {"ACK with the program", QStringLiteral("VaNtUACKZuriList"), BYTES("\x00\x00\x00\x10VaNtUACKZuriList"), 16},
        {"GET VER", QStringLiteral("VaNtUGETVER"), BYTES("\x00\x00\x00\x0bVaNtUGETVER"), 11},
        {"CMD TXLISTA", QStringLiteral("VaNtUCMDTXLISTA"), BYTES("\x00\x00\x00\x0fVaNtUCMDTXLISTA"), 15},
        {"SEL", QStringLiteral("VaNtUSELSELECT codice,qta,price FROM lista WHERE qta>0;"),
         BYTES("\x00\x00\x00\x37VaNtUSELSELECT codice,qta,price FROM lista WHERE qta>0;"), 55},
        {"FLD", QStringLiteral("VaNtUFLDSF"), BYTES("\x00\x00\x00\x0aVaNtUFLDSF"), 10},
        {"RIG of two rows", QStringLiteral("VaNtURIG\"ABC123\";2.5;1.2\r\n\"X9\";12;0.5"),
         BYTES("\x00\x00\x00\x25VaNtURIG\"ABC123\";2.5;1.2\r\n\"X9\";12;0.5"), 37},
        {"DLY", QStringLiteral("VaNtUDLY"), BYTES("\x00\x00\x00\x08VaNtUDLY"), 8},
        {"EOT", QStringLiteral("VaNtUEOT"), BYTES("\x00\x00\x00\x08VaNtUEOT"), 8},
    };
}

// Each case is checked in both directions: the text is encoded and compared with the wire bytes,
// then those same bytes are cut back into one frame.
TEST(ZurilinkFrames, EncodesAndCutsEveryFrameOfTheExchanges) {
    for (const auto& c : frameCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeFrame(c.text), c.wire);
        EXPECT_EQ(c.wire.size(), qsizetype(c.n) + 4);

        InBuffer buffer;
        buffer.append(c.wire);
        QList<Frame> cut;
        // NeedMore is also the normal end of a pass that used up every byte; it does not mean that
        // a partial frame is waiting.
        EXPECT_EQ(cutFrames(buffer, [&](const Frame& f) { cut << f; return true; }), CutEnd::NeedMore);
        // Asserted, because the lines below read cut[0]; a failure here leaves the test and skips
        // the remaining cases.
        ASSERT_EQ(cut.size(), 1);
        EXPECT_EQ(cut[0].length, c.n);
        EXPECT_EQ(QString::fromLatin1(cut[0].token) + cut[0].text(), c.text);
        // The payload starts at byte 12, after four bytes of length and eight of token. Its size
        // is given in bytes, while mid(8) counts characters: for "più" four bytes decode to three
        // characters.
        EXPECT_EQ(DecodeUTF8(c.wire, 12, qsizetype(c.n) - 8), c.text.mid(8));
        EXPECT_EQ(buffer.BytesArrived(), 0);
    }
}

TEST(ZurilinkFrames, FixedFramesAndDecoding) {
    for (const char* tok : {token::ACK, token::CAN, token::EOT, token::DLY}) {
        const QByteArray f = bareFrame(tok);
        EXPECT_EQ(f.size(), 12);
        EXPECT_EQ(f.left(4), BYTES("\x00\x00\x00\x08"));
        EXPECT_EQ(f.mid(4), QByteArray(tok));
    }
    EXPECT_EQ(DecodeUTF8(BYTES("xx"), 0, 0), QString());
    // Invalid UTF-8 is decoded with replacement characters; the frame still counts.
    EXPECT_EQ(DecodeUTF8(BYTES("\x00\x00\x00\x09VaNtUCMD\xff"), 12, 1), QString(QChar(0xFFFD)));
}

struct CutCase {
    const char* name;
    // Arrivals, handled and ends run in parallel: the loop goes over the arrivals and reads the
    // other two at the same index, so all three need the same number of entries.
    QList<QByteArray> arrivals;
    // After each arrival: the frames handled ("TOKEN payload"), and how the pass ended.
    QList<QStringList> handled;
    QList<CutEnd> ends;
    // Headers count too: the first 10 bytes of a CMD frame leave 10, its four length bytes and six
    // of the token.
    qsizetype left; // bytes left in the buffer at the end
};

QByteArray f(const char* tok, const QString& payload = QString()) {
    return EncodeFrame(QLatin1String(tok) + payload);
}
// Writes the length high byte first, whatever the size of what follows, so that a header can
// announce a length its frame does not have.
QByteArray withLength(uint32_t n, const QByteArray& rest) {
    QByteArray out(4, '\0');
    out[0] = char(n >> 24);
    out[1] = char((n >> 16) & 0xFF);
    out[2] = char((n >> 8) & 0xFF);
    out[3] = char(n & 0xFF);
    return out + rest;
}

QList<CutCase> cutCases() {
    // This frame is 15 bytes long: 4 of length, 8 of token, 3 of payload. The three-arrival case
    // splits it at 2 and 9, first inside the length and then inside the token.
    const QByteArray ack = f(token::ACK, QStringLiteral("1.2"));
    const QByteArray cmd = f(token::CMD, QStringLiteral("TXLISTA"));
    return {
        {"one frame in three arrivals", {ack.left(2), ack.mid(2, 7), ack.mid(9)},
         {{}, {}, {"ACK 1.2"}}, {CutEnd::NeedMore, CutEnd::NeedMore, CutEnd::NeedMore}, 0},
        {"two frames in one arrival", {cmd + ack}, {{"CMD TXLISTA", "ACK 1.2"}}, {CutEnd::NeedMore}, 0},
        {"CAN then ACK", {f(token::CAN) + ack}, {{"CAN ", "ACK 1.2"}}, {CutEnd::NeedMore}, 0},
        {"a CAN carrying a payload is taken whole", {f(token::CAN, QStringLiteral("xyz")) + ack},
         {{"CAN xyz", "ACK 1.2"}}, {CutEnd::NeedMore}, 0},
        // The handler stops after an ERR: the ACK behind it waits for the next arrival.
        {"ERR then ACK", {f(token::ERR, QStringLiteral("no")) + ack, f(token::DLY)},
         {{"ERR no"}, {"ACK 1.2", "DLY "}}, {CutEnd::Halted, CutEnd::NeedMore}, 0},
        {"unknown token then ACK", {f("VaNtUXYZ", QStringLiteral("??")) + ack}, {{"XYZ ??", "ACK 1.2"}},
         {CutEnd::NeedMore}, 0},
        {"a GET from the terminal is taken whole", {f(token::GET, QStringLiteral("PGM")) + ack},
         {{"GET PGM", "ACK 1.2"}}, {CutEnd::NeedMore}, 0},
        {"a partial frame stays for later", {ack + cmd.left(10)}, {{"ACK 1.2"}}, {CutEnd::NeedMore}, 10},
        // Lengths out of bounds stop the cutting at once, before any wait for
        // the bytes they announce, and leave the buffer as it was.
        {"length below 8", {withLength(3, "VaNtUACK") + ack}, {{}}, {CutEnd::BadLength}, 12 + 15},
        {"length 0 after a good frame", {ack + withLength(0, {})}, {{"ACK 1.2"}}, {CutEnd::BadLength}, 4},
        {"length above the cap", {withLength(kMaxFrameLength + 1, "VaNtURIG")}, {{}}, {CutEnd::BadLength}, 12},
        {"length of 2^31", {withLength(0x80000000u, {})}, {{}}, {CutEnd::BadLength}, 4},
    };
}

TEST(ZurilinkFrames, CutsTheStream) {
    for (const auto& c : cutCases()) {
        SCOPED_TRACE(c.name);
        // One buffer serves all arrivals of a case, so bytes left by one pass are there for the
        // next.
        InBuffer buffer;
        for (int i = 0; i < c.arrivals.size(); ++i) {
            buffer.append(c.arrivals[i]);
            QStringList seen;
            const CutEnd end = cutFrames(buffer, [&](const Frame& fr) {
                // Drops the five-character prefix the tokens share. The space is added even
                // without a payload, hence "CAN " in the expected lists.
                seen << QString::fromLatin1(fr.token.mid(5)) + QLatin1Char(' ') + fr.text();
                // Returning false ends the pass as Halted, but the ERR frame has already left the
                // buffer: the next pass starts with the ACK behind it.
                return !fr.is(token::ERR);
            });
            EXPECT_EQ(seen, c.handled[i]) << "arrival " << i;
            EXPECT_EQ(end, c.ends[i]) << "arrival " << i;
        }
        EXPECT_EQ(buffer.BytesArrived(), c.left);
    }
}

TEST(ZurilinkFrames, BadLengthIsReported) {
    InBuffer buffer;
    // Four bytes of header are enough for the refusal. The value does not fit a signed 32-bit
    // integer, so a signed reading would turn it negative.
    buffer.append(withLength(0x80000000u, {}));
    uint32_t bad = 0;
    EXPECT_EQ(cutFrames(buffer, [](const Frame&) { return true; }, &bad), CutEnd::BadLength);
    EXPECT_EQ(bad, 0x80000000u);
}

TEST(ZurilinkFrames, DropBytesKeepsTheRestInOrder) {
    InBuffer buffer;
    buffer.append(QByteArray("abcdef"));
    buffer.DropBytes(2);
    EXPECT_EQ(buffer.bytes(), QByteArray("cdef"));
    buffer.append(QByteArray("gh"));
    EXPECT_EQ(buffer.bytes(), QByteArray("cdefgh"));
    // Asking for more than the six bytes held empties the buffer, and the next append starts
    // afresh.
    buffer.DropBytes(100);
    EXPECT_EQ(buffer.BytesArrived(), 0);
    buffer.append(QByteArray("x"));
    EXPECT_EQ(buffer.bytes(), QByteArray("x"));

    // Many frames cut from a long stream come out whole and in order however
    // the stream is split, also across the buffer's reclaiming of space.
    QByteArray stream;
    for (int i = 0; i < 20000; ++i) stream += f(token::RIG, QStringLiteral("riga %1").arg(i));
    InBuffer big;
    // Counts across all arrivals and is the number the next frame must carry, so a lost, repeated
    // or swapped frame shows up as a mismatch.
    int next = 0;
    // Frames here are 18 to 22 bytes long. Against the 22-byte ones, 4093 is 186 frames plus one
    // byte, so the split moves one byte further into a frame each time.
    for (qsizetype at = 0; at < stream.size(); at += 4093) {
        big.append(stream.mid(at, 4093));
        cutFrames(big, [&](const Frame& fr) {
            EXPECT_EQ(fr.text(), QStringLiteral("riga %1").arg(next));
            ++next;
            return true;
        });
    }
    // Needed besides the checks in the handler, which would pass unnoticed if no frame were cut at
    // all.
    EXPECT_EQ(next, 20000);
    EXPECT_EQ(big.BytesArrived(), 0);
}

} // namespace
} // namespace bn::zurilink
