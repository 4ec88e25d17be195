#include "core/services/Numeratore.h"

#include "core/ProgramState.h"
#include "core/Translation.h"
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"

namespace bn {
namespace {

// Tries of an advance whose counter another workstation keeps locked longer
// than the engine's own lock wait.
constexpr int kTentativiNumeratore = 3;
// Serialises the creation of the counter row on the server.
constexpr qint64 kChiaveRigaNumeratori = 0x4E554D4552415452; // "NUMERATR"

int32_t valoreContatore(const QVariant& v) {
    return v.isNull() ? 0 : static_cast<int32_t>(v.toLongLong());
}

// The advance inside a transaction (nested in the caller's, if any); the
// row is created when the table is empty.
int32_t avanzaInTransazione(db::Connection& conn, const QString& c, const QString& update) {
    db::Transaction tx(conn);
    // On the server two workstations meeting an empty table take turns here;
    // the second then advances the row the first one created.
    if (conn.engine() == db::Engine::PostgreSQL)
        conn.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kChiaveRigaNumeratori});
    QVariant v;
    if (conn.engine() == db::Engine::SQLite) {
        // The write transaction keeps every other connection out: the value
        // read after the update is the one it wrote. (RETURNING makes the
        // embedded engine set up a temporary table at every step.)
        if (conn.execute(QStringLiteral("UPDATE NUMERATORI SET %1 = COALESCE(%1, 0) + 1").arg(c)) > 0)
            v = conn.scalar(QStringLiteral("SELECT %1 FROM NUMERATORI LIMIT 1").arg(c));
    } else {
        v = conn.scalar(update);
    }
    int32_t numero;
    if (v.isNull()) {
        conn.execute(QStringLiteral("INSERT INTO NUMERATORI (%1) VALUES (1)").arg(c));
        numero = 1;
    } else {
        numero = valoreContatore(v);
    }
    tx.commit();
    return numero;
}

QString testoAvanza(db::Connection& conn, const QString& colonna) {
    return QStringLiteral("UPDATE NUMERATORI SET %1 = COALESCE(%1, 0) + 1 RETURNING %1").arg(conn.quoteName(colonna));
}

// Advances the column by one and returns the new value; the row is created
// when the table is empty.
int32_t avanzaContatore(db::Connection& conn, const QString& colonna) {
    const QString c = conn.quoteName(colonna);
    const QString update = testoAvanza(conn, colonna);
    // On the server every statement is a round trip, and one statement is
    // atomic by itself (in the caller's transaction or as a transaction of
    // its own): where the row exists, that is the whole step. The embedded
    // engine keeps the transaction: it costs no round trip there, and a lone
    // statement measured slower.
    if (conn.engine() == db::Engine::PostgreSQL) {
        const QVariant v = conn.scalar(update);
        if (!v.isNull())
            return valoreContatore(v);
    }
    return avanzaInTransazione(conn, c, update);
}

} // namespace

QString colonnaNumeratore(int32_t tipo) {
    switch (tipo) {
    case tiponumeratore::Fatture:
        return QStringLiteral("NUMFAT");
    case tiponumeratore::NoteCredito:
        return QStringLiteral("NUMNOTCRE");
    case tiponumeratore::BuoniReso:
        return QStringLiteral("NUMBUONORESO");
    case tiponumeratore::OrdiniFornitori:
        return QStringLiteral("NUMORDFOR");
    case tiponumeratore::Scontrini:
        return QStringLiteral("NUMSCO") + QString::number(gNumeroRDC);
    case tiponumeratore::DDT:
        return QStringLiteral("NUMDDT");
    case tiponumeratore::RicevuteFiscali:
        return QStringLiteral("NUMRICFIS");
    case tiponumeratore::OrdiniClienti:
        return QStringLiteral("NUMORDCLI");
    case tiponumeratore::FattureDifferite:
        return QStringLiteral("NUMFATDIF");
    case tiponumeratore::FattureTaxFree:
        return QStringLiteral("NUMFATTF");
    case tiponumeratore::FatturePA:
        return QStringLiteral("NUMFATTPA");
    default:
        return QString();
    }
}

int32_t Numeratore(db::Connection& conn, int32_t tipo, bool avanza) {
    const QString colonna = colonnaNumeratore(tipo);
    if (colonna.isEmpty()) {
        services::messaggio(QStringLiteral("Tipo numeratore non gestito"), 8);
        return 0;
    }
    for (int tentativo = 1;; ++tentativo) {
        try {
            if (!avanza)
                return valoreContatore(conn.scalar(QStringLiteral("SELECT %1 FROM NUMERATORI LIMIT 1")
                                                       .arg(conn.quoteName(colonna)))) +
                       1;
            return avanzaContatore(conn, colonna);
        } catch (const db::DbError& e) {
            if (e.isLockConflict() && tentativo < kTentativiNumeratore) {
                db::Attendi(0.1f);
                continue;
            }
            conn.clearErrors();
            services::messaggio(services::testoErroreProcedura(e, QStringLiteral("Numeratore")), 8);
            return 0;
        } catch (const RuntimeError& e) {
            services::messaggio(services::testoErroreProcedura(e, QStringLiteral("Numeratore")), 8);
            return 0;
        }
    }
}

void PreparaNumeratore(db::Connection& conn, int32_t tipo) {
    const QString colonna = colonnaNumeratore(tipo);
    if (!colonna.isEmpty() && conn.engine() == db::Engine::PostgreSQL)
        conn.prefetchWrite(testoAvanza(conn, colonna));
}

QString FormattaNumeroDocumento(int32_t numero, const QDateTime& data) {
    const QString n = QString::number(numero);
    const int anno = data.date().year();
    const QString anno4 = QStringLiteral("%1").arg(anno, 4, 10, QLatin1Char('0'));
    const QString anno2 = anno4.right(2);
    switch (gTipoNumeratoreFatture) {
    case 0:
        return QStringLiteral("0") + n;
    case 1:
        return n + QLatin1Char('/') + anno4;
    case 2:
        return n + QLatin1Char('/') + anno2;
    case 3:
        return anno4 + QLatin1Char('/') + n;
    case 4:
        return anno2 + QLatin1Char('/') + n;
    case 5:
        return anno2 + QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0'));
    default:
        return QString();
    }
}

void CheckChiusureAnnuali(db::Connection& conn) {
    try {
        const int anno = Clock::today().year();
        db::Recordset rs;
        // An invoice dated this year means the counters were reset (or used).
        if (!db::ApriRecordset(
                rs,
                QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='F' AND "
                               "TV_DATDOC >= ? AND TV_DATDOC < ? LIMIT 1"),
                conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                {QDateTime(QDate(anno, 1, 1), QTime(0, 0)), QDateTime(QDate(anno + 1, 1, 1), QTime(0, 0))}))
            return;
        if (!rs.eof()) return;
        rs.close();
        if (!db::ApriRecordset(rs,
                               QStringLiteral("SELECT NUMFAT, NUMFATDIF, NUMFATTF FROM NUMERATORI LIMIT 1"),
                               conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false))
            return;
        if (rs.eof()) return;
        const bool avviso = (gNumeratoreFattDiff != 0 && rs.number(QStringLiteral("NUMFATDIF")) > 0) ||
                            (gNumeratoreFattTaxFree != 0 && rs.number(QStringLiteral("NUMFATTF")) > 0) ||
                            rs.number(QStringLiteral("NUMFAT")) > 0;
        rs.close();
        if (avviso)
            services::messaggio(
                Traduci(QStringLiteral("ATTENZIONE! Quest'anno non sono ancora stati emessi "
                                       "documenti ma i numeratori non sono a zero. Effettuare gli "
                                       "azzeramenti annuali.")),
                16);
    } catch (const RuntimeError& e) {
        MsgBoxSistema(services::testoErroreProcedura(e, QStringLiteral("CheckChiusureAnnuali")), mb::OKOnly);
    }
}

} // namespace bn
