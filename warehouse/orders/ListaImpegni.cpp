/*
 * Sums the open customer orders into a table of texts, one row for each distinct group. A single
 * column list is the SELECT, GROUP BY and ORDER BY at once, and each header is added beside its
 * column, so headers and cells stay aligned.
 */
#include "warehouse/orders/ListaImpegni.h"

#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/Recordset.h"

namespace bn::ordini {

ListaImpegni leggiListaImpegni(db::Connection& conn) {
    ListaImpegni l;
    // A variant with a blank caption is left out of the grouping too: quantities 3 and 2 that
    // differ only in that variant become one row of 5.
    const bool spec1 = !gNomeSpec1.trimmed().isEmpty();
    const bool spec2 = !gNomeSpec2.trimmed().isEmpty();
    // Null descriptions group and sort as empty texts on both engines.
    QStringList colonne = {QStringLiteral("R.RV_CODART"), QStringLiteral("COALESCE(R.RV_DESCRIZIONE,'')")};
    l.intestazioni = {Traduci(QStringLiteral("codice")), Traduci(QStringLiteral("descrizione"))};
    if (spec1) {
        colonne << QStringLiteral("COALESCE(S1.SP1_DESCRIZIONE,'')");
        l.intestazioni << gNomeSpec1;
    }
    if (spec2) {
        colonne << QStringLiteral("COALESCE(S2.SP2_DESCRIZIONE,'')");
        l.intestazioni << gNomeSpec2;
    }
    l.intestazioni << Traduci(QStringLiteral("quantità"));
    const QString gruppo = colonne.join(QStringLiteral(", "));
    db::Recordset rs;
    // The one argument fills all three %1 markers. A null state counts as open, on the document
    // and on the row.
    rs.open(QStringLiteral(
                "SELECT %1, SUM(R.RV_QUANTITA) AS QUANTITA FROM MOVIMENTI_RIGHE R INNER JOIN "
                "MOVIMENTI_TESTATE T ON T.TV_CODPV=R.RV_CODPV AND T.TV_ID=R.RV_ID "
                "LEFT JOIN SPEC1 S1 ON S1.SP1_ID=R.RV_SPECIF1 LEFT JOIN SPEC2 S2 ON S2.SP2_ID=R.RV_SPECIF2 "
                "WHERE T.TV_TIPODOC='C' AND (T.TV_STATO IS NULL OR T.TV_STATO<>'E') "
                "AND (R.RV_STATO IS NULL OR R.RV_STATO<>'E') "
                "GROUP BY %1 ORDER BY %1")
                .arg(gruppo),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
    for (; !rs.eof(); rs.moveNext()) {
        QStringList riga;
        // The last field is the sum, added after the loop as a number turned to text.
        for (int i = 0; i < rs.fieldCount() - 1; ++i)
            riga << rs.value(i).toString();
        riga << CStr(rs.number(QStringLiteral("QUANTITA")));
        l.righe << riga;
    }
    return l;
}

} // namespace bn::ordini
