/*
 * Reads one order out of another archive in two steps, the header and then the rows, and matches
 * it against the local database. The archive's rows first gather in a list of their own; each is
 * then looked up locally, and the codes of those kept are settled last, in one call. Failures are
 * graded: without a header there is no order at all, without rows the header still comes back, and
 * an error of the local lookups passes to the caller.
 */
#include "warehouse/orders/ImportaOrdine.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/CercaArticolo.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "warehouse/ScritturaDocumenti.h"

namespace bn::ordini {

QString stringaArchivio(const QString& file) {
    return QStringLiteral("Provider=QSQLITE;Data Source=") + file + QStringLiteral(";Mode=Read");
}

std::optional<OrdineEsterno> leggiOrdineEsterno(db::Connection& archivio, db::Connection& locale, int64_t id,
                                                const std::function<void(const QString&)>& avvisa) {
    OrdineEsterno o;
    try {
        db::Recordset t;
        t.open(QStringLiteral(
                   "SELECT TV_DATDOC, TV_COGNOME, TV_NOME FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                   "TV_TIPODOC='O' AND TV_ID=?"),
               archivio, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
               {gCodPV, static_cast<qlonglong>(id)});
        // An order that is not there and a header that fails to read give the caller the same
        // empty result.
        if (t.eof()) return std::nullopt;
        o.data = t.dateTime(QStringLiteral("TV_DATDOC")).date();
        // The trim drops the joining blank when either part is empty.
        o.nomeFornitore =
            (t.text(QStringLiteral("TV_COGNOME")) + QLatin1Char(' ') + t.text(QStringLiteral("TV_NOME")))
                .trimmed();
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
    // Kept apart from the order so that a read failing halfway hands back no partial rows.
    std::vector<RigaOrdine> lette;
    try {
        db::Recordset r;
        // The left joins keep a row that has no variants. A caption is reached through the
        // article's own variant table, so it stays empty when the archive does not list that
        // variant for the article.
        r.open(QStringLiteral(
                   "SELECT R.RV_CODART, R.RV_DESCRIZIONE, S1.SP1_DESCRIZIONE AS DESPEC1, "
                   "S2.SP2_DESCRIZIONE AS DESPEC2, R.RV_QUANTITA, R.RV_COSTO, R.RV_SPECIF1, R.RV_SPECIF2 "
                   "FROM MOVIMENTI_RIGHE R "
                   "LEFT JOIN ARTSPEC1 A1 ON R.RV_CODART=A1.AS1_CODART AND R.RV_SPECIF1=A1.AS1_SPEC1 "
                   "LEFT JOIN SPEC1 S1 ON A1.AS1_SPEC1=S1.SP1_ID "
                   "LEFT JOIN ARTSPEC2 A2 ON R.RV_CODART=A2.AS2_CODART AND R.RV_SPECIF2=A2.AS2_SPEC2 "
                   "LEFT JOIN SPEC2 S2 ON A2.AS2_SPEC2=S2.SP2_ID WHERE R.RV_CODPV=? AND R.RV_ID=?"),
               archivio, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
               {gCodPV, static_cast<qlonglong>(id)});
        for (; !r.eof(); r.moveNext()) {
            RigaOrdine x;
            x.codice = r.text(QStringLiteral("RV_CODART"));
            x.descrizione = r.text(QStringLiteral("RV_DESCRIZIONE"));
            x.desSpec1 = r.text(QStringLiteral("DESPEC1"));
            x.desSpec2 = r.text(QStringLiteral("DESPEC2"));
            x.quantita = CStr(r.number(QStringLiteral("RV_QUANTITA")));
            x.importo = Format(r.currency(QStringLiteral("RV_COSTO")), gFormatoValuta);
            x.spec1 = r.text(QStringLiteral("RV_SPECIF1"));
            x.spec2 = r.text(QStringLiteral("RV_SPECIF2"));
            lette.push_back(x);
        }
        // Set only after the last row, which tells an order without rows from one whose rows
        // failed.
        o.righeLette = true;
    } catch (const RuntimeError&) {
        return o;
    }
    // The archive is read whole before the local lookups, so no statement
    // of the archive stays open while the notices wait for the operator.
    for (RigaOrdine& x : lette) {
        db::Recordset rs;
        // The lookup gets a copy, so the row and its notice keep the archive's code whatever
        // happens to the argument.
        QString codice = x.codice;
        if (services::cercaArticoloSilenzioso(locale, rs, codice)) {
            o.righe.push_back(x);
        } else if (avvisa) {
            avvisa(QStringLiteral("L'articolo '") + x.codice +
                   QStringLiteral("' non esiste localmente, la riga non verrà caricata"));
        }
    }
    // A code that is a barcode here is ordered under its article, so the
    // quantity on order reaches the article's stock row.
    codiciArticolo(locale, o.righe);
    return o;
}

} // namespace bn::ordini
