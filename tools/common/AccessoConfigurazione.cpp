/*
 * Ties the maintenance programs to the right for the "config" area, at two moments.
 * loginConfigurazione() asks for an operator at the start; operatoreAncoraAutorizzato() reads the
 * administrator mark again through the caller's connection and passes it to areaConsentita() in a
 * context of its own.
 */
#include "tools/common/AccessoConfigurazione.h"

#include "base/Globals.h"
#include "base/SystemMessageBox.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "shell/AreaRights.h"
#include "shell/frmLogin.h"

namespace bn::manutenzione {

bool loginConfigurazione() {
    frmLogin login;
    if (!login.connessioneAperta()) return false;
    if (!login.PrimoAvvio()) return false;
    login.exec();
    // The result of exec() is not used: an empty Tag() after the dialog closes means no login, and
    // ends here without a message.
    if (login.Tag().isEmpty()) return false;
    if (!areaConsentita(QStringLiteral("config"))) {
        MsgBoxSistema(testoAreaNonAbilitata(), mb::Exclamation);
        return false;
    }
    return true;
}

bool operatoreAncoraAutorizzato(db::Connection& conn, const QString& operatore) {
    if (operatore.isEmpty()) return false;
    AreaRightsContext ctx;
    try {
        const QVariant admin = conn.scalar(
            QStringLiteral("SELECT OP_ADMIN FROM OPERATORI WHERE UPPER(OP_USERNAME) = UPPER(?)"), {operatore});
        ctx.admin = !admin.isNull() && admin.toInt() != 0;
    } catch (const db::DbError&) {
        // When the mark cannot be read the answer is no, the same as for a refused operator.
        return false;
    }
    return areaConsentita(QStringLiteral("config"), ctx);
}

} // namespace bn::manutenzione
