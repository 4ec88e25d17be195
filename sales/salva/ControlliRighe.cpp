// The save's checks of what the rows of a sale may give, whatever path made
// them: keys pressed one after another, a held sale taken back, a document
// loaded. The keys refuse the same things as they are pressed.
#include "sales/salva/Stadi.h"

#include "sales/Vendita.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "base/VbFormat.h"

namespace bn {

bool ControlliRigheVendita(Vendita& vendita, const StatoSalvataggio& stato) {
    const auto rifiuta = [](const QString& testo) {
        if (gMsg) gMsg->MsgBox(testo, 8);
        return false;
    };
    // A held sale stores no money: it is checked when it is saved for good.
    if (stato.tipoDoc == QLatin1String("V")) return true;

    // A discount takes off at most the goods it was taken on: never what a
    // return gives back or a card's top-up loads.
    if (const Currency scoperto = vendita.scontoScoperto(); !scoperto.isZero())
        return rifiuta(Traduci(QStringLiteral("Sconto non ammesso: lo sconto supera la merce della vendita di €")) +
                       QLatin1Char(' ') + Format(scoperto, gFormatoValuta));

    // A card is never loaded with more than the sale takes.
    if (const Currency scoperta = vendita.ricaricaScoperta(); !scoperta.isZero())
        return rifiuta(Traduci(QStringLiteral("Vendita non ammessa: la ricarica della carta supera di €")) +
                       QLatin1Char(' ') + Format(scoperta, gFormatoValuta) + QLatin1Char(' ') +
                       Traduci(QStringLiteral("quanto la vendita incassa")));

    // A card pays the goods, never money back: a total below zero by what
    // the cards paid would pay it out in cash, on a credit note or a voucher.
    if (const Currency scoperta = vendita.cartaScoperta(); !scoperta.isZero())
        return rifiuta(Traduci(QStringLiteral("Vendita non ammessa: il pagamento con carta supera di €")) +
                       QLatin1Char(' ') + Format(scoperta, gFormatoValuta) + QLatin1Char(' ') +
                       Traduci(QStringLiteral("quanto la vendita deve")));

    if (stato.tipoDoc == QLatin1String("F"))
        for (const RigaVendita& r : vendita.righe())
            if (rigaResaInFattura(r))
                return rifiuta(QStringLiteral("Non è possibile emettere una fattura contenente resi"));
    return true;
}

} // namespace bn
