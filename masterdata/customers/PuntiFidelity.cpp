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
    const QVariant v = conn.scalar(
        QStringLiteral("SELECT MIN(FP_DOC_ID) FROM FIDPUNTICLI WHERE FP_CLIENTE = ? AND (FP_CF_CODPV = ? OR "
                       "FP_CODPV = ?)"),
        {cliente, codPVCliente, gCodPV});
    return v.isNull() ? 0 : static_cast<int32_t>(v.toLongLong());
}

void inserisciRiga(db::Connection& conn, const QString& codPVCliente, const QString& cliente, int32_t id,
                   double punti) {
    const QDateTime ora = Clock::now();
    conn.execute(QStringLiteral("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, "
                                "FP_PUNTI, FP_USED, FP_UMOD) VALUES (?,?,?,?,?,?,?,?)"),
                 {gCodPV, codPVCliente, cliente, id, ora, punti, false, ora});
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
        for (; !rs.eof(); rs.moveNext()) {
            RigaPunti r;
            const int64_t id = rs.isNull(QStringLiteral("FP_DOC_ID")) ? 0 : rs.integer(QStringLiteral("FP_DOC_ID"));
            if (id <= 0) {
                r.data = rs.dateTime(QStringLiteral("FP_DATA")).date();
                r.tipoDoc = QStringLiteral("saldo pr./aggiunta");
            } else {
                if (!rs.isNull(QStringLiteral("TV_DATORA"))) r.data = rs.dateTime(QStringLiteral("TV_DATORA")).date();
                r.tipoDoc = tipoDocumento(rs.text(QStringLiteral("TV_TIPODOC")));
            }
            const int64_t numero = rs.isNull(QStringLiteral("TV_NUMDOC")) ? 0 : rs.integer(QStringLiteral("TV_NUMDOC"));
            if (numero > 0) r.numDoc = QString::number(numero);
            if (!rs.isNull(QStringLiteral("TV_TOTALEDOCUMENTO"))) {
                const Currency totale = rs.currency(QStringLiteral("TV_TOTALEDOCUMENTO"));
                if (totale > Currency()) r.importo = Format(totale, gFormatoValuta);
            }
            r.punti = rs.isNull(QStringLiteral("FP_PUNTI")) ? 0 : rs.number(QStringLiteral("FP_PUNTI"));
            s.saldo = sommaArrotondata(s.saldo, r.punti);
            s.righe << r;
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("lettura punti"));
        return std::nullopt;
    }
    return s;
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
        struct Chiave {
            QString codPV;
            int64_t id;
        };
        QList<Chiave> aperte;
        int32_t saldo = 0;
        {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT FP_CODPV, FP_DOC_ID, FP_PUNTI FROM FIDPUNTICLI WHERE FP_USED = 0 AND "
                                   "FP_CF_CODPV = ? AND FP_CLIENTE = ? ORDER BY FP_DATA"),
                    conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codPVCliente, cliente});
            for (; !rs.eof(); rs.moveNext()) {
                aperte.push_back({rs.text(QStringLiteral("FP_CODPV")), rs.integer(QStringLiteral("FP_DOC_ID"))});
                saldo = sommaArrotondata(saldo, rs.isNull(QStringLiteral("FP_PUNTI"))
                                                    ? 0
                                                    : rs.number(QStringLiteral("FP_PUNTI")));
            }
        }
        if (static_cast<int64_t>(saldo) - usati < 0) {
            scarso = true;
        } else {
            const QDateTime ora = Clock::now();
            for (const Chiave& k : aperte)
                conn.execute(QStringLiteral("UPDATE FIDPUNTICLI SET FP_USED = ?, FP_UMOD = ? WHERE FP_CODPV = ? AND "
                                            "FP_CLIENTE = ? AND FP_DOC_ID = ?"),
                             {true, ora, k.codPV, cliente, qlonglong(k.id)});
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
