#include "warehouse/TotaliDocumento.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/Translation.h"

#include <QRegularExpression>

namespace bn {

namespace {

// The slot a row's code goes to: the one that holds the code, else the first
// free one; -1 when all are taken by other codes.
int slotPer(const std::array<SlotIva, kSlotIva>& iva, int32_t codice) {
    for (int i = 0; i < kSlotIva; ++i) {
        const SlotIva& s = iva[static_cast<size_t>(i)];
        if (!s.preso || s.codice == codice) return i;
    }
    return -1;
}

} // namespace

bool calcolaTotali(const std::vector<RigaDocumento>& righe, const CodiceIvaDi& codiceIva, TotaliDocumento& out) {
    TotaliDocumento t;
    for (const RigaDocumento& r : righe) {
        const double q = LeggiNumero(r.quantita);
        const Currency importo = Currency::fromDouble(LeggiNumero(r.importo)) * q;
        t.totale += importo;
        t.quantita += q;
        double aliquota = 0;
        QString descrizione;
        const int32_t codice = codiceIva(r.codice, aliquota, descrizione);
        const int i = slotPer(t.iva, codice);
        if (i < 0) return false;
        SlotIva& s = t.iva[static_cast<size_t>(i)];
        if (!s.preso) {
            s.preso = true;
            s.codice = codice;
            s.aliquota = aliquota;
            s.descrizione = descrizione;
        }
        s.imponibile += importo;
        // Amounts are VAT included: the VAT is the part the rate contains.
        s.imposta += importo - Currency::fromDouble(importo.toDouble() / (1.0 + aliquota / 100.0));
    }
    out = t;
    return true;
}

bool rigaAmmessa(const std::vector<RigaDocumento>& righe, const QString& codice, const CodiceIvaDi& codiceIva) {
    std::vector<RigaDocumento> prova = righe;
    prova.push_back({codice, {}, {}, {}, QStringLiteral("0"), QStringLiteral("0"), {}, {}});
    TotaliDocumento t;
    return calcolaTotali(prova, codiceIva, t);
}

Currency costoNetto(Currency costo, const QString& sconti) {
    if (sconti.trimmed().isEmpty()) return costo;
    for (const QString& parte : sconti.split(QLatin1Char('+'))) {
        const double d = LeggiNumero(parte);
        costo = costo - costo * (d / 100.0);
    }
    return costo;
}

EsitoSconti CheckSconti(const QString& testo) {
    static const QRegularExpression numero(QStringLiteral("^[+-]?[0-9.,]*[0-9][0-9.,]*$"));
    EsitoSconti e;
    QStringList normale;
    for (const QString& grezza : testo.split(QLatin1Char('+'))) {
        const QString parte = grezza.trimmed();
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
