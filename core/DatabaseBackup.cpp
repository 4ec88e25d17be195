/*
 * Copies the embedded SQLite file and, once a copy is verified, clears old closed records from the
 * working database. Both entry points turn server databases away, build a time-stamped target name
 * and call copiaDatabase, which fills a .part file, checks it with verifica and renames it.
 * PuliziaProgressiva then has pulisci delete only rows found in that copy, so the copy has to come
 * first. The helpers throw RuntimeError; the entry points keep it in pending and show it once at
 * the end.
 */
#include "core/DatabaseBackup.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/PrivateFiles.h"
#include "core/ProgramState.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/SqlDialect.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sqlite3.h>

namespace bn {
namespace {

constexpr int32_t kDiskFull = 61;
constexpr int32_t kFileAccess = 75;
constexpr int32_t kDamagedDatabase = 3049;

const QString kNotAvailableBackup = QStringLiteral(
    "Backup non disponibile: il database è sul server PostgreSQL. Usare le copie di sicurezza del server.");
const QString kNotAvailableCleanup =
    QStringLiteral("Pulizia progressiva non disponibile: il database è sul server PostgreSQL.");

void avviso(const QString& text) {
    if (gMsg)
        gMsg->MsgBox(text, 8, QString(), 0, false);
    else
        MsgBoxSistema(text, mb::OKOnly);
}

// Year first and a 24-hour clock, so the names sort by time. Two copies made in one folder within
// the same second share a name, and the later replaces the earlier.
QString timeStamp() {
    return Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
}

bool isServer(const QString& connectionString) {
    const int32_t tipo =
        db::TipoSqlDelProvider(db::ConnectionString(connectionString).value(QStringLiteral("Provider")));
    return tipo == db::tiposql::PostgreSQL || tipo == db::tiposql::SqlServer;
}

// One SQLite handle, closed on every way out.
class Handle {
public:
    Handle() = default;
    ~Handle() {
        if (m_db) sqlite3_close_v2(m_db);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // sqlite3_open_v2 usually sets a handle even when it fails, and the destructor then releases
    // it. Pass only an empty Handle: one already open would be overwritten without being closed.
    sqlite3** out() { return &m_db; }
    sqlite3* get() const { return m_db; }
    void close() {
        if (m_db) sqlite3_close_v2(m_db);
        // Nulling the pointer keeps the destructor from closing the handle a second time.
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

[[noreturn]] void failCopy(int rc, const QString& what) {
    int32_t number = kFileAccess;
    // The low byte is the primary result code, so extended codes land in the same case: 1032
    // (SQLITE_READONLY_DBMOVED) & 0xFF is 8, SQLITE_READONLY, and gives PermissionDenied. Codes
    // not listed, SQLITE_BUSY among them, stay kFileAccess.
    switch (rc & 0xFF) {
    case SQLITE_FULL:
        number = kDiskFull;
        break;
    case SQLITE_PERM:
    case SQLITE_READONLY:
        number = err::PermissionDenied;
        break;
    default:
        break;
    }
    throw RuntimeError(number, what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errstr(rc)));
}

void open(Handle& h, const QString& path, int flags) {
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), h.out(), flags, nullptr);
    if (rc != SQLITE_OK) failCopy(rc, QStringLiteral("Impossibile aprire '%1'").arg(path));
    // Waits up to 10 seconds on another connection's lock before a call gives up with SQLITE_BUSY.
    sqlite3_busy_timeout(h.get(), 10000);
}

void exec(Handle& h, const char* sql, const QString& what) {
    const int rc = sqlite3_exec(h.get(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) failCopy(rc, what);
}

// The copy opens, passes the engine's integrity check and holds the tables.
void verifica(const QString& path, const QStringList& requiredTables) {
    Handle h;
    open(h, path, SQLITE_OPEN_READONLY);
    const QString damaged = QStringLiteral("La copia '%1' non è integra").arg(path);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h.get(), "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK)
        throw RuntimeError(kDamagedDatabase,
                           damaged + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(h.get())));
    QString result;
    // Only the first row is read: a sound file gives the single row "ok", a damaged one its first
    // problem. When the step gives no row, result stays empty and the copy is refused as well.
    if (sqlite3_step(st) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (result != QLatin1String("ok"))
        throw RuntimeError(kDamagedDatabase, damaged + QStringLiteral(": ") + result);
    for (const QString& table : requiredTables) {
        st = nullptr;
        sqlite3_prepare_v2(h.get(),
                           "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE", -1,
                           &st, nullptr);
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        if (!found)
            throw RuntimeError(kDamagedDatabase, damaged + QStringLiteral(": manca la tabella ") + table);
    }
}

// Today's midnight in the placeholder form of the dialect rewriting.
QString oggi() {
    return Format(Clock::today(), QStringLiteral("dd/mm/yyyy"));
}

QString parse(const QString& sql, int32_t tipo) {
    const QString out = db::ParseSQL(sql, tipo);
    if (out.isEmpty())
        throw RuntimeError(err::InvalidCall, QStringLiteral("Istruzione SQL non valida: ") + sql);
    return out;
}

// The deletions of the clean-up, limited to the rows the copy holds.
void pulisci(db::Connection& conn, const QString& copy) {
    const int32_t tipo = conn.tipoSql();
    const QString today = oggi();
    // The copy is attached as progressivo. Table names without that prefix mean the working
    // database, because SQLite looks in main before attached databases.
    conn.execute(QStringLiteral("ATTACH DATABASE ? AS progressivo"), {copy});
    try {
        db::Transaction tx(conn);
        // Cash goes first, then headers, then rows, as each step depends on the one before. Take a
        // closed document 7 of yesterday, held in the copy: once its paid cash row is deleted
        // here, nothing points at its header, so the header can go and then its rows. Were that
        // cash row unpaid, it would stay and keep the header and rows with it.
        conn.execute(parse(
            QStringLiteral("DELETE FROM CASSA WHERE @DATE(CA_DATA<") + today +
                QStringLiteral(") AND CA_PAGATO<>0 "
                               "AND (CA_CODPV, CA_ID) IN (SELECT CA_CODPV, CA_ID FROM progressivo.CASSA)"),
            tipo));
        // COALESCE turns a null type or state into '', because a null comparison could make the
        // whole NOT (...) null and the row would never be deleted. An order of kind O in state E
        // may go; one with a null state stays. The IS NOT NULL filter matters too: a single null
        // in a NOT IN list would stop every deletion.
        conn.execute(parse(
            QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE @DATE(TV_DATORA<") + today +
                QStringLiteral(
                    ") AND NOT ("
                    "COALESCE(TV_TIPODOC,'')='V' "
                    "OR (COALESCE(TV_TIPODOC,'') IN ('O','C') AND COALESCE(TV_STATO,'')<>'E') "
                    "OR (COALESCE(TV_TIPODOC,'')='D' AND COALESCE(TV_STATO,'')<>'F') "
                    "OR (COALESCE(TV_TIPODOC,'')='B' AND COALESCE(TV_STATO,'')<>'U')) "
                    "AND TV_ID NOT IN (SELECT CA_ID_VEN FROM CASSA WHERE CA_ID_VEN IS NOT NULL) "
                    "AND (TV_CODPV, TV_ID) IN (SELECT TV_CODPV, TV_ID FROM progressivo.MOVIMENTI_TESTATE)"),
            tipo));
        conn.execute(QStringLiteral(
            "DELETE FROM MOVIMENTI_RIGHE WHERE RV_ID NOT IN (SELECT TV_ID FROM MOVIMENTI_TESTATE) "
            "AND (RV_CODPV, RV_ID, RV_RIGA) IN (SELECT RV_CODPV, RV_ID, RV_RIGA FROM "
            "progressivo.MOVIMENTI_RIGHE)"));
        tx.commit();
    } catch (...) {
        // tx is destroyed on leaving the try block, before this DETACH runs. A failing DETACH is
        // swallowed so that the throw below passes on the first error.
        try {
            conn.execute(QStringLiteral("DETACH DATABASE progressivo"));
        } catch (...) {
        }
        throw;
    }
    conn.execute(QStringLiteral("DETACH DATABASE progressivo"));
}

} // namespace

// Other database types give an empty string, which copiaDatabase answers with FileNotFound.
QString fileDatabase(const QString& connectionString) {
    const db::ConnectionString cs(connectionString);
    const int32_t tipo = db::TipoSqlDelProvider(cs.value(QStringLiteral("Provider")));
    if (tipo != db::tiposql::SQLite && tipo != db::tiposql::Jet) return {};
    return cs.value({"Data Source", "Database"});
}

void copiaDatabase(const QString& source, const QString& target, const QStringList& requiredTables) {
    if (source.isEmpty() || !QFileInfo(source).isFile())
        throw RuntimeError(err::FileNotFound, RuntimeError::standardDescription(err::FileNotFound) +
                                                  QStringLiteral(" '") + source + QLatin1Char('\''));
    // The temporary file sits in the target's own folder, so the rename need not cross file
    // systems. One left behind by an interrupted run is removed first.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    try {
        // The copy holds what the database holds: it is the user's alone.
        if (!creaFilePrivato(part)) {
            // errno is read at once, before another call can change it.
            const int code = errno;
            const int32_t number = code == EACCES || code == EPERM ? err::PermissionDenied
                                   : code == ENOSPC                ? kDiskFull
                                                                   : kFileAccess;
            throw RuntimeError(number, QStringLiteral("Impossibile scrivere '%1': %2")
                                           .arg(part, QString::fromLocal8Bit(std::strerror(code))));
        }
        {
            // Both handles are closed when this block ends, also by an exception, so the file is
            // no longer open here when verifica checks it or the handler below removes it.
            Handle src;
            Handle dst;
            open(src, source, SQLITE_OPEN_READWRITE);
            open(dst, part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            sqlite3_backup* backup = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
            if (!backup)
                failCopy(sqlite3_errcode(dst.get()), QStringLiteral("Copia del database non riuscita"));
            // -1 copies all pages in a single step, so no other writer can get in between parts of
            // the copy. Success is SQLITE_DONE, not SQLITE_OK.
            const int rc = sqlite3_backup_step(backup, -1);
            // Finished before rc is looked at, so the backup object is freed on failure too.
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE) failCopy(rc, QStringLiteral("Copia del database non riuscita"));
            // The copy stands alone: one file, without a write-ahead log.
            exec(dst, "PRAGMA journal_mode=DELETE", QStringLiteral("Copia del database non riuscita"));
            dst.close();
        }
        verifica(part, requiredTables);
        std::error_code ec;
        std::filesystem::rename(part.toStdString(), target.toStdString(), ec);
        if (ec)
            throw RuntimeError(kFileAccess, QStringLiteral("Impossibile scrivere '%1': %2")
                                                .arg(target, QString::fromLocal8Bit(ec.message().c_str())));
    } catch (...) {
        QFile::remove(part);
        QFile::remove(part + QStringLiteral("-journal"));
        throw;
    }
}

bool BackupDatabase(QString& Cartella) {
    // A folder written the other system's way ("E:\") already has its separator.
    if (!Cartella.endsWith(QLatin1Char('/')) && !Cartella.endsWith(QLatin1Char('\\')))
        Cartella += QLatin1Char('/');
    // Matches a bare drive only: "E:" has become "E:/" by now and matches, while a folder on that
    // drive does not and goes on to the test below.
    static const QRegularExpression otherDrive(QStringLiteral("^[A-Za-z]:[\\\\/]$"));
    if (otherDrive.match(Cartella).hasMatch()) {
        avviso(QStringLiteral("Unità di backup non trovato"));
        return false;
    }
    if (!QFileInfo(Cartella).isDir()) {
        avviso(QStringLiteral("Percorso del backup non trovato"));
        return false;
    }
    if (isServer(gConnectionString)) {
        avviso(kNotAvailableBackup);
        return false;
    }
    const QString target = unisciPercorso(Cartella, QStringLiteral("BackupBanconova") + timeStamp());
    std::optional<RuntimeError> pending;
    try {
        copiaDatabase(fileDatabase(gConnectionString), target);
    } catch (const RuntimeError& e) {
        pending = e;
    }
    if (!pending && QFileInfo::exists(target)) {
        avviso(QStringLiteral("Backup effettuato su '") + target + QLatin1Char('\''));
        return true;
    }
    if (pending) MostraErrore(*pending, QStringLiteral("backup del database non effettuato"));
    return false;
}

bool PuliziaProgressiva(const QString& Cartella, db::Connection& Connessione) {
    QString connectionString = Connessione.connectionString();
    if (connectionString.isEmpty()) connectionString = gConnectionString;
    if (isServer(connectionString)) {
        avviso(kNotAvailableCleanup);
        return false;
    }
    const QString target = unisciPercorso(Cartella, QStringLiteral("ProgressivoBanconova") + timeStamp() +
                                                        QStringLiteral(".prg"));
    std::optional<RuntimeError> pending;
    try {
        // These are the tables pulisci reads from the copy; a missing one stops the clean-up
        // before anything is deleted.
        copiaDatabase(fileDatabase(connectionString), target,
                      {QStringLiteral("MOVIMENTI_TESTATE"), QStringLiteral("MOVIMENTI_RIGHE"),
                       QStringLiteral("CASSA")});
    } catch (const RuntimeError& e) {
        pending = e;
    }
    if (!pending) {
        try {
            Connessione.open(connectionString);
            pulisci(Connessione, target);
        } catch (const RuntimeError& e) {
            pending = e;
        }
        // Reached after success and after a RuntimeError alike, even one raised by open.
        Connessione.close();
    }
    if (pending) MostraErrore(*pending, QStringLiteral("pulizia progressiva"));
    return !pending;
}

} // namespace bn
