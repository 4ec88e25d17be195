#include "tools/archivora/Storicizza.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "core/DatabaseBackup.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbAccess.h"
#include "db/DbError.h"
#include "db/TableLocks.h"
#include "shell/AreaRights.h"
#include "tools/common/AccessoConfigurazione.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <algorithm>
#include <optional>

namespace bn::archivora {
namespace {

const QStringList kTabelle = {QStringLiteral("MOVIMENTI_TESTATE"), QStringLiteral("MOVIMENTI_RIGHE")};
const QString kLuogo = QStringLiteral(" in Storicizza.frmStoricizza.cmdStoricizza_Click");
const QString kSuffissoIncompleto = QStringLiteral(".incompleto");
const QString kInUso = QStringLiteral("Le tabelle dei documenti sono in uso su un'altra postazione. Riprovare quando "
                                      "tutte le postazioni sono fuori dal programma.");

// A slice holds the main database's write lock for about this long; a till
// that wants to sell meanwhile waits that long at most. Much smaller slices
// cost more in all: each one rewrites most leaf pages of the rows' article
// index.
constexpr qint64 kDurataFettaMs = 300;
// The tables are left free at least this long after a slice: longer than
// the engine's busy wait sleeps between two tries, so a waiting till gets in.
constexpr qint64 kPausaFettaMs = 120;
// Between two tries of tables another workstation holds.
constexpr float kPausaTentativoS = 0.2f;

QString testoData(const QDateTime& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The stock of each line at the day, from the documents before it: those
// moved into the history and those the day keeps in the main database
// (still open; a held sale or table moves no goods until it is paid, when
// its receipt does), of this store; from the last inventory load on when there
// is one (its resets left out), otherwise all of them; reasons and articles
// as the main database knows them. The rows are summed by line first, so
// the articles are read once a line rather than once a row. Runs on the
// history's connection, the main database attached as "vivo".
const char* kGiacenze =
    "SELECT a.AR_CODICE, g.s1, g.s2, a.AR_DESBREVE, a.AR_DESCRIZIONE, a.AR_CODIVA, a.AR_REPARTO, a.AR_PREZZO, "
    "a.AR_UDM_VEN, g.giacenza "
    "FROM (SELECT m.art, m.s1, m.s2, SUM(m.q) AS giacenza FROM ("
    "SELECT r.RV_CODART AS art, r.RV_SPECIF1 AS s1, r.RV_SPECIF2 AS s2, r.RV_QUANTITA * c.CA_M_Q_ESI AS q "
    "FROM main.MOVIMENTI_TESTATE t "
    "INNER JOIN main.MOVIMENTI_RIGHE r ON r.RV_CODPV = t.TV_CODPV AND r.RV_ID = t.TV_ID "
    "INNER JOIN vivo.CAUSALIMAGAZZINO c ON c.CA_CODICE = t.TV_CAUSALE "
    "WHERE r.RV_CODPV = ? AND t.TV_DATORA < ? AND (? = 0 OR (t.TV_CAUSALE <> 'AI' AND t.TV_DATORA >= ?)) "
    "UNION ALL "
    "SELECT r.RV_CODART, r.RV_SPECIF1, r.RV_SPECIF2, r.RV_QUANTITA * c.CA_M_Q_ESI "
    "FROM vivo.MOVIMENTI_TESTATE t "
    "INNER JOIN vivo.MOVIMENTI_RIGHE r ON r.RV_CODPV = t.TV_CODPV AND r.RV_ID = t.TV_ID "
    "INNER JOIN vivo.CAUSALIMAGAZZINO c ON c.CA_CODICE = t.TV_CAUSALE "
    "WHERE r.RV_CODPV = ? AND t.TV_DATORA < ? AND (? = 0 OR (t.TV_CAUSALE <> 'AI' AND t.TV_DATORA >= ?)) "
    "AND COALESCE(t.TV_TIPODOC, '') <> 'V'"
    ") m GROUP BY m.art, m.s1, m.s2) g "
    "INNER JOIN vivo.ARTICOLI a ON a.AR_CODICE = g.art "
    "WHERE a.AR_CODICE > '' "
    "ORDER BY a.AR_CODICE, g.s1, g.s2";

// Documents a till or the back office may still take up stay in the main
// database whatever their day: held sales and tables, orders not fulfilled,
// return vouchers not used yet. A day's takings stay whole: the receipts,
// invoices, credit notes and vouchers of a day that keeps such a voucher
// stay with it (the days are in temp.giorni_tenuti of each connection).
const char* kSiSposta =
    " AND NOT (TV_TIPODOC = 'V' OR (TV_TIPODOC IN ('O', 'C') AND COALESCE(TV_STATO, '') <> 'E') OR "
    "(TV_TIPODOC = 'B' AND COALESCE(TV_STATO, '') <> 'U' AND TV_RIFNUMDOC IS NULL) OR "
    "(TV_TIPODOC IN ('S', 'F', 'N', 'R', 'B') AND (TV_CODPV, date(TV_DATORA)) IN "
    "(SELECT pv, giorno FROM temp.giorni_tenuti)))";

// The days whose takings keep an unused return voucher, by store.
const char* kGiorniTenuti =
    "SELECT DISTINCT TV_CODPV, date(TV_DATORA) FROM MOVIMENTI_TESTATE WHERE TV_DATORA < ? AND TV_TIPODOC = 'B' "
    "AND COALESCE(TV_STATO, '') <> 'U' AND TV_RIFNUMDOC IS NULL";

// The next documents to move: the oldest before the day, in an order both
// connections see alike while the main database's write lock is held.
QString prossimi(const char* schema) {
    return QStringLiteral("SELECT TV_CODPV, TV_ID FROM %1MOVIMENTI_TESTATE WHERE TV_DATORA < ?%2 "
                          "ORDER BY TV_DATORA, TV_CODPV, TV_ID LIMIT ?")
        .arg(QLatin1String(schema), QLatin1String(kSiSposta));
}

QVariant nz(const QVariant& v) {
    return v.isNull() ? QVariant(0) : v;
}
QString nzStr(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

int64_t scriviTestata(db::Connection& conn, const Parametri& p, const QString& causale, const QString& descrizione) {
    const QString giorno = testoData(p.giorno.startOfDay());
    return conn.insertReturningId(
        QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_DATORA, TV_TIPODOC, TV_NUMDOC, TV_SC_ASS, "
                       "TV_LETDOC, TV_DATDOC, TV_CAUSALE, TV_DESCAU, TV_CLIENTE, TV_PAGAMENTO, TV_SPEDIZIONE, "
                       "TV_ASPETTO, TV_COLLI, TV_OPERATORE, TV_TOTMERCE, TV_SPESETRASPORTO, TV_SCONTOCASSA, "
                       "TV_TOTALEDOCUMENTO, TV_UMOD) "
                       "VALUES (?, ?, 'I', 0, -1, '', ?, ?, ?, NULL, '', '', '', 0, 'SYSTEM', 0, 0, 0, 0, ?)"),
        QStringLiteral("TV_ID"), {p.codPV, giorno, giorno, causale, descrizione, testoData(Clock::now())});
}

void scriviRighe(db::Connection& conn, const Parametri& p, int64_t id, const QList<QVariantList>& giacenze,
                 bool carico) {
    const QString adesso = testoData(Clock::now());
    int n = 0;
    for (const QVariantList& g : giacenze) {
        ++n;
        conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, "
                                    "RV_SPECIF2, RV_DESCBREVE, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO, "
                                    "RV_SCONTO, RV_SCPERC, RV_TOTSCO, RV_TIPO, RV_REPARTO, RV_CODIVA, RV_CODPROMO, "
                                    "RV_PUNTIRIGA, RV_UDM, RV_UMOD, RV_DB) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, ?, 0, 'A', ?, ?, 0, 0, ?, ?, ?)"),
                     {p.codPV, QVariant::fromValue<qlonglong>(id), 100 * n, nzStr(g[0]), nzStr(g[1]), nzStr(g[2]),
                      nzStr(g[3]), nzStr(g[4]), carico ? nz(g[9]) : QVariant(0), nz(g[7]), true, nz(g[6]),
                      nz(g[5]), nzStr(g[8]), adesso, QStringLiteral("0")});
    }
}

// Another workstation kept the document tables longer than the run waits.
struct TabelleInUso {};

// A deferred transaction on the history's connection, rolled back unless
// committed.
class SavepointStorico {
public:
    explicit SavepointStorico(db::Connection& conn) : m_conn(conn) {
        m_conn.execute(QStringLiteral("SAVEPOINT storico_fetta"));
    }
    ~SavepointStorico() {
        if (m_fatto) return;
        try {
            m_conn.execute(QStringLiteral("ROLLBACK TO storico_fetta"));
            m_conn.execute(QStringLiteral("RELEASE storico_fetta"));
        } catch (const RuntimeError&) {
        }
    }
    SavepointStorico(const SavepointStorico&) = delete;
    SavepointStorico& operator=(const SavepointStorico&) = delete;
    void commit() {
        m_conn.execute(QStringLiteral("RELEASE storico_fetta"));
        m_fatto = true;
    }

private:
    db::Connection& m_conn;
    bool m_fatto = false;
};

// The run on its two connections: the main database, and the history being
// filled with the main database attached for reading.
class Lavoro {
public:
    Lavoro(const Parametri& p, db::Connection& conn, db::Connection& storico)
        : m_p(p), m_conn(conn), m_storico(storico), m_giorno(testoData(p.giorno.startOfDay())) {}

    bool principaleToccato() const { return m_toccato; }

    // The main database's write transaction, begun once no other
    // workstation holds the document tables (their save may be waiting on
    // a register). Throws TabelleInUso when the wait runs out.
    void scrittura(std::optional<db::Transaction>& t) {
        QElapsedTimer attesa;
        attesa.start();
        for (;;) {
            try {
                t.emplace(m_conn);
                if (!db::BloccataDaAltri(m_conn, kTabelle)) return;
                t.reset();
            } catch (const db::DbError& e) {
                t.reset();
                if (!e.isLockConflict()) throw;
                m_conn.clearErrors();
            }
            if (attesa.elapsed() >= m_p.attesaBlocchiMs) throw TabelleInUso{};
            db::Attendi(kPausaTentativoS);
        }
    }

    // Moves the next documents before the day; false when none was left.
    bool fetta() {
        std::optional<db::Transaction> t;
        scrittura(t);
        if (m_p.passo) m_p.passo(QStringLiteral("origine"));
        QElapsedTimer durata;
        durata.start();
        const int n = m_p.documentiPerFetta > 0 ? m_p.documentiPerFetta : m_perFetta;
        m_conn.execute(QStringLiteral("DELETE FROM temp.fetta"));
        const int64_t presi =
            m_conn.execute(QStringLiteral("INSERT INTO temp.fetta %1").arg(prossimi("main.")), {m_giorno, n});
        if (presi == 0) return false;
        {
            // The history first, committed: a failure after this leaves the
            // documents in both, and the next run puts them there again. Its
            // transaction is a deferred one: an immediate one would want the
            // main database's write lock, which this run holds on `m_conn`.
            SavepointStorico h(m_storico);
            m_storico.execute(QStringLiteral("DELETE FROM temp.fetta"));
            const int64_t copiati =
                m_storico.execute(QStringLiteral("INSERT INTO temp.fetta %1").arg(prossimi("vivo.")), {m_giorno, n});
            if (copiati != presi)
                throw RuntimeError(kErroreStorico, QStringLiteral("Documenti da spostare cambiati durante la copia"));
            m_storico.execute(QStringLiteral("DELETE FROM main.MOVIMENTI_RIGHE WHERE rowid IN (SELECT r.rowid FROM "
                                             "temp.fetta f CROSS JOIN main.MOVIMENTI_RIGHE r ON r.RV_CODPV = f.pv "
                                             "AND r.RV_ID = f.id)"));
            m_storico.execute(QStringLiteral("DELETE FROM main.MOVIMENTI_TESTATE WHERE rowid IN (SELECT t.rowid FROM "
                                             "temp.fetta f CROSS JOIN main.MOVIMENTI_TESTATE t ON t.TV_CODPV = f.pv "
                                             "AND t.TV_ID = f.id)"));
            m_storico.execute(QStringLiteral("INSERT INTO main.MOVIMENTI_TESTATE SELECT t.* FROM temp.fetta f "
                                             "CROSS JOIN vivo.MOVIMENTI_TESTATE t ON t.TV_CODPV = f.pv AND t.TV_ID = f.id"));
            m_storico.execute(QStringLiteral("INSERT INTO main.MOVIMENTI_RIGHE SELECT r.* FROM temp.fetta f "
                                             "CROSS JOIN vivo.MOVIMENTI_RIGHE r ON r.RV_CODPV = f.pv AND r.RV_ID = f.id"));
            h.commit();
        }
        m_conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE rowid IN (SELECT r.rowid FROM temp.fetta f "
                                      "CROSS JOIN MOVIMENTI_RIGHE r ON r.RV_CODPV = f.pv AND r.RV_ID = f.id)"));
        m_conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE rowid IN (SELECT t.rowid FROM temp.fetta f "
                                      "CROSS JOIN MOVIMENTI_TESTATE t ON t.TV_CODPV = f.pv AND t.TV_ID = f.id)"));
        t->commit();
        m_toccato = true;
        // The next slice sized to hold the tables about as long as meant.
        const qint64 ms = std::max<qint64>(durata.elapsed(), 1);
        m_perFetta = static_cast<int>(std::clamp<qint64>(qint64(n) * kDurataFettaMs / ms, 200, 20000));
        return true;
    }

    // The two inventory documents, unless this run's were written before an
    // interruption; false when documents before the day came in meanwhile
    // (they move first).
    bool inventario(const QList<QVariantList>& giacenze, const QString& inizio) {
        std::optional<db::Transaction> t;
        scrittura(t);
        if (m_conn.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM MOVIMENTI_TESTATE WHERE TV_DATORA < ?%1 "
                                         "LIMIT 1)")
                              .arg(QLatin1String(kSiSposta)),
                          {m_giorno})
                .toInt() > 0)
            return false;
        const bool scritto =
            m_conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV = ? AND TV_DATORA = ? "
                                         "AND TV_TIPODOC = 'I' AND TV_CAUSALE = 'CI' AND TV_OPERATORE = 'SYSTEM' "
                                         "AND TV_UMOD >= ?"),
                          {m_p.codPV, m_giorno, inizio})
                .toInt() > 0;
        if (!scritto) {
            if (m_p.stato) m_p.stato(QStringLiteral("Creazione inventario su originale..."));
            if (m_p.passo) m_p.passo(QStringLiteral("azzeramento"));
            const int64_t azzeramento =
                scriviTestata(m_conn, m_p, QStringLiteral("AI"), QStringLiteral("Azzeramento per inventario"));
            if (m_p.stato) m_p.stato(QStringLiteral("inserimento righe azzeramento inventario..."));
            scriviRighe(m_conn, m_p, azzeramento, giacenze, false);
            if (m_p.passo) m_p.passo(QStringLiteral("carico"));
            const int64_t id = scriviTestata(m_conn, m_p, QStringLiteral("CI"), QStringLiteral("Carico da inventario"));
            if (m_p.stato) m_p.stato(QStringLiteral("inserimento righe carico inventario..."));
            scriviRighe(m_conn, m_p, id, giacenze, true);
        }
        t->commit();
        m_toccato = true;
        return true;
    }

    static constexpr int32_t kErroreStorico = 3021;

private:
    const Parametri& m_p;
    db::Connection& m_conn;
    db::Connection& m_storico;
    const QString m_giorno;
    int m_perFetta = 2000;
    bool m_toccato = false;
};

QList<QVariantList> giacenze(db::Connection& storico, const Parametri& p) {
    const QString giorno = testoData(p.giorno.startOfDay());
    const QVariant ultimo =
        storico.scalar(QStringLiteral("SELECT MAX(TV_DATORA) FROM main.MOVIMENTI_TESTATE WHERE TV_CAUSALE = 'CI' "
                                      "AND TV_DATORA < ?"),
                       {giorno});
    // The last inventory load before the day, in the stored form.
    const QString carico = ultimo.isNull() ? QString() : testoData(ultimo.toDateTime());
    QList<QVariantList> righe;
    db::Recordset rs;
    const QVariantList valori{p.codPV, giorno, carico.isEmpty() ? 0 : 1, carico};
    rs.open(QString::fromLatin1(kGiacenze), storico, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
            valori + valori);
    for (; !rs.eof(); rs.moveNext()) {
        QVariantList riga;
        for (int i = 0; i < 10; ++i) riga << rs.value(i);
        righe << riga;
    }
    return righe;
}

void rimuoviFile(const QString& file) {
    for (const QString& s : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + s);
}

} // namespace

QString problemaNome(const QString& nome) {
    const QString percorso = QStringLiteral("Non è possibile indicare un percorso. Indicare solo un nome di file");
    if (nome.trimmed().isEmpty()) return QStringLiteral("Indicare il nome del file storico");
    if (nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')) || nome == QLatin1String(".") ||
        nome == QLatin1String(".."))
        return percorso;
    for (const QChar c : nome)
        if (c.category() == QChar::Other_Control) return percorso;
    return {};
}

Esito storicizza(const Parametri& p) {
    const auto stato = [&](const QString& s) {
        if (p.stato) p.stato(s);
    };
    const auto passo = [&](const QString& s) {
        if (p.passo) p.passo(s);
    };
    const QString principale = fileDatabase(p.connectionString);
    if (principale.isEmpty()) {
        MsgBoxSistema(QStringLiteral("L'archiviazione storica lavora sul database in un file: il database di questa "
                                     "installazione è su un server, e non è stato cambiato nulla."),
                      mb::Exclamation);
        return Esito::NonDisponibile;
    }
    // Today's documents are the day the tills are still selling: its
    // takings stay whole in the main database.
    if (p.giorno > Clock::today()) {
        MsgBoxSistema(QStringLiteral("Il giorno scelto è successivo a oggi: si possono storicizzare solo i documenti "
                                     "dei giorni già passati. Scegliere al più il ") +
                          Clock::today().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('.'),
                      mb::Exclamation);
        return Esito::Rifiutato;
    }
    if (const QString problema = problemaNome(p.nome); !problema.isEmpty()) {
        MsgBoxSistema(problema, mb::Exclamation);
        return Esito::Rifiutato;
    }
    db::Connection conn;
    if (!db::ApriConnessione(conn, p.connectionString)) return Esito::Fallito;
    if (!manutenzione::operatoreAncoraAutorizzato(conn, p.operatore)) {
        MsgBoxSistema(testoAreaNonAbilitata(), mb::Exclamation);
        return Esito::Rifiutato;
    }

    stato(QStringLiteral("copia database in corso..."));
    if (!QDir().mkpath(p.cartellaStorici)) {
        MsgBoxSistema(QStringLiteral("Errore 76: Impossibile trovare il percorso '") + p.cartellaStorici +
                          QLatin1Char('\'') + kLuogo,
                      mb::OKOnly);
        return Esito::Fallito;
    }
    const QString storico = QDir(p.cartellaStorici).filePath(p.nome);
    if (QFileInfo::exists(storico)) {
        MsgBoxSistema(QStringLiteral("Il database storico con il nome selezionato esiste già. Selezionare un nome "
                                     "diverso"),
                      mb::OKOnly);
        return Esito::Rifiutato;
    }
    const QString giorno = testoData(p.giorno.startOfDay());
    // The history being filled; a run stopped halfway left it to be finished.
    const QString incompleto = storico + kSuffissoIncompleto;
    bool ripresa = false;
    db::Connection hist;
    std::optional<Lavoro> lavoro;
    QString dove = QStringLiteral("copia database in corso...");
    const auto toccato = [&] { return ripresa || (lavoro && lavoro->principaleToccato()); };
    const auto interrotto = [&](const QString& messaggio, Esito intatto) {
        hist.close();
        if (!toccato()) {
            rimuoviFile(incompleto);
            MsgBoxSistema(messaggio, mb::OKOnly);
            return intatto;
        }
        MsgBoxSistema(messaggio + QStringLiteral("\nI documenti non ancora spostati sono sul database principale: "
                                                 "ripetere la storicizzazione con lo stesso nome e lo stesso giorno "
                                                 "per completarla."),
                      mb::OKOnly);
        return Esito::Incompleto;
    };
    try {
        QString inizio;
        if (QFileInfo::exists(incompleto)) {
            hist.open(db::sqliteConnectionString(incompleto));
            // Without its note the copy was never begun on: it goes.
            ripresa = hist.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'STORICIZZAZIONE'"))
                          .toInt() > 0;
            if (!ripresa) {
                hist.close();
                rimuoviFile(incompleto);
            }
        }
        if (ripresa) {
            const QVariant suo = hist.scalar(QStringLiteral("SELECT GIORNO FROM STORICIZZAZIONE"));
            if (suo.toString() != giorno) {
                hist.close();
                MsgBoxSistema(QStringLiteral("La storicizzazione interrotta con questo nome era fino al ") +
                                  suo.toDateTime().toString(QStringLiteral("dd/MM/yyyy")) +
                                  QStringLiteral(": ripeterla con lo stesso giorno per completarla."),
                              mb::OKOnly);
                return Esito::Rifiutato;
            }
            inizio = hist.scalar(QStringLiteral("SELECT INIZIO FROM STORICIZZAZIONE")).toString();
            hist.execute(QStringLiteral("ATTACH DATABASE ? AS vivo"), {principale});
        } else {
            passo(QStringLiteral("copia"));
            copiaDatabase(principale, incompleto);

            // The history keeps the other tables as copied; its documents
            // come slice by slice from the main database.
            dove = QStringLiteral("eliminazione righe documenti successivi su storico...");
            stato(dove);
            hist.open(db::sqliteConnectionString(incompleto));
            passo(QStringLiteral("storico"));
            // Emptied without a journal: a copy that fails here has no note
            // yet and is thrown away, and logging the freed pages of a
            // year's tables would write the whole file once more.
            hist.execute(QStringLiteral("PRAGMA journal_mode = OFF"));
            {
                db::Transaction t(hist);
                hist.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE"));
                hist.execute(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE"));
                t.commit();
            }
            hist.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
            inizio = testoData(Clock::now());
            db::Transaction t(hist);
            hist.execute(QStringLiteral("CREATE TABLE STORICIZZAZIONE (GIORNO TEXT, INIZIO TEXT)"));
            hist.execute(QStringLiteral("INSERT INTO STORICIZZAZIONE (GIORNO, INIZIO) VALUES (?, ?)"),
                         {giorno, inizio});
            t.commit();
            hist.execute(QStringLiteral("ATTACH DATABASE ? AS vivo"), {principale});
        }
        // A year of rows touches far more pages than the default cache
        // holds; the slices come back to the same index pages.
        for (const char* schema : {"main", "vivo"})
            hist.execute(QStringLiteral("PRAGMA %1.cache_size = -131072").arg(QLatin1String(schema)));
        conn.execute(QStringLiteral("PRAGMA main.cache_size = -131072"));
        conn.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        for (db::Connection* c : {&conn, &hist})
            c->execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS fetta (pv TEXT, id INTEGER)"));
        // The days kept whole, read once: both connections pick the same
        // documents by them.
        QList<QVariantList> tenuti;
        {
            db::Recordset rs;
            rs.open(QString::fromLatin1(kGiorniTenuti), conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                    {giorno});
            for (; !rs.eof(); rs.moveNext()) tenuti << QVariantList{rs.value(0), rs.value(1)};
        }
        for (db::Connection* c : {&conn, &hist}) {
            c->execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS giorni_tenuti (pv TEXT, giorno TEXT, "
                                      "PRIMARY KEY (pv, giorno))"));
            c->execute(QStringLiteral("DELETE FROM temp.giorni_tenuti"));
            for (const QVariantList& t : tenuti)
                c->execute(QStringLiteral("INSERT INTO temp.giorni_tenuti (pv, giorno) VALUES (?, ?)"), t);
        }

        lavoro.emplace(p, conn, hist);
        for (;;) {
            dove = QStringLiteral("eliminazione documenti precedenti su originale...");
            stato(dove);
            while (lavoro->fetta()) {
                passo(QStringLiteral("fetta"));
                // The slice's pages go to the file now, with the tables
                // free, rather than inside the next slice's commit.
                QElapsedTimer pausa;
                pausa.start();
                conn.scalar(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
                db::Attendi(float(std::max<qint64>(kPausaFettaMs - pausa.elapsed(), 20)) / 1000.0f);
            }
            // The stock is read from the history without holding anything;
            // documents before the day that came in meanwhile move first.
            dove = QStringLiteral("inserimento righe azzeramento inventario...");
            if (lavoro->inventario(giacenze(hist, p), inizio)) break;
        }

        dove = QStringLiteral("chiusura database storico...");
        hist.execute(QStringLiteral("DETACH DATABASE vivo"));
        hist.execute(QStringLiteral("DROP TABLE STORICIZZAZIONE"));
        hist.execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
        hist.close();
        if (!QFile::rename(incompleto, storico))
            throw RuntimeError(75, QStringLiteral("Impossibile rinominare '%1' in '%2'").arg(incompleto, storico));
        return Esito::Fatto;
    } catch (const TabelleInUso&) {
        return interrotto(kInUso, Esito::Rifiutato);
    } catch (const RuntimeError& e) {
        return interrotto(QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(": ") +
                          e.description() + kLuogo + QStringLiteral(" (") + dove + QStringLiteral(")"),
                          Esito::Fallito);
    }
}

} // namespace bn::archivora
