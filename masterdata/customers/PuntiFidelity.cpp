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
#include "db/TableLocks.h"

#include <QSqlQuery>

#include <algorithm>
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
    if (!bloccaTabelle || !bloccaTabelle(conn, kTabella)) return EsitoPunti::Annullato;
    bool scarso = false;
    try {
        db::Transaction tx(conn);
        // One statement marks the open rows and gives them back: the balance
        // is summed over exactly the rows consumed, whatever is written
        // meanwhile.
        const QDateTime ora = Clock::now();
        QSqlQuery q(conn.database());
        conn.run(q,
                 QStringLiteral("UPDATE FIDPUNTICLI SET FP_USED = ?, FP_UMOD = ? WHERE FP_CF_CODPV = ? AND FP_CLIENTE = ? "
                                "AND FP_USED = 0 RETURNING FP_DATA, FP_PUNTI"),
                 {true, ora, codPVCliente, cliente});
        QList<std::pair<QVariant, double>> righe;
        bool frazioni = false;
        while (q.next()) {
            const double punti = q.value(1).isNull() ? 0 : q.value(1).toDouble();
            frazioni = frazioni || punti != std::trunc(punti);
            righe.push_back({q.value(0), punti});
        }
        q.finish();
        // Whole points sum the same in any order; fractions are rounded row
        // by row in the order of their dates, as the list adds them.
        if (frazioni)
            std::stable_sort(righe.begin(), righe.end(), [](const auto& a, const auto& b) {
                return dataDaMotore(a.first) < dataDaMotore(b.first);
            });
        int32_t saldo = 0;
        for (const auto& r : righe)
            saldo = sommaArrotondata(saldo, r.second);
        if (static_cast<int64_t>(saldo) - usati < 0) {
            scarso = true; // the transaction rolls the marks back
        } else {
            inserisciRiga(conn, codPVCliente, cliente, idUsoPunti(idMinimo(conn, codPVCliente, cliente)),
                          static_cast<double>(saldo - usati));
            tx.commit();
        }
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        sblocca(conn);
        MostraErrore(e, QStringLiteral("Procedura cmdSalvaUsoPunti_Click di Form frmFidelity"));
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
