#include "masterdata/customers/PuntiFidelity.h"

#include "base/Clock.h"
#include "base/Currency.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/DbAccess.h"
#include "db/StatementCache.h"
#include "db/TableLocks.h"

#include <QSqlQuery>

#include <cfenv>
#include <cmath>
#include <limits>

namespace bn::clienti {
namespace {

const QString kTabella = QStringLiteral("FIDPUNTICLI");

QString tipoDocumento(const QString& tipo) {
    if (tipo == u"S") return QStringLiteral("Scontrino");
    if (tipo == u"F") return QStringLiteral("Fattura");
    if (tipo == u"N") return QStringLiteral("Nota credito");
    if (tipo == u"D") return QStringLiteral("DDT");
    if (tipo == u"M") return QStringLiteral("Non fiscale");
    return QString();
}

int32_t sommaArrotondata(int32_t saldo, double punti) {
    // Halves go to the even number, as the run-time's conversion does.
    const double s = std::nearbyint(static_cast<double>(saldo) + punti);
    if (s > std::numeric_limits<int32_t>::max() || s < std::numeric_limits<int32_t>::min())
        throw RuntimeError::standard(err::Overflow);
    return static_cast<int32_t>(s);
}

// The lowest id among the rows the new one could meet: the customer's own
// rows and, for the key, the rows of this store under the same code.
int32_t idMinimo(db::Connection& conn, const QString& codPVCliente, const QString& cliente) {
    // Two lowest ids rather than one over either condition: the key
    // (FP_CODPV, FP_CLIENTE, FP_DOC_ID) gives its lowest at once.
    const QVariant v = conn.scalar(
        QStringLiteral("SELECT MIN(M) FROM (SELECT MIN(FP_DOC_ID) AS M FROM FIDPUNTICLI WHERE FP_CF_CODPV = ? AND "
                       "FP_CLIENTE = ? UNION ALL SELECT MIN(FP_DOC_ID) FROM FIDPUNTICLI WHERE FP_CODPV = ? AND "
                       "FP_CLIENTE = ?) N"),
        {codPVCliente, cliente, gCodPV, cliente});
    return v.isNull() ? 0 : static_cast<int32_t>(v.toLongLong());
}

void inserisciRiga(db::Connection& conn, const QString& codPVCliente, const QString& cliente, int32_t id,
                   double punti) {
    const QDateTime ora = Clock::now();
    conn.execute(QStringLiteral("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, "
                                "FP_PUNTI, FP_USED, FP_UMOD) VALUES (?,?,?,?,?,?,?,?)"),
                 {gCodPV, codPVCliente, cliente, id, ora, punti, false, ora});
}

// A date-time as the engine hands it back: a timestamp, or the embedded
// engine's text.
QDateTime dataDaMotore(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
    return QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

void sblocca(db::Connection& conn) {
    try {
        db::SbloccaTabelle(conn);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("SbloccaTabelle"));
    }
}

const QString kLuogoUso = QStringLiteral("Procedura cmdSalvaUsoPunti_Click di Form frmFidelity");

// The balance of the rows a use consumes, as the list adds them: whole
// points sum the same in any order and are summed by the engine; only
// fractions are rounded row by row, in the list's order of dates.
int32_t saldoInOrdine(QSqlQuery& q, int colonna) {
    int32_t saldo = 0;
    while (q.next())
        saldo = sommaArrotondata(saldo, q.value(colonna).isNull() ? 0 : q.value(colonna).toDouble());
    return saldo;
}

int32_t saldoIntero(const QVariant& somma) {
    return somma.isNull() ? 0 : sommaArrotondata(0, somma.toDouble());
}

// Marks the customer's open rows consumed and gives their balance. The
// caller's transaction holds the FIDPUNTICLI lock.
int32_t consumaAperte(db::Connection& conn, const QString& codPVCliente, const QString& cliente) {
    const QDateTime ora = Clock::now();
    if (conn.engine() == db::Engine::SQLite) {
        // The write transaction keeps every other connection from writing:
        // the rows read are exactly the rows the update marks. Reading their
        // sum first is cheaper than the update handing each row back.
        const QVariantList chiave{codPVCliente, cliente};
        int32_t saldo = 0;
        {
            db::CachedStatement somma = conn.runCached(
                QStringLiteral("SELECT SUM(FP_PUNTI), MAX(FP_PUNTI <> ROUND(FP_PUNTI)) FROM FIDPUNTICLI WHERE "
                               "FP_CF_CODPV = ? AND FP_CLIENTE = ? AND FP_USED = 0"),
                chiave);
            const bool riga = somma->next();
            const bool frazioni = riga && somma->value(1).toInt() != 0;
            saldo = riga ? saldoIntero(somma->value(0)) : 0;
            somma.reset();
            if (frazioni) {
                db::CachedStatement righe =
                    conn.runCached(QStringLiteral("SELECT FP_PUNTI FROM FIDPUNTICLI WHERE FP_CF_CODPV = ? AND "
                                                  "FP_CLIENTE = ? AND FP_USED = 0 ORDER BY FP_DATA"),
                                   chiave);
                saldo = saldoInOrdine(righe.query(), 0);
            }
        }
        conn.execute(QStringLiteral("UPDATE FIDPUNTICLI SET FP_USED = ?, FP_UMOD = ? WHERE FP_CF_CODPV = ? AND "
                                    "FP_CLIENTE = ? AND FP_USED = 0"),
                     {true, ora, codPVCliente, cliente});
        return saldo;
    }
    // On the server one statement marks the rows and sums exactly those,
    // whatever is written meanwhile; it hands them back one by one, in the
    // list's order, only when they hold fractions.
    QSqlQuery q(conn.database());
    conn.run(q,
             QStringLiteral("WITH U AS (UPDATE FIDPUNTICLI SET FP_USED = ?, FP_UMOD = ? WHERE FP_CF_CODPV = ? AND "
                            "FP_CLIENTE = ? AND FP_USED = 0 RETURNING FP_DATA, FP_PUNTI), "
                            "T AS (SELECT SUM(CAST(FP_PUNTI AS DOUBLE PRECISION)) AS S, "
                            "COALESCE(BOOL_OR(FP_PUNTI <> ROUND(FP_PUNTI)), FALSE) AS F FROM U) "
                            "SELECT 0 AS K, NULL AS FP_DATA, S FROM T WHERE NOT F "
                            "UNION ALL SELECT 1, FP_DATA, FP_PUNTI FROM U WHERE (SELECT F FROM T) "
                            "ORDER BY 1, 2"),
             {true, ora, codPVCliente, cliente});
    if (!q.next()) return 0;
    if (q.value(0).toInt() == 0) return saldoIntero(q.value(2));
    q.previous();
    return saldoInOrdine(q, 2);
}

// The use itself, inside the caller's transaction: false when the balance
// does not cover it (the caller rolls back).
bool registraUso(db::Connection& conn, const QString& codPVCliente, const QString& cliente, int32_t usati) {
    const int32_t saldo = consumaAperte(conn, codPVCliente, cliente);
    if (static_cast<int64_t>(saldo) - usati < 0) return false;
    inserisciRiga(conn, codPVCliente, cliente, idUsoPunti(idMinimo(conn, codPVCliente, cliente)),
                  static_cast<double>(saldo - usati));
    return true;
}

// On the embedded engine a write transaction keeps every other connection
// from writing until it ends, so the lock row is taken, used and released
// inside it, with one durable commit instead of three. Only when no other
// workstation holds the lock: waiting for it inside the transaction would
// keep that workstation from ever releasing it. nullopt: go the usual way.
std::optional<EsitoPunti> usaInUnCommit(db::Connection& conn, const QString& codPVCliente, const QString& cliente,
                                        int32_t usati,
                                        const std::function<bool(db::Connection&, const QString&)>& bloccaTabelle) {
    std::optional<db::Transaction> tx;
    try {
        tx.emplace(conn);
        if (db::BloccataDaAltri(conn, {kTabella})) return std::nullopt;
    } catch (const RuntimeError&) {
        conn.clearErrors();
        return std::nullopt;
    }
    if (!bloccaTabelle(conn, kTabella)) return EsitoPunti::Annullato;
    bool scarso = false;
    try {
        scarso = !registraUso(conn, codPVCliente, cliente, usati);
        db::SbloccaTabelle(conn);
        if (!scarso) tx->commit();
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        tx.reset(); // the lock row goes with the rest
        MostraErrore(e, kLuogoUso);
        return EsitoPunti::Errore;
    }
    tx.reset();
    if (scarso) {
        MsgBoxSistema(QStringLiteral("Utilizzo punti impossibile"), mb::OKOnly);
        return EsitoPunti::Impossibile;
    }
    return EsitoPunti::Registrato;
}

} // namespace

std::optional<SaldoPunti> leggiPunti(db::Connection& conn, const QString& codPVCliente, const QString& cliente) {
    db::Recordset rs;
    if (!db::ApriRecordset(
            rs,
            QStringLiteral("SELECT FP_DOC_ID, FP_DATA, FP_PUNTI, TV_DATORA, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO "
                           "FROM FIDPUNTICLI LEFT JOIN MOVIMENTI_TESTATE ON MOVIMENTI_TESTATE.TV_CODPV = "
                           "FIDPUNTICLI.FP_CODPV AND MOVIMENTI_TESTATE.TV_ID = FIDPUNTICLI.FP_DOC_ID "
                           "WHERE FP_USED = 0 AND FP_CF_CODPV = ? AND FP_CLIENTE = ? ORDER BY FP_DATA"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {codPVCliente, cliente}))
        return std::nullopt;
    SaldoPunti s;
    try {
        // Columns by position: FP_DOC_ID, FP_DATA, FP_PUNTI, TV_DATORA,
        // TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO.
        for (; !rs.eof(); rs.moveNext()) {
            RigaPunti r;
            const QVariant id = rs.value(0);
            if ((id.isNull() ? 0 : id.toLongLong()) <= 0) {
                r.data = dataDaMotore(rs.value(1)).date();
                r.tipoDoc = QStringLiteral("saldo pr./aggiunta");
            } else {
                const QVariant data = rs.value(3);
                if (!data.isNull()) r.data = dataDaMotore(data).date();
                r.tipoDoc = tipoDocumento(rs.value(4).toString());
            }
            const QVariant numero = rs.value(5);
            if (!numero.isNull() && numero.toLongLong() > 0) r.numDoc = QString::number(numero.toLongLong());
            const QVariant totale = rs.value(6);
            if (!totale.isNull()) {
                const Currency t = Currency::fromVariant(totale);
                if (t > Currency()) r.importo = Format(t, gFormatoValuta);
            }
            const QVariant punti = rs.value(2);
            r.punti = punti.isNull() ? 0 : punti.toDouble();
            s.saldo = sommaArrotondata(s.saldo, r.punti);
            s.righe << r;
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("lettura punti"));
        return std::nullopt;
    }
    return s;
}

std::optional<int32_t> saldoPunti(db::Connection& conn, const QString& codPVCliente, const QString& cliente) {
    try {
        const QVariant v = conn.scalar(QStringLiteral("SELECT SUM(FP_PUNTI) FROM FIDPUNTICLI WHERE FP_CF_CODPV = ? AND "
                                                      "FP_CLIENTE = ? AND FP_USED = 0"),
                                       {codPVCliente, cliente});
        return v.isNull() ? 0 : sommaArrotondata(0, v.toDouble());
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        MostraErrore(e, QStringLiteral("saldo punti"));
        return std::nullopt;
    }
}

int32_t leggiQuantitaPunti(const QString& testo) {
    QString t = testo;
    t.remove(QLatin1Char('.'));
    int64_t valore = 0;
    bool negativo = false;
    bool inizio = true;
    for (const QChar c : t) {
        if (c == u' ' || c == u'\t') continue;
        if (inizio && (c == u'-' || c == u'+')) {
            negativo = c == u'-';
            inizio = false;
            continue;
        }
        if (!c.isDigit() || c.unicode() > 127) break;
        inizio = false;
        valore = valore * 10 + c.digitValue();
        if (valore > std::numeric_limits<int32_t>::max()) return negativo ? std::numeric_limits<int32_t>::min()
                                                                          : std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(negativo ? -valore : valore);
}

int32_t idUsoPunti(int32_t minimo) {
    return minimo <= 0 ? minimo - 1 : 0;
}

int32_t idAggiuntaPunti(int32_t minimo) {
    return minimo - 1 < 0 ? minimo - 1 : -1;
}

EsitoPunti usaPunti(db::Connection& conn, const QString& codPVCliente, const QString& cliente, int32_t usati,
                    const std::function<bool(db::Connection&, const QString&)>& bloccaTabelle) {
    if (usati <= 0) {
        MsgBoxSistema(QStringLiteral("Utilizzo punti impossibile"), mb::OKOnly);
        return EsitoPunti::Impossibile;
    }
    if (conn.engine() == db::Engine::SQLite && bloccaTabelle)
        if (const auto esito = usaInUnCommit(conn, codPVCliente, cliente, usati, bloccaTabelle)) return *esito;
    if (!bloccaTabelle || !bloccaTabelle(conn, kTabella)) return EsitoPunti::Annullato;
    bool scarso = false;
    try {
        db::AtomicTransaction tx(conn);
        scarso = !registraUso(conn, codPVCliente, cliente, usati);
        if (!scarso) tx.commit(); // a short balance rolls the marks back
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        sblocca(conn);
        MostraErrore(e, kLuogoUso);
        return EsitoPunti::Errore;
    }
    sblocca(conn);
    if (scarso) {
        MsgBoxSistema(QStringLiteral("Utilizzo punti impossibile"), mb::OKOnly);
        return EsitoPunti::Impossibile;
    }
    return EsitoPunti::Registrato;
}

EsitoPunti aggiungiPunti(db::Connection& conn, const QString& codPVCliente, const QString& cliente, int32_t punti,
                         bool autorizzato, const std::function<bool(db::Connection&, const QString&)>& bloccaTabelle) {
    if (!autorizzato) {
        MsgBoxSistema(QStringLiteral("Funzione non abilitata per l'operatore"), mb::OKOnly);
        return EsitoPunti::NonAutorizzato;
    }
    if (punti <= 0) {
        MsgBoxSistema(QStringLiteral("I punti da aggiungere devono essere maggiori di 0"), mb::OKOnly);
        return EsitoPunti::Impossibile;
    }
    if (!bloccaTabelle || !bloccaTabelle(conn, kTabella)) return EsitoPunti::Annullato;
    try {
        db::Transaction tx(conn);
        inserisciRiga(conn, codPVCliente, cliente, idAggiuntaPunti(idMinimo(conn, codPVCliente, cliente)), punti);
        tx.commit();
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        sblocca(conn);
        MostraErrore(e, QStringLiteral("Procedura cmdAddPunti_Click di Form frmFidelity"));
        return EsitoPunti::Errore;
    }
    sblocca(conn);
    return EsitoPunti::Registrato;
}

} // namespace bn::clienti
