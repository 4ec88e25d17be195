#include "shell/OperatorLogin.h"

#include "base/Clock.h"
#include "base/Globals.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "shell/AreaRights.h"
#include "shell/PasswordHash.h"

#include <algorithm>

namespace bn {
namespace {

struct RigaOperatore {
    bool trovata = false;
    QString userName;
    QVariant password; // null when the operator has none
    bool admin = false;
    bool supervisor = false;
    bool intermediate = false;
};

RigaOperatore leggiOperatore(db::Connection& conn, const QString& userName) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT OP_USERNAME, OP_PASSWORD, OP_ADMIN, OP_SUPERVISOR, OP_INTERMEDIATE "
                           "FROM OPERATORI WHERE OP_USERNAME=?"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {userName});
    RigaOperatore r;
    if (rs.eof()) return r;
    r.trovata = true;
    r.userName = rs.text(QStringLiteral("OP_USERNAME"));
    r.password = rs.value(QStringLiteral("OP_PASSWORD"));
    r.admin = rs.flag(QStringLiteral("OP_ADMIN"));
    r.supervisor = rs.flag(QStringLiteral("OP_SUPERVISOR"));
    r.intermediate = rs.flag(QStringLiteral("OP_INTERMEDIATE"));
    return r;
}

// An operator without a password (null) never logs in, as the comparison
// with the typed text never matched a null column.
bool passwordGiusta(const RigaOperatore& r, const QString& password) {
    return r.trovata && !r.password.isNull() && passwordhash::verify(password, r.password.toString());
}

// Writes the new stored form only while the row still holds the one read.
int64_t riscriviPassword(db::Connection& conn, const RigaOperatore& r, const QString& nuovoValore) {
    return conn.execute(
        QStringLiteral("UPDATE OPERATORI SET OP_PASSWORD=? WHERE OP_USERNAME=? AND OP_PASSWORD=?"),
        {nuovoValore, r.userName, r.password.toString()});
}

} // namespace

OperatoreVerificato verificaOperatore(db::Connection& conn, const QString& userName,
                                      const QString& password) {
    const RigaOperatore r = leggiOperatore(conn, userName);
    OperatoreVerificato op;
    if (!passwordGiusta(r, password)) return op;
    op.trovato = true;
    op.userName = r.userName;
    op.admin = r.admin;
    op.supervisor = r.supervisor;
    op.intermediate = r.intermediate;
    if (!passwordhash::isHashed(r.password.toString())) {
        // A password an older version kept in clear text: hashed now. The
        // login stands even if this write fails; the next one tries again.
        try {
            riscriviPassword(conn, r, passwordhash::hash(password));
        } catch (const std::exception&) {
        }
    }
    return op;
}

void impostaOperatore(const OperatoreVerificato& op) {
    gOperatore = op.userName.toUpper();
    gOpAdmin = op.admin;
    gOpSupervisor = op.supervisor;
    gOpIntermediate = op.intermediate;
}

bool cambiaPassword(db::Connection& conn, const QString& userName, const QString& vecchiaPassword,
                    const QString& nuovaPassword) {
    const RigaOperatore r = leggiOperatore(conn, userName);
    if (!passwordGiusta(r, vecchiaPassword)) return false;
    return riscriviPassword(conn, r, passwordhash::hash(nuovaPassword)) == 1;
}

bool operatoriPresenti(db::Connection& conn) {
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM OPERATORI")).toLongLong() > 0;
}

EsitoPrimoAmministratore creaPrimoAmministratore(db::Connection& conn, const QString& userName,
                                                 const QString& password) {
    db::Transaction tx(conn);
    // The emptiness test and the insert must not interleave with another
    // workstation doing the same; SQLite already serialises writers.
    if (conn.engine() == db::Engine::PostgreSQL)
        conn.execute(QStringLiteral("LOCK TABLE OPERATORI IN SHARE ROW EXCLUSIVE MODE"));
    const int64_t n = conn.execute(
        QStringLiteral(
            "INSERT INTO OPERATORI (OP_USERNAME, OP_PASSWORD, OP_ADMIN, OP_SUPERVISOR, OP_INTERMEDIATE) "
            "SELECT CAST(? AS VARCHAR(10)), CAST(? AS VARCHAR(30)), CAST(? AS INTEGER), "
            "CAST(? AS INTEGER), CAST(? AS INTEGER) WHERE NOT EXISTS (SELECT 1 FROM OPERATORI)"),
        {userName.trimmed(), passwordhash::hash(password), true, false, false});
    tx.commit();
    return n == 1 ? EsitoPrimoAmministratore::Creato : EsitoPrimoAmministratore::GiaPresente;
}

QString problemaNomeUtente(const QString& userName) {
    const QString name = userName.trimmed();
    if (name.isEmpty()) return QStringLiteral("Inserire il nome utente");
    if (name.size() > 10) return QStringLiteral("Il nome utente può contenere al massimo 10 caratteri");
    for (QChar c : {u'|', u'~', u'/', u'\\'})
        if (name.contains(c)) return QStringLiteral("Il nome utente non può contenere i caratteri | ~ / \\");
    return {};
}

int64_t LoginThrottle::secondiDiAttesa() const {
    if (!m_bloccatoFino.isValid()) return 0;
    const int64_t ms = Clock::now().msecsTo(m_bloccatoFino);
    if (ms <= 0) return 0;
    // A clock set back must not stretch the lock-out beyond its length.
    const int64_t durata = int64_t(kPrimaAttesaSecondi) << std::min(m_errori - kTentativiLiberi - 1, 20);
    return std::min((ms + 999) / 1000, std::min<int64_t>(durata, kMassimaAttesaSecondi));
}

void LoginThrottle::registraErrore() {
    ++m_errori;
    if (m_errori <= kTentativiLiberi) return;
    const int64_t secondi = std::min<int64_t>(
        int64_t(kPrimaAttesaSecondi) << std::min(m_errori - kTentativiLiberi - 1, 20), kMassimaAttesaSecondi);
    m_bloccatoFino = Clock::now().addSecs(secondi);
}

void LoginThrottle::registraSuccesso() {
    m_errori = 0;
    m_bloccatoFino = QDateTime();
}

LoginThrottle& loginThrottle() {
    static LoginThrottle throttle;
    return throttle;
}

} // namespace bn
