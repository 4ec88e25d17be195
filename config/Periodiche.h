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
    // Backup rows the live database held already, and those it could not
    // take (a row or cash row whose document is in neither database).
    int documentiPresenti = 0, righePresenti = 0, cassaPresente = 0;
    int righeSenzaDocumento = 0, cassaSenzaDocumento = 0;
    // Rows of the live database (cash rows, points, card movements,
    // vouchers) that followed a reloaded document to its id.
    int collegamenti = 0;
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
// CASSA: everything or nothing. A document is the same one when its store,
// kind, number, day and register agree (two tills both print a receipt 1);
// one without a number of its own (0 or less: a non-fiscal receipt, a held
// sale) when its time, total and rows agree too. A live document or cash
// row stands for one backup document or row at most, so two alike are never
// merged into one.
// Added documents take their backup id plus the live maximum (none when
// every backup id lies above it); their rows follow them; a cash row links
// to its document as added or as found present. Live rows that still name
// a document by the id it had in the backup, which the live database no
// longer holds (cash rows, loyalty points, card movements, the receipt a
// voucher was made against), follow it to its live id. The backup is
// opened read-only and never written. `dopoDocumento` runs after each
// backup document (the window keeps its events going).
RisultatoPeriodica ricaricaBackup(db::Connection& conn, const QString& fileBackup, bool amministratore,
                                  const BloccaTabelleFn& blocca,
                                  const std::function<void()>& dopoDocumento = {});

// The closing notice of a reload: what was loaded, what was there already
// and what could not be taken.
QString testoRicarica(const RisultatoPeriodica& r);

} // namespace bn
