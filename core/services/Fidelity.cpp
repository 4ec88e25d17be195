#include "core/services/Fidelity.h"

#include <algorithm>
#include <cmath>

namespace bn::clienti {

double scontoFidelity(double articolo, double categoria1, double categoria2) {
    return std::max({articolo, categoria1, categoria2});
}

int64_t puntiRiga(double quantita, double puntiUnita) {
    const double x = quantita * puntiUnita;
    // 2.3 x 100 is 229.99999999999997 in binary: the nudge goes away from
    // zero, so the sold and the returned row agree.
    return static_cast<int64_t>(std::trunc(x + (x < 0 ? -1e-9 : 1e-9)));
}

int64_t puntiVendita(int64_t puntiRighe, Currency totale, const RegolaGenerale& generale) {
    if (!generale.attiva || generale.euroPunti <= Currency()) return puntiRighe;
    // Points are whole numbers in the tables; a fraction typed is rounded.
    const int64_t passi = totale.ticks() / generale.euroPunti.ticks();
    return puntiRighe + passi * static_cast<int64_t>(std::llround(generale.puntiEuro));
}

} // namespace bn::clienti
