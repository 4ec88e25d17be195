#include "db/PianoPerValori.h"

#include "base/RuntimeError.h"
#include "db/Connection.h"

namespace bn::db {

namespace {

// False when the server refused the statement (an older server without the
// setting plans and runs as it always did).
bool esegui(Connection& conn, const QString& sql) {
    try {
        conn.execute(sql);
        return true;
    } catch (const RuntimeError&) {
        return false;
    }
}

} // namespace

PianoPerValori::PianoPerValori(Connection& conn) {
    if (conn.engine() != Engine::PostgreSQL || !conn.isOpen()) return;
    m_conn = &conn;
    m_piano = esegui(conn, QStringLiteral("SET plan_cache_mode = force_custom_plan"));
    m_compilazione = esegui(conn, QStringLiteral("SET jit = off"));
}

PianoPerValori::~PianoPerValori() {
    if (!m_conn || !m_conn->isOpen()) return;
    if (m_piano) esegui(*m_conn, QStringLiteral("RESET plan_cache_mode"));
    if (m_compilazione) esegui(*m_conn, QStringLiteral("RESET jit"));
}

} // namespace bn::db
