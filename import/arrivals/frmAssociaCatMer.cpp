/*
 * Lets the user pick a category for a source value, from the CATMER1 or CATMER2 list that Display
 * loads into the base dialog's combo.
 */
#include "import/arrivals/frmAssociaCatMer.h"

#include "base/RuntimeError.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "db/Recordset.h"

#include <QComboBox>

namespace bn {

frmAssociaCatMer::frmAssociaCatMer(QWidget* parent)
    : DialogoAssociazione(parent, QStringLiteral("frmAssociaCatMer"), QStringLiteral("cbCatMer1"),
                          QStringLiteral("associazione categoria merceologica"), "reparto",
                          "categoria merceologica") {
    cbCatMer1 = m_lista;
}

void frmAssociaCatMer::Display(int tipoCatMer, db::Connection& conn) {
    setWindowTitle(QStringLiteral("Categoria merceologica ") + QString::number(tipoCatMer));
    // Any level other than 1 loads CATMER2, though the caption shows the number as given.
    if (tipoCatMer == 1)
        RiempiCombo(conn, *cbCatMer1, QStringLiteral("CATMER1"), QStringLiteral("CM1_"));
    else
        RiempiCombo(conn, *cbCatMer1, QStringLiteral("CATMER2"), QStringLiteral("CM2_"));
    // No row is preselected, so an untouched list means no category.
    cbCatMer1->setCurrentIndex(-1);
}

} // namespace bn
