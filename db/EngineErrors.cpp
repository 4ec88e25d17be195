/*
 * Turns a failed SQLite or PostgreSQL call into a ProviderError: a Jet-style state where one fits,
 * the engine's own code otherwise, and for file and server failures an Italian sentence naming the
 * file or server. Errors of statements enter through classifyEngineError, which picks the engine's
 * mapper; errors of connecting enter through classifyConnectError, which reads the message text.
 * Both paths fill the description and native code first, because the later tests read them. The
 * helpers fileFailure and serverFailure answer true once they have set state and text, and false
 * with the error untouched, so the caller can go on to its fallback. Nothing is kept between
 * calls.
 */
#include "db/EngineErrors.h"

#include "base/RuntimeError.h"

#include <QFileInfo>
#include <QSqlError>

#include <cerrno>

namespace bn::db {
namespace {

// Decides which side of a broken foreign key is reported: a DELETE means related rows still exist,
// another statement means the related row is missing. Only the start of the trimmed text counts,
// so "  delete from t" qualifies.
bool isDelete(const QString& sql) { return sql.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive); }

// The database's own words come first; the driver's text serves only when those are blank, and the
// result is empty if both are.
QString description(const QSqlError& error) {
    QString d = error.databaseText().trimmed();
    if (d.isEmpty())
        d = error.driverText().trimmed();
    return d;
}

// Leaves number and nativeCode alone, so the engine's code stays available for diagnostics after
// the text is replaced.
void set(ProviderError& e, const QString& state, const QString& text) {
    e.sqlState = state;
    e.description = text;
}

// The engine's own words for a failure of the database file say neither which
// file nor why in the user's language.
bool fileFailure(ProviderError& e, int primary, const QString& file) {
    // Without a file name the sentences below would name nothing, so the caller's second switch
    // handles the code instead.
    if (file.isEmpty())
        return false;
    switch (primary) {
    // Both share the Locked state, one of those DbError::isLockConflict recognises.
    case 5: // busy
    case 6: // locked
        set(e, sqlstate::Locked,
            QStringLiteral("Il database '%1' è occupato da un'altra postazione o da un altro programma: riprovare "
                           "tra poco.")
                .arg(file));
        return true;
    // I/O errors that fromSqlite recast as read-only also land here. The number stays
    // ProviderFailure; only the state tells the case.
    case 8: // read-only, however it became so
        set(e, sqlstate::ReadOnly, QStringLiteral("Impossibile aggiornare. Il database '%1' è di sola lettura.").arg(file));
        return true;
    case 10: // I/O error
        set(e, sqlstate::DiskError,
            QStringLiteral("Errore di lettura o scrittura sul disco del database '%1': verificare il disco, lo spazio "
                           "libero e i permessi del file e della sua cartella.")
                .arg(file));
        return true;
    case 11: // damaged
        set(e, sqlstate::Damaged,
            QStringLiteral("Il database '%1' è danneggiato: ripristinarlo da una copia.").arg(file));
        return true;
    case 13: // full
        set(e, sqlstate::DiskFull,
            QStringLiteral("Disco pieno: impossibile scrivere nel database '%1'. Liberare spazio sul disco e "
                           "ripetere l'operazione.")
                .arg(file));
        return true;
    case 14: { // cannot open
        // A relative path is resolved against the current directory, so the message shows the full
        // folder. Folder and file are filled in by one arg call, so a "%2" inside the folder name
        // is not taken for a placeholder.
        const QString folder = QFileInfo(file).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            set(e, sqlstate::FolderNotFound,
                QStringLiteral("Impossibile trovare la cartella '%1' del database '%2'.").arg(folder, file));
        } else {
            set(e, sqlstate::CannotOpen,
                QStringLiteral("Impossibile aprire il file '%1'. Verificare che sia un file e che "
                               "il file e la sua cartella siano accessibili.")
                    .arg(file));
        }
        return true;
    }
    case 26: // not a database
        set(e, sqlstate::NotADatabase, QStringLiteral("Formato di database non riconosciuto '%1'.").arg(file));
        return true;
    default: return false;
    }
}

// Constraint and permission errors are settled before fileFailure, as they do not concern the file
// itself. systemErrno matters only for I/O errors.
ProviderError fromSqlite(const QSqlError& error, const QString& sql, const QString& file, int systemErrno) {
    ProviderError e;
    e.description = description(error);
    e.nativeCode = error.nativeErrorCode();
    bool ok = false;
    const int code = e.nativeCode.toInt(&ok);
    // The low byte of an extended code is its primary code: 2067 & 0xff = 19, a constraint, and
    // 778 & 0xff = 10, an I/O error. A code that is not a number gives -1, which matches no case
    // and ends in the last default.
    int primary = ok ? (code & 0xff) : -1;
    // An I/O error says more by the system's reason: a file or disk made
    // read-only, or a disk with no room left.
    if (primary == 10 && (systemErrno == EROFS || systemErrno == EACCES || systemErrno == EPERM))
        primary = 8;
    else if (primary == 10 && (systemErrno == ENOSPC || systemErrno == EDQUOT))
        primary = 13;
    const QString text = e.description;
    switch (primary) {
    case 19: // constraint
        // The message is tested as well, since a plain 19 does not say which constraint failed. A
        // code such as 1299 (NOT NULL) matches neither test and becomes "SQLITE_1299".
        if (code == 2067 || code == 1555 || text.contains(QLatin1String("UNIQUE constraint")))
            e.sqlState = sqlstate::DuplicateKey;
        else if (code == 787 || text.contains(QLatin1String("FOREIGN KEY constraint")))
            e.sqlState = isDelete(sql) ? sqlstate::RelatedExist : sqlstate::RelatedRequired;
        else
            e.sqlState = QStringLiteral("SQLITE_%1").arg(code);
        return e;
    case 3:  // permission
    case 23: // authorisation
        e.number = err::PermissionDenied;
        e.sqlState = QStringLiteral("SQLITE_%1").arg(code);
        return e;
    default: break;
    }
    if (fileFailure(e, primary, file))
        return e;
    // Busy, locked and read-only get here only when no file name was given. They keep the engine's
    // description, and read-only is then told by its number, PermissionDenied, rather than by the
    // ReadOnly state.
    switch (primary) {
    case 5: // busy
    case 6: // locked
        e.sqlState = sqlstate::Locked;
        return e;
    case 8: // read-only
        e.number = err::PermissionDenied;
        e.sqlState = QStringLiteral("SQLITE_%1").arg(code);
        return e;
    default:
        e.sqlState = ok ? QStringLiteral("SQLITE_%1").arg(code) : e.nativeCode;
        return e;
    }
}

// The client library's words for a connection that is gone; it gives no
// SQLState for them.
bool connectionGone(const QString& text) {
    // Fragments found anywhere in the text, in any case: "FATAL: terminating connection due to
    // administrator command" counts as gone.
    static const char* const words[] = {"server closed the connection", "no connection to the server",
                                        "connection not open",          "could not receive data from server",
                                        "could not send data to server", "terminating connection",
                                        "SSL SYSCALL error",            "connection to server was lost",
                                        "Connection reset by peer",     "Broken pipe"};
    for (const char* w : words)
        if (text.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return false;
}

// The fallback completes the sentences it is put into: "Il server del database non accetta
// connessioni".
QString serverName(const QString& server) { return server.isEmpty() ? QStringLiteral("del database") : server; }

// The failures of the server itself, in Italian and naming the server.
bool serverFailure(ProviderError& e, const QString& state, const QString& server) {
    const QString s = serverName(server);
    // The text is searched only when there is no state; a state the server did send decides by
    // itself. The description must therefore still hold the engine's words at this point.
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
        state == QLatin1String("57P02") || (state.isEmpty() && connectionGone(e.description))) {
        set(e, sqlstate::ServerLost,
            QStringLiteral("Collegamento con il server %1 interrotto: verificare la rete e che il server sia "
                           "avviato, poi ripetere l'operazione.")
                .arg(s));
        return true;
    }
    // Shares the ServerLost state with a broken connection; only the sentence differs.
    if (state == QLatin1String("57P03") || state == QLatin1String("53300")) {
        set(e, sqlstate::ServerLost,
            QStringLiteral("Il server %1 non accetta connessioni in questo momento (in avvio, in arresto o con troppe "
                           "connessioni aperte): riprovare tra poco.")
                .arg(s));
        return true;
    }
    if (state == QLatin1String("53100")) {
        set(e, sqlstate::DiskFull,
            QStringLiteral("Il server %1 ha esaurito lo spazio su disco: liberare spazio sul server e ripetere "
                           "l'operazione.")
                .arg(s));
        return true;
    }
    if (state == QLatin1String("53000") || state == QLatin1String("53200")) {
        set(e, sqlstate::DiskError,
            QStringLiteral("Il server %1 ha esaurito le risorse (memoria): riprovare tra poco.").arg(s));
        return true;
    }
    if (state == QLatin1String("58030")) {
        set(e, sqlstate::DiskError, QStringLiteral("Errore di lettura o scrittura sul disco del server %1.").arg(s));
        return true;
    }
    if (state == QLatin1String("XX001") || state == QLatin1String("XX002")) {
        set(e, sqlstate::Damaged,
            QStringLiteral("Il database sul server %1 è danneggiato: ripristinarlo da una copia.").arg(s));
        return true;
    }
    if (state == QLatin1String("25006")) {
        set(e, sqlstate::ReadOnly,
            QStringLiteral("Impossibile aggiornare. Il database sul server %1 è di sola lettura.").arg(s));
        return true;
    }
    return false;
}

ProviderError fromPostgres(const QSqlError& error, const QString& sql, const QString& server) {
    ProviderError e;
    e.description = description(error);
    e.nativeCode = error.nativeErrorCode();
    // A reference is enough here, because serverFailure writes the state and description but never
    // nativeCode.
    const QString& state = e.nativeCode;
    // Lock not available, serialization failure and deadlock all count as Locked. For 23503 the
    // text is consulted too: an UPDATE of a key that other rows use is no DELETE, yet "still
    // referenced" marks it as RelatedExist.
    if (state == QLatin1String("55P03") || state == QLatin1String("40001") || state == QLatin1String("40P01"))
        e.sqlState = sqlstate::Locked;
    else if (state == QLatin1String("23505"))
        e.sqlState = sqlstate::DuplicateKey;
    else if (state == QLatin1String("23503"))
        e.sqlState = (isDelete(sql) || e.description.contains(QLatin1String("still referenced")))
                         ? sqlstate::RelatedExist
                         : sqlstate::RelatedRequired;
    else if (state == QLatin1String("42501")) {
        // The number changes here, unlike in the other branches, so a refusal of rights is
        // recognised without reading the state.
        e.number = err::PermissionDenied;
        e.sqlState = state;
    } else if (!serverFailure(e, state, server))
        e.sqlState = state;
    return e;
}

} // namespace

// The meaning of where depends on the engine: the server name for PostgreSQL, the database file
// for SQLite. systemErrno is ignored for PostgreSQL.
ProviderError classifyEngineError(Engine engine, const QSqlError& error, const QString& sql, const QString& where,
                                  int systemErrno) {
    if (engine == Engine::PostgreSQL)
        return fromPostgres(error, sql, where);
    return fromSqlite(error, sql, where, systemErrno);
}

// The first matching phrase wins. The search runs over error.text(), which joins driver and
// database text, while the description normally holds the database part alone.
ProviderError classifyConnectError(const QSqlError& error, const QString& server) {
    ProviderError e;
    e.description = description(error);
    e.nativeCode = error.nativeErrorCode();
    const QString t = error.text();
    const QString s = serverName(server);
    if (t.contains(QLatin1String("password authentication failed")) ||
        t.contains(QLatin1String("no password supplied")) ||
        (t.contains(QLatin1String("role \"")) && t.contains(QLatin1String("does not exist"))) ||
        t.contains(QLatin1String("authentication failed"))) {
        // The description keeps the server's words and sqlState stays empty; the number alone
        // marks the login refusal.
        e.number = adoerr::LoginFailedServer;
    } else if (t.contains(QLatin1String("too many clients")) || t.contains(QLatin1String("the database system is"))) {
        // The server is there but turns connections away for now.
        serverFailure(e, QStringLiteral("57P03"), server);
        // The number is still ProviderFailure, which sets a busy server apart from one that was
        // not found.
        return e;
    } else if (t.contains(QLatin1String("could not translate host name"))) {
        e.number = adoerr::ServerNotFound;
        set(e, sqlstate::ServerLost, QStringLiteral("Server %1 non trovato: verificare il nome del server.").arg(s));
    } else if (t.contains(QLatin1String("could not connect")) || t.contains(QLatin1String("Connection refused")) ||
               t.contains(QLatin1String("timeout expired")) ||
               t.contains(QLatin1String("No route to host"))) {
        e.number = adoerr::ServerNotFound;
        set(e, sqlstate::ServerLost,
            QStringLiteral("Impossibile collegarsi al server %1: il server non risponde o rifiuta la connessione. "
                           "Verificare che sia avviato e raggiungibile in rete.")
                .arg(s));
    }
    // Keeps serverFailure from replacing a login refusal with a lost-connection message when the
    // text mentions both.
    if (e.number == adoerr::LoginFailedServer || e.number == adoerr::ServerNotFound)
        return e;
    // Out of space or resources.
    serverFailure(e, e.nativeCode, server);
    // If nothing matched, sqlState is left empty; fromPostgres would copy the native code there.
    return e;
}

} // namespace bn::db
