#pragma once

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
// free table) with its `impronta` as read, the state ("" open, "P"
// pre-bill) and the order with its bill.
struct RichiestaSalvataggio {
    int32_t tavolo = 0;
    int32_t id = 0;
    QByteArray letto;
    QString stato;
    std::vector<RigaOrdine> righe;
    Currency totale; // to pay, after the discount
    Currency sconto; // the bill discount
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
};

// Takes the table locks; false when the operator gave up.
using PresaBlocchi = std::function<bool(db::Connection&)>;

// Writes the order as the table's document, in one transaction under the
// table locks, which are given back on every path. Nothing is overwritten
// when another terminal opened the table or changed its document since it
// was read. A failure rolls everything back and is raised (RuntimeError);
// `reparti` gets the VAT codes looked up.
EsitoSalvataggio SalvaDocumentoTavolo(db::Connection& conn, const RichiestaSalvataggio& richiesta,
                                      Reparti& reparti, const PresaBlocchi& blocchi);

// Where a test breaks a save: called with "testata", "riga" and "commit".
void setGuastoSalvataggio(std::function<void(const char* punto)> guasto);

} // namespace bn::ristorante
