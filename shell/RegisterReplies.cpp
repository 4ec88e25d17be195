/*
 * Collects register replies that may arrive in pieces and works out how far each has come. Each
 * call appends the new text to the reply's buffer and then reads that buffer again from its start,
 * so a reply split over several arrivals gives its result once enough is there. The functions work
 * only on the struct they are given; the globals defined here are copied in and out by the caller.
 */
#include "shell/RegisterReplies.h"

#include "base/RuntimeError.h"

namespace bn {

bool gSocketConnesso = false;
QString gBufferRispostaTCP;
int32_t gStatoRispostaTCP = 0;
QString gBufferSOAP;
int32_t gStatoRispostaSOAP = 0;
QString gStatoHTTP;
QString gCorpoSOAP;
bool gEsitoSOAP = false;

namespace {

constexpr QChar kAck(6);
constexpr QChar kNak(21);
constexpr QChar kEtx(3);

// 1-based position of `what` in `text` (0 when absent), as a 16-bit value.
qsizetype posizione(const QString& text, const QString& what, Qt::CaseSensitivity cs) {
    const qsizetype p = text.indexOf(what, 0, cs) + 1;
    return p;
}

// Passes -32768 to 32767 through unchanged; 32768 already raises the overflow.
qsizetype a16bit(qsizetype value) {
    if (value > 32767 || value < -32768) throw RuntimeError(6, QStringLiteral("Overflow"));
    return value;
}

// Mid(text, start, length) with 1-based start; a negative length fails as
// the run-time's Mid does.
QString mid(const QString& text, qsizetype start, qsizetype length) {
    // A negative length arises when an end position lies before its start, as when a closing tag
    // is not found.
    if (start < 1 || length < 0)
        throw RuntimeError(5, QStringLiteral("Chiamata di routine o argomento non validi"));
    return text.mid(start - 1, length);
}

} // namespace

bool elaboraRispostaTcp(RispostaTcp& r, const QString& arrivati) {
    r.buffer += arrivati;
    // Only one leading control character is consumed per call, and it decides the state even when
    // an ETX is also in the buffer.
    if (r.buffer.startsWith(kAck)) {
        r.stato = kTcpAck;
        r.buffer.remove(0, 1);
        return false;
    }
    if (r.buffer.startsWith(kNak)) {
        r.stato = kTcpNak;
        r.buffer.remove(0, 1);
        return true;
    }
    if (r.buffer.contains(kEtx)) r.stato = kTcpEtx;
    return false;
}

void elaboraRispostaSoap(RispostaSoap& r, const QString& arrivati) {
    r.stato = kSoapRicezione;
    r.buffer += arrivati;
    const QString& buf = r.buffer;

    const qsizetype h = a16bit(posizione(buf, QStringLiteral("HTTP/1.1"), Qt::CaseSensitive)) - 1;
    // "HTTP/1.1 200 OK" is 15 characters, so with h = 0 reading starts once a 16th has arrived.
    if (h < 0 || buf.size() <= h + 15) return;
    // With h = 0 this takes four characters from position 9, " 200", and trimming leaves "200".
    const QString stato = mid(buf, h + 9, 4).trimmed();
    if (stato != u"200") {
        // Another status becomes a failure only when the buffer ends in a blank line; until then
        // the state stays kSoapRicezione.
        if (buf.endsWith(QStringLiteral("\r\n\r\n"))) {
            r.statoHttp = stato;
            r.stato = kSoapFallita;
        }
        return;
    }

    const QString ns =
        buf.contains(QStringLiteral("soapenv:")) ? QStringLiteral("soapenv:") : QStringLiteral("s:");
    const QString apreBody = QStringLiteral("<") + ns + QStringLiteral("Body>");
    const qsizetype e = a16bit(
        posizione(buf, QStringLiteral("</") + ns + QStringLiteral("Envelope>"), Qt::CaseInsensitive) + h);
    if (e <= 0) return;
    const qsizetype b = a16bit(posizione(buf, apreBody, Qt::CaseInsensitive) + apreBody.size() + 1 + h);
    const qsizetype c =
        a16bit(posizione(buf, QStringLiteral("</") + ns + QStringLiteral("Body>"), Qt::CaseInsensitive) + h);
    r.corpo = mid(buf, b, c - b);

    const qsizetype pr =
        a16bit(posizione(r.corpo, QStringLiteral("<response success=\""), Qt::CaseInsensitive));
    // The searched text is 19 characters long, so pr + 19 is the first character of the
    // attribute's value: with pr = 1, position 20.
    if (mid(r.corpo, pr + 19, 4) == u"true") {
        r.esito = true;
        r.stato = kSoapRiuscita;
    } else {
        r.stato = kSoapFallita;
    }
}

} // namespace bn
