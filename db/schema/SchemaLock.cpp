/*
 * Begins the transaction with a bounded wait and puts the former wait back afterwards. On
 * PostgreSQL begin comes first, because the advisory lock and the local setting both belong to a
 * transaction.
 */
#include "db/schema/SchemaLock.h"

namespace bn::db::schema {
namespace {

// The advisory lock that stands for "the schema of this database".
constexpr qint64 kSchemaLockKey = 0x626E736368656D61LL; // "bnschema"

} // namespace

void beginSchemaTransaction(Connection& conn, int waitMs) {
    if (conn.engine() == Engine::SQLite) {
        const QVariant previous = conn.scalar(QStringLiteral("PRAGMA busy_timeout"));
        conn.execute(QStringLiteral("PRAGMA busy_timeout = %1").arg(waitMs));
        try {
            conn.begin();
        } catch (...) {
            // Restored on failure too, or the connection would keep the long wait.
            conn.execute(QStringLiteral("PRAGMA busy_timeout = %1").arg(previous.toInt()));
            throw;
        }
        conn.execute(QStringLiteral("PRAGMA busy_timeout = %1").arg(previous.toInt()));
        return;
    }
    conn.begin();
    try {
        const QString previous = conn.scalar(QStringLiteral("SHOW lock_timeout")).toString();
        conn.scalar(QStringLiteral("SELECT set_config('lock_timeout', ?, true)"),
                    {QStringLiteral("%1ms").arg(waitMs)});
        conn.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kSchemaLockKey});
        // The true above limits the setting to this transaction; putting it back here spares the
        // schema statements that follow the lock's timeout.
        conn.scalar(QStringLiteral("SELECT set_config('lock_timeout', ?, true)"), {previous});
    } catch (...) {
        conn.rollback();
        throw;
    }
}

} // namespace bn::db::schema
