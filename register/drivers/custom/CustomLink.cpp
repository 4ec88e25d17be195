/*
 * Keeps the state of a serial link that receives by events. riceviDati collects what arrives and
 * lets esitoRicezione move the state, while attendiEsito polls that same state until there is an
 * outcome. The caller must hand both sides the same variable and set it before waiting, since an
 * old 3, 4 or 6 ends the wait at once.
 */
#include "register/drivers/custom/CustomLink.h"

#include "register/drivers/custom/CustomProtocol.h"

#include "base/Clock.h"
#include "core/LogHelpers.h"
#include "core/ProgramState.h"
#include "register/SerialControl.h"

#include <cmath>

namespace bn::custom {

void esitoRicezione(QByteArray& buffer, int32_t& statoLink, SerialControl& porta) {
    // One branch runs per call: an ACK followed by a whole answer gives 3, with the answer left in
    // the buffer.
    if (buffer.startsWith(ACK)) {
        statoLink = 3;
        buffer.remove(0, 1);
    } else if (buffer.startsWith(NAK)) {
        statoLink = 4;
        buffer.remove(0, 1);
        porta.Output(QByteArray(1, ACK));
    } else if (buffer.contains(ETX) || buffer.size() > kRispostaMassima) {
        statoLink = 6;
    }
}

void riceviDati(SerialControl* porta, QByteArray& buffer, int32_t& statoLink) {
    if (!porta || !porta->PortOpen()) return;
    const QByteArray arrivato = porta->Input();
    if (arrivato.isEmpty()) return;
    buffer += arrivato;
    if (gLog) {
        ScriviLog(QStringLiteral("ricevuto..."), *gLog);
        DumpCaratteri(buffer, *gLog, false);
    }
    esitoRicezione(buffer, statoLink, *porta);
}

bool attendiEsito(SerialControl& porta, int32_t& statoLink, int16_t timout) {
    const double inizio = Clock::secondsSinceMidnight();
    for (;;) {
        if (statoLink == 3 || statoLink == 6) return true;
        if (statoLink == 4) return false;
        // Elapsed either way, so a clock set back counts too.
        if (std::fabs(Clock::secondsSinceMidnight() - inizio) > timout) {
            statoLink = 2;
            return true;
        }
        // The receive event runs while this waits.
        porta.AttendiDati(10);
    }
}

} // namespace bn::custom
