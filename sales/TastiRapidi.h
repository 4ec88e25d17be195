#pragma once

#include "base/Currency.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// A fast key of the sales screen (TASTIRAPIDI row).
struct TastoRapido {
    int32_t id = 0;
    QString codice;      // article code, "*COMMENTO*" for a comment key, or empty
    QString descBreve;   // the key's caption
    QString descrizione; // the article's description
    int reparto = 0;     // RP_ID
    Currency prezzo;
    QString immagine;
    bool pesata = false; // the quantity comes from the scale
    int pagina = 1;      // 1 to 8
};

// The fast keys and the eight page keys, as the screen reads them when it
// opens. A page without a PAGINETASTIRAPIDI row has an empty caption.
struct TastiRapidi {
    std::vector<TastoRapido> tasti; // in TR_ID order
    std::array<QString, 8> pagine;  // captions of pages 1 to 8
    std::array<QString, 8> immaginiPagine;

    // The keys of page n (1 to 8), in TR_ID order.
    std::vector<const TastoRapido*> tastiPagina(int n) const;
};

// Reads both tables; a table that cannot be read leaves its part empty
// (ApriRecordset has told the user).
TastiRapidi caricaTastiRapidi(db::Connection& conn);

} // namespace bn
