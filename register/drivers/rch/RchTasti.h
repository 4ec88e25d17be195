#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// The RCH registers driven by typing their own keys (models 18 and 4): the
// frames of the link and the turning of numbers, amounts and texts into
// key codes. Plain functions over bytes; the drivers are RCH_MIZAR and
// RCHG2000.
namespace bn::rch::tasti {

inline constexpr char SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06, NAK = 0x15,
                      EM = 0x19;

// The keys of one keyboard layout. A key sequence is four-digit codes one
// after the other.
struct Tastiera {
    int decimale;         // decimal separator
    int per;              // multiply, after a quantity
    int negativo;         // between price and department of a negative row
    int percentualePiu;   // percentage adjustment, positive
    int percentualeMeno;  // percentage adjustment, negative
    int importoPiuRiga;   // amount adjustment of a row, positive amount
    int importoMenoRiga;  // amount adjustment of a row, negative amount
    int importoPiuTotale; // amount adjustment of the subtotal, positive amount
    int importoMenoTotale;
    int colonna10; // tenth column of the text grid
    const char* aperturaTesto;
    const char* chiusuraTesto;
    // the fixed parameters of command "100"
    const char* chiusuraFiscale;
    const char* giornaleIva;
    const char* rapportoTotali;
    const char* cassetto;
    const char* subtotale;
    bool centesimi;  // amounts always as whole cents, no decimal key
    bool formaBreve; // quantities and percentages in their shortest form
};
const Tastiera& tastieraMizar(); // model 18
const Tastiera& tastieraG2000(); // model 4

// Exclusive OR of every byte from the STX through the ETX, both included.
char controllo(const QByteArray& daStx);
// EOT "01" STX "p", the three digits, ETX, check.
QByteArray frameComando(const QByteArray& comando);
// SOH "0100" STX, the parameters, EM ETX, check.
QByteArray frameParametri(const QByteArray& parametri);
// EOT "01" ENQ.
QByteArray framePoll();
// Ten characters SOH "01" ? "0" STX letter EM ETX ?.
bool frameStato(const QByteArray& dieci);
// Bit 7 of every byte cleared.
QByteArray pulito(const QByteArray& ricevuto);

// Digits and the decimal separator of a written number; the rest dropped.
QString numeroInTasti(const QString& numero, const Tastiera& t);
// An amount: two decimals, or whole cents with AUTODECIMAL (always on model 4).
QString importoInTasti(Currency importo, const Tastiera& t, bool autoDecimal);
// A quantity: whole, else three decimals (model 4: shortest form).
QString quantitaInTasti(float qta, const Tastiera& t);
// A percentage: two decimals (model 4: shortest form).
QString percentualeInTasti(float perc, const Tastiera& t);
// A free text on the grid, at most 16 characters, with its opening and closing keys.
QString testoInTasti(const QString& testo, const Tastiera& t);
// The adjustment keys of a row (`riga`) or of the subtotal; empty without one.
QString rettificaInTasti(Currency valore, float percento, bool riga, const Tastiera& t, bool autoDecimal);
// The key of a payment code and number.
int tastoPagamento(const QString& tipo, int16_t numero);

// The parameters of command "110": "r", description on 20, price in cents
// on 8, a blank, department on 2.
QByteArray rigaVendita(const QString& descrizione, Currency prezzo, int16_t reparto);

} // namespace bn::rch::tasti
