#pragma once

#include <QString>
#include <cstdint>

namespace bn {

class Vendita;

// What the save asks of the sales screen while it runs. The defaults do
// nothing, for a sale saved without a window.
class SchermoSalvataggio {
public:
    virtual ~SchermoSalvataggio() = default;
    virtual void blocca() {}         // BloccaForm: nothing can be pressed meanwhile
    virtual void sblocca(bool) {}    // SbloccaForm
};

enum class EsitoSalvataggio {
    Salvata,       // stored, and printed where a receipt was due
    Annullata,     // stopped by a check or by the lock wait: nothing written
    NonSalvata,    // failed: nothing stored, nothing printed that is not told
    NonRegistrata, // printed by the register but not stored: the operator was told, and
                   // the sale was cleared (its note, or the box, tells it whole)
};

// What a stored sale hands to the stage that follows the save.
struct VenditaSalvata {
    int32_t idVendita = 0;          // TV_ID of the header
    bool fatturaElettronica = false; // CheckDatiFE asked for an electronic invoice
};

// SalvaVendita: turns the sale on the screen into a stored document of kind
// tipoDoc (S F R N B V) and, where it goes to the register, a receipt.
//
// The checks run first; then, inside the five table locks of the sales
// tables, every write of the sale runs in one transaction that commits only
// once the register has confirmed the close of the receipt (in exchange-file
// mode, the register program's answer). A register that refuses or fails
// before that rolls the whole sale back, and the operator is told what the
// register said. A receipt the register printed is never printed again for
// the sale: when the database does not take it, it is noted whole in the data
// folder and the sale is cleared; when neither the database nor the note can
// be written, the operator frees the disk and the sale is stored with the
// register's answer, or is told the receipt whole to record by hand. The locks
// are released on every path, and the sale stays on the screen unless it was
// stored or printed. riferimento is the reference text of a credit note.
EsitoSalvataggio SalvaVendita(Vendita& vendita, const QString& tipoDoc, SchermoSalvataggio* schermo = nullptr,
                              const QString& riferimento = QString(), VenditaSalvata* salvata = nullptr);

} // namespace bn
