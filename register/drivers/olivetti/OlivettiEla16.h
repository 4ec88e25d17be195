#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The frame and the text forms of the Olivetti ELA 1.6: length-prefixed
// elements like the GES family, but empty fields left out, a sum modulo
// 65536 and a reply that carries only the printer's status.
namespace bn::olivetti::ela16 {

// Fields F1 to F5 as they go out: F1, F2, F4 and F5 only when not empty; F3
// when F3 or F4 is not empty (an empty F3 as a lone blank); an empty field
// is left out and the later ones move forward. Control characters are
// removed first. None when a field is longer than 223 characters.
std::optional<QByteArray> elementiCampi(const QStringList& campi);

// STX and the command element: what the reply to the command begins with.
QByteArray prefisso(const QString& comando);

// The four upper-case hexadecimal digits of the byte sum modulo 65536.
QByteArray somma(const QByteArray& dati);

// The whole frame of a command (STX, command, fields, sum, ETX); none when
// a field cannot be framed.
std::optional<QByteArray> frame(const QString& comando, const QStringList& campi = {});

// The status of a reply frame (from STX to ETX inclusive) that starts with
// `lunghezzaPrefisso` characters of prefix; none when the status field is
// malformed (length character below 32, running past the frame, or a
// number an error number cannot be made of).
std::optional<int> stato(const QByteArray& frame, qsizetype lunghezzaPrefisso);

// What a printer status asks of the driver: the error raised on the front
// (number and text) and the operation's result; none for the statuses that
// raise nothing.
struct ErroreStato {
    int32_t numero;
    QString testo;
    int32_t risultato; // 1, or 30 for the paper statuses
};
std::optional<ErroreStato> erroreStato(int stato);

// Text forms (the regional forms use the decimal comma).
QString importo(double v);                             // "3,00", "-2,50"
QString percentuale(float v);                          // "10%", "12.5%", "-10%"
QString quantitaPrezzo(float qta, Currency prezzo);    // "2x1,5"
QString totaleMemorizzato(Currency c);                 // "12.5"
QString cifraRapporto(double v, int larghezza);        // " 4,00", cut from the left
QString rigaRapporto(float aliquota, Currency totale); // "22,00%     123,45"

} // namespace bn::olivetti::ela16

namespace bn::olivetti {

// The name a payment is printed with on the ELA 2.0 and the ELA 1.6: by the
// payment code ("C" CONTANTE, "A" ASSEGNO, "R" CARTA DI CREDITO, "B"
// BANCOMAT, "N" CREDITO), any other code by its number (2 ASSEGNO, 3 CARTA
// DI CREDITO, 4 BANCOMAT, 5 CREDITO, else CONTANTE).
QString nomePagamento(const QString& tipo, int16_t numero);

} // namespace bn::olivetti
