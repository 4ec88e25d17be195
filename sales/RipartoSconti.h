#pragma once

#include "sales/RigaVendita.h"

#include "base/Currency.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace bn {

// How a sale's discounts fall on its rows: one rule for the totals (the
// departments, the VAT summary), what the books keep of each row (RV_NETTO),
// what a return can give back and what the register is sent, so that the
// register's day and the books agree to the cent.
//
// - An offer is a discount on its group's rows: its amount is shared over
//   them in proportion to what they still sell, and the register gets each
//   share as an amount off the row.
// - A subtotal discount is shared over the goods before it on the register,
//   in proportion, each share to the cent and the cent left over on the
//   largest, as a register shares it.
// - What takes a row back in the same sale (a void, a return of an article
//   the sale sold) stands right after the row it takes back, so a discount
//   after it falls on the goods that remain. A row taken back whole, with
//   its void, gift or package's compensating row, takes no discount; nor do
//   a card's top-up, a return voucher, goods the sale gives back without
//   having sold them and state-monopoly goods (not on the register). On the
//   register these come after the last discount.

// Shares `quanto` over `importi[indici]` in proportion to them, to the cent,
// the cent left over on the largest as it stood before; the shares are added
// to the amounts. Without a base to weigh by the whole goes to the last.
void ripartisciImporto(Currency quanto, const std::vector<size_t>& indici, std::vector<Currency>& importi);

// A row of the sale, or the part of a row taking back pieces of one row, in
// the order the register takes them.
struct VoceRegistratore {
    size_t riga = 0;
    bool parte = false;  // only `quantita` pieces of the row (a void split over the rows it takes back)
    double quantita = 0;
};

struct RipartoSconti {
    // Each goods row's share once every discount is shared: what it was
    // paid. None on a row that is no goods (a comment, a subtotal, an offer,
    // a card's payment).
    std::vector<std::optional<Currency>> quote;
    // What the offers take off each row (0 or negative).
    std::vector<Currency> offerte;
    // The goods a subtotal row's discount is shared over (on other rows 0).
    std::vector<Currency> basi;
    // How much a subtotal row's discount exceeds those goods (0 when it
    // does not): a discount that would take a department below zero.
    std::vector<Currency> scoperti;
    std::vector<VoceRegistratore> ordine;
};

RipartoSconti ripartisciSconti(const std::vector<RigaVendita>& righe);

// What takes back each row sold before it, as the sharing pairs them: the
// part of row `ripresa` that takes back `pezzi` pieces of row `venduta` (or,
// with `intera`, an amount of it), worth `importo` of the taking-back row.
struct PresaRiga {
    size_t ripresa = 0;
    size_t venduta = 0;
    double pezzi = 0;
    bool intera = false;
    Currency importo;
};
std::vector<PresaRiga> preseRighe(const std::vector<RigaVendita>& righe);

// The pieces each row still sells once what takes it back in the same sale
// is counted, 0 on a row that sells nothing (a gift's row, a package use,
// a return); what the offers count.
std::vector<double> pezziVenduti(const std::vector<RigaVendita>& righe);

// Row i is given away by the gift row after it.
bool rigaRegalata(const std::vector<RigaVendita>& righe, size_t i);

// A state-monopoly row: kept off the register, and off every discount.
bool rigaMonopolio(const RigaVendita& riga);

} // namespace bn
