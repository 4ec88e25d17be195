#include "shell/OperatorLogin.h"

#include "base/Clock.h"
#include "base/Globals.h"
#include "core/PrivateFiles.h"
#include "core/SettingsStore.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "shell/AreaRights.h"
#include "shell/PasswordHash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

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
// with the typed text never matched a null column. Where there is no hash to
// check (no such operator, no password, one kept in clear text) the same
// hashing work is done on a stand-in, so the time does not tell the cases
// apart.
bool passwordGiusta(const RigaOperatore& r, const QString& password) {
    const bool conPassword = r.trovata && !r.password.isNull();
    const QString stored = conPassword ? r.password.toString() : QString();
    if (conPassword && passwordhash::isHashed(stored)) return passwordhash::verify(password, stored);
    passwordhash::verifyDummy(password);
    return conPassword && passwordhash::verify(password, stored);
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

QString problemaPassword(const QString& password) {
    if (password.isEmpty()) return QStringLiteral("Inserire la password");
    return {};
}

EsitoCambioPassword cambiaPassword(db::Connection& conn, const QString& userName,
                                   const QString& vecchiaPassword, const QString& nuovaPassword) {
    if (!problemaPassword(nuovaPassword).isEmpty()) return EsitoCambioPassword::PasswordNonValida;
    const RigaOperatore r = leggiOperatore(conn, userName);
    if (!passwordGiusta(r, vecchiaPassword)) return EsitoCambioPassword::CoppiaErrata;
    return riscriviPassword(conn, r, passwordhash::hash(nuovaPassword)) == 1
               ? EsitoCambioPassword::Cambiata
               : EsitoCambioPassword::CoppiaErrata;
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

namespace {

constexpr qint64 kMassimoFileTentativi = 2 * 1024 * 1024;
constexpr int kLunghezzaChiave = 40; // far beyond the 10 characters of OP_USERNAME
constexpr int kMassimoErrori = 1000000;
constexpr int kAttesaBloccoMs = 3000;

// Two programs of the user counting at once must not lose each other's
// counts; past a bounded wait the count goes ahead, as a lost count beats a
// hang.
std::unique_ptr<QLockFile> bloccaFile(const QString& file) {
    if (file.isEmpty()) return nullptr;
    auto lock = std::make_unique<QLockFile>(file + QStringLiteral(".lock"));
    lock->setStaleLockTime(10000);
    lock->tryLock(kAttesaBloccoMs);
    return lock;
}

// Names meet without regard to case, as the database compares them; one
// longer than any operator's can only be a guess, and is cut.
QString chiaveNome(const QString& userName) {
    return userName.toCaseFolded().left(kLunghezzaChiave);
}

int64_t durataBloccoSecondi(int errori) {
    if (errori <= LoginThrottle::kTentativiLiberi) return 0;
    return std::min<int64_t>(int64_t(LoginThrottle::kPrimaAttesaSecondi)
                                 << std::min(errori - LoginThrottle::kTentativiLiberi - 1, 20),
                             LoginThrottle::kMassimaAttesaSecondi);
}

int64_t adessoMs() {
    return Clock::now().toMSecsSinceEpoch();
}

} // namespace

LoginThrottle::LoginThrottle(QString file, int massimoNomi)
    : m_file(std::move(file)), m_massimoNomi(std::max(1, massimoNomi)) {}

// One line a name: errors, end of the lock-out, last error (ms since the
// epoch) and the name percent-encoded. Lines that do not read so are left
// out; a file too big to be ours is not read at all.
void LoginThrottle::carica() const {
    if (m_file.isEmpty()) return;
    QFile f(m_file);
    if (!f.exists() || f.size() > kMassimoFileTentativi || !f.open(QIODevice::ReadOnly)) return;
    Voci voci;
    while (!f.atEnd() && voci.size() < m_massimoNomi) {
        const QList<QByteArray> campi = f.readLine(4096).trimmed().split(' ');
        if (campi.size() != 4) continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        Voce v;
        v.errori = campi[0].toInt(&ok1);
        v.bloccatoFino = campi[1].toLongLong(&ok2);
        v.ultimoErrore = campi[2].toLongLong(&ok3);
        if (!ok1 || !ok2 || !ok3 || v.errori < 1 || v.errori > kMassimoErrori) continue;
        voci.insert(chiaveNome(QString::fromUtf8(QByteArray::fromPercentEncoding(campi[3]))), v);
    }
    m_voci = voci;
}

void LoginThrottle::salva() {
    if (m_file.isEmpty()) return;
    QByteArray testo;
    for (auto it = m_voci.cbegin(); it != m_voci.cend(); ++it)
        testo += QByteArray::number(it->errori) + ' ' + QByteArray::number(it->bloccatoFino) + ' ' +
                 QByteArray::number(it->ultimoErrore) + ' ' + it.key().toUtf8().toPercentEncoding() + '\n';
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    writePrivateFile(m_file, testo); // on failure the counts in memory still hold
}

int64_t LoginThrottle::secondiDiAttesa(const QString& userName) const {
    carica();
    const auto it = m_voci.constFind(chiaveNome(userName));
    if (it == m_voci.cend() || it->bloccatoFino == 0) return 0;
    const int64_t ms = it->bloccatoFino - adessoMs();
    if (ms <= 0) return 0;
    // A clock set back must not stretch the lock-out beyond its length.
    return std::min((ms + 999) / 1000, durataBloccoSecondi(it->errori));
}

int LoginThrottle::errori(const QString& userName) const {
    carica();
    return m_voci.value(chiaveNome(userName)).errori;
}

void LoginThrottle::registraErrore(const QString& userName) {
    const auto lock = bloccaFile(m_file);
    carica();
    const QString chiave = chiaveNome(userName);
    Voce& v = m_voci[chiave];
    v.errori = std::min(v.errori + 1, kMassimoErrori);
    v.ultimoErrore = adessoMs();
    const int64_t secondi = durataBloccoSecondi(v.errori);
    v.bloccatoFino = secondi > 0 ? v.ultimoErrore + secondi * 1000 : 0;
    if (m_voci.size() > m_massimoNomi) {
        // The name just counted stays; of the others, those with the fewest
        // errors go first, so a flood of new names cannot wash out a name
        // under attack.
        std::vector<std::pair<QString, Voce>> altre;
        for (auto it = m_voci.cbegin(); it != m_voci.cend(); ++it)
            if (it.key() != chiave) altre.emplace_back(it.key(), *it);
        std::sort(altre.begin(), altre.end(), [](const auto& a, const auto& b) {
            return std::tie(a.second.errori, a.second.ultimoErrore) <
                   std::tie(b.second.errori, b.second.ultimoErrore);
        });
        for (size_t i = 0; m_voci.size() > m_massimoNomi && i < altre.size(); ++i)
            m_voci.remove(altre[i].first);
    }
    salva();
}

void LoginThrottle::registraSuccesso(const QString& userName) {
    const auto lock = bloccaFile(m_file);
    carica();
    if (m_voci.remove(chiaveNome(userName)) > 0) salva();
}

void LoginThrottle::azzera() {
    m_voci.clear();
    if (!m_file.isEmpty()) QFile::remove(m_file);
}

QString fileTentativiLogin() {
    return settingsFolder() + QStringLiteral("login-failures");
}

LoginThrottle& loginThrottle() {
    static LoginThrottle throttle(fileTentativiLogin());
    // The settings folder follows the environment (tests move it).
    if (throttle.file() != fileTentativiLogin()) throttle = LoginThrottle(fileTentativiLogin());
    return throttle;
}

} // namespace bn
