#pragma once

#include "db/Connection.h"

namespace bn::db::schema {

// Begins the transaction in which one workstation changes the schema. A
// second workstation that begins one meanwhile waits, at most waitMs, until
// the first has committed or rolled back; then it can see what the first one
// did. SQLite: a write transaction taken at once (BEGIN IMMEDIATE) with the
// engine's wait stretched for it; PostgreSQL: a transaction-level advisory
// lock. Throws DbError when the wait runs out (nothing is left begun).
void beginSchemaTransaction(Connection& conn, int waitMs);

} // namespace bn::db::schema
