#include "sales/CaricaDocumenti.h"

#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

namespace bn {

std::optional<TestataDocumento> testataDocumento(db::Connection& conn, int32_t id) {
    db::Recordset rs;
    // The customer by store and code: a name is no key.
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT TV_CLIENTE, TV_CF_CODPV, TV_TAVOLO, TV_TIPODOC, TV_STATO, CF_CODPV, "
                                          "CF_COGNOME, CF_NOME FROM MOVIMENTI_TESTATE LEFT JOIN CLIFOR ON "
                                          "CLIFOR.CF_CODPV=MOVIMENTI_TESTATE.TV_CF_CODPV AND "
                                          "CLIFOR.CF_CODICE=MOVIMENTI_TESTATE.TV_CLIENTE WHERE TV_CODPV=? AND TV_ID=?"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                           services::valori({gCodPV, id})) ||
        rs.eof())
        return std::nullopt;
    TestataDocumento t;
    t.tavolo = rs.text("TV_TAVOLO");
    t.tipoDoc = rs.text("TV_TIPODOC");
    t.stato = rs.text("TV_STATO");
    if (!rs.value("CF_CODPV").isNull()) {
        t.chiaveCliente = rs.text("CF_CODPV") + QLatin1Char('|') + rs.text("TV_CLIENTE");
        t.nomeCliente = (rs.text("CF_COGNOME") + QLatin1Char(' ') + rs.text("CF_NOME")).trimmed();
    }
    return t;
}

std::optional<std::vector<RigaVendita>> righeDocumento(db::Connection& conn, int32_t id) {
    db::Recordset rs;
    if (!db::ApriRecordset(
            rs,
            QStringLiteral(
                "SELECT MOVIMENTI_RIGHE.*, RDC_REPARTI.RP_DESCRIZIONE AS DESREP, SPEC1.SP1_DESCRIZIONE AS DESPEC1, "
                "SPEC2.SP2_DESCRIZIONE AS DESPEC2, ARTICOLI.AR_ISSERVICE AS SERVIZIO FROM ((( MOVIMENTI_RIGHE "
                "LEFT JOIN RDC_REPARTI ON RDC_REPARTI.RP_ID=MOVIMENTI_RIGHE.RV_REPARTO) LEFT JOIN SPEC1 ON "
                "SPEC1.SP1_ID=MOVIMENTI_RIGHE.RV_SPECIF1) LEFT JOIN SPEC2 ON SPEC2.SP2_ID=MOVIMENTI_RIGHE.RV_SPECIF2) "
                "LEFT JOIN ARTICOLI ON ARTICOLI.AR_CODICE=MOVIMENTI_RIGHE.RV_CODART "
                "WHERE RV_CODPV=? AND RV_ID=? AND (RV_DB IS NULL OR RV_DB<>'F') ORDER BY RV_RIGA"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, services::valori({gCodPV, id})))
        return std::nullopt;
    std::vector<RigaVendita> righe;
    for (; !rs.eof(); rs.moveNext()) {
        RigaVendita r;
        r.codice = rs.text("RV_CODART");
        r.descrizione = rs.text("RV_DESCRIZIONE");
        r.desBreve = rs.text("RV_DESCBREVE");
        r.quantita = rs.number("RV_QUANTITA");
        r.prezzo = rs.currency("RV_PREZZO");
        r.sconto = rs.number("RV_SCONTO");
        r.totale = rs.currency("RV_TOTSCO");
        r.reparto = rs.value("RV_REPARTO").isNull() ? -1 : static_cast<int>(rs.integer("RV_REPARTO"));
        r.nomeReparto = rs.text("DESREP");
        r.spec1 = rs.text("RV_SPECIF1");
        r.spec2 = rs.text("RV_SPECIF2");
        r.spec1Testo = rs.text("DESPEC1");
        r.spec2Testo = rs.text("DESPEC2");
        r.codIva = static_cast<int32_t>(rs.integer("RV_CODIVA"));
        r.codPromo = static_cast<int32_t>(rs.integer("RV_CODPROMO"));
        r.puntiUnita = static_cast<int32_t>(rs.integer("RV_PUNTIRIGA"));
        r.prezzoListino = rs.currency("RV_PREZZOLIS");
        r.servizio = rs.flag("SERVIZIO");
        const QString tipo = rs.text("RV_TIPO");
        if (tipo == QLatin1String("C") || r.codice.compare(kCommento, Qt::CaseInsensitive) == 0) {
            r.tipo = TipoRiga::Commento;
            if (r.descrizione.isEmpty()) r.descrizione = r.desBreve;
            if (r.desBreve.isEmpty()) r.desBreve = r.descrizione;
        } else if (tipo == QLatin1String("S") || (r.reparto < 0 && r.quantita == 0)) {
            // An offer row is made again by the totals from the rows it covers.
            if (r.codPromo != 0 && r.quantita == 0) continue;
            r.tipo = TipoRiga::Subtotale;
            r.importoSconto = Currency::fromDouble(r.sconto);
            r.sconto = 0;
            r.reparto = -1;
        } else if (tipo == QLatin1String("B")) {
            // A return voucher keeps its number where the list price goes.
            r.numeroBuono = QString::number(rs.currency("RV_PREZZOLIS").toDouble(), 'f', 0);
            r.prezzoListino = Currency();
        }
        righe.push_back(std::move(r));
    }
    return righe;
}

} // namespace bn
