#pragma once

#include <QByteArray>
#include <cstdint>

namespace bn {
class SerialControl;
}

namespace bn::custom {

// The state of the serial link while a command waits for the printer:
// 1 sent, 2 timed out, 3 acknowledged, 4 refused, 6 an answer is in.
//
// What the receive buffer holds so far: an ACK (3) or a NAK (4) is taken
// off its front, a NAK being acknowledged on the port; an ETX or a buffer
// longer than any answer is an answer (6). Otherwise the state stays.
void esitoRicezione(QByteArray& buffer, int32_t& statoLink, SerialControl& porta);
// The receive event of the port: what came in joins the buffer, is logged,
// and moves the state as above. Nothing when the port is missing or closed.
void riceviDati(SerialControl* porta, QByteArray& buffer, int32_t& statoLink);
// Waits, letting the receive event run, until the state is 3 or 6 (true)
// or 4 (false); after `timout` seconds it sets 2 and gives true.
bool attendiEsito(SerialControl& porta, int32_t& statoLink, int16_t timout);

} // namespace bn::custom
