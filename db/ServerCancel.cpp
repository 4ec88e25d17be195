#include "db/ServerCancel.h"

#include "db/Connection.h"

#include <QSqlDriver>
#include <libpq-fe.h>

namespace bn::db {

ServerCancel::ServerCancel(const Connection& conn) {
    if (conn.engine() != Engine::PostgreSQL || !conn.isOpen()) return;
    const QVariant h = conn.database().driver()->handle();
    // The driver names the handle by libpq's structure.
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return;
    if (auto* pg = *static_cast<PGconn* const*>(h.constData())) m_cancel = PQgetCancel(pg);
}

ServerCancel::~ServerCancel() {
    if (m_cancel) PQfreeCancel(static_cast<PGcancel*>(m_cancel));
}

bool ServerCancel::cancel() {
    char errore[256];
    return m_cancel && PQcancel(static_cast<PGcancel*>(m_cancel), errore, sizeof errore) == 1;
}

} // namespace bn::db
