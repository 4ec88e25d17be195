#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The keyboard-emulation command texts of the Ditron serial registers: "A"
// and the codes of the keys a cashier would press. Pure functions; the
// running receipt total is passed in and updated where a command changes it.
namespace bn::ditron {

// How the register model keys its rows.
enum class Classe {
    Ditron, // model 1
    Eco,    // models 10 and 29
    Casio,  // model 17
};

// The key codes of a number text: digits 1-9 as 0x01-0x09, 0 and any other
// character as 0x0A, the decimal separator as 0x0D.
QByteArray cifreInTasti(const QString& numero);
// The text without control characters, which would be taken as keys.
QString senzaControlli(const QString& testo);

struct OpzioniRiga {
    Classe classe = Classe::Ditron;
    bool modoRed = false; // Eco only: description in its own command, quantity 1 left out
};
// The row command; `totale` gets the row, its percentage and its amount.
// None, with `totale` untouched, when the department has no key (0-181).
std::optional<QByteArray> comandoRiga(float qta, Currency prezzo, int reparto, Currency scontoValore,
                                      float sconto, const OpzioniRiga& opzioni, Currency& totale);
// The description command of the Eco models with REDMODE; none when the
// text does not fit its length byte.
std::optional<QByteArray> comandoDescrizione(const QString& descrizione);
// The free-text line; none when the text does not fit its length byte.
std::optional<QByteArray> comandoTesto(const QString& testo);
// The tax-code entry; none when the code does not fit its length byte.
std::optional<QByteArray> comandoCodiceFiscale(const QString& codice);

// The payment key of a payment code or number.
char tastoPagamento(const QString& tipo, int totNum);
// True when the key was chosen as a cheque ("A", or number 3): a zero
// amount then pays the running total.
bool pagamentoAssegno(const QString& tipo, int totNum);
QByteArray comandoPagamento(Currency importo, char tasto);
// The subtotal with its percentage and amount; `totale` changes as the
// register changes it.
QByteArray comandoSubtotale(Currency scontoValore, float sconto, Currency& totale);
// The payment codes in the order the till lists them.
QStringList ordineTotali();

// Closure for the level of ZREPORTLEVEL; none for a level outside the table.
std::optional<QByteArray> comandoChiusura(Classe classe, int livello);
// VAT journal (the level is XREPORTLEVEL, read only by model 17); none when
// nothing is to be printed.
std::optional<QByteArray> comandoGiornale(Classe classe, int livello);
QByteArray comandoRapportoTotali();
QByteArray comandoCassetto();
// Sent after every report and closure.
QByteArray comandoA();

} // namespace bn::ditron
