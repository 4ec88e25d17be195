// The restaurant table a sale pays: its release is part of the sale.
#include "sales/salva/Stadi.h"

#include "core/Translation.h"
#include "sales/TavoloCorrente.h"
#include "sales/Vendita.h"
#include "sales/restaurant/DocumentoTavolo.h"

namespace bn {

void RilasciaTavoloPagato(Vendita& vendita, StatoSalvataggio& stato) {
    stato.aggiunteTavolo.clear();
    if (!stato.tavolo || frmKeys.Conto.id <= 0) return;
    // The bill pays what the table's order holds now: a dish taken off or
    // changed there since the bill was taken would be charged and no longer
    // owed. Nothing is stored; the bill is taken again.
    if (const QStringList tolti = ristorante::PiattiTolti(vendita.connessione(), frmKeys.Conto); !tolti.isEmpty())
        throw ErroreAvviso(0, Traduci(QStringLiteral("Il conto del tavolo %1 non corrisponde più alla comanda, "
                                                     "cambiata dopo il conto (%2): chiedere di nuovo il \"conto\" "
                                                     "del tavolo (TAVOLI, \"conto\")."))
                                  .arg(frmKeys.Conto.tavolo)
                                  .arg(tolti.join(QStringLiteral(", "))));
    const std::vector<ristorante::RigaOrdine> rimaste =
        ristorante::RilasciaConto(vendita.connessione(), frmKeys.Conto, stato.tavoloLibero);
    for (const ristorante::RigaOrdine& r : rimaste)
        if (!r.portata()) stato.aggiunteTavolo << (r.col[2] + QLatin1Char(' ') + r.col[3]).trimmed();
}

} // namespace bn
