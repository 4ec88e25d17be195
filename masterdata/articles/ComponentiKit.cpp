/*
 * Serves the row editor of a kit's component list in two steps. The lookup turns typed text into
 * an article's code, description, price and quantity, already formatted for the boxes; the
 * confirmation checks the boxes' text again, since the operator may have changed it, and returns
 * either a list entry or a notice with the box to focus. Neither step writes to the database
 * itself.
 */
#include "masterdata/articles/ComponentiKit.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/services/CercaArticolo.h"
#include "core/services/ServiceSupport.h"
#include "db/Recordset.h"
#include "masterdata/common/CampiColonna.h"

namespace bn::articoli {
namespace {

const QString kFormatoPrezzo = QStringLiteral("#,##0.0000");

// The kit columns the editor's boxes fill (DB_COMPONENTE, DB_QUANTITA,
// DB_PREZZO), named by the editor's captions.
const campi::Colonna kCodice{QStringLiteral("componente"), campi::Genere::Testo, 20};
const campi::Colonna kQuantita{QStringLiteral("quantità componente"), campi::Genere::Numero, 0};
const campi::Colonna kPrezzo{QStringLiteral("prezzo componente"), campi::Genere::Importo, 0};

EsitoRigaKit rifiutata(const QString& avviso, CampoKit focus) {
    EsitoRigaKit e;
    e.avviso = avviso;
    e.focus = focus;
    return e;
}

} // namespace

ComponenteCercato cercaComponente(db::Connection& conn, const QString& testo, bool proponiAbbinamento) {
    // The lookup call needs the two variant texts, but a kit row has no place for them, so they
    // are dropped.
    QString codice = services::trimBlanks(testo), spec1, spec2;
    double quantita = 0;
    bool silenzioso = false;
    db::Recordset rs;
    ComponenteCercato c;
    if (!CercaArticolo(conn, rs, codice, spec1, spec2, quantita, proponiAbbinamento, silenzioso)) return c;
    c.trovato = true;
    // The code is taken from the record found, not from the typed text, which may have been a
    // barcode.
    c.codice = rs.text(QStringLiteral("AR_CODICE"));
    c.descrizione = rs.text(QStringLiteral("AR_DESCRIZIONE"));
    c.prezzo = Format(rs.currency(QStringLiteral("AR_PREZZO")), kFormatoPrezzo);
    c.quantita = CStr(quantita);
    rs.close();
    return c;
}

EsitoRigaKit confermaComponente(const QString& codice, const QString& descrizione, const QString& quantita,
                                const QString& prezzo) {
    const QString c = services::trimBlanks(codice);
    // The empty code is tested on its own first so that it gets the notice that a code is
    // required.
    if (c.isEmpty()) return rifiutata(QStringLiteral("Il codice articolo è obbligatorio"), CampoKit::Codice);
    if (QString a = campi::rifiuto(kCodice, c); !a.isEmpty()) return rifiutata(a, CampoKit::Codice);
    if (QString a = campi::rifiuto(kQuantita, quantita); !a.isEmpty())
        return rifiutata(a, CampoKit::Quantita);
    const double q = LeggiNumero(quantita);
    // Zero is refused as well as negative quantities, and the negated test also catches a NaN.
    if (!(q > 0))
        return rifiutata(QStringLiteral("La quantità non può essere inferiore a zero"), CampoKit::Quantita);
    if (QString a = campi::rifiuto(kPrezzo, prezzo); !a.isEmpty()) return rifiutata(a, CampoKit::Prezzo);
    const double p = LeggiNumero(prezzo);
    if (p < 0)
        return rifiutata(QStringLiteral("Il prezzo del componente non può essere inferiore a zero"),
                         CampoKit::Prezzo);
    EsitoRigaKit e;
    // The entry is rebuilt from the parsed numbers, not from the typed text, so that rows look
    // alike however they were typed: a price typed as 2 is listed with four decimals.
    e.riga = {c, descrizione, CStr(q), Format(p, kFormatoPrezzo)};
    return e;
}

} // namespace bn::articoli
