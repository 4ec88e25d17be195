#pragma once

#include "db/Connection.h"
#include "db/DbError.h"

class QSqlError;

namespace bn::db {

// Maps an engine's error onto the run-time number and the SQLState that the
// operations of this layer classify: locked rows and busy databases become
// "3260", unique keys "3022", foreign keys "3201" (a related row is missing)
// or "3200" (related rows exist), refused rights the run-time error 70.
// The failures a shop meets get Italian texts naming `where` (the database
// file, or the server as "host:port"): a busy database "3260", a read-only
// one "3027", a full disk "3026", a disk or server I/O error "3043", a
// damaged database "3049", a lost or refusing server "3151"; a missing file
// "3024", a missing folder "3044", a file that cannot be opened "3051", one
// that is no database "3343". Anything else keeps the engine's own words
// and code. `systemErrno` is the system's reason for an embedded engine's
// I/O error, when known.
ProviderError classifyEngineError(Engine engine, const QSqlError& error, const QString& sql,
                                  const QString& where = QString(), int systemErrno = 0);

// Maps a failure to connect to the server `server` ("host:port"):
// unreachable or refusing server, refused login, or the server's own reason.
ProviderError classifyConnectError(const QSqlError& error, const QString& server = QString());

} // namespace bn::db
