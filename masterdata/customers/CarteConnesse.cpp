/*
 * Records which cards belong to which customer in CARDASSOC, one at a time or as a range of
 * consecutive codes. Both ways of connecting first take the table lock through the caller's
 * function, then open a transaction, serialize on the server, check that nobody holds the codes,
 * insert and commit. The table lock is released after the transaction has ended and before a
 * notice about the outcome is shown. Refusals and failures come back as EsitoConnessione values,
 * so no RuntimeError from the database work inside the transaction reaches the caller.
 */
#include "masterdata/customers/CarteConnesse.h"

#include "base/RuntimeError.h"
#include "core/CommonHelpers.h"
#include "core/Ean13.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"

namespace bn::clienti {
namespace {

const QString kTabella = QStringLiteral("CARDASSOC");
// Serialises the connections on the server, whatever computer holds the
// table lock.
constexpr qint64 kChiaveCardassoc = 0x4341524441535343; // "CARDASSC"

void avviso(const QString& testo) {
    services::messaggio(testo, 0);
}

// An unlock that fails is reported and goes no further: the insert may already be committed, and
// its outcome must still reach the caller.
void sblocca(db::Connection& conn) {
    try {
        db::SbloccaTabelle(conn);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("SbloccaTabelle"));
    }
}

// Must run inside an open transaction, because PostgreSQL frees this advisory lock by itself at
// commit or rollback. A second connection waits here until the first has finished, so its check
// sees the cards the first one wrote. Other engines rely on the table lock alone.
void serializza(db::Connection& conn) {
    if (conn.engine() == db::Engine::PostgreSQL)
        conn.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kChiaveCardassoc});
}

void inserisci(db::Connection& conn, const QString& codPV, const QString& cliente, const QString& card) {
    conn.execute(QStringLiteral("INSERT INTO CARDASSOC (CRA_CODPV, CRA_CODCLI, CRA_CARD) VALUES (?,?,?)"),
                 {codPV, cliente, card});
}

// Drops the thirteenth character, the EAN-13 check digit, so that consecutive cards differ by
// exactly 1: "2000000000015" gives 200000000001. Text that isn't a number gives 0, and leading
// zeros are lost until codiciIntervallo pads them back.
int64_t dodiciCifre(const QString& codice) {
    return codice.left(12).toLongLong();
}

} // namespace

// An empty list means the customer has no cards, so callers must tell it apart from nullopt.
std::optional<QStringList> carteConnesse(db::Connection& conn, const QString& codPV, const QString& cliente) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT CRA_CARD FROM CARDASSOC WHERE CRA_CODPV = ? AND CRA_CODCLI = ?"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {codPV, cliente}))
        return std::nullopt;
    QStringList out;
    for (; !rs.eof(); rs.moveNext())
        out << rs.text(QStringLiteral("CRA_CARD"));
    return out;
}

EsitoConnessione connettiCard(db::Connection& conn, const QString& codPV, const QString& cliente,
                              const QString& card, const BloccaTabelle& blocca) {
    const QString codice = services::trimBlanks(card);
    if (codice.isEmpty()) return EsitoConnessione::Rifiutata;
    if (!blocca || !blocca(conn, kTabella)) return EsitoConnessione::Annullata;
    bool gia = false;
    try {
        db::Transaction tx(conn);
        serializza(conn);
        // The search ignores store and customer, since a card may belong to one customer only; a
        // null scalar means no row was found.
        gia = !conn.scalar(QStringLiteral("SELECT 1 FROM CARDASSOC WHERE CRA_CARD = ? LIMIT 1"), {codice}).isNull();
        if (!gia) {
            inserisci(conn, codPV, cliente, codice);
            tx.commit();
        }
    } catch (const RuntimeError& e) {
        // Unwinding has already destroyed the transaction here, so the table is unlocked only
        // after the uncommitted insert is gone.
        conn.clearErrors();
        sblocca(conn);
        MostraErrore(e, QStringLiteral("connessione card"));
        return EsitoConnessione::Errore;
    }
    sblocca(conn);
    if (gia) {
        avviso(QStringLiteral("Il codice card inserito è già stato connesso ad un cliente"));
        return EsitoConnessione::GiaConnessa;
    }
    return EsitoConnessione::Connessa;
}

QStringList codiciIntervallo(const QString& da, const QString& a) {
    QStringList out;
    // Counts on the twelve digits and has the check digit worked out again for each code. From
    // "2000000000015" to "2000000000039" the bodies end in 1, 2 and 3, and the middle code is
    // 2000000000022.
    for (int64_t i = dodiciCifre(da); i <= dodiciCifre(a); ++i) {
        QString corpo = QStringLiteral("%1").arg(i, 12, 10, QLatin1Char('0'));
        out << CompletaEan13(corpo);
    }
    return out;
}

EsitoConnessione connettiIntervallo(db::Connection& conn, const QString& codPV, const QString& cliente,
                                    const QString& da, const QString& a, const BloccaTabelle& blocca,
                                    const DialogoIntervallo& dialogo, QStringList* connesse) {
    // Cleared before any check, so the list stays empty for every outcome except Connessa.
    if (connesse) connesse->clear();
    if (da.isEmpty() || a.isEmpty()) {
        avviso(QStringLiteral("Devono essere inseriti sia il codice iniziale che il codice finale"));
        return EsitoConnessione::Rifiutata;
    }
    // Equal bounds pass and make a range of one card.
    if (dodiciCifre(da) > dodiciCifre(a)) {
        avviso(QStringLiteral("Il codice iniziale deve essere inferiore al codice finale"));
        return EsitoConnessione::Rifiutata;
    }
    // Both bounds count, hence the + 1: bodies ending in 1 and 3 make 3 cards.
    const int64_t quante = dodiciCifre(a) - dodiciCifre(da) + 1;
    // Asked before the lock is taken, so a user who hesitates holds up no other workstation.
    // Without a conferma function the range goes ahead unasked.
    if (dialogo.conferma && !dialogo.conferma(quante)) return EsitoConnessione::Annullata;
    if (!blocca || !blocca(conn, kTabella)) return EsitoConnessione::Annullata;
    QStringList occupate;
    QStringList scritte;
    bool annullata = false;
    try {
        db::Transaction tx(conn);
        serializza(conn);
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT CRA_CARD FROM CARDASSOC WHERE CRA_CARD >= ? AND CRA_CARD <= ? ORDER BY CRA_CARD"),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {da, a});
        for (; !rs.eof(); rs.moveNext())
            occupate << rs.text(QStringLiteral("CRA_CARD"));
        rs.close();
        // A single occupied code stops the whole range; all of them are collected first so that
        // the notice can list them together.
        if (occupate.isEmpty()) {
            int64_t fatte = 0;
            for (const QString& codice : codiciIntervallo(da, a)) {
                inserisci(conn, codPV, cliente, codice);
                scritte << codice;
                // Runs after each insert with the transaction still open, so a slow callback
                // prolongs the locks. Answering false leaves the loop and skips the commit, which
                // undoes the cards already inserted.
                if (dialogo.avanzamento && !dialogo.avanzamento(++fatte, quante)) {
                    annullata = true;
                    break;
                }
            }
            if (!annullata) tx.commit();
        }
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        sblocca(conn);
        MostraErrore(e, QStringLiteral("connessione card"));
        return EsitoConnessione::Errore;
    }
    sblocca(conn);
    if (!occupate.isEmpty()) {
        avviso(QStringLiteral("Le seguenti card sono già connesse a clienti:\n") + occupate.join(u'\n') +
               QStringLiteral("\nInserimento impossibile."));
        return EsitoConnessione::GiaConnessa;
    }
    if (annullata) return EsitoConnessione::Annullata;
    // Handed over only once the commit has succeeded.
    if (connesse) *connesse = scritte;
    return EsitoConnessione::Connessa;
}

} // namespace bn::clienti
