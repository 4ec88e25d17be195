/*
 * Keeps the page count each commit reports and lets a single-shot timer copy the log later, so
 * installa must come before copiaDopo can start anything.
 */
#include "db/LogInPausa.h"

#include <sqlite3.h>

namespace bn::db {

void LogInPausa::installa(sqlite3* handle) {
    m_handle = handle;
    m_pagine = 0;
    sqlite3_wal_hook(handle, &LogInPausa::dopoCommit, this);
    // The single-shot flag also marks the timer as connected, so a second installa does not
    // connect copia twice.
    if (!m_timer.isSingleShot()) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { copia(); });
    }
}

void LogInPausa::dimentica() {
    m_timer.stop();
    if (m_handle) sqlite3_wal_hook(m_handle, nullptr, nullptr);
    m_handle = nullptr;
    m_pagine = 0;
}

int LogInPausa::dopoCommit(void* stato, sqlite3* handle, const char* nome, int pagine) {
    auto* s = static_cast<LogInPausa*>(stato);
    s->m_pagine = pagine;
    // A failed copy is retried at the next commit, as the engine's own.
    if (pagine >= kPagineMassime)
        sqlite3_wal_checkpoint_v2(handle, nome, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

bool LogInPausa::copia() {
    if (!m_handle || m_pagine < kPagineInPausa || !sqlite3_get_autocommit(m_handle)) return false;
    int log = 0;
    int copiate = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_handle, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copiate);
    // A passive copy may succeed in part while a reader holds older pages; m_pagine then stays,
    // and a later call tries again.
    if (rc != SQLITE_OK || copiate < log) return false;
    // The next commit starts the log again from its beginning.
    m_pagine = 0;
    return true;
}

void LogInPausa::copiaDopo(int ms) {
    if (m_handle) m_timer.start(ms);
}

} // namespace bn::db
