#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace bn {
namespace db {
class Connection;
}

// One cell of the stock-by-store grid: its variant pair (empty for stock
// without a variant of that level) and its quantity as loaded and as edited.
struct CellaRettifica {
    QString spec1;
    QString spec2;
    double caricata = 0;
    double nuova = 0;
    bool cambiata() const { return nuova != caricata; }
};

// The article whose stock is adjusted, as the window read it.
struct ArticoloRettifica {
    QString codice;
    QString descrizione;
    int32_t codIva = 0;
    QString desIva;
    double aliquota = 0;
};

enum class EsitoRettifica {
    NessunaModifica, // no cell changed
    NonAutorizzato,  // the operator is not an administrator
    Rinunciata,      // the lock wait was given up: nothing written
    Salvata,
    Errore,          // nothing written; `errore` says why
};

struct RisultatoRettifica {
    EsitoRettifica esito = EsitoRettifica::NessunaModifica;
    int64_t idAumento = 0;     // TV_ID of the increase document, 0 when none
    int64_t idDiminuzione = 0; // TV_ID of the decrease document, 0 when none
    int32_t numeroErrore = 0;
    QString errore;
};

// Takes the four tables' locks for this workstation (waiting while another
// holds them); false when the operator gives up.
using BloccaTabelle = std::function<bool(db::Connection&, const QString& elenco)>;

inline const QString kTabelleRettifica = QStringLiteral("MOVIMENTI_TESTATE|MOVIMENTI_RIGHE|MAGAZZINO|NUMERATORI");

// Turns the changed cells into at most two stock adjustment documents of
// this store (gCodPV), the increases first, each with its rows and stock
// moves (in sale units, cost left alone). All of it runs in one transaction
// inside the four tables' locks, which are released on every path: a
// failure leaves nothing written.
RisultatoRettifica salvaRettifica(db::Connection& conn, const ArticoloRettifica& articolo,
                                  const std::vector<CellaRettifica>& celle, bool amministratore,
                                  const BloccaTabelle& blocca);

} // namespace bn
