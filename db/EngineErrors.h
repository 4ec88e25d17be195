#pragma once

#include "db/Connection.h"
#include "db/DbError.h"

class QSqlError;

namespace bn::db {

// Maps an engine's error onto the run-time number and the SQLState that the
// operations of this layer classify: locked rows and busy databases become
// "3260", unique keys "3022", foreign keys "3201" (a related row is missing)
// or "3200" (related rows exist), refused rights the run-time error 70.
// Anything else keeps the engine's own code as its SQLState. The failures of
// the database file itself (its folder missing, the file read-only or not a
// database) get Italian texts naming `databaseFile`, as the missing file's
// "3024" does.
ProviderError classifyEngineError(Engine engine, const QSqlError& error, const QString& sql,
                                  const QString& databaseFile = QString());

// Maps a failure to connect to the server: unreachable server, refused login,
// or the server's own reason.
ProviderError classifyConnectError(const QSqlError& error);

} // namespace bn::db
