/*
 * Sets up the generic table editor for one of the two levels of variant values and keeps it from
 * deleting a value still in use. The editor's events drive the rest: lock and unlock requests go
 * to the table locks, and a delete first asks motivoValoreVarianteInUso, whose answer, if there is
 * one, is shown and cancels it. The handlers hold editor and connection by reference, so the
 * connection must outlive the editor.
 */
#include "masterdata/articles/ValoriVarianti.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "components/avvisora/clsMSGs.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/TableLocks.h"
#include "shell/frmLocked.h"

namespace bn {

// An empty result means the value is free. Stock counts only when its quantity is not zero, with
// NULL taken as zero, while any document row counts. The level becomes part of the column names
// and so must be 1 or 2; the value itself is bound.
std::optional<QString> motivoValoreVarianteInUso(db::Connection& conn, int livello, const QString& id) {
    const QString n = QString::number(livello);
    const int conGiacenza =
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MAGAZZINO WHERE MG_SPECIF%1 = ? AND COALESCE(MG_Q_ESI, 0) <> 0")
                        .arg(n),
                    {id})
            .toInt();
    const int righe =
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_SPECIF%1 = ?").arg(n), {id}).toInt();
    if (conGiacenza == 0 && righe == 0) return std::nullopt;
    QStringList perche;
    if (conGiacenza > 0)
        perche << Traduci(QStringLiteral("%1 varianti di articoli ne hanno in giacenza")).arg(conGiacenza);
    if (righe > 0) perche << Traduci(QStringLiteral("%1 righe di documenti lo riportano")).arg(righe);
    return Traduci(QStringLiteral("Il valore \"%1\" non può essere eliminato: ")).arg(id.trimmed()) +
           perche.join(QStringLiteral(" e ")) + QLatin1Char('.');
}

bool preparaEditorValoriVariante(tabulix::bnvTblMngNL& editor, db::Connection& conn, int livello,
                                 const QString& nomeLivello) {
    const QString n = QString::number(livello);
    editor.setKeyFieldName(QStringLiteral("SP%1_ID").arg(n));
    editor.setTableName(livello == 1 ? QStringLiteral("SPEC1") : QStringLiteral("SPEC2"));
    editor.setDialogTitle(QStringLiteral("Gestione ") + nomeLivello);
    editor.setListField(QStringLiteral("SP%1_DESCRIZIONE").arg(n));
    // The editor's writes hold the value table's lock, as every other
    // writer of it does.
    QObject::connect(&editor, &tabulix::bnvTblMngNL::QueryLockTable, &editor, [&conn](QString& nome, bool& annulla) {
        annulla = !frmLocked::LockTables(conn, nome);
    });
    QObject::connect(&editor, &tabulix::bnvTblMngNL::QueryUnLockTable, &editor, [&conn](QString&) {
        // An error is shown here because Qt does not support exceptions leaving a slot.
        try {
            db::SbloccaTabelle(conn);
        } catch (const RuntimeError& e) {
            MostraErrore(e, QStringLiteral("cmdTabSpec"));
        }
    });
    QObject::connect(&editor, &tabulix::bnvTblMngNL::BeforeDelete, &editor, [&editor, &conn, livello](bool& annulla) {
        const tabulix::ScreenField* chiave = editor.getScreenFields().find(editor.KeyFieldName());
        if (!chiave) return;
        try {
            if (const auto motivo = motivoValoreVarianteInUso(conn, livello, chiave->Value.toString())) {
                if (gMsg) gMsg->MsgBox(*motivo, 8);
                annulla = true;
            }
        } catch (const RuntimeError& e) {
            MostraErrore(e, QStringLiteral("cmdTabSpec"));
            // If the use cannot be checked, the value is kept.
            annulla = true;
        }
    });
    if (!editor.ReadTableFields()) return false;
    tabulix::ScreenFields& campi = editor.getScreenFields();
    // Items count from 1. The third field is filled with the current time and hidden from the
    // user.
    if (campi.Count() >= 3) {
        campi.Item(1).Description = QStringLiteral("codice");
        campi.Item(2).Description = QStringLiteral("descrizione");
        campi.Item(3).DefaultVal = Clock::now();
        campi.Item(3).Visible = false;
    }
    return true;
}

} // namespace bn
