#pragma once

#include "db/Connection.h"
#include "db/schema/AggiornaDatabase.h"

#include <QString>
#include <QStringList>

namespace bn::db::schema {

// The connection string to open the main database with: for the embedded
// database a file that does not exist yet is created (the engine's
// "Create=yes"); other strings come back unchanged.
QString connectionStringCreatingDatabase(const QString& connectionString);

// Makes the connected database ready for this program version, the way the
// system is delivered and started: a database that holds none of the
// delivered tables (a new SQLite file, an empty PostgreSQL database) first
// gets the delivered base tables and rows; then AggiornaDatabase brings it to
// the current version. The base tables are created in a transaction of their
// own, so a failed upgrade leaves a base database that the next start
// upgrades. Never throws a database error.
// After a successful upgrade it also makes sure of the lookup indexes.
UpgradeResult prepareDatabase(Connection& conn, const UpgradeContext& ctx);

// The indexes the till's lookups need beyond the delivered keys, created when
// missing (also in databases made before they were added). One read of the
// catalogue tells what is there; only what is missing is sent. Gives what it
// set about: the indexes made or dropped (lower case), "trigrams" and
// "table:fillfactor" (lower case); none on a database that has them all.
QStringList ensureLookupIndexes(Connection& conn);

} // namespace bn::db::schema
