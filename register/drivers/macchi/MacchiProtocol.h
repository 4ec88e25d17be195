#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace bn::macchi {

// A command travels as STX, a three-digit sequence number (none for the
// start command "F"), the command text, the XOR of every byte from STX on
// as two upper-case hex digits, and ETX.
QByteArray frame(const QByteArray& testo, int sequenza);
// The sequence after a frame, "F" included: 0 to 999 and round again.
int prossimaSequenza(int sequenza);

// What the bytes received so far say about the command just written.
enum class Esito {
    Attesa, // nothing decisive yet: keep reading
    Fatto,  // acknowledged, or a data frame read to the end
    Lf,     // the printer is held up; `dopoLf` tells whether bytes followed
    Cr,
    Nak,
    Guasto, // a data frame too short to hold its trailer
};
struct Lettura {
    Esito esito = Esito::Attesa;
    bool dopoLf = false; // bytes came after the LF in the same buffer
};
// Consumes what it decides on from `buffer`; a data frame's text goes to
// `dati`. With `attendiDati` an ACK alone is not the end of the answer.
Lettura leggi(QByteArray& buffer, bool attendiDati, QByteArray& dati);
// The six characters of the serial number in the answer to "G".
QString matricola(const QByteArray& dati);

// Whole cents in eight digits; a negative amount keeps its sign in front.
QByteArray otto(int64_t centesimi);
int64_t centesimi(Currency importo);

// The command texts. Descriptions and free texts lose control characters
// (STX and ETX among them) before they are padded and cut.
QByteArray riga(int reparto, const QString& descrizione, Currency importo);
QByteArray reso(int reparto, Currency importo);
QByteArray scontoValore(Currency importo);
// "I" + kind ("00" row discount, "10" row surcharge, "01"/"11" on the
// subtotal) + the percentage in two digits, the sign kept in front.
QByteArray percentuale(const char* tipo, float sconto);
// A payment by kind and number; nothing for a number outside 0 to 2.
std::optional<QByteArray> pagamento(const QString& tipo, int numero, Currency importo);
QByteArray codiceFiscale(const QString& codice);
// "p" + kind ("00" outside a document, "01" open, "02" inside, "03" close),
// the text in 24 characters, "0".
QByteArray nonFiscale(const char* tipo, const QString& testo = {});
QByteArray chiusura(int tipo);

} // namespace bn::macchi
