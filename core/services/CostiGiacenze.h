#pragma once

#include "base/Currency.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// What GiacenzaArticolo answers for a blank code or a service: more than any
// quantity a caller compares it with.
inline constexpr double kGiacenzaIllimitata = 1000000000.0;

// Read-only figures of the stock row of one article variant of this store
// (gCodPV). Values are bound; a statement that cannot be opened has been
// reported by ApriRecordset and gives 0.

// CostoMedio: the average cost of the variant in a warehouse, or the
// article's list cost AR_COSTO when it has none; per sale unit (divided by
// AR_UDM_REL, 0 or empty counting as 1) when perUnitaVendita. Blank code: 0.
Currency CostoMedio(db::Connection& conn, const QString& codice, const QString& spec1, const QString& spec2,
                    bool perUnitaVendita, int32_t magazzino);

// An article variant, for the readings of many at once.
struct VarianteArticolo {
    QString codice;
    QString spec1;
    QString spec2;
};

// CostiMedi: CostoMedio of each variant, in the same order, with the
// articles and their stock rows read together rather than one by one. A code
// that is no article code as it stands (a barcode, a card) is read by
// CostoMedio on its own.
//
// With `articoli`, what the rows of a document need besides, read by the
// same statement: an entry for each code read this way (by the code as the
// engine compares it), found or not; codes CostoMedio reads on their own get
// none.
struct ArticoloLetto {
    bool trovato = false;
    QString udmVendita; // AR_UDM_VEN
    bool kit = false;   // AR_HASDB
    bool servizio = false;
    double rapporto = 0; // AR_UDM_REL
};
using ArticoliLetti = QHash<QString, ArticoloLetto>;
std::vector<Currency> CostiMedi(db::Connection& conn, const std::vector<VarianteArticolo>& varianti,
                                bool perUnitaVendita, int32_t magazzino, ArticoliLetti* articoli = nullptr);
// The reads of CostiMedi for the same variants, store and articles, asked for
// ahead (see db::Connection::prefetch): on the server, inside the sale's
// transaction, they go with its next statement.
void PreparaCostiMedi(db::Connection& conn, const std::vector<VarianteArticolo>& varianti, int32_t magazzino,
                      bool conArticoli);

// GiacenzaArticolo: the quantity on hand of the variant (in sale units when
// inUnitaVendita); kGiacenzaIllimitata for a blank code or a service; 0 when
// the article does not exist or has stock rows only for other variants or
// stores. When the variant has rows in several warehouses, the lowest
// warehouse number (the main warehouse 0 first) is read.
double GiacenzaArticolo(db::Connection& conn, const QString& codice, const QString& spec1,
                        const QString& spec2, bool inUnitaVendita);

// OrdinatoArticolo: the quantity on order from suppliers in one warehouse, in
// stock units; 0 for a blank code, a service or no stock row there.
double OrdinatoArticolo(db::Connection& conn, const QString& codice, const QString& spec1,
                        const QString& spec2, int32_t magazzino);

// ScortaMinima: the minimum stock of the variant, as GiacenzaArticolo reads
// its row; 0 for a blank code or a service.
double ScortaMinima(db::Connection& conn, const QString& codice, const QString& spec1, const QString& spec2,
                    bool inUnitaVendita);

} // namespace bn
