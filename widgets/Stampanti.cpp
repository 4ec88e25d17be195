#include "widgets/Stampanti.h"

#include <QPrinterInfo>

namespace bn {
namespace {

ElencoStampanti& elenco() {
    static ElencoStampanti e;
    return e;
}

} // namespace

void impostaElencoStampanti(ElencoStampanti e) {
    elenco() = std::move(e);
}

QStringList nomiStampanti() {
    if (elenco().nomi) return elenco().nomi();
    return QPrinterInfo::availablePrinterNames();
}

QString stampantePredefinita() {
    if (elenco().predefinita) return elenco().predefinita();
    return QPrinterInfo::defaultPrinterName();
}

bool stampanteDisponibile() {
    return !nomiStampanti().isEmpty();
}

} // namespace bn
