/*
 * Adds up the rows of a warehouse list into goods, quantity and VAT by code, and parses discount
 * expressions. calcolaTotali gathers the rows into slots through slotPer, then rounds and taxes
 * each slot, and imposta and totaleDocumento read the result. rigaAmmessa runs the same
 * computation as a trial. CheckSconti normalises the text that costoNetto can then apply.
 */
#include "warehouse/TotaliDocumento.h"

#include "base/Rounding.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/Translation.h"
#include "core/services/Iva.h"

#include <QRegularExpression>

namespace bn {

namespace {

// The slot a row's code goes to: the one that holds the code, else the first
// free one; -1 when all are taken by other codes.
int slotPer(const std::array<SlotIva, kSlotIva>& iva, int32_t codice) {
    for (int i = 0; i < kSlotIva; ++i) {
        const SlotIva& s = iva[static_cast<size_t>(i)];
        // Slots fill from the front with no gaps, so the first free one proves that no later slot
        // holds the code.
        if (!s.preso || s.codice == codice) return i;
    }
    return -1;
}

Currency alCentesimo(Currency valore) {
    int16_t modo = 0;
    // A hundred ticks make one cent.
    Currency passo = Currency::fromTicks(100);
    return ArrotondaPasso(valore, modo, passo);
}

} // namespace

Currency TotaliDocumento::imposta() const {
    Currency somma;
    for (const SlotIva& s : iva) somma += s.imposta;
    return somma;
}

Currency TotaliDocumento::totaleDocumento() const {
    return importi == Importi::Netti ? totale + imposta() : totale;
}

bool calcolaTotali(const std::vector<RigaDocumento>& righe, const CodiceIvaDi& codiceIva, Importi importi,
                   TotaliDocumento& out) {
    TotaliDocumento t;
    t.importi = importi;
    for (const RigaDocumento& r : righe) {
        const double q = LeggiNumero(r.quantita);
        const Currency importo = Currency::fromDouble(LeggiNumero(r.importo)) * q;
        t.quantita += q;
        double aliquota = 0;
        QString descrizione;
        const int32_t codice = codiceIva(r.codice, aliquota, descrizione);
        const int i = slotPer(t.iva, codice);
        // On this exit out keeps what it held, since the work is done on a local copy.
        if (i < 0) return false;
        SlotIva& s = t.iva[static_cast<size_t>(i)];
        if (!s.preso) {
            s.preso = true;
            s.codice = codice;
            s.aliquota = aliquota;
            s.descrizione = descrizione;
        }
        s.imponibile += importo;
    }
    // The VAT of each slot once its rows are added up, as an invoice
    // computes it, so that no cent is lost row by row.
    for (SlotIva& s : t.iva) {
        if (!s.preso) continue;
        s.imponibile = alCentesimo(s.imponibile);
        // With 22%, a net 20.00 gives 4.40 of VAT; an inclusive 24.40 gives the same 4.40, what is
        // left after taking away its net 20.00.
        s.imposta = importi == Importi::Netti
                        ? alCentesimo(s.imponibile * (s.aliquota / 100.0))
                        : s.imponibile - ScorporaIva(s.imponibile, s.aliquota, false);
        t.totale += s.imponibile;
    }
    out = t;
    return true;
}

bool rigaAmmessa(const std::vector<RigaDocumento>& righe, const QString& codice, const CodiceIvaDi& codiceIva) {
    std::vector<RigaDocumento> prova = righe;
    // Quantity and amount are zero because just the slot taken by the article's VAT code matters
    // here.
    prova.push_back({codice, {}, {}, {}, QStringLiteral("0"), QStringLiteral("0"), {}, {}});
    TotaliDocumento t;
    return calcolaTotali(prova, codiceIva, Importi::Netti, t);
}

Currency costoNetto(Currency costo, const QString& sconti) {
    if (sconti.trimmed().isEmpty()) return costo;
    for (const QString& parte : sconti.split(QLatin1Char('+'))) {
        const double d = LeggiNumero(parte);
        // 100 with "10+5" goes to 90, then to 85.50, not to 85.
        costo = costo - costo * (d / 100.0);
    }
    return costo;
}

EsitoSconti CheckSconti(const QString& testo) {
    // At least one digit is required, and points and commas may stand anywhere; "10%" is refused.
    static const QRegularExpression numero(QStringLiteral("^[+-]?[0-9.,]*[0-9][0-9.,]*$"));
    EsitoSconti e;
    QStringList normale;
    for (const QString& grezza : testo.split(QLatin1Char('+'))) {
        const QString parte = grezza.trimmed();
        // An empty field thus succeeds with an empty text, which costoNetto takes as no discount.
        if (parte.isEmpty()) continue;
        if (!numero.match(parte).hasMatch()) {
            e.messaggio = Traduci(QStringLiteral("L'espressione")) + QStringLiteral(" '") + parte + QStringLiteral("' ") +
                          Traduci(QStringLiteral("non è corretta nel campo sconti"));
            e.testo = testo;
            return e;
        }
        const double v = LeggiNumero(parte);
        if (v >= 100) {
            e.messaggio = Traduci(QStringLiteral("Il valore di sconto è uguale o superiore al 100%"));
            e.testo = testo;
            return e;
        }
        normale << Format(v, QStringLiteral("#.0#"));
    }
    e.ok = true;
    e.testo = normale.join(QLatin1Char('+'));
    return e;
}

} // namespace bn
