#pragma once

#include <QString>

namespace bn {

// Checks of an Italian personal tax code (16 characters) and VAT number (11
// digits) by form and check character. The answer is "" for an empty or
// acceptable value, otherwise the Italian message that the caller shows.
// Only the tax-code length message passes through Traduci.

// A 16-character value comes back in upper case in the caller's variable.
QString ControllaCodiceFiscale(QString& codice);
QString ControllaPartitaIva(const QString& partitaIva);

// The check letter of the first 15 characters of a tax code (digits and
// letters A to Z; anything else gives a null QChar).
QChar carattereControlloCodiceFiscale(const QString& primi15);

} // namespace bn
