#pragma once

#include <QString>

#include <cstdint>

namespace bn::db {

class Connection;

// SQL dialects (gTipoSQL values). 1 and 2 are the Jet file and SQL Server
// engines of Windows installations, kept so their rewritings stay available;
// 5 and 6 are the engines the system runs on here.
namespace tiposql {
inline constexpr int32_t Nessuno = 0;
inline constexpr int32_t Jet = 1;
inline constexpr int32_t SqlServer = 2;
inline constexpr int32_t Oracle = 3;
inline constexpr int32_t MySql = 4;
inline constexpr int32_t SQLite = 5;
inline constexpr int32_t PostgreSQL = 6;
} // namespace tiposql

// The dialect of the last ImpostaTipoDB call, for whichever connection; the
// dialect ParseSQL uses when it is not given one. The operations on a
// connection use that connection's own dialect instead, so a source opened
// for an import never changes how the main database's statements are written.
extern int32_t gTipoSQL;

// The dialect a provider name stands for: its words searched without regard
// to case in the order SQLOLEDB (2), ORACLE (3), JET (1), MYSQL (4), then
// QSQLITE or SQLITE (5), QPSQL or POSTGRES (6); none gives 0.
int32_t TipoSqlDelProvider(const QString& provider);

// Sets gTipoSQL, and the connection's own dialect, from its provider;
// returns the value.
int32_t ImpostaTipoDB(Connection& conn);

// Rewrites the placeholders @TRUE, @FALSE, @DATE(col op date),
// @DATEINT(col op date), @DATEVAL(date), @INTDATE(expr), @ISNULL(expr) and
// @ASC(expr) for a dialect. A malformed placeholder shows its message in the
// plain system box (even when the caller silences messages) and gives the
// empty text; a date that cannot be read raises run-time error 13.
QString ParseSQL(const QString& sql, int32_t tipo);
inline QString ParseSQL(const QString& sql) { return ParseSQL(sql, gTipoSQL); }

} // namespace bn::db
