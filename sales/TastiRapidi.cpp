/*
 * Loads the sales screen's fast keys and page captions from two tables into one value, which then
 * picks out the keys of a given page. Both queries go through one recordset, and the second runs
 * even when the first fails.
 */
#include "sales/TastiRapidi.h"

#include "db/DbAccess.h"

namespace bn {

// The pointers lead into `tasti`: they hold only while this object lives and its vector is not
// changed.
std::vector<const TastoRapido*> TastiRapidi::tastiPagina(int n) const {
    std::vector<const TastoRapido*> out;
    for (const TastoRapido& t : tasti)
        if (t.pagina == n) out.push_back(&t);
    return out;
}

TastiRapidi caricaTastiRapidi(db::Connection& conn) {
    TastiRapidi out;
    db::Recordset rs;
    if (db::ApriRecordset(rs,
                          QStringLiteral("SELECT TR_ID, TR_CODICE, TR_DESCBREVE, TR_DESCRIZIONE, TR_REPARTO, "
                                         "TR_PREZZO, TR_IMGPATH, TR_PESATA, TR_PAGINA FROM TASTIRAPIDI ORDER BY TR_ID"),
                          conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly)) {
        for (; !rs.eof(); rs.moveNext()) {
            TastoRapido t;
            t.id = static_cast<int32_t>(rs.integer("TR_ID"));
            // Trimmed because the sale tests this code for being empty and for equalling the
            // comment marker: padding would defeat both tests.
            t.codice = rs.text("TR_CODICE").trimmed();
            t.descBreve = rs.text("TR_DESCBREVE");
            t.descrizione = rs.text("TR_DESCRIZIONE");
            t.reparto = static_cast<int>(rs.integer("TR_REPARTO"));
            t.prezzo = rs.currency("TR_PREZZO");
            t.immagine = rs.text("TR_IMGPATH");
            t.pesata = rs.flag("TR_PESATA");
            t.pagina = static_cast<int>(rs.integer("TR_PAGINA"));
            out.tasti.push_back(std::move(t));
        }
        rs.close();
    }
    if (db::ApriRecordset(rs, QStringLiteral("SELECT PTR_ID, PTR_DESCRIZIONE, PTR_IMGPATH FROM PAGINETASTIRAPIDI "
                                             "ORDER BY PTR_ID"),
                          conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly)) {
        for (; !rs.eof(); rs.moveNext()) {
            const int64_t id = rs.integer("PTR_ID");
            // PTR_ID counts from 0, page numbers from 1: id 0 is page 1, id 7 page 8. Another id
            // would index past the arrays.
            if (id < 0 || id > 7) continue;
            out.pagine[static_cast<size_t>(id)] = rs.text("PTR_DESCRIZIONE");
            out.immaginiPagine[static_cast<size_t>(id)] = rs.text("PTR_IMGPATH");
        }
    }
    return out;
}

} // namespace bn
