#pragma once

#include "base/Currency.h"
#include "register/Base.h"

#include <QString>
#include <optional>

namespace bn {

class Vendita;
namespace db {
class Connection;
}

// A receipt a sale left open on the register (the link dropped, say) may
// have been completed on the printer's own keys before the cashier pays the
// sale again. The register's last document says whether it was: if it is
// that sale's, the sale is stored under its number and nothing is printed
// again.

// What the till knows a sale by again: its kind, total and rows (not its
// payments, which the cashier may take again another way).
QString improntaVendita(const Vendita& vendita, const QString& tipoDoc);
// The total an impronta was made with; nothing when it holds none.
std::optional<Currency> totaleImpronta(const QString& impronta);

// Whether the books hold a document the register numbered so: a receipt or
// refund under that number, or the receipt of an invoice or exchange kept
// beside it, of that closure and of this till's register (its serial number
// where the register tells one, else the till's register number).
bool documentoNeiLibri(db::Connection& conn, const UltimoDocumento& documento);

// What the register's last document says of a receipt left open.
enum class LetturaAperto {
    NonEmesso, // none since the Z, or one the books hold: the receipt was cancelled
    Emesso,    // a document the books lack, of the sale's total
    DaChiedere // a document the books lack whose total the register does not tell, or another total
};
LetturaAperto leggiAperto(const UltimoDocumento& ultimo, bool neiLibri, Currency totaleVendita);

// The register's answer for a sale whose receipt was left open and that
// the operator says was closed on the register: the document to store the
// sale under, without printing it (number 0: issued, number unknown); or
// nothing, and the sale is printed. `impronta` is what the note of the open
// receipt knew its sale by. Asks the operator where the register cannot
// tell; another sale's receipt found issued is told, to be recorded by hand.
std::optional<UltimoDocumento> ScontrinoApertoEmesso(db::Connection& conn, const Vendita& vendita,
                                                     const QString& tipoDoc, const QString& impronta);

} // namespace bn
