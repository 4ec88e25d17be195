/*
 * Runs the articles' grid window for one request and copies the outcome into a plain answer.
 * Article and cell texts go in, the window is shown, and the confirmed grid is read while the
 * window, a local here, still exists. Without an accepted result and a confirmed grid, the answer
 * returns before confermato is set.
 */
#include "app/AssortimentoMagazzino.h"

#include "masterdata/articles/Assortimento.h"
#include "masterdata/articles/frmAssortimento.h"

#include <QLineEdit>

namespace bn {

RispostaAssortimento AssortimentoDaGriglia(db::Connection&, const RichiestaAssortimento& richiesta,
                                           const std::function<void(frmAssortimento&)>& mostra) {
    frmAssortimento finestra;
    // The window merges into a list on confirm; the page merges itself from
    // the cells, so this list is only the window's scratch.
    articoli::ElencoAssortimento scarto;
    finestra.LV = &scarto;
    if (!richiesta.articolo.isEmpty()) {
        finestra.txArticolo->setText(richiesta.articolo);
        // Setting the text from code moves no focus, so the handler is called by hand, before any
        // quantity is written.
        finestra.txArticolo_LostFocus();
        for (const auto& [coppia, testo] : richiesta.quantita)
            finestra.scriviQuantita(coppia.first, coppia.second, testo);
    }
    if (mostra) mostra(finestra);
    else finestra.exec();

    RispostaAssortimento r;
    const articoli::GrigliaAssortimento* g = finestra.grigliaConfermata();
    if (finestra.result() != QDialog::Accepted || !g) return r;
    r.confermato = true;
    r.articolo = g->codice;
    r.descrizione = g->descrizione;
    r.costo = g->costo;
    r.chiaviRighe = g->chiaviRighe;
    r.chiaviColonne = g->chiaviColonne;
    for (const articoli::CellaAssortimento& c : g->celle) {
        // Cells at zero or below are left out, so a confirmed answer can have no cells.
        if (c.quantita <= 0) continue;
        r.celle.push_back({g->chiaviRighe.value(c.riga), g->etichetteRighe.value(c.riga),
                           g->chiaviColonne.value(c.colonna), g->intestazioniColonne.value(c.colonna), c.quantita});
    }
    return r;
}

} // namespace bn
