/*
 * Switches a PostgreSQL connection to custom plans when the guard is built and resets the setting
 * when it goes, so the statements meant for it must run in between.
 */
#include "reports/statistics/PianoPerData.h"

#include "base/RuntimeError.h"
#include "db/Connection.h"

namespace bn::statistiche {

PianoPerData::PianoPerData(db::Connection& conn) {
    if (conn.engine() != db::Engine::PostgreSQL || !conn.isOpen()) return;
    try {
        conn.execute(QStringLiteral("SET plan_cache_mode = force_custom_plan"));
        // Stored only after the SET succeeded; while it is null, the destructor leaves the
        // connection alone.
        m_conn = &conn;
    } catch (const RuntimeError&) {
        // A server without the setting plans as it always did.
    }
}

PianoPerData::~PianoPerData() {
    if (!m_conn || !m_conn->isOpen()) return;
    try {
        m_conn->execute(QStringLiteral("RESET plan_cache_mode"));
    } catch (const RuntimeError&) {
    }
}

} // namespace bn::statistiche
