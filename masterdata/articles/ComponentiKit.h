#pragma once

#include <QString>

namespace bn {
namespace db {
class Connection;
}

namespace articoli {

// The rules of the kit panel's row editor: the component lookup and the
// checks of a confirmed row, with the texts the list shows.

// What the lookup puts into the row editor. Not found: every text empty.
struct ComponenteCercato {
    bool trovato = false;
    QString codice;      // AR_CODICE: a barcode becomes its article's code
    QString descrizione; // AR_DESCRIZIONE
    QString quantita;    // the lookup's quantity as text: 1 for a code, a barcode's pack quantity
    QString prezzo;      // AR_PREZZO formatted "#,##0.0000"
};

// Looks the typed text (blanks around removed) up as an article code or a
// barcode; `proponiAbbinamento` lets the lookup offer the association of an
// unknown barcode. The lookup shows its own notice for a code not found.
ComponenteCercato cercaComponente(db::Connection& conn, const QString& testo, bool proponiAbbinamento);

// The box a refused row puts the focus in.
enum class CampoKit { Nessuno, Codice, Quantita, Prezzo };

// One entry of the kit list, column by column.
struct RigaKit {
    QString codice;
    QString descrizione;
    QString quantita; // plain, the Italian decimal comma ("0,5")
    QString prezzo;   // "#,##0.0000"
};

struct EsitoRigaKit {
    QString avviso; // the notice of a refused row; empty when accepted
    CampoKit focus = CampoKit::Nessuno;
    RigaKit riga; // the entry, when accepted
};

// Checks the editor's row as typed, in the window's order (code, quantity,
// price): a code is required, the quantity must be above 0 and the price
// not below 0, each a number its column can hold.
EsitoRigaKit confermaComponente(const QString& codice, const QString& descrizione, const QString& quantita,
                                const QString& prezzo);

} // namespace articoli
} // namespace bn
