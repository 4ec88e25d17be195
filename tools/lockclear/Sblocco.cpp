/*
 * Empties LOCKS in a single pass: open, check the operator's right, delete, close, confirm. A step
 * that fails returns its own outcome at once, so the confirmation appears only after the deletion
 * went through.
 */
#include "tools/lockclear/Sblocco.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "shell/AreaRights.h"
#include "tools/common/AccessoConfigurazione.h"

namespace bn::lockclear {
namespace {

void avviso(const QString& testo) {
    // Without gMsg the text is dropped, and the returned outcome alone tells the result.
    if (gMsg) gMsg->MsgBox(testo, 8, QString(), 0, false);
}

} // namespace

EsitoSblocco azzeraBlocchi(const QString& connectionString, const QString& operatore) {
    db::Connection conn;
    if (!db::ApriConnessione(conn, connectionString)) return EsitoSblocco::NonAperto;
    if (!manutenzione::operatoreAncoraAutorizzato(conn, operatore)) {
        avviso(testoAreaNonAbilitata());
        return EsitoSblocco::NonAutorizzato;
    }
    if (!db::EseguiSQL(conn, QStringLiteral("DELETE FROM LOCKS"))) return EsitoSblocco::Fallito;
    conn.close();
    avviso(QStringLiteral("Operazione effettuata"));
    return EsitoSblocco::Fatto;
}

} // namespace bn::lockclear
