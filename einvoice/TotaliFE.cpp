/*
 * Turns the body of an electronic invoice into the rows of a totals grid and supplies the text
 * helpers for amounts, codes and dates. Rows are handed one by one to a callback while a running
 * total is kept, which is returned at the end. The order of the sections is part of the
 * calculation, since percentage discounts and surcharges work on the total reached so far.
 */
#include "einvoice/TotaliFE.h"

#include "einvoice/TabelleFE.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"

namespace bn::fe {

namespace {

// Turns a null pointer into the ObjectNotSet runtime error instead of an invalid access. The
// reference is valid only while the shared object lives.
template <typename T> const T& rif(const std::shared_ptr<T>& p) {
    if (!p)
        throw RuntimeError::standard(err::ObjectNotSet);
    return *p;
}

const QString kImporto = QStringLiteral("#0.00");

} // namespace

QString testoImportoFE(Currency valore) { return Format(valore, kImporto); }

// Ignores case and takes the first match. Without a list, or for an unknown code, the code itself
// is returned, so the caller still has something to show.
QString descrizioneCodiceFE(const std::shared_ptr<StringEnumCollection>& lista, const QString& codice) {
    if (!lista)
        return codice;
    for (const auto& e : *lista) {
        if (e->Key.compare(codice, Qt::CaseInsensitive) == 0)
            return e->Description;
    }
    return codice;
}

QString testoDataFE(const QString& data) {
    // Text that is not a date is passed through unchanged, and CDate sees only what IsDate
    // accepted.
    if (data.isEmpty() || !IsDate(data))
        return data;
    return Format(CDate(data), QStringLiteral("dd/mm/yyyy"));
}

// Rows already given to the callback are not withdrawn if a missing part raises an error later on.
Currency righeTotaliFE(const FatturaElettronicaBody& body, QString& segnaposto,
                       const std::function<void(const RigaTotaleFE&)>& riga) {
    const DatiGeneraliDocumentoType& d = rif(rif(body.DatiGenerali).DatiGeneraliDocumento);
    const DatiBeniServiziType& bs = rif(body.DatiBeniServizi);
    Currency progressivo;
    for (const auto& l : *bs.DettaglioLinee)
        progressivo = progressivo + rif(l).PrezzoTotale;
    riga({QStringLiteral("Imponibile righe documento"), QString(), progressivo});

    const DatiBolloType& bollo = rif(d.DatiBollo);
    if (bollo.ImportoBollo > Currency()) {
        riga({QStringLiteral("Bollo"), bollo.BolloVirtuale == QLatin1String("SI") ? QStringLiteral("virtuale") : QString(),
              bollo.ImportoBollo});
        progressivo = progressivo + bollo.ImportoBollo;
    }
    const DatiRitenutaType& rit = rif(d.DatiRitenuta);
    if (rit.ImportoRitenuta > Currency()) {
        riga({QStringLiteral("Ritenuta d'acconto"), CStr(rit.AliquotaRitenuta) + QLatin1Char('%'), rit.ImportoRitenuta});
        progressivo = progressivo + rit.ImportoRitenuta;
    }
    for (const auto& e : rif(d.DatiCassaPrevidenziale)) {
        const DatiCassaPrevidenzialeType& c = rif(e);
        if (c.ImportoContributoCassa > Currency()) {
            riga({descrizioneCodiceFE(colTipoCassa, c.TipoCassa), CStr(c.AlCassa) + QLatin1Char('%'),
                  c.ImportoContributoCassa});
            progressivo = progressivo + c.ImportoContributoCassa;
        }
    }
    for (const auto& e : *bs.DatiRiepilogo) {
        const DatiRiepilogoType& r = rif(e);
        RigaTotaleFE t;
        // A summary with zero tax still gets a row, labelled with its legal reference instead of a
        // rate.
        t.descrizione = r.Imposta.isZero() ? r.RiferimentoNormativo
                                           : QStringLiteral("IVA ") + CStr(r.AliquotaIva) + QLatin1Char('%');
        if (!r.Natura.isEmpty())
            t.dato = descrizioneCodiceFE(colNatura, r.Natura);
        t.valore = r.Imposta;
        riga(t);
        progressivo = progressivo + r.Imposta;
    }
    segnaposto = QStringLiteral("sconto");
    for (const auto& e : *d.ScontoMaggiorazione) {
        const ScontoMaggiorazioneType& s = rif(e);
        // Any type other than SC counts as a surcharge and is added.
        const bool sconto = s.Tipo == QLatin1String("SC");
        RigaTotaleFE t;
        t.descrizione = sconto ? QStringLiteral("Sconto") : QStringLiteral("Maggiorazione");
        t.dato = s.Percentuale > 0 ? CStr(s.Percentuale) + QLatin1Char('%') : QStringLiteral("valore");
        // On a total of 33.33, a 10% discount gives 3.333, stored as -3.33, leaving 30.00; a
        // second 10% then takes 3.00, not 3.33.
        const double base = s.Percentuale != 0 ? progressivo.toDouble() * static_cast<double>(s.Percentuale) / 100.0
                                               : s.Importo.toDouble();
        // What the grid shows, two decimals, is what the next row works on.
        t.valore = CCur(Format(base * (sconto ? -1.0 : 1.0), kImporto));
        riga(t);
        progressivo = progressivo + t.valore;
    }
    return progressivo;
}

} // namespace bn::fe
