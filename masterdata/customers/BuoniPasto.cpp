/*
 * Reads, saves and deletes the meal-voucher types in BUONIPASTO. Both writing functions validate
 * the code first, then take the table lock through the caller's blocca, work in one transaction
 * and release the lock before showing a message. The result tells a refused input from a lock not
 * obtained and from a database error.
 */
#include "masterdata/customers/BuoniPasto.h"

#include "base/RuntimeError.h"
#include "core/CommonHelpers.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"

#include <cmath>

namespace bn::clienti {
namespace {

const QString kTabella = QStringLiteral("BUONIPASTO");

void avviso(const QString& testo) {
    services::messaggio(testo, 0);
}

// Failing to release the lock is reported but not thrown, so it cannot change the outcome of a
// write already finished.
void sblocca(db::Connection& conn) {
    try {
        db::SbloccaTabelle(conn);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("SbloccaTabelle"));
    }
}

std::optional<int> codiceValido(const QString& testo) {
    const auto c = codiceBuonoPasto(testo);
    if (!c) avviso(QStringLiteral("Il codice del buono deve essere un numero intero da 1 a 999"));
    return c;
}

} // namespace

// An empty list means that the table has no rows, while nullopt means that the read failed;
// callers must tell the two apart. NULL numbers and amounts are read as zero.
std::optional<QList<TipoBuonoPasto>> leggiBuoniPasto(db::Connection& conn) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT BP_CODICE, BP_DESCRIZIONE, BP_IMPORTO, BP_SCONTO, BP_ORDINE FROM "
                                          "BUONIPASTO ORDER BY BP_ORDINE"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return std::nullopt;
    QList<TipoBuonoPasto> out;
    for (; !rs.eof(); rs.moveNext()) {
        TipoBuonoPasto t;
        t.codice = static_cast<int>(rs.isNull(QStringLiteral("BP_CODICE")) ? 0 : rs.integer(QStringLiteral("BP_CODICE")));
        t.descrizione = NzStr(rs.value(QStringLiteral("BP_DESCRIZIONE")), QString());
        t.importo = rs.isNull(QStringLiteral("BP_IMPORTO")) ? Currency() : rs.currency(QStringLiteral("BP_IMPORTO"));
        t.sconto = rs.isNull(QStringLiteral("BP_SCONTO")) ? 0 : rs.number(QStringLiteral("BP_SCONTO"));
        t.ordine = static_cast<int>(rs.isNull(QStringLiteral("BP_ORDINE")) ? 0 : rs.integer(QStringLiteral("BP_ORDINE")));
        out << t;
    }
    return out;
}

std::optional<int> codiceBuonoPasto(const QString& testo) {
    const QString t = testo.trimmed();
    // At most three characters get through, so the conversion below cannot overflow. "007" gives
    // 7, "0007" is too long, and "000" passes the digit test but fails the range.
    if (t.isEmpty() || t.size() > 3) return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9') return std::nullopt;
    const int n = t.toInt();
    if (n < 1 || n > 999) return std::nullopt;
    return n;
}

EsitoBuonoPasto salvaBuonoPasto(db::Connection& conn, const QString& codice, bool nuovo, const QString& descrizione,
                                const QString& valore, const QString& sconto, const QString& ordine,
                                const std::function<bool(db::Connection&, const QString&)>& blocca) {
    if (codice.trimmed().isEmpty()) {
        avviso(QStringLiteral("Il nome codice è necessario"));
        return EsitoBuonoPasto::Rifiutato;
    }
    const auto n = codiceValido(codice);
    if (!n) return EsitoBuonoPasto::Rifiutato;
    // A missing lock function counts as a lock not obtained: nothing is written, and no notice is
    // given here.
    if (!blocca || !blocca(conn, kTabella)) return EsitoBuonoPasto::Annullato;
    // Carries a refusal out of the transaction block, so that its notice appears only after the
    // lock is released.
    QString rifiuto;
    try {
        db::Transaction tx(conn);
        // Asked under the lock, because another till may have added or deleted the code since the
        // window was filled.
        const bool esiste =
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM BUONIPASTO WHERE BP_CODICE = ?"), {*n}).toLongLong() > 0;
        if (nuovo && esiste) {
            rifiuto = QStringLiteral("Esiste già un buono pasto con questo codice");
        } else if (!nuovo && !esiste) {
            rifiuto = QStringLiteral("Il tipo di buono è stato eliminato da un altro operatore");
        } else {
            // The code comes last because it is the last column of the INSERT and the WHERE
            // parameter of the UPDATE, so one list serves both. The order number is rounded to the
            // nearest whole: 2,6 is stored as 3.
            const QVariantList valori{descrizione.left(30).trimmed(),
                                      QVariant::fromValue(Currency::fromDouble(LeggiNumero(valore))),
                                      LeggiNumero(sconto), static_cast<qlonglong>(std::llround(LeggiNumero(ordine))),
                                      *n};
            if (nuovo)
                conn.execute(QStringLiteral("INSERT INTO BUONIPASTO (BP_DESCRIZIONE, BP_IMPORTO, BP_SCONTO, BP_ORDINE, "
                                            "BP_CODICE) VALUES (?,?,?,?,?)"),
                             valori);
            else
                conn.execute(QStringLiteral("UPDATE BUONIPASTO SET BP_DESCRIZIONE = ?, BP_IMPORTO = ?, BP_SCONTO = ?, "
                                            "BP_ORDINE = ? WHERE BP_CODICE = ?"),
                             valori);
            // Reached only after a write; a refused save leaves the block without a commit.
            tx.commit();
        }
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        // The lock goes before the error is shown, so other tills do not wait while the user reads
        // it.
        sblocca(conn);
        MostraErrore(e, QStringLiteral(" in Banconova2.frmBuoniPasto.cmdAggiorna_Click"));
        return EsitoBuonoPasto::Errore;
    }
    sblocca(conn);
    if (!rifiuto.isEmpty()) {
        avviso(rifiuto);
        return EsitoBuonoPasto::Rifiutato;
    }
    return EsitoBuonoPasto::Salvato;
}

// The number of rows deleted is not looked at, so a type that someone else has already removed
// also gives Salvato.
EsitoBuonoPasto eliminaBuonoPasto(db::Connection& conn, const QString& codice,
                                  const std::function<bool(db::Connection&, const QString&)>& blocca) {
    const auto n = codiceValido(codice);
    if (!n) return EsitoBuonoPasto::Rifiutato;
    if (!blocca || !blocca(conn, kTabella)) return EsitoBuonoPasto::Annullato;
    try {
        db::Transaction tx(conn);
        conn.execute(QStringLiteral("DELETE FROM BUONIPASTO WHERE BP_CODICE = ?"), {*n});
        tx.commit();
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        sblocca(conn);
        MostraErrore(e, QStringLiteral(" in Banconova2.frmBuoniPasto.cmdElimina_Click"));
        return EsitoBuonoPasto::Errore;
    }
    sblocca(conn);
    return EsitoBuonoPasto::Salvato;
}

} // namespace bn::clienti
