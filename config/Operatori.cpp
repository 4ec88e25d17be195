/*
 * Reads, saves and deletes the rows of table OPERATORI, turning the three role flag columns into
 * one role and back. Saving and deleting follow the same path: checks that need no database come
 * first, then a transaction opens, the table is locked, the row is read, and only then is anything
 * written and committed. The order matters, because the last-administrator rule holds only if the
 * count and the write happen under the same lock. Refusals come back as a RisultatoOperatore, and
 * a DbError raised in the transaction is turned into one too.
 */
#include "config/Operatori.h"

#include "core/Translation.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "shell/AreaRights.h"
#include "shell/OperatorLogin.h"
#include "shell/PasswordHash.h"

namespace bn {
namespace {

RisultatoOperatore esito(EsitoOperatore e, const QString& messaggio) {
    return RisultatoOperatore{e, messaggio};
}

// Another workstation must not add, change or remove an administrator
// between the count and the write; SQLite already serialises writers.
void bloccaOperatori(db::Connection& conn) {
    // On PostgreSQL the lock lasts until the transaction ends, so callers take it after opening
    // one and before their first read. This mode blocks other writers and other holders of the
    // same lock, while plain SELECTs still go through.
    if (conn.engine() == db::Engine::PostgreSQL)
        conn.execute(QStringLiteral("LOCK TABLE OPERATORI IN SHARE ROW EXCLUSIVE MODE"));
}

struct RigaTrovata {
    bool trovata = false;
    bool admin = false;
};

// A missing row comes back with both fields false, so callers must test trovata before admin means
// anything. The name is matched as given; both callers trim it first.
RigaTrovata leggiRiga(db::Connection& conn, const QString& nome) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT OP_ADMIN FROM OPERATORI WHERE OP_USERNAME=?"), conn,
            db::cursortype::ForwardOnly, db::locktype::ReadOnly, {nome});
    if (rs.eof()) return {};
    return {true, rs.flag(QStringLiteral("OP_ADMIN"))};
}

// The named operator is left out of the count, so 0 means nobody else is an administrator. With a
// single administrator ANNA, asking for ANNA gives 0; with ANNA and LUCA it gives 1.
int64_t altriAmministratori(db::Connection& conn, const QString& nome) {
    return conn
        .scalar(QStringLiteral("SELECT COUNT(*) FROM OPERATORI WHERE OP_ADMIN<>0 AND OP_USERNAME<>?"), {nome})
        .toLongLong();
}

RisultatoOperatore nonAutorizzato() {
    return esito(EsitoOperatore::NonAutorizzato, testoAreaNonAbilitata());
}

RisultatoOperatore duplicato() {
    return esito(EsitoOperatore::Duplicato, QStringLiteral("Esiste già un operatore con questo nome utente"));
}

RisultatoOperatore scomparso() {
    return esito(EsitoOperatore::Scomparso,
                 QStringLiteral("L'utente è stato eliminato da un altro operatore"));
}

RisultatoOperatore ultimoAmministratore() {
    return esito(EsitoOperatore::UltimoAmministratore,
                 Traduci(QStringLiteral("Deve restare almeno un operatore amministratore")));
}

} // namespace

// The tests run from the highest role down, so the first flag set wins: supervisor and
// intermediate both true give Supervisore. No flag at all gives Utente.
RuoloOperatore ruoloDaFlag(bool admin, bool supervisor, bool intermediate) {
    if (admin) return RuoloOperatore::Amministratore;
    if (supervisor) return RuoloOperatore::Supervisore;
    if (intermediate) return RuoloOperatore::Superutente;
    return RuoloOperatore::Utente;
}

bool operatoreProtetto(const QString& userName) {
    return userName.trimmed().toUpper() == u"ADMIN";
}

std::vector<Operatore> leggiOperatori(db::Connection& conn) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT OP_USERNAME, OP_DESCRIZIONE, OP_ADMIN, OP_SUPERVISOR, OP_INTERMEDIATE "
                           "FROM OPERATORI ORDER BY OP_USERNAME"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
    std::vector<Operatore> out;
    for (; !rs.eof(); rs.moveNext())
        out.push_back(Operatore{
            rs.text(QStringLiteral("OP_USERNAME")), rs.text(QStringLiteral("OP_DESCRIZIONE")),
            ruoloDaFlag(rs.flag(QStringLiteral("OP_ADMIN")), rs.flag(QStringLiteral("OP_SUPERVISOR")),
                        rs.flag(QStringLiteral("OP_INTERMEDIATE")))});
    return out;
}

// The password matters differently by case: a new operator must have one, while for an existing
// one an empty password selects the UPDATE that leaves OP_PASSWORD alone.
RisultatoOperatore salvaOperatore(db::Connection& conn, const Operatore& op, const QString& password,
                                  bool nuovo, bool amministratore) {
    if (!amministratore) return nonAutorizzato();
    const QString nome = op.userName.trimmed();
    if (nome.isEmpty())
        return esito(EsitoOperatore::NomeMancante, Traduci(QStringLiteral("Il nome utente è necessario")));
    // Only a new name goes through the format check, so an existing operator whose name would not
    // pass it can still be edited.
    if (nuovo) {
        const QString problema = problemaNomeUtente(nome);
        if (!problema.isEmpty()) return esito(EsitoOperatore::NomeNonValido, Traduci(problema));
    }
    // Trimming comes before the emptiness test and the hash: a password of blanks counts as empty,
    // and outer spaces never reach the stored hash.
    const QString pw = password.trimmed();
    if (nuovo && pw.isEmpty()) return esito(EsitoOperatore::PasswordMancante, Traduci(problemaPassword(pw)));
    const bool admin = op.ruolo == RuoloOperatore::Amministratore;
    // The order must match OP_ADMIN, OP_SUPERVISOR, OP_INTERMEDIATE in the three statements below,
    // since the values are bound by position. At most one is true; Utente writes all three as
    // false.
    const QVariantList flag{admin, op.ruolo == RuoloOperatore::Supervisore,
                            op.ruolo == RuoloOperatore::Superutente};
    try {
        db::Transaction tx(conn);
        bloccaOperatori(conn);
        // Read after the lock, so what it says of the row still holds when the write runs. The
        // refusals below return before any statement has changed data.
        const RigaTrovata riga = leggiRiga(conn, nome);
        if (nuovo) {
            if (riga.trovata) return duplicato();
            conn.execute(
                QStringLiteral("INSERT INTO OPERATORI (OP_USERNAME, OP_PASSWORD, OP_DESCRIZIONE, OP_ADMIN, "
                               "OP_SUPERVISOR, OP_INTERMEDIATE) VALUES (?, ?, ?, ?, ?, ?)"),
                QVariantList{nome, passwordhash::hash(pw), op.descrizione.trimmed()} + flag);
        } else {
            // Without this test the UPDATE would match no row and the save would still report
            // success.
            if (!riga.trovata) return scomparso();
            // Only taking the role away from a current administrator needs the count; an
            // administrator who stays one, or a row that never was one, skips it.
            if (riga.admin && !admin && altriAmministratori(conn, nome) == 0) return ultimoAmministratore();
            if (pw.isEmpty())
                conn.execute(
                    QStringLiteral("UPDATE OPERATORI SET OP_DESCRIZIONE=?, OP_ADMIN=?, OP_SUPERVISOR=?, "
                                   "OP_INTERMEDIATE=? WHERE OP_USERNAME=?"),
                    QVariantList{op.descrizione.trimmed()} + flag + QVariantList{nome});
            else
                conn.execute(
                    QStringLiteral("UPDATE OPERATORI SET OP_PASSWORD=?, OP_DESCRIZIONE=?, OP_ADMIN=?, "
                                   "OP_SUPERVISOR=?, OP_INTERMEDIATE=? WHERE OP_USERNAME=?"),
                    QVariantList{passwordhash::hash(pw), op.descrizione.trimmed()} + flag +
                        QVariantList{nome});
        }
        tx.commit();
    } catch (const db::DbError& e) {
        // The key refuses a name another workstation stored between the
        // check and the insert.
        if (nuovo && e.sqlState() == db::sqlstate::DuplicateKey) return duplicato();
        return esito(EsitoOperatore::Errore, e.description());
    }
    // The default result is Fatto with an empty message, reached only after the commit.
    return {};
}

RisultatoOperatore eliminaOperatore(db::Connection& conn, const QString& userName, bool amministratore,
                                    const QString& operatoreCorrente) {
    if (!amministratore) return nonAutorizzato();
    const QString nome = userName.trimmed();
    // The message is empty here, so a caller that wants to tell the user has to go by the Protetto
    // outcome.
    if (operatoreProtetto(nome)) return esito(EsitoOperatore::Protetto, QString());
    if (nome.compare(operatoreCorrente.trimmed(), Qt::CaseInsensitive) == 0)
        return esito(EsitoOperatore::SeStesso,
                     Traduci(QStringLiteral("Non si può eliminare l'operatore con cui si è entrati")));
    try {
        db::Transaction tx(conn);
        bloccaOperatori(conn);
        const RigaTrovata riga = leggiRiga(conn, nome);
        if (!riga.trovata) return scomparso();
        // The count excludes the row about to go, so 0 means the deletion would leave no
        // administrator.
        if (riga.admin && altriAmministratori(conn, nome) == 0) return ultimoAmministratore();
        conn.execute(QStringLiteral("DELETE FROM OPERATORI WHERE OP_USERNAME=?"), {nome});
        tx.commit();
    } catch (const db::DbError& e) {
        return esito(EsitoOperatore::Errore, e.description());
    }
    return {};
}

} // namespace bn
