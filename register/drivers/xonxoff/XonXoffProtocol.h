#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <cstdint>

// The XON/XOFF ASCII protocol of the Sarema-style fiscal printers: one line
// of printable text and CR LF per command, paced byte by byte by the
// printer's flow control. Plain functions over texts and bytes; the drivers
// own the port and the waits.
namespace bn::xonxoff {

inline constexpr char Q = '"';
inline constexpr char DC1 = 0x11, DC3 = 0x13, VT = 0x0B, CR = 0x0D, LF = 0x0A;

// The refusal of these drivers: refused before sending, or declined.
inline constexpr int32_t kRifiutato = 80;

// Amount in hundredths, whole, with its sign: 1.50 gives "150", -1 "-100".
QString importo(Currency valore);
// Quantity without sign, at most three decimals, trailing zeros dropped:
// 2 gives "2", 1.5 "1.5", 0.25 "0.25", 1.005 "1.005".
QString quantita(float valore);
// Percentage as single-precision text: 10 gives "10", 12.5 "12.5", 0.5 "0.5".
QString percentuale(float valore);
// Upper-cased; every character but A-Z, digits, "." and blank becomes a
// blank (accents, quotes and control characters too); cut to `lunghezza`.
QString pulisciDescrizione(const QString& testo, int lunghezza);
// A value that goes between the protocol's double quotes as it stands:
// double quotes and control characters removed, nothing else touched.
QString traVirgolette(const QString& testo);
// The reference of a stored document: closure "0000" - document "0000" -
// date "dd-mm-yy", then "-" serial and "\" lottery code, or "-" lottery code.
QString riferimentoDocumento(const QDate& data, int numSco, int numChiusura, const QString& matricola,
                             const QString& lotteria);
// The barcode command of a type ("1Z" ...), empty when the type has none.
QString codiceBarcode(const QString& tipo, bool tabellaSarema);
// The five framed lines that print a customer's tax code or VAT number.
QStringList bloccoCodiceFiscale(const QString& codice);

// The hold state after reading `ricevuto`: DC3 or CR hold, DC1 or VT
// release; any other byte releases only when `altriRilasciano` (Kube).
bool occupataDopo(const QByteArray& ricevuto, bool occupata, bool altriRilasciano);

} // namespace bn::xonxoff
