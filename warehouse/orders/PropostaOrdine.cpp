#include "warehouse/orders/PropostaOrdine.h"

#include "base/Clock.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/AttributiArticolo.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <QRegularExpression>

namespace bn::ordini {

int giorniProposta(const QString& testo) {
    static const QRegularExpression numero(QStringLiteral("^\\s*[+-]?[0-9]+"));
    const QRegularExpressionMatch m = numero.match(testo);
    return m.hasMatch() ? m.captured().trimmed().toInt() : 0;
}

float quantitaProposta(RegolaProposta regola, double qua, double rapporto, const QString& aumento) {
    float q = static_cast<float>(qua);
    if (regola == RegolaProposta::Venduto && rapporto != 0) q = q / static_cast<float>(rapporto);
    const float p = static_cast<float>(LeggiNumero(aumento));
    return q + q * p / 100.0f;
}

std::vector<RigaOrdine> proponiOrdine(db::Connection& conn, const ParametriProposta& p) {
    QString filtro;
    QVariantList valoriFiltro;
    if (!p.cat1.trimmed().isEmpty()) {
        filtro += QStringLiteral(" AND A.AR_CATMER1=?");
        valoriFiltro << p.cat1.trimmed();
    }
    if (!p.cat2.trimmed().isEmpty()) {
        filtro += QStringLiteral(" AND A.AR_CATMER2=?");
        valoriFiltro << p.cat2.trimmed();
    }
    const QStringList fornitore = p.chiaveFornitore.split(QLatin1Char('|'));
    if (fornitore.size() >= 2) {
        filtro += QStringLiteral(" AND A.AR_CF_CODPV=? AND A.AR_FORNITORE=?");
        valoriFiltro << fornitore[0] << fornitore[1];
    }
    QString sql;
    QVariantList valori;
    if (p.regola == RegolaProposta::ScorteMinime) {
        sql = QStringLiteral(
                  "SELECT M.MG_CODART AS RV_CODART, M.MG_SPECIF1 AS RV_SPECIF1, M.MG_SPECIF2 AS RV_SPECIF2, "
                  "A.AR_DESCRIZIONE AS RV_DESCRIZIONE, COALESCE(M.MG_SC_MIN,0)-COALESCE(M.MG_Q_ESI,0)+"
                  "COALESCE(M.MG_Q_IMP,0) AS QUA, A.AR_COSTO, A.AR_UDM_ACQ, A.AR_UDM_REL, S1.SP1_DESCRIZIONE, "
                  "S2.SP2_DESCRIZIONE FROM MAGAZZINO M INNER JOIN ARTICOLI A ON A.AR_CODICE=M.MG_CODART "
                  "LEFT JOIN SPEC1 S1 ON S1.SP1_ID=M.MG_SPECIF1 LEFT JOIN SPEC2 S2 ON S2.SP2_ID=M.MG_SPECIF2 "
                  "WHERE M.MG_CODPV=? AND COALESCE(M.MG_SC_MIN,0)-COALESCE(M.MG_Q_ESI,0)+COALESCE(M.MG_Q_IMP,0)>0") +
              filtro + QStringLiteral(" ORDER BY M.MG_CODART, M.MG_SPECIF1, M.MG_SPECIF2, M.MG_NUMMAG");
        valori << gCodPV << valoriFiltro;
    } else {
        const QDate inizio = Clock::today().addDays(-giorniProposta(p.giorni));
        sql = QStringLiteral(
                  "SELECT R.RV_CODART, R.RV_SPECIF1, R.RV_SPECIF2, R.RV_DESCRIZIONE, SUM(R.RV_QUANTITA) AS QUA, "
                  "A.AR_COSTO, A.AR_UDM_ACQ, A.AR_UDM_REL, S1.SP1_DESCRIZIONE, S2.SP2_DESCRIZIONE "
                  "FROM MOVIMENTI_RIGHE R INNER JOIN MOVIMENTI_TESTATE T ON T.TV_CODPV=R.RV_CODPV AND T.TV_ID=R.RV_ID "
                  "LEFT JOIN ARTICOLI A ON A.AR_CODICE=R.RV_CODART LEFT JOIN SPEC1 S1 ON S1.SP1_ID=R.RV_SPECIF1 "
                  "LEFT JOIN SPEC2 S2 ON S2.SP2_ID=R.RV_SPECIF2 WHERE T.TV_CAUSALE='VE' AND R.RV_TIPO IN ('A','M') "
                  "AND R.RV_CODART>'' AND T.TV_DATDOC>?") +
              filtro +
              QStringLiteral(" GROUP BY R.RV_CODART, R.RV_SPECIF1, R.RV_SPECIF2, A.AR_COSTO, R.RV_DESCRIZIONE, "
                             "A.AR_UDM_ACQ, A.AR_UDM_REL, S1.SP1_DESCRIZIONE, S2.SP2_DESCRIZIONE "
                             "ORDER BY R.RV_CODART, R.RV_SPECIF1, R.RV_SPECIF2, A.AR_COSTO, R.RV_DESCRIZIONE");
        valori << QDateTime(inizio, QTime(0, 0)) << valoriFiltro;
    }
    std::vector<RigaOrdine> out;
    db::Recordset rs;
    rs.open(sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, valori);
    for (; !rs.eof(); rs.moveNext()) {
        const double qua = rs.number(QStringLiteral("QUA"));
        if (!(qua > 0)) continue;
        const float q = quantitaProposta(p.regola, qua, rs.number(QStringLiteral("AR_UDM_REL")), p.aumento);
        RigaOrdine r;
        r.codice = rs.text(QStringLiteral("RV_CODART"));
        r.descrizione = rs.text(QStringLiteral("RV_DESCRIZIONE"));
        r.desSpec1 = rs.text(QStringLiteral("SP1_DESCRIZIONE"));
        r.desSpec2 = rs.text(QStringLiteral("SP2_DESCRIZIONE"));
        r.quantita = FormatoQuantita(conn, q, rs.text(QStringLiteral("AR_UDM_ACQ")));
        r.importo = Format(rs.currency(QStringLiteral("AR_COSTO")), gFormatoValuta);
        r.spec1 = rs.text(QStringLiteral("RV_SPECIF1"));
        r.spec2 = rs.text(QStringLiteral("RV_SPECIF2"));
        out.push_back(r);
    }
    return out;
}

} // namespace bn::ordini
