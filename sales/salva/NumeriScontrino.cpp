// Once the register has reported the number it gave: the cash rows of the
// sale, and the receipts issued by hand that still hold that number.
#include "sales/salva/Stadi.h"

#include "sales/Vendita.h"

#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/Numeratore.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <utility>
#include <vector>

namespace bn {

namespace {

// The change row is the one of payment type 9999; a voucher's change row
// names the voucher, the other rows the return.
void rinominaCassa(db::Connection& conn, int32_t id, const DocumentoCassa& prima, const DocumentoCassa& dopo) {
    if (prima.pagamento == dopo.pagamento && prima.resto == dopo.resto) return;
    // Only the rows the save wrote: a row added later to the sale keeps its text.
    conn.execute(QStringLiteral("UPDATE CASSA SET CA_DOCUM=CASE WHEN CA_TOTALE=9999 THEN ? ELSE ? END WHERE "
                                "CA_CODPV=? AND CA_ID_VEN=? AND ((CA_TOTALE=9999 AND CA_DOCUM=?) OR "
                                "(CA_TOTALE<>9999 AND CA_DOCUM=?))"),
                 {dopo.resto, dopo.pagamento, gCodPV, id, prima.resto, prima.pagamento});
}

} // namespace

void AllineaNumeriScontrino(Vendita& vendita, const StatoSalvataggio& stato) {
    if (!stato.invioRecord() || gNumeroUltimoScontrino <= 0) return;
    db::Connection& conn = vendita.connessione();
    const int32_t dato = gNumeroUltimoScontrino;

    // The sale's cash rows were written with the number the header took
    // first; they name the one it holds now.
    const QVariant letto = conn.scalar(
        QStringLiteral("SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"),
        {gCodPV, stato.idVendita});
    if (!letto.isNull() && letto.toInt() != stato.numeroDoc) {
        const bool nonFiscale = vendita.modo(ModoVendita::NonFiscale);
        rinominaCassa(conn, stato.idVendita,
                      documentoCassa(stato.tipoDoc, nonFiscale, stato.numeroDoc, stato.idVendita),
                      documentoCassa(stato.tipoDoc, nonFiscale, letto.toInt(), stato.idVendita));
    }

    // Receipts of this register issued by hand today (no closure: the
    // register never printed them) after its last receipt of an earlier
    // closure took their numbers from the till's counter. Those the register
    // has now reached are not its receipts: they move past its number, in
    // their order, and the counter stands past them, so that the next
    // number given is no receipt's either.
    std::vector<std::pair<int32_t, int32_t>> aMano; // id, number
    {
        db::Recordset rs;
        rs.open(QStringLiteral(
                    "SELECT TV_ID, TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC='S' AND "
                    "TV_NUMRDC=? AND TV_CHIUSURA IS NULL AND TV_NUMDOC>=? AND TV_ID<>? AND TV_DATDOC>=? AND "
                    "TV_ID>COALESCE((SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_NUMRDC=? "
                    "AND TV_CHIUSURA IS NOT NULL AND TV_CHIUSURA<>?), 0) ORDER BY TV_NUMDOC, TV_ID"),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                {gCodPV, static_cast<int>(gNumeroRDC), dato, stato.idVendita,
                 QDateTime(stato.adesso.date(), QTime(0, 0)), gCodPV, static_cast<int>(gNumeroRDC),
                 gNumeroChiusura});
        for (; !rs.eof(); rs.moveNext())
            aMano.emplace_back(static_cast<int32_t>(rs.integer(QStringLiteral("TV_ID"))),
                               static_cast<int32_t>(rs.integer(QStringLiteral("TV_NUMDOC"))));
    }
    if (aMano.empty()) return;
    int32_t numero = dato;
    for (const auto& [id, prima] : aMano) {
        ++numero;
        if (numero == prima) continue;
        conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_NUMDOC=? WHERE TV_CODPV=? AND TV_ID=?"),
                     {numero, gCodPV, id});
        rinominaCassa(conn, id, documentoCassa(QStringLiteral("S"), false, prima, id),
                      documentoCassa(QStringLiteral("S"), false, numero, id));
    }
    conn.execute(QStringLiteral("UPDATE NUMERATORI SET %1=? WHERE %1 IS NULL OR %1<?")
                     .arg(colonnaNumeratore(tiponumeratore::Scontrini)),
                 {numero, numero});
}

} // namespace bn
