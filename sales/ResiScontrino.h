#pragma once

#include "base/Currency.h"
#include "sales/RigaVendita.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// What a stored receipt still has to give back: what its goods were paid,
// less what the returns that refer to it took back already. Amounts are what
// each row was paid as the sale kept it (its own discount and its share of
// the offers and subtotal discounts); a gift takes back what the row before
// it was paid; a card's top-up is no goods.
struct ResiduoScontrino {
    struct Articolo {
        QString codice;
        QString spec1;
        QString spec2;
        QString descrizione;
        double pezzi = 0;
        Currency importo;
    };
    std::vector<Articolo> articoli;
    std::array<Currency, 8> reparti{}; // by department, articles and amounts on its key together

    const Articolo* articolo(const QString& codice, const QString& spec1, const QString& spec2) const;
};

// An invoice, or a receipt a deferred invoice covers (store and id): its
// goods go back only by a credit note. Read in the caller's connection.
bool documentoFatturato(db::Connection& conn, const QString& codPV, int32_t id);
// The refusal of any other way of giving them back.
QString avvisoResoDiFattura();

// Reads it in the caller's connection (inside the save's transaction, what
// another till returned meanwhile is counted). Returns of suspended sales do
// not count: nothing was given back yet.
ResiduoScontrino LeggiResiduoScontrino(db::Connection& conn, const QString& codPV, int32_t idScontrino);

// Whether the returned rows of a sale (its article rows going back, amounts
// on department keys included) fit what is left of the receipt, in the
// articles and the departments they take back: an empty text, or the refusal
// naming what is left to return. nomiReparti names the departments in the
// message.
QString controllaResiScontrino(const ResiduoScontrino& residuo, const std::vector<RigaVendita>& righe,
                               const std::array<QString, 8>& nomiReparti);

// The price of one piece returned of an article, given the rows the return
// already holds: what is left of the amount paid over the pieces left, to
// the cent below; nothing when none is left or the receipt never sold it.
std::optional<Currency> prezzoPagatoReso(const ResiduoScontrino& residuo, const std::vector<RigaVendita>& altre,
                                         const RigaVendita& riga);

// On an RT register a sale takes back, by its negative rows, only what its
// own rows sold (a void, a negative price on a piece sold): anything beyond
// is a return, which needs the return key and the receipt. The first
// article (or department, for amounts on its key) that goes beyond, as the
// refusal to show; empty when none does.
QString resoFuoriScontrino(const std::vector<RigaVendita>& righe);

// A row that gives goods back: an article or an amount on a department key
// with a negative amount or quantity (not a gift, a return voucher, a
// package's compensating row or a card's top-up).
bool rigaMerceResa(const RigaVendita& riga);

// A refund on an RT register gives back every row it holds: a sale that
// takes goods back sells nothing in the same document. True when a row of
// righe, other than row esclusa (from 1), sells goods.
bool venditaConAcquisti(const std::vector<RigaVendita>& righe, int esclusa = 0);
// The refusal of a sale mixing returned and sold goods.
QString avvisoResiEAcquisti();

// The rows of a sale with r in place of row riga (from 1), or after them
// when riga is no row of the sale.
std::vector<RigaVendita> righeConRiga(const std::vector<RigaVendita>& righe, int riga, const RigaVendita& r);

struct RepartoVendita;

// A returned row r about to take the place of row riga (or to be added) in a
// return against the stored receipt idScontrino: read what is left of the
// receipt, take r's price down to what was paid for a piece of it, and see
// that the whole return fits. The refusal to show, or an empty text.
QString prezzoResoScontrino(db::Connection& conn, int32_t idScontrino, const std::array<RepartoVendita, 8>& reparti,
                            const std::vector<RigaVendita>& righe, int riga, RigaVendita& r);

// A return against a receipt written by hand, which the archive does not
// hold: nothing tells what it sold, so only amounts on department keys go
// back. The refusal of the first returned article, or an empty text.
QString articoloResoSenzaScontrino(const std::vector<RigaVendita>& righe);

class Vendita;

// The rows a sale would hold after a change made in place (a quantity or a
// price given to a row already entered), against the rules of an RT
// register: a return against a stored receipt within what it has left, any
// other sale giving back only what it sold. The refusal, or an empty text.
QString avvisoResiRT(Vendita& vendita, const std::vector<RigaVendita>& righe);

// The names of the sale's departments, for the messages.
std::array<QString, 8> nomiReparti(const std::array<RepartoVendita, 8>& reparti);

} // namespace bn
