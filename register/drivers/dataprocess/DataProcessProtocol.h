#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace bn::dataprocess {

// The DATAPROCESS printer's frame: STX, sequence (two digits), "V", the
// four-digit command identifier, the data, the sum of every character after
// the STX modulo 100 (two digits), ETX.
QByteArray frame(int progressivo, int identificatore, const QByteArray& dati);

// The next sequence number after `progressivo`: 01 ... 99, 00, 01 ...
int prossimoProgressivo(int progressivo);

// The command of a sale row by its quantity: 1003 (none), 1004/1005 (whole
// or fractional sale), 1010/1011 (whole or fractional return).
int comandoRiga(float qta);
// The sale row record: "01", 40 blanks, the description in 16, the
// quantity in thousandths (7 digits; 1000 when none), "1", the price in
// hundredths (9 digits; none without quantity), the department's last two digits.
QByteArray recordRiga(float qta, Currency prezzo, int16_t reparto, const QString& descrizione, int larghezza);

// A payment: the command, what follows "01" (nothing, the amount or the
// payment index) and whether an amount of 0 takes the receipt's total.
struct Pagamento {
    int comando = 0;
    enum class Campo { Nessuno, Importo, Indice } campo = Campo::Nessuno;
    int indice = 0;
    bool saldoSeZero = false;
};
Pagamento pagamento(const QString& tipo, int numero, int modo);

// "000000150" for 1.50: hundredths, rounded, nine digits.
QByteArray centesimi(Currency valore, int cifre = 9);

// The message of an error number the printer answers with.
QString messaggioErrore(int numero);

} // namespace bn::dataprocess
