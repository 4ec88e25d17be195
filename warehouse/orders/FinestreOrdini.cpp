#include "warehouse/orders/FinestreOrdini.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/Translation.h"

namespace bn::ordini {

namespace {

void nonDisponibile(const char* finestra) {
    // Without a message object the notice is skipped and the caller just gets the empty answer.
    if (gMsg)
        gMsg->MsgBox(Traduci(QStringLiteral("Funzione non ancora disponibile")) + QStringLiteral(" (") +
                         QString::fromLatin1(finestra) + QLatin1Char(')'),
                     8);
}

FinestreOrdini sostituti() {
    FinestreOrdini f;
    f.cercaOrdini = [](QWidget*) {
        nonDisponibile("ricerca ordini fornitore");
        return QString();
    };
    f.cercaOrdiniClienti = [](QWidget*) {
        nonDisponibile("ricerca ordini clienti");
        return QString();
    };
    f.cercaOrdiniEsterni = [](QWidget*) {
        nonDisponibile("ricerca ordini esterni");
        return SceltaOrdineEsterno{};
    };
    f.assortimento = [](db::Connection&, const RichiestaAssortimento&) {
        nonDisponibile("assortimento");
        return RispostaAssortimento{};
    };
    return f;
}

// Built on first use, so it can be read before anything is installed.
FinestreOrdini& installate() {
    static FinestreOrdini f = sostituti();
    return f;
}

} // namespace

const FinestreOrdini& finestreOrdini() {
    return installate();
}

void impostaFinestreOrdini(FinestreOrdini finestre) {
    const FinestreOrdini s = sostituti();
    installate() = {
        finestre.cercaOrdini ? std::move(finestre.cercaOrdini) : s.cercaOrdini,
        finestre.cercaOrdiniClienti ? std::move(finestre.cercaOrdiniClienti) : s.cercaOrdiniClienti,
        finestre.cercaOrdiniEsterni ? std::move(finestre.cercaOrdiniEsterni) : s.cercaOrdiniEsterni,
        finestre.assortimento ? std::move(finestre.assortimento) : s.assortimento};
}

} // namespace bn::ordini
