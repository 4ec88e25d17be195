/*
 * Carries driver reports upward: a message box for the operator, and an error event forwarded to
 * one replaceable handler shared by all drivers.
 */
#include "register/drivers/common/SegnalazioniDriver.h"

#include "base/SystemMessageBox.h"
#include "core/ProgramState.h"

#include <utility>

namespace bn {

namespace {
ErroreRegCassa& erroreInstallato() {
    static ErroreRegCassa errore;
    return errore;
}
} // namespace

void AvvisoRTNonSupportato() {
    if (gModoRT)
        MsgBoxSistema(
            QStringLiteral("ATTENZIONE: per il registratore di cassa selezionato NON è supportata la "
                           "modalità RT (Registratore Telematico)"),
            mb::OKOnly);
}

void GeneraErroreRegCassa(int32_t& Numero, QString& Descrizione) {
    // Number and description go by reference, so the handler can change the caller's values.
    if (const ErroreRegCassa& errore = erroreInstallato()) errore(Numero, Descrizione);
}

ErroreRegCassa impostaErroreRegCassa(ErroreRegCassa errore) {
    // Returning the old handler lets a caller put it back later.
    return std::exchange(erroreInstallato(), std::move(errore));
}

} // namespace bn
