/*
 * Compares an article's VAT code with the one stored for its department and, when they differ,
 * builds the warning that names both rates and says which one a sale applies.
 */
#include "masterdata/articles/AvvisoIvaReparto.h"

#include "core/services/Iva.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

namespace bn::articoli {

QString AvvisoIvaReparto(db::Connection& conn, std::optional<int32_t> reparto, std::optional<int32_t> codIva) {
    if (!reparto || !codIva) return {};
    db::Recordset rs;
    // A failed read and an unknown department both end in the empty text, so the caller shows no
    // warning in either case.
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT RP_DESCRIZIONE, RP_CODIVA FROM RDC_REPARTI WHERE RP_ID=?"), conn,
                           db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {*reparto}) ||
        rs.eof())
        return {};
    const int32_t codiceReparto = static_cast<int32_t>(rs.integer(QStringLiteral("RP_CODIVA")));
    // A department code of 0 stands for no code, so there is nothing to compare.
    if (codiceReparto == 0 || codiceReparto == *codIva) return {};
    return QStringLiteral("Attenzione: l'aliquota IVA dell'articolo (%1) è diversa da quella del reparto %2 (%3). "
                          "In vendita si applica l'aliquota del reparto.")
        .arg(DescrizioneIva(conn, *codIva), rs.text(QStringLiteral("RP_DESCRIZIONE")).trimmed(),
             DescrizioneIva(conn, codiceReparto));
}

} // namespace bn::articoli
