/*
 * Decides whether a typed return voucher can pay a given amount in one store. The text is first
 * turned into a whole number, then a single row is read and its state and value are tested in
 * turn. The first test that fails fills the message and ends the check, so numero is set only when
 * all have passed.
 */
#include "masterdata/articles/BuoniReso.h"

#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

#include <cmath>
#include <limits>

namespace bn::articoli {

EsitoBuono controllaBuono(db::Connection& conn, const QString& testo, Currency importo, const QString& codPV) {
    EsitoBuono esito;
    const double letto = Val(testo);
    // Written as a negation so that a NaN is refused along with zero and negative numbers.
    if (!(letto > 0)) {
        esito.messaggio = QStringLiteral("Inserire un numero di buono valido");
        return esito;
    }
    // Voucher numbers are whole: a number with a fraction names none.
    if (letto != std::floor(letto) || letto > std::numeric_limits<int32_t>::max()) {
        esito.messaggio = QStringLiteral("Buono non trovato");
        return esito;
    }
    // An unused voucher's state may be NULL or empty; both sort first on
    // either engine.
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT TV_NUMDOC, TV_STATO, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE "
                                          "WHERE TV_TIPODOC='B' AND TV_NUMDOC=? AND TV_CODPV=? AND TV_RIFNUMDOC IS NULL "
                                          "ORDER BY CASE WHEN COALESCE(TV_STATO,'')='' THEN 0 ELSE 1 END, "
                                          "TV_STATO, TV_DATDOC DESC LIMIT 1"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                           {static_cast<qlonglong>(letto), codPV})) {
        // No message is set here, so the caller must test letturaFallita before taking an empty
        // message as acceptance.
        esito.letturaFallita = true;
        return esito;
    }
    if (rs.eof()) {
        esito.messaggio = QStringLiteral("Buono non trovato");
        return esito;
    }
    if (rs.text(QStringLiteral("TV_STATO")) == QLatin1String("U")) {
        esito.messaggio = QStringLiteral("Buono già utilizzato");
        return esito;
    }
    // Vouchers are stored as negative totals: a total of -25.00 is worth 25.00 and is refused for
    // a payment of 24.99.
    const Currency valore = -rs.currency(QStringLiteral("TV_TOTALEDOCUMENTO"));
    if (valore != importo) {
        esito.messaggio = QStringLiteral("Il buono risulta di € ") + Format(valore, gFormatoValuta) +
                          QStringLiteral(" e quindi diverso dall'importo immesso");
        return esito;
    }
    esito.numero = static_cast<int32_t>(rs.integer(QStringLiteral("TV_NUMDOC")));
    return esito;
}

} // namespace bn::articoli
