#pragma once

#include "base/Currency.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace bn {

// One row of the arrival or load/unload list, as its eight columns hold it:
// numbers are texts, read back with LeggiNumero.
struct RigaDocumento {
    QString codice;
    QString descrizione;
    QString desSpec1;
    QString desSpec2;
    QString quantita;
    QString importo; // net unit cost (arrival) or unit amount (load/unload)
    QString spec1;
    QString spec2;
};

// One VAT slot of a document. A slot taken by rows without a VAT code keeps
// code 0 but stays taken, so a later code never adds its rows to it.
struct SlotIva {
    bool preso = false;
    int32_t codice = 0;
    double aliquota = 0;
    QString descrizione;
    Currency imponibile; // quantity x amount of the slot's rows, to the cent
    Currency imposta;    // its VAT, to the cent
};

inline constexpr int kSlotIva = 8;

// What the amounts of a list are: costs before VAT (an arrival, a document
// towards a supplier or none), or prices that hold their VAT (a document
// towards a customer, priced as the shop sells).
enum class Importi { Netti, IvaInclusa };

struct TotaliDocumento {
    Currency totale; // the slots' amounts added up: the goods as the rows price them
    double quantita = 0;
    std::array<SlotIva, kSlotIva> iva{};
    Importi importi = Importi::Netti;

    Currency imposta() const;
    // The goods with their VAT: net amounts take it on top, VAT-inclusive
    // ones hold it already.
    Currency totaleDocumento() const;
};

// The VAT code, rate and description of an article code.
using CodiceIvaDi = std::function<int32_t(const QString& codice, double& aliquota, QString& descrizione)>;

// Totals of a list and its VAT summary, slots taken in the order the rows
// first bring their code. Each slot's amount is rounded to the cent; its VAT
// is that amount times the rate for net amounts, or the part of it the rate
// holds for VAT-inclusive ones (the shop's own scorporo), also to the cent,
// so that amounts, VAT and totals add up as they are shown and printed.
// False when the rows bring more codes than there are slots (rows without a
// code counting as one): the totals are then not to be stored.
bool calcolaTotali(const std::vector<RigaDocumento>& righe, const CodiceIvaDi& codiceIva, Importi importi,
                   TotaliDocumento& out);

// Whether one more row of this article fits the VAT summary of the list.
bool rigaAmmessa(const std::vector<RigaDocumento>& righe, const QString& codice, const CodiceIvaDi& codiceIva);

// The cost after the discounts of an expression such as "10+5", each applied
// to the cost the previous one left, rounded to four decimals at each step.
Currency costoNetto(Currency costo, const QString& sconti);

// The check of a discount expression: parts separated by "+", blanks and
// empty parts skipped, each a number below 100. On success testo is the
// normal form (each value as "#.0#", joined by "+"); otherwise messaggio is
// the notice to show and the text stays as typed.
struct EsitoSconti {
    bool ok = false;
    QString testo;
    QString messaggio;
};
EsitoSconti CheckSconti(const QString& testo);

} // namespace bn
