#pragma once

#include "warehouse/RigheEsterne.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace bn {

namespace db {
class Connection;
}

namespace ordini {

// What the archive search hands over: the chosen order's TV_ID as text
// (empty when none) and the archive's connection, open for reading; the
// connection closes when the last holder lets it go.
struct SceltaOrdineEsterno {
    QString tag;
    std::shared_ptr<db::Connection> archivio;
};

// The windows of other areas the orders window opens. Each shows itself
// modally and gives what its Tag carries. Start-up installs the real ones;
// until then each says it is not available yet and gives nothing.
struct FinestreOrdini {
    // frmCercaOrdini / frmCercaOrdiniClienti: the chosen order's TV_ID as text, "" when none.
    std::function<QString(QWidget* parent)> cercaOrdini;
    std::function<QString(QWidget* parent)> cercaOrdiniClienti;
    // frmCercaOrdiniEsterni: opens the archive file itself (read-only).
    std::function<SceltaOrdineEsterno(QWidget* parent)> cercaOrdiniEsterni;
    // frmAssortimento: the size-and-colour grid of one article.
    FinestraAssortimento assortimento;
};

// The installed windows; what is not installed gets the stand-in.
const FinestreOrdini& finestreOrdini();
void impostaFinestreOrdini(FinestreOrdini finestre);

} // namespace ordini
} // namespace bn
