#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace bn {

// The printers installed on the machine, as every print of the program asks
// for them. Tests put their own list in place.
struct ElencoStampanti {
    std::function<QStringList()> nomi;
    std::function<QString()> predefinita;
};
// An empty list gives back the system's own.
void impostaElencoStampanti(ElencoStampanti elenco);

QStringList nomiStampanti();
QString stampantePredefinita();

// False on a machine with no printer installed: a print then shows its pages
// in a preview, from which they can be saved as a PDF file, instead of
// failing on a printer that is not there.
bool stampanteDisponibile();

} // namespace bn
