#include "core/ImportiDigitati.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"

namespace bn {

bool ImportoInCentesimi(const QString& testo) {
    // A point is a decimal separator too, as LeggiNumero reads it.
    return gPrezziSenzaVirgole && !testo.contains(QLatin1Char(',')) && !testo.contains(QLatin1Char('.'));
}

double ImportoDigitato(const QString& testo) {
    const double valore = LeggiNumero(testo);
    return ImportoInCentesimi(testo) ? valore / 100 : valore;
}

} // namespace bn
