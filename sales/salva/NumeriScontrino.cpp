// The numbers of a receipt: once the register has reported the number it
// gave, the cash rows of the sale name it; a receipt issued by hand takes a
// number of its own, which no receipt of the register ever takes.
#include "sales/salva/Stadi.h"

#include "sales/Vendita.h"

#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/Numeratore.h"
#include "db/Connection.h"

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
}

void NumeraScontrinoAMano(Vendita& vendita, StatoSalvataggio& stato) {
    if (!stato.manuale || stato.tipoDoc != QLatin1String("S") || vendita.modo(ModoVendita::NonFiscale) ||
        stato.numeroDoc <= 0)
        return;
    db::Connection& conn = vendita.connessione();
    // Past every receipt of this register that holds a number beyond the
    // register's reach, so that each receipt issued by hand has one of its
    // own, under the table locks the save holds.
    const QVariant massimo = conn.scalar(
        QStringLiteral("SELECT MAX(TV_NUMDOC) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC='S' AND "
                       "TV_NUMRDC=? AND TV_NUMDOC>? AND TV_ID<>?"),
        {gCodPV, static_cast<int>(gNumeroRDC), kPrimoNumeroAMano - 1, stato.idVendita});
    const int32_t numero =
        massimo.isNull() ? kPrimoNumeroAMano : static_cast<int32_t>(massimo.toLongLong()) + 1;
    conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_NUMDOC=? WHERE TV_CODPV=? AND TV_ID=?"),
                 {numero, gCodPV, stato.idVendita});
    // The register's number the header took goes back to the counter: the
    // register gives it to its next receipt, as the screen says.
    conn.execute(QStringLiteral("UPDATE NUMERATORI SET %1=? WHERE %1=?")
                     .arg(colonnaNumeratore(tiponumeratore::Scontrini)),
                 {stato.numeroDoc - 1, stato.numeroDoc});
    stato.numeroDoc = numero;
}

} // namespace bn
