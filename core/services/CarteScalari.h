#pragma once

#include "base/Currency.h"

#include <QString>
#include <cstdint>

namespace bn {

namespace db {
class Connection;
}

// MovimentaCard: records one load ("C") or unload (any other kind) of a
// prepaid or gift card and moves its balance SC_SALDO. The card is created on
// its first movement, owned by the customer of chiaveCliente (the selected
// item of a customer key list, "store|code"; empty for no owner). The amount
// is given positive for both kinds; a negative sale id (the transfer to a
// replacement card) blocks the card. The card row, the movement and the
// balance change are written in one transaction: all or nothing. Card codes
// are bound, an apostrophe included. A failure is shown through MostraErrore
// and gives false.
bool MovimentaCard(db::Connection& conn, const QString& codiceCard, Currency importo,
                   const QString& chiaveCliente, const QString& tipoMovimento, int32_t idVendita,
                   const QString& descrizione);

// The notice refusing a top-up of `importo`, empty when it may be loaded: a
// card is loaded only with money taken, so the amount is above 0.
QString avvisoImportoRicarica(Currency importo);

// LeggiResiduoCard: the sum of the card's movements, rounded to the decimals
// of gFormatoValuta; 0 for a card without movements. A failure is shown
// through MostraErrore and gives 0.
Currency LeggiResiduoCard(db::Connection& conn, const QString& codiceCard);

// ResiduoCardPerAddebito: the balance LeggiResiduoCard gives, read inside the
// caller's transaction with the card held until that transaction ends, so
// that nothing moves the card between this read and the caller's charge: on
// the server the card's row is locked first, and the balance read after any
// other workstation's movement has committed; the embedded engine's write
// transaction already keeps every other writer out. Failures are raised, to
// undo the caller's transaction.
Currency ResiduoCardPerAddebito(db::Connection& conn, const QString& codiceCard);

} // namespace bn
