/*
 * Fills the department combo once from RDC_REPARTI, in order of description, each entry carrying
 * its RP_ID as item data for the import window to read back.
 */
#include "import/arrivals/frmAssociaReparto.h"

#include "base/RuntimeError.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "db/Recordset.h"

#include <QComboBox>

namespace bn {

frmAssociaReparto::frmAssociaReparto(db::Connection& conn, QWidget* parent)
    : DialogoAssociazione(parent, QStringLiteral("frmAssociaReparto"), QStringLiteral("cbReparti"),
                          QStringLiteral("associazione reparti"), "codice reparto originale",
                          "categoria reparto") {
    cbReparti = m_lista;
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT RP_ID, RP_DESCRIZIONE FROM RDC_REPARTI ORDER BY RP_DESCRIZIONE"), conn,
                db::cursortype::ForwardOnly, db::locktype::ReadOnly);
        for (; !rs.eof(); rs.moveNext())
            cbReparti->addItem(rs.text(QStringLiteral("RP_DESCRIZIONE")),
                               static_cast<int>(rs.integer(QStringLiteral("RP_ID"))));
    } catch (const RuntimeError& e) {
        // The error stops here, so the dialog is still built and holds the entries read before it.
        MostraErrore(e, QStringLiteral("frmAssociaReparto"));
    }
    // Qt selects the first entry added to an empty combo; this undoes it.
    cbReparti->setCurrentIndex(-1);
}

} // namespace bn
