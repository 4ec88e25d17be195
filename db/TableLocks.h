#pragma once

#include "base/RuntimeError.h"
#include "db/Connection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace bn::db {

// Advisory locks between workstations, one LOCKS row per computer and table.
// A workstation takes a table by inserting its row after checking nobody
// else has it, then checks again and backs off if another computer inserted
// at the same moment. Values are bound, never joined into the statements.

// This workstation's name, upper-cased.
QString NomeComputer();
// Tests play several workstations in one process; an empty text goes back
// to the machine's name.
void setComputerNameOverride(const QString& name);

// The program's executable name without extension: the table name of the
// presence row each running workstation keeps in LOCKS.
QString NomeEseguibile();
void setExecutableNameOverride(const QString& name);

// True when this computer now holds the table's lock. False when another
// computer holds it, both inserted at once (this one backed off), the insert
// was refused, or the user gave up after an error.
bool BloccaTabella(Connection& conn, const QString& tabella);
// The locks of several tables taken together, all or none, with one commit:
// true when this computer now holds every one. False when another computer
// holds one of them or inserted one at the same moment (this call then
// holds none of them). A database failure raises DbError with nothing held;
// callers fall back to BloccaTabella, which asks the user what to do.
// With `tenute`, the tables this computer already held are left as they are
// and given back there (read in the same round trip on the server); the
// others are taken.
bool BloccaTabelle(Connection& conn, const QStringList& tabelle, QStringList* tenute = nullptr);
// On the server, the locks of several tables taken in the round trip that
// opens the atomic transaction begun last on the connection (see
// Connection::queueAtOpening): the insert goes ahead of the opening, and the
// transaction's first statement fails, and with it everything sent in that
// round trip, unless this computer then holds every one of the tables and
// no other computer holds any. False where that cannot be arranged: take
// the locks the usual way. After a failure of that round trip, roll the
// transaction back and call RitiraBlocchi.
bool BloccaTabelleInApertura(Connection& conn, const QStringList& tabelle);
// Gives back this computer's locks of the tables.
void RitiraBlocchi(Connection& conn, const QStringList& tabelle);
// True when another computer holds one of the tables, or waits for one of
// them in the queue ahead of this connection (see PostoInCoda), on either
// engine; raises DbError, with nothing asked of the user, when LOCKS cannot
// be read.
bool BloccataDaAltri(Connection& conn, const QStringList& tabelle);
// True when LOCKS holds a row for the table from another computer (or from
// any computer, own rows counted).
bool TabellaBloccata(Connection& conn, const QString& tabella, bool contaPropri);
// These release and raise DbError to the caller on failure. SbloccaTabelle
// gives back every table of this computer and leaves its reservations.
void SbloccaTabella(Connection& conn, const QString& tabella);
void SbloccaTabelle(Connection& conn);

// A reservation holds one record for this computer beyond a transaction (a
// table's bill on a till): a LOCKS row named with kPrefissoRiserva, which
// the release of the tables leaves in place. It goes when given back, with
// the computer's closing, or when the computer is found gone (see
// RimuoviBlocchiAbbandonati).
inline const QString kPrefissoRiserva = QStringLiteral("RISERVA ");
// SbloccaTabelle inside the atomic transaction open now: the rows go with its
// commit, in the same durable write (on the server in the commit's own round
// trip), and stay while it is undone. A refused release does not fail the
// transaction: `nonRiuscito` is told, and the caller releases after it.
void SbloccaTabelleConLaTransazione(Connection& conn, const std::function<void()>& nonRiuscito);
void SbloccaComputer(Connection& conn);

// The name each connection gives itself on the server (its
// application_name): the program and the computer, as the server keeps it
// (printable ASCII, at most 63 bytes).
QString NomeApplicazione(const QString& computer);

// The other computers holding one of the tables, in order of name.
QStringList DetentoriTabelle(Connection& conn, const QStringList& tabelle);

// The LOCKS rows of a computer that has no connection to the database left.
struct BlocchiAbbandonati {
    QString computer;
    QStringList tabelle;
};
// The other computers that hold one of the tables and are gone lose all
// their LOCKS rows, which are given back. On the server a computer is gone
// when it has no connection open to this database (a till killed or cut off
// while it held them); on the embedded engine when no live process of it
// holds its presence file beside the database (see SegnaPresenza). A
// computer with a connection or a live process left keeps its rows, and so
// does one that never marked its presence here. Nothing while switched off.
std::vector<BlocchiAbbandonati> RimuoviBlocchiAbbandonati(Connection& conn, const QStringList& tabelle);
// On the embedded engine, marks this computer as running on the connection's
// database for as long as this process lives: a shared lock on a file beside
// the database, which the system frees however the process ends. Taking a
// table or a reservation marks it; nothing on the server.
void SegnaPresenza(Connection& conn);
// Tests that play another workstation by writing its rows, with no
// connection of its own, switch the removal off.
void setRimozioneBlocchiAbbandonati(bool attiva);

// Waiting in turn. A computer refused a table takes a place in the queue of
// the computers waiting for tables and keeps it while it waits; a computer
// that takes tables gives way to every other computer queued for one of
// them ahead of it (all of them, when it is not queued itself), unless it
// holds table locks already, which those waiters may be waiting for. The
// place lives as long as the waiter: on the server a shared advisory lock of
// its session, whose number is its turn; on the embedded engine a file in a
// folder beside the database, locked by the live process. A waiter that dies
// leaves no place behind that anybody waits for. LOCKS is not touched.
class PostoInCoda {
public:
    PostoInCoda() = default;
    ~PostoInCoda();
    PostoInCoda(const PostoInCoda&) = delete;
    PostoInCoda& operator=(const PostoInCoda&) = delete;

    // Takes this computer's place for the tables, behind every computer
    // queued now. Raises DbError when the server refuses; on the embedded
    // engine a place that cannot be made is no place (false).
    bool prendi(Connection& conn, const QStringList& tabelle);
    // Gives the place up; failures are passed over.
    void lascia();
    bool preso() const { return m_turno > 0; }

private:
    Connection* m_conn = nullptr;
    QList<int> m_chiavi;
    int64_t m_turno = 0;
    int m_fd = -1;
    QString m_file;
};
// On the embedded engine, true when another live computer is queued for one
// of the tables ahead of this connection's place (or at all, without one).
// Files only, no statement.
bool PrecedutoInCoda(Connection& conn, const QStringList& tabelle);

// Asks the user what to do about an unexpected error: 4 try again, 2 give up.
int GestisciErroreBlocco(const RuntimeError& error);

// The locks belong to a computer, and every release removes the rows of the
// whole computer: two copies of the program on one computer and one database
// would share them, and one copy's closing (SbloccaComputer) would take away
// the locks the other still holds. So one copy runs per computer and
// database; LOCKS itself stays as the other workstations and the
// lock-clearing tool read it. The claim is a lock on a file of this
// computer, which the system frees when the process ends, however it ends.
class CopiaUnica {
public:
    CopiaUnica() = default;
    ~CopiaUnica();
    CopiaUnica(const CopiaUnica&) = delete;
    CopiaUnica& operator=(const CopiaUnica&) = delete;

    // True when this object holds the claim on the data the connection
    // string reaches (a claim on other data is let go first); false when
    // another running copy on this computer holds it.
    bool prendi(const QString& connectionString);
    void lascia();
    bool presa() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    QString m_chiave;
};

// The data a connection string reaches, the same for every spelling of one
// database file or server database: "file <path>" or "server
// <host>:<port>/<database>". Never holds a password.
QString DatiDellaConnessione(const QString& connectionString);

} // namespace bn::db
