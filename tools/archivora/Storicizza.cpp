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
#include <QFile>
#include <QFileInfo>
#include <QVariant>

namespace bn::archivora {
namespace {

const QStringList kTabelle = {QStringLiteral("MOVIMENTI_TESTATE"), QStringLiteral("MOVIMENTI_RIGHE")};
const QString kLuogo = QStringLiteral(" in Storicizza.frmStoricizza.cmdStoricizza_Click");

QString testoData(const QDateTime& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The stock of each line at the day, from the history's documents of this
// store: from the last inventory load on when there is one (its resets left
// out), otherwise all of them; reasons and articles as the main database
// knows them. The rows are summed by line first, so the articles are read
// once a line rather than once a row.
const char* kGiacenze =
    "SELECT a.AR_CODICE, g.s1, g.s2, a.AR_DESBREVE, a.AR_DESCRIZIONE, a.AR_CODIVA, a.AR_REPARTO, a.AR_PREZZO, "
    "a.AR_UDM_VEN, g.giacenza "
    "FROM (SELECT r.RV_CODART AS art, r.RV_SPECIF1 AS s1, r.RV_SPECIF2 AS s2, "
    "SUM(r.RV_QUANTITA * c.CA_M_Q_ESI) AS giacenza "
    "FROM storico.MOVIMENTI_TESTATE t "
    "INNER JOIN storico.MOVIMENTI_RIGHE r ON r.RV_CODPV = t.TV_CODPV AND r.RV_ID = t.TV_ID "
    "INNER JOIN main.CAUSALIMAGAZZINO c ON c.CA_CODICE = t.TV_CAUSALE "
    "WHERE r.RV_CODPV = ? AND t.TV_DATORA < ? AND (? = 0 OR (t.TV_CAUSALE <> 'AI' AND t.TV_DATORA >= ?)) "
    "GROUP BY r.RV_CODART, r.RV_SPECIF1, r.RV_SPECIF2) g "
    "INNER JOIN main.ARTICOLI a ON a.AR_CODICE = g.art "
    "WHERE a.AR_CODICE > '' "
    "ORDER BY a.AR_CODICE, g.s1, g.s2";

// The history keeps the documents not dated on or after the day. Rather
// than deleting most of a copied year's rows one by one, its document tables
// are emptied and filled again from the main database, whose document tables
// are locked, so both hold the same documents. The history is a new file
// that is deleted on any failure: it needs no rollback journal.
void ritagliaStorico(db::Connection& conn, const QString& giorno) {
    conn.execute(QStringLiteral("PRAGMA storico.journal_mode = OFF"));
    {
        db::Transaction t(conn);
        conn.execute(QStringLiteral("DELETE FROM storico.MOVIMENTI_RIGHE"));
        conn.execute(QStringLiteral("DELETE FROM storico.MOVIMENTI_TESTATE"));
        conn.execute(QStringLiteral("INSERT INTO storico.MOVIMENTI_TESTATE SELECT * FROM main.MOVIMENTI_TESTATE "
                                    "WHERE NOT (TV_DATORA >= ?)"),
                     {giorno});
        conn.execute(QStringLiteral("INSERT INTO storico.MOVIMENTI_RIGHE SELECT r.* FROM storico.MOVIMENTI_TESTATE t "
                                    "INNER JOIN main.MOVIMENTI_RIGHE r ON r.RV_CODPV = t.TV_CODPV "
                                    "AND r.RV_ID = t.TV_ID"));
        t.commit();
    }
    conn.execute(QStringLiteral("PRAGMA storico.journal_mode = DELETE"));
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
    // No sale or document may be written between the copy and the end.
    if (!db::BloccaTabelle(conn, kTabelle)) {
        MsgBoxSistema(QStringLiteral("Le tabelle dei documenti sono in uso su un'altra postazione. Riprovare quando "
                                     "tutte le postazioni sono fuori dal programma."),
                      mb::Exclamation);
        return Esito::Rifiutato;
    }
    struct Blocchi {
        db::Connection& c;
        ~Blocchi() {
            try {
                db::RitiraBlocchi(c, kTabelle);
            } catch (const std::exception&) {
            }
        }
    } blocchi{conn};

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
    bool allegato = false;
    QString dove = QStringLiteral("copia database in corso...");
    try {
        passo(QStringLiteral("copia"));
        copiaDatabase(principale, storico);

        dove = QStringLiteral("eliminazione righe documenti successivi su storico...");
        stato(dove);
        conn.execute(QStringLiteral("ATTACH DATABASE ? AS storico"), {storico});
        allegato = true;
        // A year of rows touches far more pages than the default cache
        // holds; spilling it halfway writes the same pages many times.
        for (const char* schema : {"main", "storico"})
            conn.execute(QStringLiteral("PRAGMA %1.cache_size = -262144").arg(QLatin1String(schema)));
        passo(QStringLiteral("storico"));
        const QString giorno = testoData(p.giorno.startOfDay());
        ritagliaStorico(conn, giorno);
        const QVariant ultimo =
            conn.scalar(QStringLiteral("SELECT MAX(TV_DATORA) FROM storico.MOVIMENTI_TESTATE WHERE TV_CAUSALE = 'CI' "
                                       "AND TV_DATORA < ?"),
                        {giorno});
        // The last inventory load before the day, in the stored form.
        const QString carico = ultimo.isNull() ? QString() : testoData(ultimo.toDateTime());

        dove = QStringLiteral("eliminazione documenti precedenti su originale...");
        stato(dove);
        db::Transaction t(conn);
        passo(QStringLiteral("origine"));
        // The rows are found from the headers' date index through the key,
        // not by a look-up of every row's header.
        conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE rowid IN (SELECT r.rowid FROM MOVIMENTI_TESTATE t "
                                    "CROSS JOIN MOVIMENTI_RIGHE r ON r.RV_CODPV = t.TV_CODPV AND r.RV_ID = t.TV_ID "
                                    "WHERE t.TV_DATORA < ?)"),
                     {giorno});
        conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE TV_DATORA < ?"), {giorno});

        QList<QVariantList> giacenze;
        {
            db::Recordset rs;
            rs.open(QString::fromLatin1(kGiacenze), conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                    {p.codPV, giorno, carico.isEmpty() ? 0 : 1, carico});
            while (!rs.eof()) {
                QVariantList riga;
                for (int i = 0; i < 10; ++i) riga << rs.value(i);
                giacenze << riga;
                rs.moveNext();
            }
        }

        dove = QStringLiteral("inserimento righe azzeramento inventario...");
        stato(QStringLiteral("Creazione inventario su originale..."));
        passo(QStringLiteral("azzeramento"));
        const int64_t azzeramento =
            scriviTestata(conn, p, QStringLiteral("AI"), QStringLiteral("Azzeramento per inventario"));
        stato(dove);
        scriviRighe(conn, p, azzeramento, giacenze, false);

        dove = QStringLiteral("inserimento righe carico inventario...");
        passo(QStringLiteral("carico"));
        const int64_t id = scriviTestata(conn, p, QStringLiteral("CI"), QStringLiteral("Carico da inventario"));
        stato(dove);
        scriviRighe(conn, p, id, giacenze, true);
        t.commit();
        conn.execute(QStringLiteral("DETACH DATABASE storico"));
        return Esito::Fatto;
    } catch (const RuntimeError& e) {
        if (allegato) {
            try {
                conn.execute(QStringLiteral("DETACH DATABASE storico"));
            } catch (const RuntimeError&) {
            }
        }
        QFile::remove(storico);
        QFile::remove(storico + QStringLiteral("-journal"));
        QFile::remove(storico + QStringLiteral("-wal"));
        QFile::remove(storico + QStringLiteral("-shm"));
        MsgBoxSistema(QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(": ") +
                          e.description() + kLuogo + QStringLiteral(" (") + dove + QStringLiteral(")"),
                      mb::OKOnly);
        return Esito::Fallito;
    }
}

} // namespace bn::archivora
