#pragma once

#include "tests/support/TestDatabase.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace bn::test {

// Rows of MOVIMENTI_RIGHE whose header is gone.
int64_t righeSenzaTestata(db::Connection& conn);

// Another workstation's write into the document `id` of the store `codPV`,
// left uncommitted on its own connection: it takes the header, as a save
// that adds rows to a document does, and adds one row of article `codice`.
// False when the header was not there.
bool aggiungeRigaSenzaConfermare(db::Connection& altra, const QString& codPV, int64_t id, const QString& codice);

// Runs `passo` on a connection of its own while `altra` holds the
// transaction `scrittura` opened on it. On the server `passo` runs in a
// thread of its own and the other transaction commits as soon as `passo`
// waits on a lock (or has ended); the embedded engine's write lock puts
// `passo` after the commit, so there the two run one after the other.
// `osservatore` is a third connection, of the caller's thread.
void mentreUnAltraScrive(const TestDatabase& db, db::Connection& osservatore,
                         const std::function<void(db::Connection&)>& scrittura,
                         const std::function<void(db::Connection&)>& passo);

// Lets `attendeUnAltro` see `conn` waiting on the embedded engine's lock:
// the connection's busy wait is replaced by one of the same length that
// says when it starts. Nothing on the server, where the engine shows it.
void segnalaAttesa(db::Connection& conn);

// How many waits connections given to `segnalaAttesa` have begun.
int attesaSegnalate();

// Returns when another connection of the database waits on a lock (on the
// embedded engine, one given to `segnalaAttesa` has begun a wait since
// `attesaSegnalate` gave `prima`), or `finito` holds: the event a test waits
// for instead of a pause. `osservatore` reads the server's activity.
void attendeUnAltro(db::Connection& osservatore, const std::atomic<bool>& finito, int prima);

} // namespace bn::test
