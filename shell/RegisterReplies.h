#pragma once

#include <QString>
#include <cstdint>

namespace bn {

// The replies of two network register models as the main window's socket
// collects them: the Custom register over TCP (model 27: ACK, NAK, ETX) and
// the Epson register web service (model 30: HTTP with a SOAP body). Nothing
// here clears the buffers or the states: whoever sends a request does.

// Model 27 (characters: ACK 6, NAK 21, ETX 3).
inline constexpr int32_t kTcpAck = 3;
inline constexpr int32_t kTcpNak = 4;
inline constexpr int32_t kTcpEtx = 6;

struct RispostaTcp {
    QString buffer;    // received and not yet consumed
    int32_t stato = 0; // kTcpAck, kTcpNak or kTcpEtx
};

// Appends what arrived and updates the state, the first case that applies:
// a leading ACK (removed), a leading NAK (removed; the answer is then true:
// an ACK must be sent back), an ETX anywhere (the buffer stays as it is).
bool elaboraRispostaTcp(RispostaTcp& r, const QString& arrivati);

// Model 30.
inline constexpr int32_t kSoapRicezione = 7;
inline constexpr int32_t kSoapFallita = 1;
inline constexpr int32_t kSoapRiuscita = 8;

struct RispostaSoap {
    QString buffer;     // everything received, in arrival order
    int32_t stato = 0;  // kSoapRicezione, kSoapFallita or kSoapRiuscita
    QString statoHttp;  // the status of a reply other than "200"
    QString corpo;      // the text inside the SOAP body of a "200" reply
    bool esito = false; // the reply's response element said success="true"
};

// Appends what arrived and reads the reply as far as it has come: the status
// line, then for "200" the body once the closing envelope tag is there, and
// the attribute success of its element response. Positions beyond the
// 16-bit range raise RuntimeError 6 (overflow), as a reply that long did.
void elaboraRispostaSoap(RispostaSoap& r, const QString& arrivati);

// The program-wide state the register drivers of these models read.
extern bool gSocketConnesso;
extern QString gBufferRispostaTCP;
extern int32_t gStatoRispostaTCP;
extern QString gBufferSOAP;
extern int32_t gStatoRispostaSOAP;
extern QString gStatoHTTP;
extern QString gCorpoSOAP;
extern bool gEsitoSOAP;

} // namespace bn
