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
        sql =
            QStringLiteral(
                "SELECT M.MG_CODART AS RV_CODART, M.MG_SPECIF1 AS RV_SPECIF1, M.MG_SPECIF2 AS RV_SPECIF2, "
                "A.AR_DESCRIZIONE AS RV_DESCRIZIONE, COALESCE(M.MG_SC_MIN,0)-COALESCE(M.MG_Q_ESI,0)+"
                "COALESCE(M.MG_Q_IMP,0) AS QUA, A.AR_COSTO, A.AR_UDM_ACQ, A.AR_UDM_REL, S1.SP1_DESCRIZIONE, "
                "S2.SP2_DESCRIZIONE FROM MAGAZZINO M INNER JOIN ARTICOLI A ON A.AR_CODICE=M.MG_CODART "
                "LEFT JOIN SPEC1 S1 ON S1.SP1_ID=M.MG_SPECIF1 LEFT JOIN SPEC2 S2 ON S2.SP2_ID=M.MG_SPECIF2 "
                "WHERE M.MG_CODPV=? AND "
                "COALESCE(M.MG_SC_MIN,0)-COALESCE(M.MG_Q_ESI,0)+COALESCE(M.MG_Q_IMP,0)>0") +
            filtro + QStringLiteral(" ORDER BY M.MG_CODART, M.MG_SPECIF1, M.MG_SPECIF2, M.MG_NUMMAG");
        valori << gCodPV << valoriFiltro;
    } else {
        const QDate inizio = Clock::today().addDays(-giorniProposta(p.giorni));
        // With an article filter the sales are reached from the articles it
        // keeps, through the rows' article index (the file engine keeps the
        // order of a CROSS JOIN); without one every sold row counts, also of
        // articles no longer in the catalogue.
        const QString origine =
            filtro.isEmpty()
                ? QStringLiteral(
                      "MOVIMENTI_RIGHE R LEFT JOIN ARTICOLI A ON A.AR_CODICE=R.RV_CODART WHERE 1=1")
                : QStringLiteral("ARTICOLI A CROSS JOIN MOVIMENTI_RIGHE R WHERE R.RV_CODART=A.AR_CODICE");
        sql =
            QStringLiteral(
                "SELECT X.RV_CODART, X.RV_SPECIF1, X.RV_SPECIF2, X.RV_DESCRIZIONE, SUM(X.RV_QUANTITA) AS "
                "QUA, "
                "X.AR_COSTO, X.AR_UDM_ACQ, X.AR_UDM_REL, S1.SP1_DESCRIZIONE, S2.SP2_DESCRIZIONE "
                "FROM (SELECT R.RV_CODART, R.RV_SPECIF1, R.RV_SPECIF2, R.RV_DESCRIZIONE, R.RV_QUANTITA, "
                "A.AR_COSTO, "
                "A.AR_UDM_ACQ, A.AR_UDM_REL FROM %1%2 AND R.RV_TIPO IN ('A','M') AND R.RV_CODART>'' AND "
                "EXISTS "
                "(SELECT 1 FROM MOVIMENTI_TESTATE T WHERE T.TV_CODPV=R.RV_CODPV AND T.TV_ID=R.RV_ID AND "
                "T.TV_CAUSALE='VE' AND T.TV_DATDOC>?)) X LEFT JOIN SPEC1 S1 ON S1.SP1_ID=X.RV_SPECIF1 "
                "LEFT JOIN SPEC2 S2 ON S2.SP2_ID=X.RV_SPECIF2")
                .arg(origine, filtro) +
            QStringLiteral(" GROUP BY X.RV_CODART, X.RV_SPECIF1, X.RV_SPECIF2, X.AR_COSTO, X.RV_DESCRIZIONE, "
                           "X.AR_UDM_ACQ, X.AR_UDM_REL, S1.SP1_DESCRIZIONE, S2.SP2_DESCRIZIONE "
                           "ORDER BY X.RV_CODART, X.RV_SPECIF1, X.RV_SPECIF2, X.AR_COSTO, X.RV_DESCRIZIONE");
        valori << valoriFiltro << QDateTime(inizio, QTime(0, 0));
    }
    // The quantity format of each purchase unit, read once: the unit's
    // format of a thousand tells its grouping and decimals.
    QHash<QString, QString> formati;
    auto formato = [&](const QString& unita) {
        auto it = formati.find(unita);
        if (it == formati.end()) {
            const QString mille = FormatoQuantita(conn, 1000, unita);
            const qsizetype virgola = mille.indexOf(QLatin1Char(','));
            const int decimali = virgola < 0 ? 0 : static_cast<int>(mille.size() - virgola - 1);
            QString f = mille.contains(QLatin1Char('.')) ? QStringLiteral("#,##0") : QStringLiteral("0");
            if (decimali > 0) f += QLatin1Char('.') + QString(decimali, QLatin1Char('0'));
            it = formati.insert(unita, f);
        }
        return *it;
    };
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
        r.quantita = Format(static_cast<double>(q), formato(rs.text(QStringLiteral("AR_UDM_ACQ"))));
        r.importo = Format(rs.currency(QStringLiteral("AR_COSTO")), gFormatoValuta);
        r.spec1 = rs.text(QStringLiteral("RV_SPECIF1"));
        r.spec2 = rs.text(QStringLiteral("RV_SPECIF2"));
        out.push_back(r);
    }
    return out;
}

} // namespace bn::ordini
