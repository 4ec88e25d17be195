// What a stored sale's rows were paid, by the rule the save shares its
// discounts with, for documents made from the sale later.
#include "sales/RighePagateVendita.h"

#include "sales/RigaVendita.h"
#include "sales/RipartoSconti.h"

#include "core/ProgramState.h"

namespace bn {

namespace {

// A stored row as the sale held it: the kinds its columns and its mark tell.
RigaVendita rigaVendita(const RigaSalvata& s) {
    RigaVendita r;
    r.codice = s.codArt;
    r.descrizione = s.descrizione;
    r.desBreve = s.descBreve;
    // A card row is stored under its card kind, its number last in the
    // description.
    if (r.codice.compare(QLatin1String("CARDSCALARE"), Qt::CaseInsensitive) == 0 ||
        r.codice.compare(QLatin1String("GIFTCARD"), Qt::CaseInsensitive) == 0) {
        const QString numero = r.descrizione.section(QLatin1Char(' '), -1);
        if (!gPrefissoCardScalare.isEmpty() && numero.size() == 13 && numero.startsWith(gPrefissoCardScalare))
            r.codice = numero;
    }
    r.quantita = s.quantita;
    r.prezzo = s.prezzo;
    r.sconto = s.sconto;
    r.totale = s.totale;
    r.reparto = s.reparto;
    r.spec1 = s.spec1;
    r.spec2 = s.spec2;
    r.codPromo = s.codPromo;
    r.prezzoListino = s.prezzoListino;
    const bool carta =
        !gPrefissoCardScalare.isEmpty() && r.codice.size() == 13 && r.codice.startsWith(gPrefissoCardScalare);
    if (s.tipo == QLatin1String("C") || r.codice.compare(kCommento, Qt::CaseInsensitive) == 0) {
        r.tipo = TipoRiga::Commento;
    } else if (s.tipo == QLatin1String("S") || (r.reparto < 0 && r.quantita == 0)) {
        // Subtotals and offers keep their amount where a row keeps its
        // discount; a card's payment is no discount of the goods.
        if (r.codPromo > 0 && r.quantita == 0)
            r.tipo = TipoRiga::Offerta;
        else
            r.tipo = carta ? TipoRiga::PagamentoCarta : TipoRiga::Subtotale;
        r.importoSconto = Currency::fromDouble(s.sconto);
        r.sconto = 0;
        r.reparto = -1;
        if (carta) r.prezzo = Currency();
    } else if (s.tipo == QLatin1String("B")) {
        r.numeroBuono = QString::number(s.prezzoListino.toDouble(), 'f', 0);
        r.prezzoListino = Currency();
    }
    applicaTipoRiga(r, s.tipoRiga);
    return r;
}

} // namespace

RighePagate RighePagateVendita(const std::vector<RigaSalvata>& salvate) {
    std::vector<RigaVendita> righe;
    righe.reserve(salvate.size());
    for (const RigaSalvata& s : salvate) righe.push_back(rigaVendita(s));
    RighePagate out;
    out.quote = ripartisciSconti(righe).quote;
    for (const PresaRiga& p : preseRighe(righe))
        out.prese.push_back({p.ripresa, p.venduta, p.intera ? 0.0 : p.pezzi, p.importo});
    return out;
}

void installaRighePagate() { impostaRighePagate(&RighePagateVendita); }

} // namespace bn
