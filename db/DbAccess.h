#pragma once

#include "db/Connection.h"
#include "db/Recordset.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace bn::db {

// The operations every window reads and writes the database through. Each
// rewrites its statement for the connection's dialect, binds the values given
// for its "?" marks, retries on rows or databases locked by another
// workstation (two silent retries a pause apart, then Retry/Cancel), turns
// engine errors into the layer's Italian messages in the plain system box,
// and answers true or false; none raises to its caller.

// When true, MsgBoxAdo shows nothing and answers OK. Each operation sets it
// from its own silent argument when it starts.
extern bool gAdoSilenzioso;

// Seconds between the silent lock retries (5 as shipped; tests shorten it).
void setLockRetryPause(double seconds);
double lockRetryPause();

// Waits at least the given seconds while window events keep running; a wait
// across midnight ends on time. Bounded by the monotonic clock as well, so a
// clock set back cannot stretch it.
void Attendi(float seconds);

// One step of the wait's time-of-day test: whether a wait of `seconds`
// begun at `start` (seconds since midnight) is over at `now`. `wrapped`
// carries between calls whether midnight has passed.
bool attesaFinita(double start, double seconds, double now, bool& wrapped);

// The layer's message box: with gAdoSilenzioso nothing is shown and the
// answer is 1 (OK).
int MsgBoxAdo(const QString& prompt, int buttons);

// "Si sono verificati i seguenti errori ADO:" and one line per provider error
// of the connection ("SQLState - description"), then the trailing text.
int MostraErroriAdo(const Connection& conn, const QString& trailing, int buttons);

bool ApriConnessione(Connection& conn, const QString& connectionString, bool silenzioso = false);

// Source kinds: 0 database file, 1 server database, 2 spreadsheet (97-2003),
// 3 spreadsheet (2007), 4 delimited text file.
QString StringaConnessioneOrigine(const QString& origine, int tipo, const QString& password, bool trusted,
                                  const QString& server, bool primaRigaNomi);
bool ApriConnessioneOrigine(Connection& conn, const QString& origine, int tipo, const QString& uid,
                            const QString& password, bool trusted, const QString& server, bool silenzioso,
                            int mode = 19, bool primaRigaNomi = true);

bool ApriRecordset(Recordset& rs, const QString& sql, Connection& conn, int cursorType = cursortype::ForwardOnly,
                   int lockType = locktype::Optimistic, bool silenzioso = false, const QVariantList& params = {});

// errNo receives the run-time error number of a failure (left as it was on
// success); rowsAffected, when given, the rows the statement touched.
bool EseguiSQL(Connection& conn, const QString& sql, int32_t& errNo, bool silenzioso = false,
               const QVariantList& params = {}, int64_t* rowsAffected = nullptr);
bool EseguiSQL(Connection& conn, const QString& sql, bool silenzioso = false, const QVariantList& params = {});

// Writes the pending change of the recordset's current row. `rileggi`, when
// given, is offered after a conflict with another workstation's change.
bool AggiornaRecordset(Recordset& rs, int32_t& errNo, const std::function<void()>& rileggi = {},
                       bool silenzioso = false);

} // namespace bn::db
