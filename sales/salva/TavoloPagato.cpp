// The restaurant table a sale pays: its release is part of the sale.
#include "sales/salva/Stadi.h"

#include "sales/TavoloCorrente.h"
#include "sales/Vendita.h"
#include "sales/restaurant/DocumentoTavolo.h"

namespace bn {

void RilasciaTavoloPagato(Vendita& vendita, StatoSalvataggio& stato) {
    stato.aggiunteTavolo.clear();
    if (!stato.tavolo || frmKeys.Conto.id <= 0) return;
    const std::vector<ristorante::RigaOrdine> rimaste =
        ristorante::RilasciaConto(vendita.connessione(), frmKeys.Conto, stato.tavoloLibero);
    for (const ristorante::RigaOrdine& r : rimaste)
        if (!r.portata()) stato.aggiunteTavolo << (r.col[2] + QLatin1Char(' ') + r.col[3]).trimmed();
}

} // namespace bn
