/*
 * Stages two database connections that get in each other's way, without fixed pauses. One part
 * writes rows, or runs a step against another connection's open transaction; the other detects
 * that a connection has begun to wait for a lock. PostgreSQL shows such waits in pg_stat_activity,
 * while for SQLite a busy handler installed by segnalaAttesa() counts them in g_attese.
 */
#include "tests/support/ScritturaConcorrente.h"

#include "base/RuntimeError.h"
#include "db/Connection.h"

#include <QSqlDriver>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace bn::test {

int64_t righeSenzaTestata(db::Connection& conn) {
    return conn
        .scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE NOT EXISTS (SELECT 1 FROM "
                               "MOVIMENTI_TESTATE WHERE TV_CODPV=RV_CODPV AND TV_ID=RV_ID)"))
        .toLongLong();
}

bool aggiungeRigaSenzaConfermare(db::Connection& altra, const QString& codPV, int64_t id, const QString& codice) {
    // Setting the column to itself changes no data but takes the write lock on the header; zero
    // rows touched means there is no such header.
    if (altra.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_UMOD=TV_UMOD WHERE TV_CODPV=? AND TV_ID=?"),
                      {codPV, static_cast<qlonglong>(id)}) == 0)
        return false;
    // The new row number is the document's highest plus one: 4 after 3, and 1 when it has no rows.
    altra.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                                 "RV_SPECIF1, RV_SPECIF2, RV_QUANTITA) VALUES (?,?,(SELECT COALESCE(MAX(RV_RIGA),0)+1 "
                                 "FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?),'A',?,'','',1)"),
                  {codPV, static_cast<qlonglong>(id), codPV, static_cast<qlonglong>(id), codice});
    return true;
}

void mentreUnAltraScrive(const TestDatabase& db, db::Connection& osservatore,
                         const std::function<void(db::Connection&)>& scrittura,
                         const std::function<void(db::Connection&)>& passo) {
    // Errors are caught in here because on the server this runs in a std::thread, where an
    // escaping exception would end the program.
    const auto proprio = [&] {
        try {
            std::unique_ptr<db::Connection> c = db.connect();
            passo(*c);
        } catch (const RuntimeError& e) {
            ADD_FAILURE() << e.description().toStdString();
        }
    };
    std::unique_ptr<db::Connection> altra = db.connect();
    if (db.engine() == Engine::SQLite) {
        {
            db::Transaction t(*altra);
            scrittura(*altra);
            t.commit();
        }
        proprio();
        return;
    }
    // Both wait for each other as long as it takes, not the tests' short
    // lock wait.
    const int attesa = db::Connection::lockWaitMs();
    db::Connection::setLockWaitMs(60000);
    {
        db::Transaction t(*altra);
        scrittura(*altra);
        std::atomic<bool> finito{false};
        std::thread th([&] {
            proprio();
            finito = true;
        });
        // Ends when some connection of the database waits on a lock, or when the step has finished
        // without waiting.
        while (!finito && osservatore
                                  .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                                         "datname=current_database() AND wait_event_type='Lock'"))
                                  .toLongLong() == 0)
            std::this_thread::yield();
        // The commit must precede the join: the step may be waiting for this very transaction, and
        // the join would then never return.
        t.commit();
        th.join();
    }
    db::Connection::setLockWaitMs(attesa);
}

namespace {

// Atomic, as waits may begin in several threads. It is never set back, so callers compare it with
// a value read earlier.
std::atomic<int> g_attese{0};

// The engine's own busy wait in steps of 1 to 100 ms, up to the
// connection's lock wait, counted at its first step.
int attesaSegnalata(void*, int volta) {
    if (volta == 0) ++g_attese;
    const int passo = volta < 3 ? 1 << volta : volta < 10 ? 10 : 100;
    // The time already slept before this step. Steps 0 to 2 sleep 1, 2 and 4 ms, so step 3 starts
    // at 7; steps 3 to 9 add 10 each, so step 10 starts at 7 + 70 = 77, and from there each adds
    // 100.
    const int fatto = volta < 3 ? (1 << volta) - 1 : volta < 10 ? 7 + 10 * (volta - 3) : 77 + 100 * (volta - 10);
    // Returning 0 makes SQLite give up and report the database as busy; 1 makes it try again.
    if (fatto >= db::Connection::lockWaitMs()) return 0;
    QThread::msleep(static_cast<unsigned long>(passo));
    return 1;
}

} // namespace

void segnalaAttesa(db::Connection& conn) {
    const QVariant h = conn.database().driver()->handle();
    // SQLite keeps one busy handler per connection, so this one replaces the wait set before.
    if (conn.engine() == db::Engine::SQLite && h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        sqlite3_busy_handler(*static_cast<sqlite3* const*>(h.constData()), attesaSegnalata, nullptr);
}

int attesaSegnalate() { return g_attese; }

// `prima` has to be read before the other connection can start waiting; a wait already counted in
// it would go unnoticed on SQLite.
void attendeUnAltro(db::Connection& osservatore, const std::atomic<bool>& finito, int prima) {
    while (!finito) {
        if (osservatore.engine() == db::Engine::SQLite) {
            if (g_attese != prima) return;
        } else if (osservatore
                       .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database() "
                                              "AND wait_event_type='Lock'"))
                       .toLongLong() > 0) {
            return;
        }
        std::this_thread::yield();
    }
}

} // namespace bn::test
