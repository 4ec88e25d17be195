#include "warehouse/SostituisciInventario.h"

#include "base/Clock.h"
#include "base/Currency.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/AggiornaMagazzino.h"
#include "core/services/CostiGiacenze.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"

#include <vector>

namespace bn {

namespace {

// One row of either document, as read before anything is written.
struct RigaInventario {
    VarianteArticolo variante;
    double quantita = 0; // signed: the stock taken away, or the count
    QString desBreve;
    QString descrizione;
    Currency prezzo;
    int32_t reparto = 0;
    int32_t codIva = 0;
    QString udmVendita;
};

// Reads the rows of a query whose first four columns are code, both variant
// codes and quantity, followed by the article columns of the left join.
std::vector<RigaInventario> leggiRighe(db::Connection& conn, const QString& sql, const QVariantList& params,
                                       double segno) {
    std::vector<RigaInventario> righe;
    db::Recordset rs;
    rs.open(sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, params);
    while (!rs.eof()) {
        RigaInventario r;
        // A count stored without variants is the variant-less article.
        r.variante = {rs.text(QStringLiteral("CODICE")), rs.text(QStringLiteral("SPEC1")),
                      rs.text(QStringLiteral("SPEC2"))};
        if (r.variante.spec1.isNull()) r.variante.spec1 = QStringLiteral("");
        if (r.variante.spec2.isNull()) r.variante.spec2 = QStringLiteral("");
        r.quantita = segno * rs.number(QStringLiteral("QUANTITA"));
        r.desBreve = rs.text(QStringLiteral("AR_DESBREVE"));
        r.descrizione = rs.text(QStringLiteral("AR_DESCRIZIONE"));
        r.prezzo = rs.currency(QStringLiteral("AR_PREZZO"));
        r.reparto = static_cast<int32_t>(rs.integer(QStringLiteral("AR_REPARTO")));
        r.codIva = static_cast<int32_t>(rs.integer(QStringLiteral("AR_CODIVA")));
        r.udmVendita = rs.text(QStringLiteral("AR_UDM_VEN"));
        righe.push_back(std::move(r));
        rs.moveNext();
    }
    return righe;
}

int64_t scriviTestata(db::Connection& conn, const QDateTime& inizio, const QString& causale,
                      const QString& descrizione) {
    return conn.insertReturningId(
        QStringLiteral(
            "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_DATORA, TV_TIPODOC, TV_NUMDOC, TV_SC_ASS, "
            "TV_LETDOC, TV_DATDOC, TV_CAUSALE, TV_DESCAU, TV_CLIENTE, TV_PAGAMENTO, TV_SPEDIZIONE, "
            "TV_ASPETTO, TV_COLLI, TV_OPERATORE, TV_TOTMERCE, TV_SPESETRASPORTO, TV_SCONTOCASSA, "
            "TV_TOTALEDOCUMENTO, TV_UMOD) VALUES (?,?,'I',0,-1,'',?,?,?,NULL,'','','',0,?,0,0,0,0,?)"),
        QStringLiteral("TV_ID"),
        {gCodPV, inizio, QDateTime(inizio.date(), QTime(0, 0)), causale, descrizione, gOperatore,
         Clock::now()});
}

// Rows of the documents a statement writes; their binds stay well within
// either engine's limit.
constexpr size_t kRighePerIstruzione = 200;

// Writes the document's rows, 100 apart, many to a statement, and moves the
// stock of all of them at once (in the stock unit).
void scriviRighe(db::Connection& conn, int64_t id, const std::vector<RigaInventario>& righe,
                 const std::vector<Currency>& costi, const QDateTime& inizio, const char* passo,
                 const AvanzamentoSostituzione& avanzamento, const GuastoSostituzione& guasto) {
    const QString testa = QStringLiteral(
        "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
        "RV_DESCBREVE, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_SCONTO, RV_SCPERC, "
        "RV_TOTSCO, RV_TIPO, RV_REPARTO, RV_CODIVA, RV_CODPROMO, RV_PUNTIRIGA, RV_UDM, RV_UMOD, "
        "RV_DB) VALUES ");
    const QString riga = QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,0,1,0,'A',?,?,0,0,?,?,'0')");
    const QVariant quando = conn.toEngineValue(inizio);
    std::vector<MovimentoMagazzino> movimenti;
    movimenti.reserve(righe.size());
    for (size_t da = 0; da < righe.size(); da += kRighePerIstruzione) {
        const size_t a = std::min(righe.size(), da + kRighePerIstruzione);
        QStringList segni;
        QVariantList valori;
        for (size_t i = da; i < a; ++i) {
            const RigaInventario& r = righe[i];
            if (guasto) guasto(passo);
            segni << riga;
            valori << gCodPV << static_cast<qlonglong>(id) << static_cast<qlonglong>((i + 1) * 100)
                   << r.variante.codice << r.variante.spec1 << r.variante.spec2 << r.desBreve << r.descrizione
                   << r.quantita << QVariant::fromValue(costi[i]) << QVariant::fromValue(r.prezzo) << r.reparto
                   << r.codIva << r.udmVendita << quando;
            movimenti.push_back({r.variante.codice, r.variante.spec1, r.variante.spec2, r.quantita});
        }
        conn.execute(testa + segni.join(QLatin1Char(',')), valori);
    }
    AggiornaMagazzinoMolti(conn, tipomagazzino::Esistenza, movimenti, 0, {}, true);
    if (avanzamento)
        for (const RigaInventario& r : righe)
            avanzamento(r.variante.codice);
}

std::vector<Currency> costi(db::Connection& conn, const std::vector<RigaInventario>& righe) {
    std::vector<VarianteArticolo> varianti;
    varianti.reserve(righe.size());
    for (const RigaInventario& r : righe)
        varianti.push_back(r.variante);
    return CostiMedi(conn, varianti, false, 0);
}

} // namespace

RisultatoSostituzione sostituisciInventario(db::Connection& conn, const BloccaTabelle& blocca,
                                            const AvanzamentoSostituzione& avanzamento,
                                            const GuastoSostituzione& guasto) {
    RisultatoSostituzione r;
    if (!blocca(conn, kTabelleInventario)) return r;
    try {
        db::Transaction t(conn);
        const QDateTime inizio = Clock::now();
        // Both lists and their costs are read inside the locks before any
        // write: the moves leave costs alone, so the loading rows' costs are
        // those the rows would read after the zeroing.
        const std::vector<RigaInventario> giacenze = leggiRighe(
            conn,
            QStringLiteral(
                "SELECT MG_CODART AS CODICE, MG_SPECIF1 AS SPEC1, MG_SPECIF2 AS SPEC2, MG_Q_ESI AS QUANTITA, "
                "AR_DESBREVE, AR_DESCRIZIONE, AR_PREZZO, AR_REPARTO, AR_CODIVA, AR_UDM_VEN FROM MAGAZZINO "
                "LEFT JOIN ARTICOLI ON ARTICOLI.AR_CODICE=MAGAZZINO.MG_CODART WHERE MG_CODPV=? AND "
                "MG_NUMMAG=0 ORDER BY MG_CODART, MG_SPECIF1, MG_SPECIF2"),
            {gCodPV}, -1);
        const std::vector<RigaInventario> conteggi = leggiRighe(
            conn,
            QStringLiteral(
                "SELECT IN_CODICE AS CODICE, IN_SPEC1 AS SPEC1, IN_SPEC2 AS SPEC2, IN_Q_CONT AS QUANTITA, "
                "AR_DESBREVE, AR_DESCRIZIONE, AR_PREZZO, AR_REPARTO, AR_CODIVA, AR_UDM_VEN FROM INVENTARIO "
                "LEFT JOIN ARTICOLI ON ARTICOLI.AR_CODICE=INVENTARIO.IN_CODICE "
                "ORDER BY IN_CODICE, IN_SPEC1, IN_SPEC2"),
            {}, 1);
        const std::vector<Currency> costiGiacenze = costi(conn, giacenze);
        const std::vector<Currency> costiConteggi = costi(conn, conteggi);

        if (guasto) guasto("testata AI");
        r.idAzzeramento =
            scriviTestata(conn, inizio, QStringLiteral("AI"), QStringLiteral("Azzeramento per inventario"));
        scriviRighe(conn, r.idAzzeramento, giacenze, costiGiacenze, inizio, "riga AI", {}, guasto);
        if (guasto) guasto("testata CI");
        r.idCarico =
            scriviTestata(conn, inizio, QStringLiteral("CI"), QStringLiteral("Carico da inventario"));
        scriviRighe(conn, r.idCarico, conteggi, costiConteggi, inizio, "riga CI", avanzamento, guasto);
        if (guasto) guasto("commit");
        t.commit();
        r.righeAzzerate = static_cast<int64_t>(giacenze.size());
        r.righeCaricate = static_cast<int64_t>(conteggi.size());
        r.esito = EsitoSostituzione::Sostituita;
    } catch (const RuntimeError& e) {
        r = RisultatoSostituzione{};
        r.esito = EsitoSostituzione::Errore;
        r.numeroErrore = e.number();
        r.errore = e.description();
    }
    try {
        db::SbloccaTabelle(conn);
    } catch (const RuntimeError&) {
    }
    return r;
}

} // namespace bn
