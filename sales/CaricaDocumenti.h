#pragma once

#include "sales/RigaVendita.h"
#include "sales/restaurant/DocumentoTavolo.h"
#include "core/services/AggiornaMagazzino.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// The rows of a stored document of this store (a suspended sale, a customer
// order, a table's order) as sale rows, in row order: list price and points
// as they were sold, the service mark from the article, the department
// name and the variant descriptions from their tables. Offer rows are left
// out: the totals make them again. nullopt when the rows could not be read
// (the query reported it).
// For a customer order (`ordine`) the department and the short description
// are the article's current ones, and only the rows still owed come: a row a
// sale fulfilled is left out.
std::optional<std::vector<RigaVendita>> righeDocumento(db::Connection& conn, int32_t id, bool ordine = false);

// What a sale being saved takes of the customer order it was loaded from,
// in the sale's transaction: each open row of the order, in row order, takes
// what the sale sold of its article and variants (each sold quantity counted
// for one order row only). A row taken whole is marked fulfilled; one taken
// in part keeps what is still due and what was sold becomes a fulfilled row
// of its own. The commitment of what was taken is given back (`letti` may
// hold the articles read beforehand) and the order becomes "E" when nothing
// is due any more, "P" otherwise. A row another till took meanwhile is not
// taken twice; a fulfilled order, or one the sale sold nothing of, stays as
// it is. Gives the order's new state, empty when it did not change.
// `evasione`, when given, gets what was taken, for the undo of the sale.
struct PresaOrdine {
    int riga = 0; // the order row taken
    QString codice, spec1, spec2;
    double quantita = 0; // what the sale took of it
    int rigaEvasa = 0;   // the fulfilled row written for a part; 0 when the whole row closed
    QString statoRiga;   // the row's state before
};
struct EvasioneOrdine {
    int32_t ordine = 0;
    QString statoOrdine; // the order's state before
    std::vector<PresaOrdine> prese;
};
QString EvadiOrdineCliente(db::Connection& conn, int32_t idOrdine, const std::vector<RigaVendita>& venduto,
                           const QDateTime& adesso, const ArticoliMagazzino& letti = {},
                           EvasioneOrdine* evasione = nullptr);

// The header of a stored document: its customer's list key ("store|code",
// empty for none) and name, its TV_TAVOLO. nullopt when it is missing or
// could not be read. (Named apart from the warehouse's document header: two
// classes of one name in the program break whichever library loads second.)
struct TestataDaCaricare {
    QString chiaveCliente;
    QString nomeCliente;
    QString tavolo;
    // A held sale made of a restaurant table's bill: that table (-1 none).
    int32_t numeroTavolo = -1;
    QString tipoDoc;
    QString stato;
    // The receipt a held return takes back (TV_RIF*): its number, closure
    // and day, and its TV_ID when it was found; 0 and null when none.
    int32_t rifId = 0;
    int32_t rifNumDoc = 0;
    int32_t rifChiusura = 0;
    QDate rifData;
};
std::optional<TestataDaCaricare> testataDocumento(db::Connection& conn, int32_t id);

class Vendita;

// A restaurant table's bill taken onto the emptied sale for payment: the bill
// this till held before is given back, the document's bill is taken for this
// computer (see ristorante::PrendiConto), and once held its rows and table
// number go onto the sale; `chiaveCliente` gets the document's customer key.
// A failure is shown and counts as Annullato.
ristorante::EsitoPresaConto caricaContoTavolo(db::Connection& conn, Vendita& vendita, int32_t id,
                                              const ristorante::PresaBlocchi& blocchi,
                                              QString* chiaveCliente = nullptr);
// Gives back the table's bill this till holds, if any, unpaid.
void lasciaContoTavolo(db::Connection& conn);
// The sale on the screen ends without paying the table it took (cleared,
// replaced by another document, suspended, its window closed): the bill goes
// back unpaid, the table keeps its dishes and its state, and the till
// forgets it, so that the next sale is a counter sale.
void lasciaTavolo(db::Connection& conn, Vendita& vendita);

} // namespace bn
