#pragma once

#include <QString>

namespace bn {

// Whether a price or an amount typed at the till is in hundredths: the
// workstation types prices without decimals ("dividi prezzi immessi per
// 100") and the text holds no decimal separator.
bool ImportoInCentesimi(const QString& testo);

// What a price or an amount typed at the till is worth, read as LeggiNumero
// reads it and divided by 100 when it is in hundredths: 1250 is 12,50, while
// 12,5 is 12,50 whatever the setting.
double ImportoDigitato(const QString& testo);

} // namespace bn
