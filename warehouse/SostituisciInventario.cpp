#include "warehouse/SostituisciInventario.h"

#include "base/Clock.h"
#include "base/Currency.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "core/services/AggiornaMagazzino.h"
#include "core/services/CostiGiacenze.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace bn {

namespace {

// One row of either document, as read at the start.
struct RigaInventario {
    bool carico = false; // a counted row (CI), else a stock row (AI)
    int64_t numero = 0;  // RV_RIGA: 100 times its place in its document
    VarianteArticolo variante;
    double quantita = 0; // signed: the stock taken away, or the count
    QString desBreve;
    QString descrizione;
    Currency prezzo;
    int32_t reparto = 0;
    int32_t codIva = 0;
    QString udmVendita;
};

// The stock rows and the counted rows in one list, by article code, each
// article's stock rows before its counted ones: one statement, so both are
// read as they stood at one moment, and the engine orders the codes as it
// compares them.
// With `dopo`, the articles after that code only, and the rows numbered on
// from those given.
std::vector<RigaInventario> leggiRighe(db::Connection& conn, const RipresaSostituzione* dopo,
                                       int64_t azzerate, int64_t caricate) {
    const QString articolo = QStringLiteral("AR_DESBREVE, AR_DESCRIZIONE, AR_PREZZO, AR_REPARTO, AR_CODIVA, AR_UDM_VEN");
    const QString sql =
        QStringLiteral(
            "SELECT 0 AS K, MG_CODART AS CODICE, MG_SPECIF1 AS SPEC1, MG_SPECIF2 AS SPEC2, MG_Q_ESI AS QUANTITA, "
            "%1 FROM MAGAZZINO LEFT JOIN ARTICOLI ON ARTICOLI.AR_CODICE=MAGAZZINO.MG_CODART "
            "WHERE MG_CODPV=? AND MG_NUMMAG=0%2 "
            "UNION ALL SELECT 1, IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT, %1 FROM INVENTARIO "
            "LEFT JOIN ARTICOLI ON ARTICOLI.AR_CODICE=INVENTARIO.IN_CODICE%3 "
            "ORDER BY CODICE, K, SPEC1, SPEC2")
            .arg(articolo, dopo ? QStringLiteral(" AND MG_CODART>?") : QString(),
                 dopo ? QStringLiteral(" WHERE IN_CODICE>?") : QString());
    QVariantList params{gCodPV};
    if (dopo) params << dopo->ultimoCodice << dopo->ultimoCodice;
    std::vector<RigaInventario> righe;
    db::Recordset rs;
    rs.open(sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, params);
    for (; !rs.eof(); rs.moveNext()) {
        RigaInventario r;
        r.carico = rs.integer(QStringLiteral("K")) != 0;
        r.numero = 100 * (r.carico ? ++caricate : ++azzerate);
        // A count stored without variants is the variant-less article.
        r.variante = {rs.text(QStringLiteral("CODICE")), rs.text(QStringLiteral("SPEC1")),
                      rs.text(QStringLiteral("SPEC2"))};
        if (r.variante.spec1.isNull()) r.variante.spec1 = QStringLiteral("");
        if (r.variante.spec2.isNull()) r.variante.spec2 = QStringLiteral("");
        const double q = rs.number(QStringLiteral("QUANTITA"));
        r.quantita = r.carico ? q : -q;
        r.desBreve = rs.text(QStringLiteral("AR_DESBREVE"));
        r.descrizione = rs.text(QStringLiteral("AR_DESCRIZIONE"));
        r.prezzo = rs.currency(QStringLiteral("AR_PREZZO"));
        r.reparto = static_cast<int32_t>(rs.integer(QStringLiteral("AR_REPARTO")));
        r.codIva = static_cast<int32_t>(rs.integer(QStringLiteral("AR_CODIVA")));
        r.udmVendita = rs.text(QStringLiteral("AR_UDM_VEN"));
        righe.push_back(std::move(r));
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

// How long a slice may go on adding groups of rows before it gives the
// tables back. A slice shorter than a waiting till's pause between two tries,
// with a pause as long after it, lets the till in at its next try.
constexpr qint64 kTempoPerPassoMs = 400;

// Writes the rows of one document, many to a statement.
void scriviRighe(db::Connection& conn, int64_t id, const std::vector<const RigaInventario*>& righe,
                 const std::vector<Currency>& costi, const QVariant& quando, const char* passo,
                 const GuastoSostituzione& guasto) {
    const QString testa = QStringLiteral(
        "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
        "RV_DESCBREVE, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_SCONTO, RV_SCPERC, "
        "RV_TOTSCO, RV_TIPO, RV_REPARTO, RV_CODIVA, RV_CODPROMO, RV_PUNTIRIGA, RV_UDM, RV_UMOD, "
        "RV_DB) VALUES ");
    const QString riga = QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,0,1,0,'A',?,?,0,0,?,?,'0')");
    for (size_t da = 0; da < righe.size(); da += kRighePerIstruzione) {
        const size_t a = std::min(righe.size(), da + kRighePerIstruzione);
        QStringList segni;
        QVariantList valori;
        for (size_t i = da; i < a; ++i) {
            const RigaInventario& r = *righe[i];
            if (guasto) guasto(passo);
            segni << riga;
            valori << gCodPV << static_cast<qlonglong>(id) << static_cast<qlonglong>(r.numero) << r.variante.codice
                   << r.variante.spec1 << r.variante.spec2 << r.desBreve << r.descrizione << r.quantita
                   << QVariant::fromValue(costi[i]) << QVariant::fromValue(r.prezzo) << r.reparto << r.codIva
                   << r.udmVendita << quando;
        }
        conn.execute(testa + segni.join(QLatin1Char(',')), valori);
    }
}

std::vector<Currency> costi(db::Connection& conn, const std::vector<const RigaInventario*>& righe) {
    std::vector<VarianteArticolo> varianti;
    varianti.reserve(righe.size());
    for (const RigaInventario* r : righe)
        varianti.push_back(r->variante);
    return CostiMedi(conn, varianti, false, 0);
}

// Writes the rows [da, a) of the list into both documents and moves their
// stock (in the stock unit), costs read just before.
void scriviPasso(db::Connection& conn, const RisultatoSostituzione& r, const std::vector<RigaInventario>& righe,
                 size_t da, size_t a, const QVariant& quando, const AvanzamentoSostituzione& avanzamento,
                 const GuastoSostituzione& guasto) {
    std::vector<const RigaInventario*> azzerate, caricate;
    std::vector<MovimentoMagazzino> movimenti;
    movimenti.reserve(a - da);
    for (size_t i = da; i < a; ++i) {
        const RigaInventario& x = righe[i];
        (x.carico ? caricate : azzerate).push_back(&x);
        movimenti.push_back({x.variante.codice, x.variante.spec1, x.variante.spec2, x.quantita});
    }
    // The moves leave costs alone, so the loading rows' costs read before
    // the zeroing are those they would read after it.
    const std::vector<Currency> costiAzzerate = costi(conn, azzerate);
    const std::vector<Currency> costiCaricate = costi(conn, caricate);
    scriviRighe(conn, r.idAzzeramento, azzerate, costiAzzerate, quando, "riga AI", guasto);
    scriviRighe(conn, r.idCarico, caricate, costiCaricate, quando, "riga CI", guasto);
    // An article's stock and count add up to the move from the stock it had
    // at the start to its count; what moved since stays on top.
    AggiornaMagazzinoMolti(conn, tipomagazzino::Esistenza, movimenti, 0, {}, true);
    if (avanzamento)
        for (const RigaInventario* x : caricate)
            avanzamento(x->variante.codice);
}

// The end of the slice that starts at `da`: whole articles, at least one,
// up to `massimo` rows when the articles allow.
size_t finePasso(const std::vector<RigaInventario>& righe, size_t da, size_t massimo) {
    size_t a = da;
    while (a < righe.size()) {
        const QString& codice = righe[a].variante.codice;
        size_t b = a + 1;
        while (b < righe.size() && righe[b].variante.codice.compare(codice, Qt::CaseInsensitive) == 0)
            ++b;
        if (a > da && b - da > massimo) break;
        a = b;
        if (a - da >= massimo) break;
    }
    return a;
}

// The last row number of a document, over 100.
int64_t ultimaRiga(db::Connection& conn, int64_t id) {
    return conn
               .scalar(QStringLiteral("SELECT MAX(RV_RIGA) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?"),
                       {gCodPV, static_cast<qlonglong>(id)})
               .toLongLong() /
           100;
}

} // namespace

RisultatoSostituzione sostituisciInventario(db::Connection& conn, const BloccaTabelle& blocca,
                                            const AvanzamentoSostituzione& avanzamento,
                                            const GuastoSostituzione& guasto, const TraPassiSostituzione& tra,
                                            int righePerPasso, const RipresaSostituzione* ripresa) {
    RisultatoSostituzione r;
    const size_t massimo = static_cast<size_t>(std::max(1, righePerPasso));
    QDateTime inizio = Clock::now();
    std::vector<RigaInventario> righe;
    try {
        int64_t azzerate = 0, caricate = 0;
        if (ripresa) {
            r.idAzzeramento = ripresa->idAzzeramento;
            r.idCarico = ripresa->idCarico;
            r.ultimoCodice = ripresa->ultimoCodice;
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT TV_DATORA, TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                   "((TV_ID=? AND TV_CAUSALE='AI') OR (TV_ID=? AND TV_CAUSALE='CI')) ORDER BY TV_ID"),
                    conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                    {gCodPV, static_cast<qlonglong>(ripresa->idAzzeramento),
                     static_cast<qlonglong>(ripresa->idCarico)});
            int trovati = 0;
            for (; !rs.eof(); rs.moveNext(), ++trovati)
                if (rs.integer(QStringLiteral("TV_ID")) == ripresa->idAzzeramento)
                    inizio = rs.dateTime(QStringLiteral("TV_DATORA"));
            if (trovati != 2)
                throw RuntimeError(kDocumentiRipresaMancanti, QStringLiteral("Documenti dell'inventario non trovati"));
            azzerate = ultimaRiga(conn, ripresa->idAzzeramento);
            caricate = ultimaRiga(conn, ripresa->idCarico);
        }
        righe = leggiRighe(conn, ripresa, azzerate, caricate);
    } catch (const RuntimeError& e) {
        r = RisultatoSostituzione{};
        r.esito = EsitoSostituzione::Errore;
        r.numeroErrore = e.number();
        r.errore = e.description();
        return r;
    }
    const QVariant quando = conn.toEngineValue(inizio);
    size_t fatte = 0;
    bool primo = true;
    while (primo || fatte < righe.size()) {
        if (!blocca(conn, kTabelleInventario)) {
            if (!primo) r.esito = EsitoSostituzione::Interrotta;
            break;
        }
        RisultatoSostituzione passo = r;
        size_t fine = fatte;
        try {
            db::Transaction t(conn);
            if (primo && !ripresa) {
                if (guasto) guasto("testata AI");
                passo.idAzzeramento =
                    scriviTestata(conn, inizio, QStringLiteral("AI"), QStringLiteral("Azzeramento per inventario"));
                if (guasto) guasto("testata CI");
                passo.idCarico =
                    scriviTestata(conn, inizio, QStringLiteral("CI"), QStringLiteral("Carico da inventario"));
            }
            // Groups of rows until the slice is full or has taken its time,
            // whichever comes first: a loaded server makes slices shorter,
            // not the tills' wait longer.
            QElapsedTimer tempo;
            tempo.start();
            do {
                const size_t a = finePasso(righe, fine, std::min(massimo - (fine - fatte), kRighePerIstruzione));
                scriviPasso(conn, passo, righe, fine, a, quando, avanzamento, guasto);
                fine = a;
            } while (fine < righe.size() && fine - fatte < massimo && tempo.elapsed() < kTempoPerPassoMs);
            if (guasto) guasto("commit");
            t.commit();
        } catch (const RuntimeError& e) {
            r.esito = primo ? EsitoSostituzione::Errore : EsitoSostituzione::Interrotta;
            r.numeroErrore = e.number();
            r.errore = e.description();
        }
        try {
            db::SbloccaTabelle(conn);
        } catch (const RuntimeError&) {
        }
        if (r.esito != EsitoSostituzione::Rinunciata) break;
        for (size_t i = fatte; i < fine; ++i)
            ++(righe[i].carico ? passo.righeCaricate : passo.righeAzzerate);
        if (fine > fatte) passo.ultimoCodice = righe[fine - 1].variante.codice;
        r = passo;
        fatte = fine;
        primo = false;
        if (tra) tra(r, fatte < righe.size());
    }
    if (r.esito == EsitoSostituzione::Rinunciata && !primo) r.esito = EsitoSostituzione::Sostituita;
    return r;
}

namespace {

// "<data>|<store>|", the start of the note.
QString datiRipresa(const db::Connection& conn) {
    return db::DatiDellaConnessione(conn.connectionString()) + QLatin1Char('|') + gCodPV + QLatin1Char('|');
}

void scriviNota(const QString& valore) {
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("Inventario"), QStringLiteral("SostituzioneInCorso"),
                valore);
}

} // namespace

std::optional<RipresaSostituzione> ripresaAnnotata(const db::Connection& conn) {
    const QString nota = GetSetting(QStringLiteral("Banconova"), QStringLiteral("Inventario"),
                                    QStringLiteral("SostituzioneInCorso"));
    const QString dati = datiRipresa(conn);
    if (!nota.startsWith(dati)) return std::nullopt;
    // The code goes last: it may hold the separator itself.
    const QString resto = nota.mid(dati.size());
    bool ok1 = false, ok2 = false;
    RipresaSostituzione r;
    r.idAzzeramento = resto.section(QLatin1Char('|'), 0, 0).toLongLong(&ok1);
    r.idCarico = resto.section(QLatin1Char('|'), 1, 1).toLongLong(&ok2);
    r.ultimoCodice = resto.section(QLatin1Char('|'), 2);
    if (!ok1 || !ok2) return std::nullopt;
    return r;
}

void annotaRipresa(const db::Connection& conn, const RisultatoSostituzione& finora) {
    scriviNota(datiRipresa(conn) + QString::number(finora.idAzzeramento) + QLatin1Char('|') +
               QString::number(finora.idCarico) + QLatin1Char('|') + finora.ultimoCodice);
}

void cancellaRipresa(const db::Connection& conn) {
    if (ripresaAnnotata(conn)) scriviNota(QString());
}

} // namespace bn
