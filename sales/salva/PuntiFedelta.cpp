// The loyalty-points row of a sale.
#include "sales/salva/Stadi.h"
#include "sales/salva/Annullamento.h"

#include "sales/Vendita.h"

#include "core/CommonHelpers.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "base/Clock.h"

#include <algorithm>
#include <vector>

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

namespace bn {

void AnnullaPuntiFedelta(db::Connection& conn, const VenditaRegistrata& v) {
    struct Riga {
        QString codPV, cliente;
        double punti = 0;
    };
    std::vector<Riga> spesi;
    {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT FP_CF_CODPV, FP_CLIENTE, FP_PUNTI FROM FIDPUNTICLI WHERE FP_CODPV=? AND "
                               "FP_DOC_ID=? AND FP_USED<>0"),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, v.id});
        for (; !rs.eof(); rs.moveNext())
            spesi.push_back({rs.text(QStringLiteral("FP_CF_CODPV")), rs.text(QStringLiteral("FP_CLIENTE")),
                             rs.number(QStringLiteral("FP_PUNTI"))});
    }
    // Points still open go with the sale.
    conn.execute(QStringLiteral("DELETE FROM FIDPUNTICLI WHERE FP_CODPV=? AND FP_DOC_ID=? AND FP_USED=0"),
                 {gCodPV, v.id});
    // Points a use has consumed since live on in the balance row it left:
    // an open row of the opposite sign takes them back, under an id below
    // every other row of the customer, as hand-made rows take.
    const QDateTime adesso = Clock::now();
    for (const Riga& r : spesi) {
        if (r.punti == 0) continue;
        const QVariant minimo = conn.scalar(
            QStringLiteral("SELECT MIN(M) FROM (SELECT MIN(FP_DOC_ID) AS M FROM FIDPUNTICLI WHERE FP_CF_CODPV=? AND "
                           "FP_CLIENTE=? UNION ALL SELECT MIN(FP_DOC_ID) FROM FIDPUNTICLI WHERE FP_CODPV=? AND "
                           "FP_CLIENTE=?) N"),
            {r.codPV, r.cliente, gCodPV, r.cliente});
        const qlonglong id = std::min<qlonglong>(minimo.isNull() ? 0 : minimo.toLongLong(), 0) - 1;
        conn.execute(QStringLiteral("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, "
                                    "FP_PUNTI, FP_USED, FP_UMOD) VALUES (?,?,?,?,?,?,0,?)"),
                     {gCodPV, r.codPV, r.cliente, id, QDateTime(adesso.date(), QTime(0, 0)), -r.punti, adesso});
    }
}

} // namespace bn
