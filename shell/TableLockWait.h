#pragma once

#include "db/TableLocks.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>

namespace bn {

// The attempts of a table-lock wait: the tables of one list are taken all or
// none, in the order given. The wait keeps track of the locks it took, so
// that undoing an attempt, or giving up, releases those and nothing else:
// a table this computer already held before the wait counts as taken and is
// left alone, and other locks of this computer stay as they are.
class TableLockWait {
public:
    // `elenco` holds the table names separated by "|"; empty names are
    // skipped, and a name repeated in the list is taken once.
    TableLockWait(db::Connection& conn, const QString& elenco);
    ~TableLockWait();
    TableLockWait(const TableLockWait&) = delete;
    TableLockWait& operator=(const TableLockWait&) = delete;

    const QStringList& tabelle() const { return m_tabelle; }

    // One attempt: BloccaTabella for every table in order. At the first one
    // refused, the locks this attempt took are released again (in list
    // order) and the answer is false. True when every table is held.
    // When a computer that is gone (no connection to the server left) holds
    // one of the tables, its rows are removed, written to `Blocchi.log` in
    // the data folder with its name, and the attempt is made again; that is
    // looked for at the first refused attempt, then a tenth of a second
    // apart at the least. The first refused attempt also takes this
    // computer's place in the queue of the computers waiting for one of the
    // tables, and a later one takes it again when the wait has none; the
    // place goes when the tables are taken or the wait ends.
    bool tentativo();

    // Why the last attempt failed when no other computer held the tables
    // (a full disk, a database that cannot be written, a server gone):
    // waiting would never end, so the wait stops and the user is told.
    // Empty after an attempt that took the tables or met a holder.
    const QString& errore() const { return m_errore; }

    // The other computers holding one of the tables now (empty when LOCKS
    // cannot be read).
    QStringList detentori();

    // The tables whose locks this wait holds now (those it took itself).
    const QStringList& prese() const { return m_prese; }

    // Releases the locks this wait holds. Failures are passed over.
    void rilascia();

    // Where this process's waits for tables went, summed over every wait
    // since it started (nanoseconds): from the first refused attempt to the
    // one that took the tables, or to the end of a wait given up; of that,
    // looking for computers gone and removing their rows; and, in the waits
    // that removed some, the time from the first refused attempt to the
    // removal.
    struct Tempi {
        int64_t righe = 0;
        int64_t sgombero = 0;
        int64_t morti = 0;
    };
    static Tempi tempi();

private:
    bool prova();
    bool liberaAbbandonati();
    bool nonUnaAttesa(const std::exception& e);

    db::Connection& m_conn;
    QStringList m_tabelle;
    QStringList m_giaTenute; // held by this computer before the wait
    QStringList m_prese;
    bool m_letto = false; // the first attempt read what was held before
    QElapsedTimer m_attesa;    // running from the first refused attempt
    QElapsedTimer m_controllo; // since computers gone were last looked for
    db::PostoInCoda m_posto;
    QString m_errore;
};

} // namespace bn
