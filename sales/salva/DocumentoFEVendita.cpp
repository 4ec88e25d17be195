// The VAT code a sale row is stored with, and the check of an invoice's
// electronic invoice before the invoice takes its number.
#include "sales/salva/Stadi.h"

#include "sales/Vendita.h"

#include "components/avvisora/clsMSGs.h"
#include "core/DocumentoFE.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/Iva.h"

#include <algorithm>

namespace bn {

namespace {

// The change given back, booked on a cash row of its own.
constexpr int32_t kResto = 9999;

// The rows as the rows stage stores them, with the columns the electronic
// invoice reads (a kit's components are left out: the invoice skips them).
std::vector<RigaDocumentoFE> righe(const Vendita& vendita) {
    std::vector<RigaDocumentoFE> out;
    int numero = 0;
    for (const RigaVendita& rv : vendita.righe()) {
        const LetturaCelle lv = letturaCelle(rv);
        RigaDocumentoFE r;
        // What the row was paid, as the rows stage stores it.
        r.netto = vendita.quotaRiga(++numero);
        r.descrizione = lv.descrizione;
        r.quantita = lv.quantita;
        r.totale = Currency::fromDouble(lv.totale);
        const int32_t reparto = static_cast<int32_t>(lv.reparto);
        if (rigaBuonoUsato(lv.desBreve, lv.quantita)) {
            r.tipo = QStringLiteral("B");
            r.reparto = reparto;
            r.codIva = CodiceIvaRiga(vendita, reparto, static_cast<int32_t>(lv.codIva));
        } else if (lv.codice.toUpper() == kCommento) {
            r.tipo = QStringLiteral("C");
            r.quantita = 0;
            r.totale = Currency();
            r.codIva = -1;
        } else if (reparto >= 0) {
            r.tipo = gMonopoli && gMonopoliRep.at(static_cast<size_t>(reparto)) ? QStringLiteral("M")
                                                                                : QStringLiteral("A");
            r.reparto = reparto;
            r.codIva = CodiceIvaRiga(vendita, reparto, static_cast<int32_t>(lv.codIva));
        } else {
            r.tipo = QStringLiteral("S");
            r.codIva = -1;
        }
        out.push_back(r);
    }
    return out;
}

// The VAT summary as the header stores it: one slot per VAT code of the
// departments the sale sells in, in department order.
std::array<SlotIvaFE, 8> riepilogo(Vendita& vendita) {
    std::array<SlotIvaFE, 8> slot{};
    for (size_t j = 0; j < 8; ++j) {
        const Currency tot = vendita.totaliReparto()[j];
        if (tot.isZero()) continue;
        const int32_t codice = vendita.reparti()[j].codIva;
        const double aliquota = AliquotaIva(vendita.connessione(), codice);
        const Currency iva = tot - ScorporaIva(tot, aliquota, true);
        for (SlotIvaFE& s : slot) {
            if (s.codice == codice && s.codice != 0) {
                s.totale += tot;
                s.iva += iva;
                break;
            }
            if (s.codice == 0) {
                s = {codice, aliquota, tot, iva};
                break;
            }
        }
    }
    // As the header rounds the VAT a split-payment customer does not pay.
    if (!vendita.ivaSplit().isZero())
        for (SlotIvaFE& s : slot) s.iva = alCentesimo(s.iva);
    return slot;
}

// The cash rows the payment stage writes: the payment lines and the change.
std::vector<PagamentoFE> pagamenti(const Vendita& vendita, const StatoSalvataggio& stato) {
    const bool negato = stato.tipoDoc == QLatin1String("N") || stato.tipoDoc == QLatin1String("B");
    std::vector<PagamentoFE> out;
    for (size_t i = 1; i < stato.pagamenti.size(); ++i) {
        const PagamentoSalvato& p = stato.pagamenti[i];
        if (!p.importo.isZero()) out.push_back({p.tipo, negato ? -p.importo : p.importo, {}});
    }
    if (stato.tipoDoc != QLatin1String("N") && vendita.resto() > Currency())
        out.push_back({kResto, -vendita.resto(), {}});
    std::stable_sort(out.begin(), out.end(),
                     [](const PagamentoFE& a, const PagamentoFE& b) { return a.tipo < b.tipo; });
    return out;
}

} // namespace

int32_t CodiceIvaRiga(const Vendita& vendita, int32_t reparto, int32_t codiceRiga) {
    if (reparto < 0 || reparto > 7) return codiceRiga;
    const RepartoVendita& r = vendita.reparti()[static_cast<size_t>(reparto)];
    return !r.libero && r.codIva != 0 ? r.codIva : codiceRiga;
}

bool ControlloFatturaElettronica(Vendita& vendita, StatoSalvataggio& stato) {
    DocumentoFE documento;
    documento.tipoDoc = stato.tipoDoc;
    documento.causale = Traduci(QStringLiteral("Vendita"));
    documento.totale = vendita.totale() + vendita.ivaSplit();
    documento.esigibilita = vendita.cliente().esigibilitaIva;
    documento.slot = riepilogo(vendita);
    documento.righe = righe(vendita);
    documento.pagamenti = pagamenti(vendita, stato);
    const QStringList errori = ControllaDocumentoFE(vendita.connessione(), documento);
    if (errori.isEmpty()) return true;
    if (gMsg)
        gMsg->MsgBox(
            Traduci(QStringLiteral("Documento non emesso: la fattura elettronica verrebbe scartata")) +
                QStringLiteral(":\n") + errori.join(QLatin1Char('\n')),
            8);
    return false;
}

} // namespace bn
