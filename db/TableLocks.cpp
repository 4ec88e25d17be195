#include "db/TableLocks.h"

#include "base/Globals.h"
#include "base/SystemMessageBox.h"
#include "db/ConnectionString.h"
#include "db/Recordset.h"
#include "db/SqlDialect.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSysInfo>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bn::db {
namespace {

QString g_computerOverride;
QString g_executableOverride;
std::atomic<bool> g_rimozioneAbbandonati{true};

enum class Outcome { Done, Retry, GiveUp, Skip };

bool isLocked(const RuntimeError& e) {
    if (const auto* d = dynamic_cast<const DbError*>(&e))
        if (d->isLockConflict())
            return true;
    return e.number() == 3186 || e.number() == 3164 || e.number() == 3260;
}

// What to do after a statement of BloccaTabella failed.
Outcome onLockError(const RuntimeError& e) {
    if (isLocked(e))
        // The user can always stop waiting for a record that stays locked.
        return MsgBoxSistema(QStringLiteral("Record bloccato, premere ok per ritentare"), mb::OKCancel) == mb::OK
                   ? Outcome::Retry
                   : Outcome::GiveUp;
    if (e.number() == -2147467259)
        return Outcome::Skip;
    return GestisciErroreBlocco(e) == 4 ? Outcome::Retry : Outcome::GiveUp;
}

// The rows taken with the opening of a transaction guard that transaction
// only, and a server that stops loses the transaction with them: their
// commit need not wait for the disk (the other connections see it at once
// all the same). Releases stay durable: a lost one would leave a row behind.
ServerStatement senzaAttesaDelDisco() {
    return {QStringLiteral("SELECT set_config('synchronous_commit', 'off', true)"), {}, false, true};
}

QString lockInsert(Connection& conn) {
    return QStringLiteral("INSERT INTO LOCKS (COMPUTER,%1,TABELLA) VALUES (?,?,?)").arg(conn.quoteName("USER"));
}

} // namespace

QString NomeComputer() {
    const QString name = g_computerOverride.isEmpty() ? QSysInfo::machineHostName() : g_computerOverride;
    return name.left(255).toUpper();
}

void setComputerNameOverride(const QString& name) { g_computerOverride = name; }

QString NomeEseguibile() {
    if (!g_executableOverride.isEmpty())
        return g_executableOverride;
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QStringLiteral("banconova");
}

void setExecutableNameOverride(const QString& name) { g_executableOverride = name; }

int GestisciErroreBlocco(const RuntimeError& error) {
    switch (error.number()) {
    case 70:
        MsgBoxSistema(QStringLiteral("l'utente non possiede i requisiti per l'accesso richiesto"), mb::OKOnly);
        return 2;
    case 3046:
        return MsgBoxSistema(QStringLiteral("il record è impegnato da un'altro utente. attendere e ritentare."),
                             mb::OKCancel) == mb::OK
                   ? 4
                   : 2;
    default:
        return MsgBoxSistema(QStringLiteral("Errore ") + QString::number(error.number()) + QStringLiteral(": ") +
                                 error.description(),
                             mb::RetryCancel) == mb::Retry
                   ? 4
                   : 2;
    }
}

bool TabellaBloccata(Connection& conn, const QString& tabella, bool contaPropri) {
    while (true) {
        try {
            if (contaPropri)
                return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE TABELLA=?"), {tabella}).toInt() > 0;
            return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE COMPUTER<>? AND TABELLA=?"),
                               {NomeComputer(), tabella})
                       .toInt() > 0;
        } catch (const RuntimeError& e) {
            if (isLocked(e)) {
                if (MsgBoxSistema(QStringLiteral("record in uso... ritentare"), mb::OKCancel) == mb::OK)
                    continue;
                return false;
            }
            if (GestisciErroreBlocco(e) == 4)
                continue;
            return false;
        }
    }
}

namespace {

// The turns of this process's places in the queue, by connection.
QMutex g_codaMutex;
QHash<const Connection*, int64_t>& turni() {
    static QHash<const Connection*, int64_t> t;
    return t;
}
// Connections whose place the server may still keep: a give-up it refused.
QSet<const Connection*>& postiRimasti() {
    static QSet<const Connection*> p;
    return p;
}
// Behind everybody: the turn of a connection with no place.
constexpr int64_t kSenzaPosto = int64_t(1) << 62;

int64_t turnoDi(const Connection& conn) {
    QMutexLocker l(&g_codaMutex);
    return turni().value(&conn, kSenzaPosto);
}

// A table's key in the queue on the server, the same in every process.
int chiaveCoda(const QString& tabella) {
    const QByteArray h = QCryptographicHash::hash(tabella.toUpper().toUtf8(), QCryptographicHash::Sha1);
    const uint32_t v = (uint32_t(uchar(h[0])) << 24) | (uint32_t(uchar(h[1])) << 16) | (uint32_t(uchar(h[2])) << 8) |
                       uint32_t(uchar(h[3]));
    return static_cast<int>(v & 0x7fffffffu);
}

// The queue's places on the server: the session-level shared advisory locks
// of two keys, a table's and the turn.
const QString kPostiServer =
    QStringLiteral("locktype='advisory' AND objsubid=2 AND database=(SELECT oid FROM pg_database WHERE "
                   "datname=current_database())");

// On the server, the condition under which a statement taking the tables
// goes ahead: no other session queued for one of them ahead of this
// connection, or this computer holding table locks already. Read in the
// statement that takes the tables, so nothing is added to the way there.
QString inTurno(qsizetype n) {
    return QStringLiteral(" AND (NOT EXISTS (SELECT 1 FROM pg_locks WHERE %1 AND granted AND pid<>pg_backend_pid() "
                          "AND classid IN (%2) AND (objid::bigint, pid) < (CAST(? AS bigint), pg_backend_pid())) "
                          "OR EXISTS (SELECT 1 FROM LOCKS WHERE COMPUTER=? AND TABELLA<>? AND TABELLA NOT LIKE ?))")
        .arg(kPostiServer, QStringLiteral("?,").repeated(n).chopped(1));
}
QVariantList valoriTurno(const Connection& conn, const QStringList& tabelle) {
    QVariantList v;
    for (const QString& t : tabelle)
        v << chiaveCoda(t);
    v << static_cast<qlonglong>(turnoDi(conn)) << NomeComputer() << NomeEseguibile()
      << kPrefissoRiserva + QLatin1Char('%');
    return v;
}

// The embedded database's file; empty on the server or without a file name.
// Its folder is resolved through the file system: once for a connection
// string, not at every save that looks at the queue.
QString fileDatabase(Connection& conn) {
    if (conn.engine() != Engine::SQLite)
        return {};
    thread_local QString stringa;
    thread_local QString file;
    if (stringa.isNull() || conn.connectionString() != stringa) {
        const QString dati = DatiDellaConnessione(conn.connectionString());
        const bool nome = dati.startsWith(QLatin1String("file ")) && !dati.endsWith(QLatin1Char('/'));
        file = nome ? dati.mid(5) : QString();
        stringa = conn.connectionString();
    }
    return file;
}

QString cartellaCoda(Connection& conn) {
    const QString f = fileDatabase(conn);
    return f.isEmpty() ? f : f + QStringLiteral("-attese");
}

QString nomePosto(const QString& computer) {
    return QString::fromLatin1(
               QCryptographicHash::hash(computer.toUpper().toUtf8(), QCryptographicHash::Sha1).toHex().left(16)) +
           QStringLiteral(".attesa");
}

// A lock on the file taken within a fifth of a second, or none: another
// process holds it for a moment only, and the wait must not hang on it.
bool bloccaFile(int fd, int modo) {
    for (int i = 0; i < 200; ++i) {
        if (::flock(fd, modo | LOCK_NB) == 0)
            return true;
        ::usleep(1000);
    }
    return false;
}

// On the embedded engine, whether this computer holds table locks already.
bool tieneTabelle(Connection& conn) {
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE COMPUTER=? AND TABELLA<>? AND TABELLA NOT "
                                      "LIKE ?"),
                       {NomeComputer(), NomeEseguibile(), kPrefissoRiserva + QLatin1Char('%')})
               .toLongLong() > 0;
}

} // namespace

PostoInCoda::~PostoInCoda() {
    lascia();
}

bool PostoInCoda::prendi(Connection& conn, const QStringList& tabelle) {
    lascia();
    if (tabelle.isEmpty())
        return false;
    m_conn = &conn;
    if (conn.engine() == Engine::PostgreSQL) {
        bool rimasto;
        {
            QMutexLocker l(&g_codaMutex);
            rimasto = postiRimasti().remove(&conn);
        }
        // A place an earlier give-up could not return holds nobody back
        // any longer: this connection has no other session locks.
        if (rimasto)
            conn.execute(QStringLiteral("SELECT pg_advisory_unlock_all()"));
        QList<int> chiavi;
        QStringList righe;
        QVariantList valori;
        for (const QString& t : tabelle) {
            const int k = chiaveCoda(t);
            if (chiavi.contains(k))
                continue;
            chiavi << k;
            righe << QStringLiteral("(?)");
            valori << k;
        }
        // Behind every place there is now; two taken at the same moment
        // share a number and go in the order of their sessions.
        Recordset rs;
        rs.open(QStringLiteral("SELECT T.N, bool_and(pg_try_advisory_lock_shared(CAST(H.K AS integer), CAST(T.N AS "
                               "integer))) FROM (VALUES %1) AS H(K) CROSS JOIN (SELECT COALESCE(MAX(objid::bigint), 0) "
                               "+ 1 AS N FROM pg_locks WHERE %2) AS T GROUP BY T.N")
                    .arg(righe.join(QLatin1Char(',')), kPostiServer),
                conn, cursortype::ForwardOnly, locktype::ReadOnly, valori);
        if (rs.eof())
            return false;
        m_turno = rs.value(0).toLongLong();
        m_chiavi = chiavi;
    } else {
        const QString cartella = cartellaCoda(conn);
        if (cartella.isEmpty())
            return false;
        const QByteArray dir = QFile::encodeName(cartella);
        if (::mkdir(dir.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        // The turns are numbered in one file, under its lock.
        const int numeri = ::open((dir + "/turni").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (numeri < 0)
            return false;
        int64_t n = 0;
        if (!bloccaFile(numeri, LOCK_EX)) {
            ::close(numeri);
            return false;
        }
        if (::pread(numeri, &n, sizeof n, 0) != static_cast<ssize_t>(sizeof n))
            n = 0;
        ++n;
        const bool scritto = ::pwrite(numeri, &n, sizeof n, 0) == static_cast<ssize_t>(sizeof n);
        ::close(numeri);
        if (!scritto)
            return false;
        // Written aside and put in place locked: nobody sees it unlocked
        // while its process lives.
        const QString file = cartella + QLatin1Char('/') + nomePosto(NomeComputer());
        const QByteArray provvisorio = QFile::encodeName(file + QLatin1Char('.') + QString::number(::getpid()));
        const int fd = ::open(provvisorio.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        QByteArray testo = QByteArray::number(static_cast<qlonglong>(n)) + '\n' + NomeComputer().toUtf8() + '\n';
        for (const QString& t : tabelle)
            testo += t.toUpper().toUtf8() + '\n';
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
            ::write(fd, testo.constData(), static_cast<size_t>(testo.size())) != testo.size() ||
            ::rename(provvisorio.constData(), QFile::encodeName(file).constData()) != 0) {
            ::unlink(provvisorio.constData());
            ::close(fd);
            return false;
        }
        m_fd = fd;
        m_file = file;
        m_turno = n;
    }
    QMutexLocker l(&g_codaMutex);
    turni().insert(&conn, m_turno);
    return true;
}

void PostoInCoda::lascia() {
    if (m_turno <= 0)
        return;
    {
        QMutexLocker l(&g_codaMutex);
        turni().remove(m_conn);
    }
    if (m_fd >= 0) {
        // Only the file this place put there: a later copy of this computer
        // may have put its own in its stead.
        struct stat mio {}, ora {};
        const QByteArray nome = QFile::encodeName(m_file);
        if (::fstat(m_fd, &mio) == 0 && ::stat(nome.constData(), &ora) == 0 && mio.st_ino == ora.st_ino &&
            mio.st_dev == ora.st_dev)
            ::unlink(nome.constData());
        ::close(m_fd);
        m_fd = -1;
    } else if (m_conn) {
        QVariantList valori{static_cast<qlonglong>(m_turno)};
        QStringList righe;
        for (const int k : m_chiavi) {
            righe << QStringLiteral("(?)");
            valori << k;
        }
        try {
            m_conn->execute(QStringLiteral("SELECT pg_advisory_unlock_shared(CAST(H.K AS integer), CAST(? AS integer)) "
                                           "FROM (VALUES %1) AS H(K)")
                                .arg(righe.join(QLatin1Char(','))),
                            valori);
        } catch (const std::exception&) {
            m_conn->clearErrors();
            QMutexLocker l(&g_codaMutex);
            postiRimasti().insert(m_conn);
        }
    }
    m_turno = 0;
    m_chiavi.clear();
    m_file.clear();
    m_conn = nullptr;
}

bool PrecedutoInCoda(Connection& conn, const QStringList& tabelle) {
    const QString cartella = cartellaCoda(conn);
    if (cartella.isEmpty() || tabelle.isEmpty())
        return false;
    const QByteArray dir = QFile::encodeName(cartella);
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return false;
    const QString computer = NomeComputer();
    const QByteArray mio = QFile::encodeName(nomePosto(computer));
    const int64_t turno = turnoDi(conn);
    bool avanti = false;
    while (!avanti) {
        const dirent* e = ::readdir(d);
        if (!e)
            break;
        const QByteArray nome(e->d_name);
        if (!nome.endsWith(".attesa") || nome == mio)
            continue;
        const int fd = ::open((dir + '/' + nome).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A place whose process is gone is nobody's.
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            ::close(fd);
            continue;
        }
        char buf[4096];
        const ssize_t letti = ::pread(fd, buf, sizeof buf, 0);
        ::close(fd);
        if (letti <= 0)
            continue;
        const QList<QByteArray> righe = QByteArray(buf, letti).split('\n');
        if (righe.size() < 3 || righe[0].toLongLong() >= turno ||
            QString::fromUtf8(righe[1]).compare(computer, Qt::CaseInsensitive) == 0)
            continue;
        for (qsizetype i = 2; i < righe.size() && !avanti; ++i)
            avanti = !righe[i].isEmpty() && tabelle.contains(QString::fromUtf8(righe[i]), Qt::CaseInsensitive);
    }
    ::closedir(d);
    return avanti;
}

bool BloccaTabella(Connection& conn, const QString& tabella) {
    SegnaPresenza(conn);
    const bool marker = tabella == NomeEseguibile();
    if (!marker && TabellaBloccata(conn, tabella, false))
        return false;

    while (true) {
        try {
            conn.execute(lockInsert(conn), {NomeComputer(), gOperatore, tabella});
            break;
        } catch (const RuntimeError& e) {
            const Outcome o = onLockError(e);
            if (o == Outcome::Retry)
                continue;
            // A refused insert is no lock, whatever the reason.
            return false;
        }
    }

    if (marker)
        return true;
    if (!TabellaBloccata(conn, tabella, false))
        return true;
    // Another computer inserted at the same moment: both back off.
    while (true) {
        try {
            conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=? AND TABELLA=?"), {NomeComputer(), tabella});
            break;
        } catch (const RuntimeError& e) {
            const Outcome o = onLockError(e);
            if (o == Outcome::Retry)
                continue;
            break;
        }
    }
    return false;
}

bool BloccataDaAltri(Connection& conn, const QStringList& tabelle) {
    if (tabelle.isEmpty())
        return false;
    // A computer queued for them comes first: the tables are taken the
    // usual way, in turn.
    if (PrecedutoInCoda(conn, tabelle))
        return true;
    QVariantList valori{NomeComputer()};
    for (const QString& t : tabelle)
        valori << t;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE COMPUTER<>? AND TABELLA IN (%1)")
                      .arg(QStringLiteral("?,").repeated(tabelle.size()).chopped(1));
    // On the server the queue is the sessions' places, read in the same
    // statement.
    if (conn.engine() == Engine::PostgreSQL) {
        sql = QStringLiteral("SELECT (%1) + (SELECT COUNT(*) FROM pg_locks WHERE %2 AND granted AND "
                             "pid<>pg_backend_pid() AND classid IN (%3) AND (objid::bigint, pid) < "
                             "(CAST(? AS bigint), pg_backend_pid()))")
                  .arg(sql, kPostiServer, QStringLiteral("?,").repeated(tabelle.size()).chopped(1));
        for (const QString& t : tabelle)
            valori << chiaveCoda(t);
        valori << static_cast<qlonglong>(turnoDi(conn));
    }
    return conn.scalar(sql, valori).toLongLong() > 0;
}

bool BloccaTabelle(Connection& conn, const QStringList& tabelle, QStringList* tenute) {
    if (tabelle.isEmpty())
        return true;
    SegnaPresenza(conn);
    const QString computer = NomeComputer();
    QStringList marche, righe;
    QVariantList altri{computer}, nuove;
    for (const QString& t : tabelle) {
        marche << QStringLiteral("?");
        righe << QStringLiteral("(?,?,?)");
        altri << t;
        nuove << computer << gOperatore << t;
    }
    const QString elenco = marche.join(QLatin1Char(','));
    // On the embedded engine a write waits for the one writer there is, up
    // to the whole lock wait when that writer is a save holding its tables,
    // while a read goes past it: tables another computer holds are seen
    // without waiting for the write lock.
    if (conn.engine() == Engine::SQLite) {
        Recordset rs;
        rs.open(QStringLiteral("SELECT COMPUTER, TABELLA FROM LOCKS WHERE TABELLA IN (%1)").arg(elenco), conn,
                cursortype::ForwardOnly, locktype::ReadOnly, altri.mid(1));
        QStringList proprie;
        bool altrui = false;
        for (; !rs.eof(); rs.moveNext()) {
            if (rs.text(QStringLiteral("COMPUTER")).compare(computer, Qt::CaseInsensitive) != 0)
                altrui = true;
            else
                proprie << rs.text(QStringLiteral("TABELLA"));
        }
        // Another computer queued ahead of this one comes first, unless this
        // one holds table locks it may be waiting for.
        if (altrui || (proprie.isEmpty() && PrecedutoInCoda(conn, tabelle) && !tieneTabelle(conn))) {
            if (tenute) {
                tenute->clear();
                for (const QString& t : tabelle)
                    if (proprie.contains(t, Qt::CaseInsensitive) && !tenute->contains(t)) *tenute << t;
            }
            return false;
        }
    }
    // The check and the insert are one statement: on the server each
    // statement is a round trip, on the embedded engine a durable commit.
    // No row is written while another computer holds one of the tables.
    QString inserisci =
        QStringLiteral("INSERT INTO LOCKS (COMPUTER,%1,TABELLA) SELECT column1, column2, column3 FROM (VALUES %2) AS N "
                       "WHERE NOT EXISTS (SELECT 1 FROM LOCKS WHERE COMPUTER<>? AND TABELLA IN (%3))")
            .arg(conn.quoteName(QStringLiteral("USER")), righe.join(QLatin1Char(',')), elenco);
    std::vector<ServerStatement> passi;
    if (tenute) {
        passi.push_back({QStringLiteral("SELECT TABELLA FROM LOCKS WHERE COMPUTER=? AND TABELLA IN (%1)").arg(elenco),
                         altri});
        inserisci += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM LOCKS WHERE COMPUTER=N.column1 AND "
                                    "TABELLA=N.column3)");
    }
    QVariantList valoriInserisci = nuove + altri;
    if (conn.engine() == Engine::PostgreSQL) {
        inserisci += inTurno(tabelle.size());
        valoriInserisci << valoriTurno(conn, tabelle);
    }
    passi.push_back({inserisci, valoriInserisci});
    // Read once the insert is committed: another computer inserting at the
    // same moment is seen by one of the two checks at least.
    passi.push_back({QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE COMPUTER<>? AND TABELLA IN (%1)").arg(elenco),
                     altri, true});
    const std::vector<ServerOutcome> esiti = conn.runTogether(passi);
    QStringList mie = tabelle;
    if (tenute) {
        tenute->clear();
        for (const QVariant& v : esiti.front().firstColumn)
            for (const QString& t : tabelle)
                if (t.compare(v.toString(), Qt::CaseInsensitive) == 0 && !tenute->contains(t))
                    *tenute << t;
        for (const QString& t : *tenute)
            mie.removeAll(t);
    }
    if (mie.isEmpty())
        return true;
    const int64_t prese = esiti.at(esiti.size() - 2).rows;
    if (prese == 0)
        return false;
    if (esiti.back().firstColumn.value(0).toLongLong() == 0)
        return true;
    // Another computer inserted at the same moment: both back off, each
    // leaving what it held before.
    QVariantList mieValori{computer};
    for (const QString& t : mie)
        mieValori << t;
    conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=? AND TABELLA IN (%1)")
                     .arg(QStringLiteral("?,").repeated(mie.size()).chopped(1)),
                 mieValori);
    return false;
}

bool BloccaTabelleInApertura(Connection& conn, const QStringList& elencoTabelle) {
    QStringList tabelle;
    for (const QString& t : elencoTabelle)
        if (!t.isEmpty() && !tabelle.contains(t, Qt::CaseInsensitive))
            tabelle << t;
    if (tabelle.isEmpty() || !conn.readsAhead())
        return false;
    const QString computer = NomeComputer();
    QStringList righe;
    QVariantList nuove;
    QVariantList elenco;
    for (const QString& t : tabelle) {
        righe << QStringLiteral("(?,?,?)");
        nuove << computer << gOperatore << t;
        elenco << t;
    }
    const QString marche = QStringLiteral("?,").repeated(tabelle.size()).chopped(1);
    // Nothing is written while another computer holds one of the tables; a
    // table this computer holds already stays as it is.
    // Nor while another computer is queued for one of them ahead of this one.
    const QString inserisci =
        QStringLiteral("INSERT INTO LOCKS (COMPUTER,%1,TABELLA) SELECT column1, column2, column3 FROM (VALUES %2) AS N "
                       "WHERE NOT EXISTS (SELECT 1 FROM LOCKS WHERE COMPUTER<>? AND TABELLA IN (%3)) "
                       "AND NOT EXISTS (SELECT 1 FROM LOCKS WHERE COMPUTER=N.column1 AND TABELLA=N.column3)")
            .arg(conn.quoteName(QStringLiteral("USER")), righe.join(QLatin1Char(',')), marche) +
        inTurno(tabelle.size());
    // Read once the insert is committed: of two computers inserting at the
    // same moment one sees the other at least. A division by zero is the
    // plainest failure a statement can give without a function of its own:
    // it stops the rest of the round trip (the reads and the counters), and
    // no counter row is waited for while the tables are busy.
    const QString verifica =
        QStringLiteral("SELECT 1 / (CASE WHEN EXISTS (SELECT 1 FROM LOCKS WHERE COMPUTER<>? AND TABELLA IN (%1)) "
                       "OR (SELECT COUNT(DISTINCT TABELLA) FROM LOCKS WHERE COMPUTER=? AND TABELLA IN (%1)) < ? "
                       "THEN 0 ELSE 1 END)")
            .arg(marche);
    QVariantList valori{computer};
    valori << elenco << computer << elenco << static_cast<qlonglong>(tabelle.size());
    return conn.queueAtOpening({senzaAttesaDelDisco(),
                                {inserisci, nuove + QVariantList{computer} + elenco + valoriTurno(conn, tabelle)}},
                               {verifica, valori});
}

void RitiraBlocchi(Connection& conn, const QStringList& tabelle) {
    if (tabelle.isEmpty())
        return;
    QVariantList valori{NomeComputer()};
    for (const QString& t : tabelle)
        valori << t;
    conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=? AND TABELLA IN (%1)")
                     .arg(QStringLiteral("?,").repeated(tabelle.size()).chopped(1)),
                 valori);
}

void SbloccaTabella(Connection& conn, const QString& tabella) {
    conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=? AND TABELLA=?"), {NomeComputer(), tabella});
}

namespace {
const QString kSbloccaTabelle =
    QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=? AND TABELLA<>? AND TABELLA NOT LIKE ?");
QVariantList valoriSblocco() {
    return {NomeComputer(), NomeEseguibile(), kPrefissoRiserva + QLatin1Char('%')};
}
}

void SbloccaTabelle(Connection& conn) {
    conn.execute(kSbloccaTabelle, valoriSblocco());
}

void SbloccaTabelleConLaTransazione(Connection& conn, const std::function<void()>& nonRiuscito) {
    conn.executeLaterOptional(kSbloccaTabelle, valoriSblocco(), [nonRiuscito](const DbError&) { nonRiuscito(); });
}

void SbloccaComputer(Connection& conn) {
    conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=?"), {NomeComputer()});
}

QString NomeApplicazione(const QString& computer) {
    // The server keeps printable ASCII only, each other byte as "?", and
    // cuts the name at 63 bytes; quotes, backslashes and semicolons would
    // need escaping in the connection options, so they become "?" too.
    QByteArray nome = QByteArrayLiteral("Banconova ") + computer.toUtf8();
    for (char& c : nome)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126 || c == '\'' || c == '\\' ||
            c == ';')
            c = '?';
    return QString::fromLatin1(nome.left(63));
}

namespace {

QString marche(qsizetype n) { return QStringLiteral("?,").repeated(n).chopped(1); }

QStringList primaColonna(Connection& conn, const QString& sql, const QVariantList& valori) {
    Recordset rs;
    rs.open(sql, conn, cursortype::ForwardOnly, locktype::ReadOnly, valori);
    QStringList out;
    for (; !rs.eof(); rs.moveNext())
        out << rs.text(rs.fieldName(0));
    return out;
}

} // namespace

QStringList DetentoriTabelle(Connection& conn, const QStringList& tabelle) {
    if (tabelle.isEmpty())
        return {};
    QVariantList valori{NomeComputer()};
    for (const QString& t : tabelle)
        valori << t;
    return primaColonna(conn,
                        QStringLiteral("SELECT DISTINCT COMPUTER FROM LOCKS WHERE COMPUTER<>? AND TABELLA IN (%1) "
                                       "ORDER BY COMPUTER")
                            .arg(marche(tabelle.size())),
                        valori);
}

void setRimozioneBlocchiAbbandonati(bool attiva) { g_rimozioneAbbandonati = attiva; }

namespace {

// The presence file of a computer on the embedded database the connection
// reaches; empty on the server or without a file name.
QString filePresenza(Connection& conn, const QString& computer) {
    const QString dati = fileDatabase(conn);
    if (dati.isEmpty())
        return {};
    const QByteArray nome =
        QCryptographicHash::hash(computer.toUpper().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return dati + QStringLiteral("-postazione-") + QString::fromLatin1(nome) + QStringLiteral(".lock");
}

// The presence files this process holds, by path: held to its end.
QMutex g_presenzeMutex;
QHash<QString, int>& presenze() {
    static QHash<QString, int> p;
    return p;
}

// The rows of a computer on the embedded engine whose presence file no live
// process holds. A missing file tells nothing: the computer never marked its
// presence here (an older program, another machine's folder), so its rows
// stay. The file stays locked while the rows go, so the computer cannot come
// back in between.
bool rimuoviSeAssente(Connection& conn, const QString& computer) {
    const QString percorso = filePresenza(conn, computer);
    if (percorso.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(percorso).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool tolte = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        try {
            tolte = conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=?"), {computer}) > 0;
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    ::close(fd);
    return tolte;
}

} // namespace

void SegnaPresenza(Connection& conn) {
    const QString percorso = filePresenza(conn, NomeComputer());
    if (percorso.isEmpty())
        return;
    QMutexLocker l(&g_presenzeMutex);
    if (presenze().contains(percorso))
        return;
    const int fd = ::open(QFile::encodeName(percorso).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // Another workstation checking this one holds the file for a moment only.
    for (int i = 0; i < 200; ++i) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            presenze().insert(percorso, fd);
            return;
        }
        ::usleep(1000);
    }
    ::close(fd); // tried again at the next lock
}

std::vector<BlocchiAbbandonati> RimuoviBlocchiAbbandonati(Connection& conn, const QStringList& tabelle) {
    std::vector<BlocchiAbbandonati> rimossi;
    if (!g_rimozioneAbbandonati || tabelle.isEmpty())
        return rimossi;
    if (conn.engine() != Engine::PostgreSQL && conn.engine() != Engine::SQLite)
        return rimossi;
    if (conn.engine() == Engine::SQLite) {
        const QStringList detentori = DetentoriTabelle(conn, tabelle);
        for (const QString& computer : detentori) {
            const QStringList righe =
                primaColonna(conn, QStringLiteral("SELECT TABELLA FROM LOCKS WHERE COMPUTER=? ORDER BY TABELLA"),
                             {computer});
            if (rimuoviSeAssente(conn, computer))
                rimossi.push_back({computer, righe});
        }
        return rimossi;
    }
    // The holders and the connections there are, read in one round trip.
    QVariantList valori{NomeComputer()};
    for (const QString& t : tabelle)
        valori << t;
    Recordset rs;
    rs.open(QStringLiteral("SELECT DISTINCT 1 AS K, CAST(COMPUTER AS text) AS V FROM LOCKS WHERE COMPUTER<>? AND "
                           "TABELLA IN (%1) UNION ALL SELECT 2, CAST(application_name AS text) FROM pg_stat_activity "
                           "WHERE datname=current_database() ORDER BY 1, 2")
                .arg(marche(tabelle.size())),
            conn, cursortype::ForwardOnly, locktype::ReadOnly, valori);
    QStringList detentori, vivi;
    for (; !rs.eof(); rs.moveNext())
        (rs.value(0).toInt() == 1 ? detentori : vivi) << rs.text(QStringLiteral("V"));
    for (const QString& computer : detentori) {
        const QString nome = NomeApplicazione(computer.toUpper());
        if (vivi.contains(nome))
            continue;
        const QStringList righe =
            primaColonna(conn, QStringLiteral("SELECT TABELLA FROM LOCKS WHERE COMPUTER=? ORDER BY TABELLA"), {computer});
        // Checked again as the rows go: a computer that connects meanwhile
        // keeps them.
        const int64_t tolte = conn.execute(
            QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=? AND NOT EXISTS (SELECT 1 FROM pg_stat_activity "
                           "WHERE datname=current_database() AND application_name=?)"),
            {computer, nome});
        if (tolte > 0)
            rimossi.push_back({computer, righe});
    }
    return rimossi;
}

QString DatiDellaConnessione(const QString& connectionString) {
    const ConnectionString cs(connectionString);
    const int32_t tipo = TipoSqlDelProvider(cs.value(QStringLiteral("Provider")));
    if (tipo == tiposql::PostgreSQL || tipo == tiposql::SqlServer) {
        QString host = cs.value({"Server", "Host", "Data Source"});
        QString port = cs.value(QStringLiteral("Port"));
        if (host.contains(QLatin1Char(','))) {
            port = host.section(QLatin1Char(','), 1).trimmed();
            host = host.section(QLatin1Char(','), 0, 0).trimmed();
        }
        if (port.toInt() <= 0) port = QStringLiteral("5432");
        return QStringLiteral("server %1:%2/%3")
            .arg(host.toLower(), QString::number(port.toInt()), cs.value({"Initial Catalog", "Database"}));
    }
    // The folder as the system resolves it (links, "..", a relative path),
    // the file name as written.
    const QFileInfo file(cs.value({"Data Source", "Database"}));
    QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) folder = QDir::cleanPath(file.absolutePath());
    return QStringLiteral("file ") + folder + QLatin1Char('/') + file.fileName();
}

CopiaUnica::~CopiaUnica() {
    lascia();
}

bool CopiaUnica::prendi(const QString& connectionString) {
    const QString chiave = NomeComputer() + QLatin1Char('\n') + DatiDellaConnessione(connectionString);
    if (presa() && chiave == m_chiave) return true;
    lascia();
    // One file per computer and data, in this computer's temporary folder,
    // shared by all its users.
    const QByteArray hash = QCryptographicHash::hash(chiave.toUtf8(), QCryptographicHash::Sha1).toHex();
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QStringLiteral("/banconova-copia-") +
                                              QString::fromLatin1(hash) + QStringLiteral(".lock"));
    // Opened for reading only, so a file another user created serves too.
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::fchmod(fd, 0644);
    }
    // Without the file there is no way to tell: the copy is not held back.
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_chiave = chiave;
    return true;
}

void CopiaUnica::lascia() {
    if (m_fd < 0) return;
    ::close(m_fd); // closing frees the lock
    m_fd = -1;
    m_chiave.clear();
}

} // namespace bn::db
