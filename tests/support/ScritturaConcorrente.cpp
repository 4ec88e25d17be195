#include "tests/support/ScritturaConcorrente.h"

#include "base/RuntimeError.h"
#include "db/Connection.h"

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
    if (altra.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_UMOD=TV_UMOD WHERE TV_CODPV=? AND TV_ID=?"),
                      {codPV, static_cast<qlonglong>(id)}) == 0)
        return false;
    altra.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                                 "RV_SPECIF1, RV_SPECIF2, RV_QUANTITA) VALUES (?,?,(SELECT COALESCE(MAX(RV_RIGA),0)+1 "
                                 "FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?),'A',?,'','',1)"),
                  {codPV, static_cast<qlonglong>(id), codPV, static_cast<qlonglong>(id), codice});
    return true;
}

void mentreUnAltraScrive(const TestDatabase& db, db::Connection& osservatore,
                         const std::function<void(db::Connection&)>& scrittura,
                         const std::function<void(db::Connection&)>& passo) {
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
        while (!finito && osservatore
                                  .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                                         "datname=current_database() AND wait_event_type='Lock'"))
                                  .toLongLong() == 0)
            std::this_thread::yield();
        t.commit();
        th.join();
    }
    db::Connection::setLockWaitMs(attesa);
}

} // namespace bn::test
