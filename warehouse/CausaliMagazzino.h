#pragma once

#include "warehouse/RegistraMovimento.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace bn {

namespace tabulix {
class bnvTblMngNL;
class ScreenFields;
} // namespace tabulix

// What choosing a reason does to the load/unload page, worked out from the
// reason's row alone.
struct SceltaCausale {
    QString cliFor;           // mCliForCausale
    QString ricerca;          // the counterpart kind to refill the lists with; empty: lists left alone
    QString didascalia;       // Label3(7)
    bool controparte = true;  // the counterpart caption and list shown
    QString etichettaImporto; // Label4(6)
    QString colonnaImporto;   // header of the amount column
    QString notaUnita;        // lbDsQua
    bool udmAcquisto = true;
    bool documentoDDT = false;
    bool campiDocumento = false; // kind, number and date shown
    QString tipoDocumento;    // the kind entry to choose ("DDT", "ALTRO"), empty for none
    std::optional<int32_t> numeroProposto;
    std::optional<bool> nuovaRiga; // the new-row key set to this, or left alone
    bool caricaTrasferimento = false;
};

// The mapping; prossimoDDT is the delivery-note counter's next number,
// proposed only when the kinds hold a "DDT" entry (haDDT).
SceltaCausale sceltaCausale(const Causale& c, bool haDDT, int32_t prossimoDDT);

// The reason editor's rules. Deleting: a system reason, or one that stored
// documents use, is kept with its notice. Saving: the warehouse codes are
// empty or above 0, and the document kind is "D" or "A" (upper-cased; empty
// becomes "D" for a reason with a document). Each gives the notices to
// show; none means go ahead. Saving may rewrite the kind's value.
QStringList regoleEliminazioneCausale(db::Connection& conn, const tabulix::ScreenFields& campi);
QStringList regoleSalvataggioCausale(tabulix::ScreenFields& campi);

// The editor set up for CAUSALIMAGAZZINO: colours, fields and captions, the
// two rules and the table's lock around its writes.
void preparaEditorCausali(tabulix::bnvTblMngNL& editor, db::Connection& conn);

} // namespace bn
