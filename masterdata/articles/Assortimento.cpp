/*
 * Merges a confirmed size-and-colour grid into a row list by removing the article's rows for the
 * grid's key pairs and appending the cells with a quantity.
 */
#include "masterdata/articles/Assortimento.h"

namespace bn::articoli {

namespace {
// An empty key matches nothing, even if the grid's own list contains one.
bool contiene(const QStringList& chiavi, const QString& chiave) {
    return !chiave.isEmpty() && chiavi.contains(chiave, Qt::CaseInsensitive);
}
} // namespace

void unisciAssortimento(RigheAssortimento& lv, const GrigliaAssortimento& g) {
    const QString codice = g.codice.trimmed().toUpper();
    // Runs backwards because rimuovi() shifts the rows after the removed one.
    for (int i = lv.conta() - 1; i >= 0; --i) {
        const QStringList r = lv.riga(i);
        if (r.size() < 8) continue;
        if (r[0].compare(codice, Qt::CaseInsensitive) == 0 && contiene(g.chiaviRighe, r[6]) &&
            contiene(g.chiaviColonne, r[7]))
            lv.rimuovi(i);
    }
    for (const CellaAssortimento& c : g.celle) {
        if (!(c.quantita > 0)) continue;
        lv.aggiungi({codice, g.descrizione, g.etichetteRighe.value(c.riga), g.intestazioniColonne.value(c.colonna),
                     g.formatoQuantita ? g.formatoQuantita(c.quantita) : QString::number(c.quantita), g.costo,
                     g.chiaviRighe.value(c.riga), g.chiaviColonne.value(c.colonna)});
    }
}

} // namespace bn::articoli
