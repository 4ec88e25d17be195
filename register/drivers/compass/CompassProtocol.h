#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace bn::compass {

// The COMPASS printer takes one command text ("*q", "*l0...") framed by
// ESC "P" and ESC "\" with a two-digit hexadecimal XOR check (from 255) of
// the text; it answers ESC "P#Z", the command's two characters, a status
// ("0" done) and the same trailer.
inline constexpr char kEsc = 27, kEnq = 5, kDle = 16, kLf = 10, kTab = 9;
inline constexpr char kSeparatore = static_cast<char>(254);

QByteArray frame(const QByteArray& testo);

// How an answer is awaited and judged: the reply checked (Controllata),
// taken as it comes after any byte (PrimoByte), or waited for its end and
// not judged (SoloFine).
enum Modo { Controllata = 0, PrimoByte = 1, SoloFine = 2 };
// True when this piece read ends the answer in this mode.
bool fineRisposta(const QByteArray& pezzo, int modo);
// The answer judged against its command: 0 done, 1 the printer's error,
// 10 not an answer or an answer to another command.
int esitoRisposta(const QByteArray& risposta, const QByteArray& comando);

// Whole numbers of the protocol, halves away from zero.
QByteArray centesimi(Currency valore);
QByteArray intero(float valore);

// A text without control characters and the field marks TAB, LF and 254.
QString senzaSegni(const QString& testo);
// The description field of a row: cleaned, LF appended, cut to `lunghezza`.
QByteArray descrizione(const QString& testo, int lunghezza);

QByteArray comandoRiga(float qta, Currency prezzo, int16_t reparto, const QString& descr,
                       Currency scontoValore, float sconto);

// The five payment totals of a receipt, in the order the closing sends them.
struct Pagamenti {
    Currency contanti, assegni, carte, bancomat, credito;
    // A payment of any kind: the five named ones by kind or number, every
    // other one as cash, so the printer's payments equal the sale.
    void aggiungi(Currency importo, const QString& tipo, int16_t numero);
};
QByteArray comandoChiusura(const Pagamenti& p);

} // namespace bn::compass
