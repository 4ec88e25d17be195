#include "warehouse/ListaGiacenze.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "db/Connection.h"
#include "db/Recordset.h"

namespace bn {

QueryGiacenze queryGiacenze(const FiltriGiacenze& f, const QString& codPV, const QString& ordineDescrizione,
                            const QString& ordineCodice) {
    QueryGiacenze q;
    q.sql = QStringLiteral(
        "select MAGAZZINO.*, ARTICOLI.AR_CODICE, ARTICOLI.AR_DESCRIZIONE, ARTICOLI.AR_COSTO, "
        "SPEC1.SP1_DESCRIZIONE,SPEC2.SP2_DESCRIZIONE, ARTICOLI.AR_UDM_REL, ARTICOLI.AR_UDM_ACQ, UDM_DECIMALI "
        "FROM (((ARTICOLI LEFT JOIN MAGAZZINO ON MAGAZZINO.MG_CODART=ARTICOLI.AR_CODICE) "
        "LEFT JOIN SPEC1 ON MAGAZZINO.MG_SPECIF1=SPEC1.SP1_ID) "
        "LEFT JOIN SPEC2 ON MAGAZZINO.MG_SPECIF2=SPEC2.SP2_ID) LEFT JOIN UDM ON ");
    q.sql += f.udmVendita ? QStringLiteral("UDM.UDM_CODICE=ARTICOLI.AR_UDM_VEN")
                          : QStringLiteral("UDM.UDM_CODICE=ARTICOLI.AR_UDM_ACQ");
    q.sql += QStringLiteral(" WHERE AR_HASDB=0 AND AR_ISSERVICE=0 AND MG_CODPV=? AND MG_NUMMAG=0 ");
    q.params << codPV;
    const QString des = f.descrizione.trimmed();
    if (!des.isEmpty()) {
        q.sql += QStringLiteral(" AND AR_DESCRIZIONE LIKE ? ");
        q.params << QStringLiteral("%") + des + QStringLiteral("%");
    }
    const QString cod = f.parteCodice.trimmed();
    if (!cod.isEmpty()) {
        q.sql += QStringLiteral(" AND AR_CODICE LIKE ? ");
        q.params << QStringLiteral("%") + cod + QStringLiteral("%");
    }
    if (!f.catMer1.isEmpty()) {
        q.sql += QStringLiteral(" AND AR_CATMER1=? ");
        q.params << f.catMer1;
    }
    if (!f.catMer2.isEmpty()) {
        q.sql += QStringLiteral(" AND AR_CATMER2=? ");
        q.params << f.catMer2;
    }
    if (!f.fornitore.isEmpty()) {
        const qsizetype bar = f.fornitore.indexOf(QLatin1Char('|'));
        q.sql += QStringLiteral(" AND AR_CF_CODPV=? AND AR_FORNITORE=? ");
        q.params << (bar < 0 ? f.fornitore : f.fornitore.left(bar)) << (bar < 0 ? QString() : f.fornitore.mid(bar + 1));
    }
    switch (f.segno) {
    case FiltriGiacenze::Segno::NonZero: q.sql += QStringLiteral(" AND MG_Q_ESI<>0 "); break;
    case FiltriGiacenze::Segno::Positive: q.sql += QStringLiteral(" AND MG_Q_ESI>0 "); break;
    case FiltriGiacenze::Segno::Negative: q.sql += QStringLiteral(" AND MG_Q_ESI<0 "); break;
    case FiltriGiacenze::Segno::Tutte: break;
    }
    // A null flag counts as hidden, as the comparison leaves it unknown.
    if (!f.nascosti) q.sql += QStringLiteral(" AND NOT AR_NASCOSTO<>0 ");
    q.sql += QStringLiteral(" ORDER BY ") + ordineDescrizione + QStringLiteral(", ") + ordineCodice +
             QStringLiteral(", MG_SPECIF1, MG_SPECIF2");
    return q;
}

QString formatoQuantitaUdm(int decimali) {
    QString f = QStringLiteral("#,##0");
    if (decimali > 0) f += QLatin1Char('.') + QString(decimali, QLatin1Char('0'));
    return f;
}

Currency valoreGiacenza(const RigaGiacenza& r, CostoValore costo) {
    Currency c = r.costo;
    if (costo == CostoValore::Medio && r.costoMedio != Currency()) c = r.costoMedio;
    if (costo == CostoValore::UltimoCarico && r.costoUltimo != Currency()) c = r.costoUltimo;
    return c * r.qEsi;
}

LineaGiacenza lineaGiacenza(const RigaGiacenza& r, bool udmVendita, CostoValore costo, const QString& formatoValuta) {
    LineaGiacenza l;
    l.codice = r.codice;
    l.descrizione = r.descrizione;
    l.spec1 = r.spec1;
    l.spec2 = r.spec2;
    const double rel = udmVendita && r.udmRel != 0 ? r.udmRel : 1.0;
    l.numEsi = rel * r.qEsi;
    l.numOrd = rel * r.qOrd;
    const QString fq = formatoQuantitaUdm(r.decimali);
    l.qEsi = Format(l.numEsi, fq);
    l.qOrd = Format(l.numOrd, fq);
    l.valore = Format(valoreGiacenza(r, costo), formatoValuta);
    // The total adds the values as shown.
    l.numValore = Currency::fromDouble(LeggiNumero(l.valore));
    return l;
}

ElencoGiacenze leggiGiacenze(db::Connection& conn, const FiltriGiacenze& filtri, CostoValore costo,
                             const QString& codPV, const QString& formatoValuta) {
    // The server's case-blind type would fold both sides at every comparison
    // of the sort; folding each value once gives the same order, faster.
    const QueryGiacenze q = queryGiacenze(filtri, codPV, conn.caseBlindOrder(QStringLiteral("AR_DESCRIZIONE")),
                                          conn.caseBlindOrder(QStringLiteral("AR_CODICE")));
    db::Recordset rs;
    rs.open(q.sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, q.params);
    const int iCod = rs.fieldIndex(QStringLiteral("AR_CODICE"));
    const int iDes = rs.fieldIndex(QStringLiteral("AR_DESCRIZIONE"));
    const int iS1 = rs.fieldIndex(QStringLiteral("SP1_DESCRIZIONE"));
    const int iS2 = rs.fieldIndex(QStringLiteral("SP2_DESCRIZIONE"));
    const int iEsi = rs.fieldIndex(QStringLiteral("MG_Q_ESI"));
    const int iOrd = rs.fieldIndex(QStringLiteral("MG_Q_ORD"));
    const int iRel = rs.fieldIndex(QStringLiteral("AR_UDM_REL"));
    const int iDec = rs.fieldIndex(QStringLiteral("UDM_DECIMALI"));
    const int iCos = rs.fieldIndex(QStringLiteral("AR_COSTO"));
    const int iMed = rs.fieldIndex(QStringLiteral("MG_C_MED"));
    const int iUlt = rs.fieldIndex(QStringLiteral("MG_C_ULTIMO"));
    auto testo = [&](int i) { return rs.value(i).isNull() ? QString() : rs.value(i).toString(); };
    auto numero = [&](int i) { return rs.value(i).isNull() ? 0.0 : rs.value(i).toDouble(); };
    auto importo = [&](int i) { return Currency::fromVariant(rs.value(i)); };
    ElencoGiacenze out;
    for (; !rs.eof(); rs.moveNext()) {
        RigaGiacenza r;
        r.codice = testo(iCod);
        r.descrizione = testo(iDes);
        r.spec1 = testo(iS1);
        r.spec2 = testo(iS2);
        r.qEsi = numero(iEsi);
        r.qOrd = numero(iOrd);
        r.udmRel = numero(iRel);
        r.decimali = static_cast<int>(numero(iDec));
        r.costo = importo(iCos);
        r.costoMedio = importo(iMed);
        r.costoUltimo = importo(iUlt);
        out.righe.push_back(lineaGiacenza(r, filtri.udmVendita, costo, formatoValuta));
        out.totale += out.righe.back().numValore;
    }
    return out;
}

} // namespace bn
