#pragma once

#include "sales/TavoloCorrente.h"
#include "sales/restaurant/ContoTavolo.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace bn::db {
class Connection;
}

namespace bn::ristorante {

// The open-table document: a kind "V" header of this store marked with
// TV_LETDOC "T" (a suspended sale keeps the empty letter) and one row per
// line of the order list.

inline constexpr int32_t kTavoli = 288;
inline constexpr int32_t kTavoliPerPagina = 32;
// The tables the save writes under, as the lock wait takes them.
QString TabelleTavolo();

// "007" for table 7.
QString NumeroTavolo(int32_t tavolo);

// The id of the table's open-table document now, 0 when the table is free.
// Throws DbError.
int32_t DocumentoDelTavolo(db::Connection& conn, int32_t tavolo);

// A stored order as read: the header's id and state and the rows in order;
// `impronta` sums up what was read, so a save can tell whether anybody
// changed the document since.
struct DocumentoTavolo {
    int32_t id = 0;
    QString stato;
    std::vector<RigaOrdine> righe;
    QByteArray impronta;
};

// The store's open-table document with that id; nullopt when there is none.
// Throws DbError.
std::optional<DocumentoTavolo> LeggiDocumentoTavolo(db::Connection& conn, int32_t id);

// What a save writes: the table, the document the window showed (0 for a
// free table) with its `impronta` as read and the rows it showed then, the
// state ("" open, "P" pre-bill) and the order with its bill.
struct RichiestaSalvataggio {
    int32_t tavolo = 0;
    int32_t id = 0;
    QByteArray letto;
    QString stato;
    std::vector<RigaOrdine> righe;
    Currency totale; // to pay, after the discount
    Currency sconto; // the bill discount
    // The order as the window read it (nothing for a table it found free);
    // unset, the read remembered under `letto` stands for it.
    std::optional<std::vector<RigaOrdine>> lette = std::nullopt;
};

enum class Esito {
    Salvato,   // the document is written; `id` names it
    Liberato,  // an empty order: the document is gone
    Annullato, // the operator gave up waiting for the locks: nothing written
    Occupato,  // another terminal has opened this table meanwhile
    Cambiato,  // the document changed (or went) since this window read it
};
struct EsitoSalvataggio {
    Esito esito = Esito::Annullato;
    int32_t id = 0;
    // The rows of the order asked that this save stored, with their kitchen
    // marks as asked: their positions (from 0) in the request, in the order
    // stored. Only these may go to the kitchen as sent by this save.
    std::vector<int> scritte = {};
};

// Takes the table locks; false when the operator gave up.
using PresaBlocchi = std::function<bool(db::Connection&)>;

// Writes the order as the table's document, in one transaction under the
// table locks, which are given back on every path. Nothing is overwritten
// when another terminal opened the table or changed its document since it
// was read. On a table whose bill was issued at the till (state "C") the
// rows read were settled: only the rows added to them are written, as the
// table's new open order; when there are none the bill stays as issued,
// only its dishes' kitchen marks written. A failure rolls everything back
// and is raised (RuntimeError); `reparti` gets the VAT codes looked up.
EsitoSalvataggio SalvaDocumentoTavolo(db::Connection& conn, const RichiestaSalvataggio& richiesta,
                                      Reparti& reparti, const PresaBlocchi& blocchi);

// The dishes of a refused save that were not in the stored order this
// window read (all of them on a table it found free): they go back on
// screen over the order stored now, for the waiter to confirm again. Empty
// when the request names no read and none is remembered.
std::vector<RigaOrdine> PiattiNonSalvati(const RichiestaSalvataggio& richiesta);

// The order stored now (`ora`) with those dishes back, each in its own
// course: at the end of the course of the same name, or, when the order has
// no such course or has sent it to the kitchen while the dish was still
// waiting for it, in a course of their own at the end, not sent. Dishes
// ordered before any course go before the first course.
std::vector<RigaOrdine> RimettiPiatti(std::vector<RigaOrdine> ora, const RichiestaSalvataggio& richiesta);

// A till's hold on a table's bill: a reservation row of LOCKS in the
// computer's name. While another computer holds it, a terminal's save of the
// table is refused as Occupato; it goes when the bill is paid (RilasciaConto)
// or left (LasciaConto), or with its computer.
QString RiservaConto(int32_t id);

enum class EsitoPresaConto {
    Preso,     // held by this computer; `conto` names what it holds
    Occupato,  // another computer has the bill on screen
    Assente,   // no such open-table document (any more)
    Annullato, // the operator gave up waiting for the locks
    Emesso,    // its bill was issued at a till already (state "C"): owed there
};
// Takes the bill of the document under the table locks (given back on every
// path) and notes what the document holds now. A document whose bill was
// issued is never taken again: the state is read in the same transaction,
// whatever the caller's window showed. Throws RuntimeError.
EsitoPresaConto PrendiConto(db::Connection& conn, int32_t id, const PresaBlocchi& blocchi, ContoPreso& conto);
// Gives the hold back without paying.
void LasciaConto(db::Connection& conn, int32_t id);

// The dishes of the bill ("quantity description") that its table's order
// no longer holds as the bill took them: taken off or changed at the table
// since (at the till holding the bill, the only one allowed to). A bill with
// such dishes is not paid: it is taken again. Empty when none, or when the
// order is gone.
QStringList PiattiTolti(db::Connection& conn, const ContoPreso& conto);

// The release of a paid bill, inside the transaction and the table locks of
// the sale that paid it. A document still as taken is deleted (`libero`) or
// closed with state "C"; one changed since loses exactly the rows the bill
// took, and keeps the others, open and counted in its header: those are
// returned (none when the whole document was settled). The hold goes too.
std::vector<RigaOrdine> RilasciaConto(db::Connection& conn, const ContoPreso& conto, bool libero);

// Where a test breaks a save: called with "testata", "riga" and "commit".
void setGuastoSalvataggio(std::function<void(const char* punto)> guasto);

} // namespace bn::ristorante
