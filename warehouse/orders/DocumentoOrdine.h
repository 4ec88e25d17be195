#pragma once

#include "warehouse/TotaliDocumento.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

namespace ordini {

// The two kinds of order the orders window keeps.
enum class TipoOrdine {
    Fornitore, // TV_TIPODOC "O", counter NUMORDFOR, moves MG_Q_ORD in stock units
    Cliente,   // TV_TIPODOC "C", counter NUMORDCLI, moves MG_Q_IMP in sale units
};

// One row of an order list: the eight texts of the list and the fulfilled
// mark a goods arrival (supplier order) or a sale (customer order) left (the
// row shows grey).
struct RigaOrdine : RigaDocumento {
    bool evasa = false;
};

// The order on screen, as the save reads it.
struct Ordine {
    TipoOrdine tipo = TipoOrdine::Fornitore;
    QString id;          // lbID / lbIdOrdCli: empty for an order never saved
    QDate data;          // dpDatOrd
    QString chiaveParte; // the chosen key entry, "store code|code"; empty when none
    std::vector<RigaOrdine> righe;
    QString totaleMostrato; // lbTotOrd as shown
};

enum class EsitoOrdine {
    Fatto,
    Controllo,        // a check refused it before anything was written
    EliminatoAltrove, // the order's id is gone from the database
    Errore,           // nothing written; messaggio says why
};

struct RisultatoOrdine {
    EsitoOrdine esito = EsitoOrdine::Controllo;
    QString messaggio;
    bool apriRiga = false; // "no rows": a new row is begun
    int64_t id = 0;
    int32_t numero = 0;
};

// Tests force a failure at a named step: "testata", "riga", "magazzino",
// "numero".
using GuastoOrdine = std::function<void(const char* passo)>;

QString tipoDocumento(TipoOrdine tipo);
int32_t tipoNumeratore(TipoOrdine tipo);

// The number the next save would take; the counter does not move.
int32_t numeroProposto(db::Connection& conn, TipoOrdine tipo);

// Saves the order in one transaction: the order's header is locked first (the
// row on the server, the database's write lock on the file), then the stock
// effect of the rows stored so far is undone, those rows are deleted, the
// header takes a new number and the rows are written with their stock
// effect. A row moves stock only while it is open: fulfilled rows were taken
// off by the arrival or the sale, and a stored row found fulfilled keeps its
// mark. A supplier row moves MG_Q_ORD, which never goes below zero; a
// customer row commits its quantity in MG_Q_IMP, divided by AR_UDM_REL, and
// an order a sale fulfilled commits nothing. A failure leaves everything as
// it was and takes no number, and so does a new order while a header of its
// kind holds the id 0.
RisultatoOrdine salvaOrdine(db::Connection& conn, const Ordine& ordine, const GuastoOrdine& guasto = {});

// Deletes the order of this store in one transaction, giving back what its
// open rows hold in stock (the quantity on order not below zero; nothing for
// a customer order a sale fulfilled).
// messaggio tells a failure; nothing is deleted then.
RisultatoOrdine eliminaOrdine(db::Connection& conn, TipoOrdine tipo, int64_t id,
                              const GuastoOrdine& guasto = {});

// A stored order as the window shows it.
struct OrdineCaricato {
    int64_t id = 0;
    int32_t numero = 0;
    QDate data;
    QString chiaveParte; // TV_CF_CODPV|TV_CLIENTE as stored
    QString nomeParte;   // TV_COGNOME, a blank and TV_NOME, trimmed
    QString stato;
    std::vector<RigaOrdine> righe; // with the variant descriptions, in row order
};

// The order of this store, of that kind and id; nullopt when it no longer
// exists (failures raise).
std::optional<OrdineCaricato> caricaOrdine(db::Connection& conn, TipoOrdine tipo, int64_t id);

// The taxable total of the rows (quantity x unit amount, rounded to four
// decimals at each step, fulfilled rows included) in gFormatoValuta; the
// rule of both lists' totals.
QString totaleRighe(const std::vector<RigaOrdine>& righe);

inline const QString kOrdineEliminato = QStringLiteral("L'ordine è stato eliminato da un'altra postazione");
inline const QString kOrdineIdZero = QStringLiteral("Esiste un ordine con ID 0. Impossibile proseguire.");

} // namespace ordini
} // namespace bn
