#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace bn::micrelec {

inline constexpr char STX = 0x02, ETX = 0x03, ENQ = 0x05, ACK = 0x06, NAK = 0x15, CAN = 0x18;

// The two check digits of a command: the sum of its bytes modulo 256, then
// modulo 100, with a leading zero.
QByteArray cifreControllo(const QByteArray& comando);
// The serial frame: STX, the command, its check digits, ETX.
QByteArray frame(const QString& comando);
// The network packet: the command ending with "/", no framing.
QByteArray pacchetto(const QString& comando);

// A reply as the driver holds it: on the serial line it starts with STX
// (the ACK before it removed); on the network it has no STX.
struct Risposta {
    int errore = 0;       // the two hexadecimal digits, 0 when unreadable
    QString codiceErrore; // the two characters as they came ("1A")
    int statoDevice = 0;
    int statoFiscale = 0;
    std::optional<QStringList> campi; // none for a reply without data
    bool occupato() const { return (statoDevice & 1) != 0; }
    bool carta() const { return (statoDevice & 4) != 0; }
    bool fiscale() const { return (statoFiscale & 4) != 0; }
    bool erroreOccupato() const {
        return codiceErrore == QLatin1String("1A") || codiceErrore == QLatin1String("0E");
    }
};
Risposta decodifica(const QByteArray& risposta, bool seriale);

// Number forms of the commands; the ones "in the Italian form" use the
// decimal comma whatever the machine's locale.
QString quantita(double q);           // 1.000
QString importo(Currency c);          // 2.50, -2.50
QString importoTesto(Currency c);     // 1,50
QString aliquota(Currency c);         // 22, 5,5
QString importoPagamento(Currency c); // 12,5 and 10
QString data(const QDateTime& d);     // ddMMyyyy
QString numero(int32_t n);            // 0 gives an empty field

// The totalizer of a payment, "" when neither the maps nor the table know
// the code; `tr` tells a meal-voucher payment.
QString totalizzatore(const QString& tipo, int16_t numero, const QString& mappaSingola,
                      const QString& mappaDoppia, bool& tr);

} // namespace bn::micrelec
