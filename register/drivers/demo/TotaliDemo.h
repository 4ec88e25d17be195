#pragma once

#include "base/Currency.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace bn {

// The day totals of the simulated register and the line printer, kept in
// the settings store (section DEMO) so that they survive the program and
// are shared by both drivers: amounts by department (0-19), by numbered
// payment total (0-19) and by payment kind, the last receipt number and the
// closure number. Amounts are stored as Italian number text. Every change
// is one write of the store: a receipt, a void or a closure is in the day
// whole or not at all, and the functions that return a flag say which.
namespace totali_demo {

// Adds a sale row's amount to its department (departments outside 0-19 are not kept).
void aggiungiReparto(int reparto, Currency importo);
// A sale row's amount as the till takes it: the percentage with the drivers'
// sign (above 0 a discount, below 0 a surcharge), to the cent, less the
// amount taken off.
Currency importoRiga(float qta, Currency prezzo, Currency scontoValore, float sconto);
// The rows of an open receipt, each with its department and its amount.
using RigheAperte = std::vector<std::pair<int16_t, Currency>>;
// A change of the subtotal shared among the rows before it, each row its
// share to the cent and the rest on the largest row, as the till shares a
// subtotal discount: the rows' new amounts, and each row's share.
std::vector<Currency> ripartisci(RigheAperte& righe, Currency variazione);
// Adds a payment by its kind ("C", "A", "R", "B", "N", the not-paid kinds,
// or "" with the number of a register total).
void aggiungiPagamento(const QString& tipo, int numero, Currency importo);
// The day's key an amount goes to: REPARTO<n> for a department (0-19), the
// payment's key as aggiungiPagamento takes it; empty when the day keeps none.
QString chiaveReparto(int reparto);
QString chiavePagamento(const QString& tipo, int numero);
// What one receipt added to the day, by the day's keys.
using Apporti = QMap<QString, Currency>;
// A fiscal receipt of the day, remembered with what it added until the day
// is closed, so that its void can take it off again.
void ricordaScontrino(int32_t numero, int32_t chiusura, const Apporti& apporti);
// A receipt closed: what it added to the day, its number as the last one
// and, when `ricorda`, its record for a void, in one write. False when the
// store could not take it: the day is as it was, the number not taken.
bool registraScontrino(int32_t numero, int32_t chiusura, const Apporti& apporti, bool ricorda = true);
enum class EsitoAnnullo {
    Annullato,     // off the day's totals, counted among the day's voids
    GiaAnnullato,  // voided before: refused
    Sconosciuto,   // no receipt of that number in this day: refused
    GiornoChiuso,  // of a day closed since: counted among this day's voids, its own day left closed
    NonRegistrato, // the day could not be written: nothing changed
};
// The void of a receipt by its number and closure: a receipt of this day
// comes off its departments and payments, as a register's day takes it.
EsitoAnnullo annullaScontrino(int32_t numero, int32_t chiusura);
Currency reparto(int reparto);
Currency pagamento(const QString& chiave); // CONTANTE, ASSEGNI, ..., TOTALE<n>
int32_t ultimoScontrino();
int32_t numeroChiusura();
// The report lines of the day totals (departments and payments that are not 0).
QStringList righeRapporto();
// The receipt header (Intestazione/Riga1 to Riga6): the lines that are
// not empty, and the programming of all six (lines missing become empty).
QStringList intestazione();
bool salvaIntestazione(const QStringList& righe);
// The day totals of the payment kinds the ESC/POS printer keeps, all at
// once: it loads them at each opening and report and stores them only when
// a receipt closes.
struct Giornata {
    std::array<Currency, 20> reparti{}; // REPARTO0-19
    std::array<Currency, 20> totali{};  // TOTALE0-19
    Currency contante, assegni, carteCredito, bancomat, credito;
    int32_t numeroScontrino = 0; // NUMEROSCONTRINO
};
Giornata leggiGiornata();
bool scriviGiornata(const Giornata& g);
// "0" under every key of the day above (the closure number is not one).
bool azzeraGiornata();

// The fiscal closure: every total and the receipt number back to 0, the
// closure number one up.
bool chiusuraFiscale();

} // namespace totali_demo
} // namespace bn
