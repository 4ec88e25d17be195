#pragma once

#include "warehouse/orders/DocumentoOrdine.h"

#include <QString>
#include <utility>
#include <vector>

class QPrinter;

namespace bn {

namespace db {
class Connection;
}
namespace vistora {
class VantuPreview;
}

namespace ordini {

// Named values of a report section, in the order they are set.
using CampiStampa = std::vector<std::pair<QString, QString>>;

// The head: this store's NEGOZI row and the stored header of the order
// (store, kind and id); a part that cannot be read is left out.
CampiStampa campiTestata(db::Connection& conn, TipoOrdine tipo, const QString& id);
// One body line: code, description with the variants, quantity and unit
// amount as the list holds them, and their product.
CampiStampa campiRiga(const RigaOrdine& riga);
// The last page's tail.
CampiStampa campiPiede(const QString& totaleMostrato);

// Whether a supplier order prints on the distributor's form: its supplier
// key ends with "LOGISTA" and CONFIG/MODULOLOGISTA is "1".
bool moduloLogista(const QString& chiaveFornitore);

// Prints the order through the report definition of its kind in the data
// folder (ordine.mod, ordcli.mod); the definition's SHOWPREVIEW shows it
// first. An empty list prints nothing and gives false.
bool stampaOrdine(db::Connection& conn, vistora::VantuPreview& preview, TipoOrdine tipo, const QString& id,
                  const std::vector<RigaOrdine>& righe, const QString& totaleMostrato);

// The distributor's form: texts placed in tenths of a millimetre from the
// page's top left corner, 48 rows a page in two columns.
struct TestoModulo {
    int pagina = 0; // from 0
    int x = 0;
    int y = 0;
    QString testo;
    bool operator==(const TestoModulo&) const = default;
};
struct ModuloLogista {
    int pagine = 0;
    std::vector<TestoModulo> testi;
};
// The Y of a row of a column (1 to 24), in whole millimetres, an exact half
// rounded to the even one.
int yRigaLogista(int rigaColonna);
ModuloLogista layoutLogista(const std::vector<RigaOrdine>& righe);
// Paints the layout in Arial 13 over the form's picture (the whole A4 page;
// a missing picture leaves the page blank behind the texts).
void stampaLogista(QPrinter& printer, const ModuloLogista& modulo, const QString& immagine);

} // namespace ordini
} // namespace bn
