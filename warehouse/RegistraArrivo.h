#pragma once

#include "warehouse/RettificaGiacenze.h"
#include "warehouse/TotaliDocumento.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace bn {

// The goods arrival on screen, as the registration reads it.
struct Arrivo {
    QString chiaveFornitore; // the chosen cbCodFor(0) entry, "store code|code"; empty when none
    QString tipoDoc;         // "DDT", "Fattura" or "Altro"; empty when none
    QString numDoc;
    QDate dataDoc;
    std::vector<RigaDocumento> righe;
    TotaliDocumento totali;  // as the totals routine last left them (net costs)
    int64_t idModifica = 0;  // the registered arrival open for change, 0 for a new one
    int32_t idOrdine = 0;    // the supplier order loaded into the arrival
    QDate dataOrdine;
    bool ordineEsterno = false; // the order came from another archive
    QString idTrasf;         // the transfer document loaded into the arrival
};

enum class EsitoRegistrazione {
    Controllo,  // a check failed: messaggio and campo say which; nothing locked
    Rinunciata, // the lock wait was given up
    Registrata,
    Errore,     // nothing written; messaggio is the notice to show
};

struct RisultatoRegistrazione {
    EsitoRegistrazione esito = EsitoRegistrazione::Controllo;
    QString messaggio;
    QString campo;    // the control that gets the focus after a failed check
    bool apriRiga = false; // "no rows": the empty row entry opens
    int64_t id = 0;   // TV_ID of the document written
    int32_t numeroDDT = 0;
    int32_t numeroErrore = 0;
};

// Whether an order row of which less arrived than was ordered counts as
// fulfilled; asked before the locks, for the list row it was matched with.
using DomandaEvasione = std::function<bool(const RigaDocumento& riga)>;
// Tests force a failure at a named step: "testata", "riga", "magazzino",
// "ordine", "trasferimento", "numero".
using GuastoRegistrazione = std::function<void(const char* passo)>;

// What the registrations share. A check that stops one before anything is
// locked: the translated message, the field that takes the focus, whether the
// empty row opens.
void impostaControllo(RisultatoRegistrazione& r, const char* messaggio, const char* campo, bool apriRiga);
// The error that ended one midway, dove naming what was being saved; then
// this workstation's table locks are released, whatever happened.
void impostaErrore(RisultatoRegistrazione& r, int32_t numero, const QString& descrizione, const char* dove);
void sbloccaRegistrazione(db::Connection& conn);

inline const QString kTabelleRegistrazione = kTabelleRettifica;

// Registers the arrival: the header with reason "AQ", one row per list row,
// the stock on hand and last and average cost, the quantity on order (row by
// row, or by the rows of the loaded order of this database, which it closes
// in whole or in part), and the loaded transfer marked as loaded. A changed
// arrival first undoes its old rows' stock and deletes them, and keeps its
// id. All of it runs in one transaction inside the four tables' locks: a
// failure leaves the old document, the stock and the orders as they were.
RisultatoRegistrazione registraArrivo(db::Connection& conn, const Arrivo& arrivo, const DomandaEvasione& domanda,
                                      const BloccaTabelle& blocca, const GuastoRegistrazione& guasto = {});

} // namespace bn
