#pragma once

#include <QTimer>

struct sqlite3;

namespace bn::db {

// The embedded engine copies its write-ahead log into the database file (a
// checkpoint) in the commit that grows the log past its size limit: every
// few dozen sales one of them also waited for the copy and its flush. Here
// the copy is made while the till is idle, once the log has grown past a
// quarter of that limit; the limit stays, in the commit, as the bound of the
// log for a till that is never idle. The copy is the engine's passive one:
// it waits for no other workstation and none waits for it, and it copies
// only what no workstation still reads.
class LogInPausa {
public:
    // The engine's own limit, in pages, and the size at which an idle till copies.
    static constexpr int kPagineMassime = 1000;
    static constexpr int kPagineInPausa = kPagineMassime / 4;

    // Put in place of the engine's own hook on an open handle; gone with it.
    void installa(sqlite3* handle);
    void dimentica();

    // The copy, when the log has grown past kPagineInPausa and the
    // connection is in no transaction. True when the whole log was copied.
    bool copia();
    // The copy once `ms` have passed with no other call of this.
    void copiaDopo(int ms);

    // The log's pages after this connection's last commit.
    int pagine() const { return m_pagine; }

    // The hook: the log's size kept, and copied at the limit as the engine
    // does. A caller that puts its own hook on the handle calls this one.
    static int dopoCommit(void* stato, sqlite3* handle, const char* nome, int pagine);

private:
    sqlite3* m_handle = nullptr;
    int m_pagine = 0;
    QTimer m_timer;
};

} // namespace bn::db
