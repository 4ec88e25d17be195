#pragma once

#include "base/Currency.h"

#include <cstdint>

namespace bn::clienti {

// So many points for every so many euros of a sale, when switched on.
struct RegolaGenerale {
    bool attiva = false;
    double puntiEuro = 0;
    Currency euroPunti;
};

// How a sale applies the loyalty rules; the till and the rules window use
// these alone. The loyalty discount of an article is the largest of its
// three; a row earns the whole part of quantity times points per unit; a
// sale earns its rows' points plus, under a general rule with a step above
// 0, the whole steps of its amount times the rule's points. Whole parts are
// taken towards zero, so a returned row or sale takes back exactly the
// points the sale gave.
double scontoFidelity(double articolo, double categoria1, double categoria2);
int64_t puntiRiga(double quantita, double puntiUnita);
int64_t puntiVendita(int64_t puntiRighe, Currency totale, const RegolaGenerale& generale);

} // namespace bn::clienti
