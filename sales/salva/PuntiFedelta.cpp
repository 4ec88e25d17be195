// The loyalty-points row of a sale.
#include "sales/salva/Stadi.h"

#include "sales/Vendita.h"

#include "core/CommonHelpers.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"

#include <cstdlib>

namespace bn {

void ScriviPuntiFedelta(Vendita& vendita, const StatoSalvataggio& stato) {
    const QString& tipo = stato.tipoDoc;
    if (tipo == QLatin1String("V") || !stato.clienteScelto || !vendita.cliente().conCard) return;
    int64_t punti = vendita.puntiVendita();
    // A return or a credit note takes points back and never gives any.
    if (tipo == QLatin1String("B") || tipo == QLatin1String("N")) punti = -std::llabs(punti);
    db::Connection& conn = vendita.connessione();
    // A points row that cannot be written is reported and the sale goes on
    // without it: its own savepoint keeps the rest of the sale's transaction
    // usable. On the server it goes with the next statement.
    conn.executeLaterOptional(
        QStringLiteral("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, FP_PUNTI, "
                       "FP_USED, FP_UMOD) VALUES (?,?,?,?,?,?,0,?)"),
        {gCodPV, stato.codPVCliente, stato.codCliente, stato.idVendita, QDateTime(stato.adesso.date(), QTime(0, 0)),
         static_cast<qlonglong>(punti), stato.adesso},
        [](const db::DbError& e) { MostraErrore(e, QStringLiteral("EseguiSQL")); });
}

} // namespace bn
