#pragma once

#include <QString>
#include <functional>

namespace bn::db {
class Connection;
}

namespace bn {

// Takes the table locks of a "|"-separated list, all or none; false when the
// operator gave up waiting. The program waits in "Archivi impegnati".
using BloccaTabelleFn = std::function<bool(db::Connection&, const QString& elenco)>;
BloccaTabelleFn bloccoConAttesa();

enum class EsitoPeriodica { Fatto, NonAutorizzato, Rinunciato, Errore };

struct RisultatoPeriodica {
    EsitoPeriodica esito = EsitoPeriodica::Fatto;
    QString messaggio;                       // why it failed
    int documenti = 0, righe = 0, cassa = 0; // rows the reload added
    bool ok() const { return esito == EsitoPeriodica::Fatto; }
};

// The yearly reset: invoices, credit notes, delivery notes, tax receipts,
// deferred and tax-free invoices start again from 1. Administrators only,
// under the NUMERATORI table lock the tills number under.
RisultatoPeriodica azzeraNumeratori(db::Connection& conn, bool amministratore, const BloccaTabelleFn& blocca);

// Merges into the live database the documents, document rows and cash rows
// of a progressive backup (the database file the daily clean-up copied
// before it deleted the old history) that the live database lacks. One
// transaction inside the locks of MOVIMENTI_TESTATE, MOVIMENTI_RIGHE and
// CASSA: everything or nothing. Added documents take their backup id plus
// the live maximum (none when every backup id lies above it); their rows
// follow them; a cash row links to its document as added or as found
// present. The backup is opened read-only and never written. `dopoDocumento`
// runs after each backup document (the window keeps its events going).
RisultatoPeriodica ricaricaBackup(db::Connection& conn, const QString& fileBackup, bool amministratore,
                                  const BloccaTabelleFn& blocca,
                                  const std::function<void()>& dopoDocumento = {});

} // namespace bn
