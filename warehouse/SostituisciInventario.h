#pragma once

#include "warehouse/RettificaGiacenze.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace bn {

namespace db {
class Connection;
}

// The tables the replacement of stock by the count holds for its whole run.
inline const QString kTabelleInventario =
    QStringLiteral("MAGAZZINO|MOVIMENTI_TESTATE|MOVIMENTI_RIGHE|INVENTARIO|NUMERATORI");

enum class EsitoSostituzione {
    Rinunciata, // the lock wait was given up: nothing written
    Sostituita,
    Errore, // nothing written; `errore` says why
};

struct RisultatoSostituzione {
    EsitoSostituzione esito = EsitoSostituzione::Rinunciata;
    int64_t idAzzeramento = 0; // TV_ID of the zeroing document (AI)
    int64_t idCarico = 0;      // TV_ID of the loading document (CI)
    int64_t righeAzzerate = 0;
    int64_t righeCaricate = 0;
    int32_t numeroErrore = 0;
    QString errore;
};

// Tests force a failure at a named step: "testata AI", "riga AI",
// "testata CI", "riga CI", "commit".
using GuastoSostituzione = std::function<void(const char* passo)>;
// Told the code of each counted row as it is loaded (the busy window's label).
using AvanzamentoSostituzione = std::function<void(const QString& codice)>;

// Replaces the stock on hand of this store's (gCodPV) warehouse 0 by the
// count: a zeroing document (AI) with one row per stock row taking it to
// zero, then a loading document (CI) with one row per counted row, both
// headers of kind "I", number 0 and the same time. Stock moves by the signed
// row quantities, in the purchase unit, costs left alone; other warehouses
// and stores are not touched and the count stays. All of it is one
// transaction inside the five tables' locks, released on every path: a
// failure leaves stock, documents and count as they were, so the count is
// never loaded onto stock that was not zeroed.
RisultatoSostituzione sostituisciInventario(db::Connection& conn, const BloccaTabelle& blocca,
                                            const AvanzamentoSostituzione& avanzamento = {},
                                            const GuastoSostituzione& guasto = {});

} // namespace bn
