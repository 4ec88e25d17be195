/*
 * Builds the VAT code question of the arrivals import: RiempiCombo fills the base dialog's combo
 * once, and the box starts with no entry selected, so no code is proposed.
 */
#include "import/arrivals/frmAssociaIva.h"

#include "base/RuntimeError.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "db/Recordset.h"

#include <QComboBox>

namespace bn {

frmAssociaIva::frmAssociaIva(db::Connection& conn, QWidget* parent)
    : DialogoAssociazione(parent, QStringLiteral("frmAssociaIva"), QStringLiteral("cbIva"),
                          QStringLiteral("associazione IVA"), "codice IVA originale", "codice IVA") {
    cbIva = m_lista;
    RiempiCombo(conn, *cbIva, QStringLiteral("IVA"), QStringLiteral("IV_"));
    cbIva->setCurrentIndex(-1);
}

} // namespace bn
