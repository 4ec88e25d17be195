#pragma once

#include "core/services/AggiornaMagazzino.h"
#include "warehouse/RegistraArrivo.h"

#include <map>
#include <vector>

namespace bn {

// The load/unload document on screen, as the registration reads it.
struct Movimento {
    QString causale;         // the reason code
    QString desCausale;      // the reason's description, at most 50 characters
    bool conControparte = false; // cbCliFor shown
    QString chiaveCliFor;    // the chosen cbCodCliFor entry, "store code|code"; empty when none
    bool conDocumento = false;   // the document fields shown
    QString tipoDoc;         // "DDT", "Fattura", "Altro" or empty
    QString numDoc;
    QDate dataDoc;
    std::vector<RigaDocumento> righe;
    // As the totals routine last left them: net costs, or for a reason
    // towards customers prices that hold their VAT.
    TotaliDocumento totali;
    bool udmAcquisto = false;
    bool numeraDDT = false;
    QString idTrasf;         // the transfer loaded into the document
    int64_t idModifica = 0;  // the registered document open for change, 0 for a new one
};

// Registers the load/unload document: the header with the reason, one row
// per list row, the stock moved by the reason's four multipliers (the on
// hand one in the reason's load or unload warehouse and, for a reason with
// both warehouses, out of the other one), the next delivery-note number for
// a new numbered document, and the loaded transfer marked as loaded. A
// changed document has its old rows' stock moved back as they were moved and
// is then replaced under a new id. One transaction inside the four tables'
// locks: a failure leaves the old document, the stock, the counter and the
// transfer as they were. stampaDDT in the result says the delivery note is
// to be printed (after the locks are gone).
struct RisultatoMovimento : RisultatoRegistrazione {
    bool stampaDDT = false;
};
RisultatoMovimento registraMovimento(db::Connection& conn, const Movimento& m, const BloccaTabelle& blocca,
                                     const GuastoRegistrazione& guasto = {});

// A movement reason as the registrations and the reason choice read it.
struct Causale {
    bool trovata = false;
    QString codice;
    QString descrizione;
    double esi = 0, est = 0, sca = 0, vis = 0;
    QString cliFor;
    bool documento = false;
    QString tipoDoc;
    int32_t magCarico = 0;
    int32_t magScarico = 0;
    bool sistema = false;
};
Causale leggiCausale(db::Connection& conn, const QString& codice);

// The stock moves of one row by a reason (negative quantities move it back),
// added to those of its warehouse (0 for none).
using MossePerMagazzino = std::map<int32_t, std::vector<MossaMagazzino>>;
void mosseRiga(MossePerMagazzino& mosse, const Causale& c, const QString& codice, const QString& spec1,
               const QString& spec2, double quantita, bool udmAcquisto);

} // namespace bn
