/*
 * Formats sale rows as fixed-width text for non-fiscal documents. rigaNonFiscale computes the
 * amount and the signed adjustments, and the two line methods then lay them out through
 * rigaImporto, which keeps the amount at the right edge.
 */
#include "register/drivers/common/RigaNonFiscale.h"

#include "base/VbFormat.h"
#include "register/RegisterConfig.h"

#include <algorithm>

namespace bn::driver {

QString rigaImporto(const QString& testo, const QString& importo, int larghezza) {
    const QString t = testo.left(std::max(0, larghezza - static_cast<int>(importo.size())));
    // For width 21, "Sconto 10% " (11) and an amount of 5 characters leave 5 blanks.
    return t + QString(std::max(0, larghezza - static_cast<int>(t.size() + importo.size())), u' ') + importo;
}

QString cifre9(Currency centesimi) {
    int64_t tick = centesimi.ticks();
    if (tick < 0) tick = -tick;
    // Ticks are ten-thousandths, so 5000 is half a unit: 1234.5 is 12345000 ticks and gives
    // "000001235". The sign is dropped first, so negative halves round the same way.
    return QString::number((tick + 5000) / 10000).rightJustified(9, QLatin1Char('0'));
}

QString RigaNonFiscale::rigaAggiustamento(const QPair<QString, Currency>& a) {
    return rigaImporto(a.first, Format(a.second, QStringLiteral("#0.00")), 21);
}

QString RigaNonFiscale::rigaDescrizione(const QString& descrizione, Currency ultimo) const {
    return rigaImporto(descrizione.left(22), Format(importo + ultimo, QStringLiteral("#,##0.00")), 32);
}

RigaNonFiscale rigaNonFiscale(float Qta, Currency Prezzo, Currency ScontoValore, float Sconto) {
    RigaNonFiscale r;
    r.importo = ArrotondaDecimali(Prezzo * static_cast<double>(Qta), 2);
    r.quantita =
        QStringLiteral("n. ") + CStr(Qta) + QStringLiteral(" X ") + Format(Prezzo, QStringLiteral("#0.00"));
    // Both percentages are taken from the full row amount, not from what an earlier adjustment
    // left. With 2 X 1.50 and 10%, the amount is 3.00 and the adjustment -0.30.
    const Currency t = r.importo;
    if (Sconto > 0)
        r.aggiustamenti.append({QStringLiteral("Sconto ") + CStr(Sconto) + QStringLiteral("% "),
                                -ArrotondaDecimali(t * (static_cast<double>(Sconto) / 100.0), 2)});
    if (ScontoValore > Currency()) r.aggiustamenti.append({QStringLiteral("Sconto "), -ScontoValore});
    if (Sconto < 0)
        r.aggiustamenti.append({QStringLiteral("Magg. ") + CStr(-Sconto) + QStringLiteral("% "),
                                ArrotondaDecimali(t * (static_cast<double>(-Sconto) / 100.0), 2)});
    // Negating turns a negative discount into a positive surcharge: -0.20 is listed as 0.20.
    if (ScontoValore < Currency()) r.aggiustamenti.append({QStringLiteral("Magg. "), -ScontoValore});
    return r;
}

} // namespace bn::driver
