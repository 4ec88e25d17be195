#include "db/EngineErrors.h"

#include "base/RuntimeError.h"

#include <QFileInfo>
#include <QSqlError>

namespace bn::db {
namespace {

bool isDelete(const QString& sql) { return sql.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive); }

QString description(const QSqlError& error) {
    QString d = error.databaseText().trimmed();
    if (d.isEmpty())
        d = error.driverText().trimmed();
    return d;
}

// The engine's own words for a failure of the database file say neither which
// file nor why in the user's language.
bool fileFailure(ProviderError& e, int primary, const QString& file) {
    if (file.isEmpty())
        return false;
    switch (primary) {
    case 8: // read-only
        e.sqlState = sqlstate::ReadOnly;
        e.description = QStringLiteral("Impossibile aggiornare. Il database '%1' è di sola lettura.").arg(file);
        return true;
    case 14: { // cannot open
        const QString folder = QFileInfo(file).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            e.sqlState = sqlstate::FolderNotFound;
            e.description =
                QStringLiteral("Impossibile trovare la cartella '%1' del database '%2'.").arg(folder, file);
        } else {
            e.sqlState = sqlstate::CannotOpen;
            e.description = QStringLiteral("Impossibile aprire il file '%1'. Verificare che sia un file e che "
                                           "il file e la sua cartella siano accessibili.")
                                .arg(file);
        }
        return true;
    }
    case 26: // not a database
        e.sqlState = sqlstate::NotADatabase;
        e.description = QStringLiteral("Formato di database non riconosciuto '%1'.").arg(file);
        return true;
    default: return false;
    }
}

ProviderError fromSqlite(const QSqlError& error, const QString& sql, const QString& file) {
    ProviderError e;
    e.description = description(error);
    e.nativeCode = error.nativeErrorCode();
    bool ok = false;
    const int code = e.nativeCode.toInt(&ok);
    const int primary = ok ? (code & 0xff) : -1;
    const QString text = e.description;
    if (fileFailure(e, primary, file))
        return e;
    switch (primary) {
    case 5:  // busy
    case 6:  // locked
        e.sqlState = sqlstate::Locked;
        return e;
    case 19: // constraint
        if (code == 2067 || code == 1555 || text.contains(QLatin1String("UNIQUE constraint")))
            e.sqlState = sqlstate::DuplicateKey;
        else if (code == 787 || text.contains(QLatin1String("FOREIGN KEY constraint")))
            e.sqlState = isDelete(sql) ? sqlstate::RelatedExist : sqlstate::RelatedRequired;
        else
            e.sqlState = QStringLiteral("SQLITE_%1").arg(code);
        return e;
    case 3:  // permission
    case 8:  // read-only
    case 23: // authorisation
        e.number = err::PermissionDenied;
        e.sqlState = QStringLiteral("SQLITE_%1").arg(code);
        return e;
    default:
        e.sqlState = ok ? QStringLiteral("SQLITE_%1").arg(code) : e.nativeCode;
        return e;
    }
}

ProviderError fromPostgres(const QSqlError& error, const QString& sql) {
    ProviderError e;
    e.description = description(error);
    e.nativeCode = error.nativeErrorCode();
    const QString& state = e.nativeCode;
    if (state == QLatin1String("55P03") || state == QLatin1String("40001") || state == QLatin1String("40P01"))
        e.sqlState = sqlstate::Locked;
    else if (state == QLatin1String("23505"))
        e.sqlState = sqlstate::DuplicateKey;
    else if (state == QLatin1String("23503"))
        e.sqlState = (isDelete(sql) || e.description.contains(QLatin1String("still referenced")))
                         ? sqlstate::RelatedExist
                         : sqlstate::RelatedRequired;
    else if (state == QLatin1String("42501")) {
        e.number = err::PermissionDenied;
        e.sqlState = state;
    } else
        e.sqlState = state;
    return e;
}

} // namespace

ProviderError classifyEngineError(Engine engine, const QSqlError& error, const QString& sql,
                                  const QString& databaseFile) {
    if (engine == Engine::PostgreSQL)
        return fromPostgres(error, sql);
    return fromSqlite(error, sql, databaseFile);
}

ProviderError classifyConnectError(const QSqlError& error) {
    ProviderError e;
    e.description = description(error);
    e.nativeCode = error.nativeErrorCode();
    const QString t = error.text();
    if (t.contains(QLatin1String("password authentication failed")) ||
        t.contains(QLatin1String("no password supplied")) ||
        (t.contains(QLatin1String("role \"")) && t.contains(QLatin1String("does not exist"))) ||
        t.contains(QLatin1String("authentication failed"))) {
        e.number = adoerr::LoginFailedServer;
    } else if (t.contains(QLatin1String("could not connect")) || t.contains(QLatin1String("Connection refused")) ||
               t.contains(QLatin1String("could not translate host name")) ||
               t.contains(QLatin1String("timeout expired")) || t.contains(QLatin1String("No route to host"))) {
        e.number = adoerr::ServerNotFound;
    }
    return e;
}

} // namespace bn::db
