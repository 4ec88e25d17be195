#include "reports/statistics/VenditeGruppo.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/PianoPerValori.h"
#include "db/Recordset.h"

namespace bn::statistiche {

namespace {

const QString kTotale = QStringLiteral("             TOTALE");

// The group's name and the joins it needs beyond the rows, their document,
// their VAT code and their article.
struct Raggruppamento {
    QString nome;
    QString join;
    QString gruppoBy;
};

Raggruppamento raggruppamento(Gruppo g) {
    const QString nomeCliFor = QStringLiteral("CF_COGNOME || ' ' || COALESCE(CF_NOME, '')");
    switch (g) {
    case Gruppo::Articolo:
        return {QStringLiteral("R.RV_DESCRIZIONE || (CASE WHEN R.RV_CODART > '' THEN ' (' || R.RV_CODART || ')' "
                               "ELSE '' END)"),
                QString(), QStringLiteral("R.RV_DESCRIZIONE, R.RV_CODART")};
    case Gruppo::Categoria1:
        return {QStringLiteral("CM1_DESCRIZIONE"),
                QStringLiteral(" LEFT JOIN CATMER1 ON CATMER1.CM1_CODICE=ARTICOLI.AR_CATMER1"),
                QStringLiteral("CM1_DESCRIZIONE")};
    case Gruppo::Categoria2:
        return {QStringLiteral("CM2_DESCRIZIONE"),
                QStringLiteral(" LEFT JOIN CATMER2 ON CATMER2.CM2_CODICE=ARTICOLI.AR_CATMER2"),
                QStringLiteral("CM2_DESCRIZIONE")};
    case Gruppo::Cliente:
        return {nomeCliFor,
                QStringLiteral(" LEFT JOIN CLIFOR ON CLIFOR.CF_CODPV=T.TV_CF_CODPV AND CLIFOR.CF_CODICE=T.TV_CLIENTE"),
                nomeCliFor};
    case Gruppo::Fornitore:
        return {nomeCliFor,
                QStringLiteral(
                    " LEFT JOIN CLIFOR ON CLIFOR.CF_CODPV=ARTICOLI.AR_CF_CODPV AND CLIFOR.CF_CODICE=ARTICOLI.AR_FORNITORE"),
                nomeCliFor};
    case Gruppo::Operatore: return {QStringLiteral("T.TV_OPERATORE"), QString(), QStringLiteral("T.TV_OPERATORE")};
    case Gruppo::Reparto:
        return {QStringLiteral("RP_DESCRIZIONE"), QStringLiteral(" LEFT JOIN RDC_REPARTI ON RDC_REPARTI.RP_ID=R.RV_REPARTO"),
                QStringLiteral("RP_DESCRIZIONE")};
    }
    return {};
}

// The conditions on the documents shared by the sale rows and the purchase
// and movement figures, with their values in order.
void filtroComune(const RichiestaVendite& r, const QString& righe, QString& sql, QVariantList& valori) {
    sql += QStringLiteral(" AND T.TV_DATORA>=? AND T.TV_DATORA<?");
    valori << QDateTime(r.dal, QTime(0, 0)) << QDateTime(r.al.addDays(1), QTime(0, 0));
    if (r.escludiSNF) sql += QStringLiteral(" AND NOT (T.TV_TIPODOC='S' AND T.TV_NUMDOC=0)");
    if (r.reparto) {
        sql += QStringLiteral(" AND %1.RV_REPARTO=?").arg(righe);
        valori << *r.reparto;
    }
    if (!r.operatore.isEmpty()) {
        sql += QStringLiteral(" AND T.TV_OPERATORE=?");
        valori << r.operatore;
    }
    if (!r.chiaveCliente.isEmpty()) {
        const QStringList parti = r.chiaveCliente.split(QLatin1Char('|'));
        sql += QStringLiteral(" AND T.TV_CF_CODPV=? AND T.TV_CLIENTE=?");
        valori << parti.value(0) << parti.value(1);
    }
}

// The sold rows with their documents. On the server, a range of up to two
// months reads the rows of each of its documents through the rows' key: the
// planner would rather scan every row of the shop and match it to the
// range's documents by hashing the case-blind store code, several times
// slower for a month (the hashing of every row costs far more than it
// reckons). Over a longer range the scan is the quicker.
QString righeDocumenti(const db::Connection& conn, const RichiestaVendite& r) {
    if (conn.engine() == db::Engine::PostgreSQL && r.dal.daysTo(r.al) < 62)
        return QStringLiteral("MOVIMENTI_TESTATE T CROSS JOIN LATERAL (SELECT * FROM MOVIMENTI_RIGHE D WHERE "
                              "D.RV_CODPV=T.TV_CODPV AND D.RV_ID=T.TV_ID OFFSET 0) R");
    return QStringLiteral("MOVIMENTI_RIGHE R INNER JOIN MOVIMENTI_TESTATE T ON T.TV_CODPV=R.RV_CODPV AND T.TV_ID=R.RV_ID");
}

double numero(const QVariant& v) {
    return Nz(v).toDouble();
}

} // namespace

bool CaricaVenditeGruppo(db::Connection& conn, const RichiestaVendite& r, QList<RigaVendita>& righe,
                         const Avanzamento& avanzamento) {
    const Raggruppamento g = raggruppamento(r.gruppo);
    const bool articolo = r.gruppo == Gruppo::Articolo;
    // The embedded engine sorts every sold row to group them, and looked the
    // three stock figures up for each: by article, the rows are summed by
    // store and article first, and the figures read once for each of those.
    // The code leads the sort key: the descriptions often share their first
    // words, and each comparison folds case.
    const bool perNegozio = articolo && conn.engine() == db::Engine::SQLite;

    QVariantList valoriAcquisti;
    QString acquisti = QStringLiteral(
        "SELECT X.RV_CODPV, X.RV_CODART, SUM(X.RV_QUANTITA) AS AQ FROM MOVIMENTI_RIGHE X INNER JOIN "
        "MOVIMENTI_TESTATE T ON X.RV_CODPV=T.TV_CODPV AND X.RV_ID=T.TV_ID WHERE X.RV_CODART > '' AND "
        "T.TV_CAUSALE='AQ'");
    filtroComune(r, QStringLiteral("X"), acquisti, valoriAcquisti);
    acquisti += QStringLiteral(" GROUP BY X.RV_CODPV, X.RV_CODART");

    QVariantList valoriMovimenti;
    QString movimenti = QStringLiteral(
        "SELECT X.RV_CODPV, X.RV_CODART, SUM(X.RV_QUANTITA * C.CA_M_Q_ESI) AS MO FROM (MOVIMENTI_RIGHE X INNER JOIN "
        "MOVIMENTI_TESTATE T ON X.RV_CODPV=T.TV_CODPV AND X.RV_ID=T.TV_ID) INNER JOIN CAUSALIMAGAZZINO C ON "
        "T.TV_CAUSALE=C.CA_CODICE WHERE X.RV_CODART > '' AND X.RV_QUANTITA<>0 AND T.TV_CAUSALE NOT IN ('AQ','VE')");
    filtroComune(r, QStringLiteral("X"), movimenti, valoriMovimenti);
    movimenti += QStringLiteral(" GROUP BY X.RV_CODPV, X.RV_CODART");

    // The stock, purchases and movements of the store and article of the
    // rows `v`.
    const auto figure = [&](const QString& v) {
        return QStringLiteral(
                   "LEFT JOIN (SELECT MG_CODPV, MG_CODART, SUM(MG_Q_ESI) AS Q_ESI FROM MAGAZZINO WHERE MG_CODART > '' "
                   "GROUP BY MG_CODPV, MG_CODART) MG ON MG.MG_CODPV=%1.RV_CODPV AND MG.MG_CODART=%1.RV_CODART "
                   "LEFT JOIN (%2) A ON A.RV_CODPV=%1.RV_CODPV AND A.RV_CODART=%1.RV_CODART "
                   "LEFT JOIN (%3) M ON M.RV_CODPV=%1.RV_CODPV AND M.RV_CODART=%1.RV_CODART ")
            .arg(v, acquisti, movimenti);
    };

    QVariantList valoriRighe;
    QString condizioni =
        QStringLiteral("WHERE (R.RV_DB IS NULL OR R.RV_DB IN (' ','P')) AND T.TV_CAUSALE='VE' AND R.RV_TIPO IN ('A','M')");
    filtroComune(r, QStringLiteral("R"), condizioni, valoriRighe);
    if (!r.categoria1.isEmpty()) {
        condizioni += QStringLiteral(" AND ARTICOLI.AR_CATMER1=?");
        valoriRighe << r.categoria1;
    }
    if (!r.categoria2.isEmpty()) {
        condizioni += QStringLiteral(" AND ARTICOLI.AR_CATMER2=?");
        valoriRighe << r.categoria2;
    }
    if (!r.chiaveFornitore.isEmpty()) {
        const QStringList parti = r.chiaveFornitore.split(QLatin1Char('|'));
        condizioni += QStringLiteral(" AND ARTICOLI.AR_CF_CODPV=? AND ARTICOLI.AR_FORNITORE=?");
        valoriRighe << parti.value(0) << parti.value(1);
    }
    const QString righeIva = righeDocumenti(conn, r) + QStringLiteral(" LEFT JOIN IVA ON IVA.IV_CODICE=R.RV_CODIVA");
    // The article is joined only for a filter on it or for the grouping; its
    // code is its key, so the join never adds rows.
    const QString articoli =
        !perNegozio || !r.categoria1.isEmpty() || !r.categoria2.isEmpty() || !r.chiaveFornitore.isEmpty()
            ? QStringLiteral(" LEFT JOIN ARTICOLI ON ARTICOLI.AR_CODICE=R.RV_CODART")
            : QString();

    const QString valoreRighe = QStringLiteral("SUM(R.RV_TOTSCO / (1 + IV_ALIQUOTA / 100.0))");
    const QString costoRighe = QStringLiteral("SUM(R.RV_QUANTITA * R.RV_COSTO)");
    QString nome = g.nome, quantita = QStringLiteral("SUM(R.RV_QUANTITA)"), valore = valoreRighe, costo = costoRighe;
    QString codice = QStringLiteral("R.RV_CODART"), gruppoBy = g.gruppoBy;
    QString sql;
    QVariantList valori;
    if (perNegozio) {
        const QString somme = QStringLiteral("SELECT R.RV_CODPV, R.RV_DESCRIZIONE, R.RV_CODART, SUM(R.RV_QUANTITA) AS "
                                             "QUANTITA, %1 AS IMPONIBILE, %2 AS COSTO FROM %3%4 %5 GROUP BY "
                                             "R.RV_CODART, R.RV_CODPV, R.RV_DESCRIZIONE")
                                  .arg(valoreRighe, costoRighe, righeIva, articoli, condizioni);
        nome = QStringLiteral("S.RV_DESCRIZIONE || (CASE WHEN S.RV_CODART > '' THEN ' (' || S.RV_CODART || ')' "
                              "ELSE '' END)");
        quantita = QStringLiteral("SUM(S.QUANTITA)");
        valore = QStringLiteral("SUM(S.IMPONIBILE)");
        costo = QStringLiteral("SUM(S.COSTO)");
        codice = QStringLiteral("S.RV_CODART");
        gruppoBy = QStringLiteral("S.RV_CODART, S.RV_DESCRIZIONE");
        sql = QStringLiteral("SELECT %1 AS GRUPPO, %2 AS QUANTITA, %3 AS IMPONIBILE, %4 AS COSTO, S.RV_CODART AS "
                             "CODICE, MAX(MG.Q_ESI) AS GIACENZA, MAX(A.AQ) AS ACQUISTI, MAX(M.MO) AS MOVIMENTI FROM (%5) S ")
                  .arg(nome, quantita, valore, costo, somme) +
              figure(QStringLiteral("S"));
        valori << valoriRighe << valoriAcquisti << valoriMovimenti;
    } else {
        sql = QStringLiteral("SELECT %1 AS GRUPPO, SUM(R.RV_QUANTITA) AS QUANTITA, %2 AS IMPONIBILE, %3 AS COSTO, ")
                  .arg(g.nome, valore, costo);
        sql += articolo ? QStringLiteral("R.RV_CODART AS CODICE, ") : QStringLiteral("NULL AS CODICE, ");
        sql += QStringLiteral("MAX(MG.Q_ESI) AS GIACENZA, MAX(A.AQ) AS ACQUISTI, MAX(M.MO) AS MOVIMENTI FROM ") +
               righeIva + articoli + g.join + QLatin1Char(' ') + figure(QStringLiteral("R")) + condizioni;
        valori << valoriAcquisti << valoriMovimenti << valoriRighe;
    }
    sql += QStringLiteral(" GROUP BY ") + gruppoBy + QStringLiteral(" ORDER BY ");
    // Groups without a name come first on both engines; ties keep the
    // group's order, so both engines give the same rows.
    const QString perGruppo = QStringLiteral("CASE WHEN (%1) IS NULL THEN 0 ELSE 1 END, %1").arg(nome);
    switch (r.ordine) {
    case Ordine::Gruppo: sql += perGruppo; break;
    case Ordine::Quantita: sql += QStringLiteral("COALESCE(%1, 0) DESC, ").arg(quantita) + perGruppo; break;
    case Ordine::Valore: sql += QStringLiteral("COALESCE(%1, 0) DESC, ").arg(valore) + perGruppo; break;
    case Ordine::Costo: sql += QStringLiteral("COALESCE(%1, 0) DESC, ").arg(costo) + perGruppo; break;
    }
    if (articolo) sql += QStringLiteral(", ") + codice;
    if (r.limite > 0) sql += QStringLiteral(" LIMIT %1").arg(r.limite);

    const db::PianoPerValori piano(conn);
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, valori))
        return false;
    QList<RigaVendita> nuove;
    PassiAvanzamento passi(avanzamento, 0, 1024);
    if (!passi.chiedi()) return false;
    for (; !rs.eof(); rs.moveNext()) {
        if (!passi.passo()) return false;
        RigaVendita v;
        v.gruppo = NzStr(rs.value(QStringLiteral("GRUPPO")), QString());
        v.quantita = numero(rs.value(QStringLiteral("QUANTITA")));
        v.valore = Currency::fromVariant(Nz(rs.value(QStringLiteral("IMPONIBILE"))));
        v.costo = Currency::fromVariant(Nz(rs.value(QStringLiteral("COSTO"))));
        v.codice = NzStr(rs.value(QStringLiteral("CODICE")), QString());
        v.giacenza = rs.value(QStringLiteral("GIACENZA"));
        v.acquisti = rs.value(QStringLiteral("ACQUISTI"));
        v.movimenti = rs.value(QStringLiteral("MOVIMENTI"));
        nuove << v;
    }
    righe = nuove;
    return true;
}

QString percentuale(double valore, double costo, bool ricarico) {
    if (ricarico) {
        if (costo == 0) return QStringLiteral("n.c.");
        return Format((valore / costo - 1) * 100, QStringLiteral("0.00"));
    }
    if (valore == 0) return QStringLiteral("n.c.");
    return Format(100 * (valore - costo) / valore, QStringLiteral("0.00"));
}

namespace {

// A stock figure as plain text, without a format; empty when null.
QString cifra(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    const double d = v.toDouble();
    return QLocale(QLocale::Italian).toString(d, 'g', 15).remove(QLocale(QLocale::Italian).groupSeparator());
}

} // namespace

QString testoRigaVendita(const RigaVendita& v, int colonna, bool ricarico, const QString& formatoValuta) {
    switch (colonna) {
    case 0: return v.gruppo;
    case 1: return Format(v.quantita, QStringLiteral("#,##0.000"));
    case 2: return Format(v.valore, formatoValuta);
    case 3: return Format(v.costo, formatoValuta);
    case 4: return percentuale(v.valore.toDouble(), v.costo.toDouble(), ricarico);
    case 5: return v.codice;
    case 6: return cifra(v.giacenza);
    case 7: return cifra(v.acquisti);
    case 8: return cifra(v.movimenti);
    default: return {};
    }
}

QStringList totaleListaVendite(const QList<RigaVendita>& righe, bool ricarico, const QString& formatoValuta) {
    double quantita = 0;
    Currency valore, costo;
    for (const RigaVendita& v : righe) {
        quantita += v.quantita;
        valore += v.valore;
        costo += v.costo;
    }
    if (quantita == 0) return {};
    return QStringList{QStringLiteral(" ") + kTotale,
                       Format(quantita, QStringLiteral("#,##0.000")),
                       Format(valore, formatoValuta),
                       Format(costo, formatoValuta),
                       percentuale(valore.toDouble(), costo.toDouble(), ricarico),
                       QString(),
                       QString(),
                       QString(),
                       QString()};
}

QList<QStringList> righeListaVendite(const QList<RigaVendita>& righe, bool ricarico, const QString& formatoValuta) {
    QList<QStringList> out;
    for (const RigaVendita& v : righe) {
        QStringList testi;
        for (int c = 0; c < 9; ++c) testi << testoRigaVendita(v, c, ricarico, formatoValuta);
        out << testi;
    }
    const QStringList totale = totaleListaVendite(righe, ricarico, formatoValuta);
    if (!totale.isEmpty()) out << totale;
    return out;
}

bool rigaTotale(const QString& testo) {
    return testo.endsWith(kTotale);
}

QList<PuntoGrafico> puntiGraficoVendite(const QList<QStringList>& lista, TipoGrafico tipo) {
    int colonna = 2;
    switch (tipo) {
    case TipoGrafico::Valore: colonna = 2; break;
    case TipoGrafico::Costo: colonna = 3; break;
    case TipoGrafico::Margine: colonna = 4; break;
    case TipoGrafico::Quantita: colonna = 1; break;
    }
    QList<PuntoGrafico> punti;
    for (const QStringList& riga : lista) {
        if (punti.size() >= kPuntiGrafico) break;
        if (riga.isEmpty() || rigaTotale(riga.value(0))) continue;
        punti << PuntoGrafico{riga.value(0), LeggiNumero(riga.value(colonna))};
    }
    return punti;
}

} // namespace bn::statistiche
