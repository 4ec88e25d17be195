#pragma once

#include "base/Currency.h"
#include "register/drivers/olivetti/OlivettiGes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The rules of the Olivetti RT registers (ELA GEST 1.6 / ELA 2.5) on the
// GES field code: the two frames, the answer read within its frame, the
// texts of the receipt, voids and returns, and the settings.
namespace bn::olivetti::rt {

// The frame a link puts around a command text: the serial line adds the
// four-digit check, the network sends STX, text, ETX. None when the text
// cannot be framed (a field past 223 characters, a sum past the check).
std::optional<QByteArray> frameSeriale(const QString& comando, int numeroCampi, const QStringList& campi);
std::optional<QByteArray> frameRete(const QString& comando, int numeroCampi, const QStringList& campi);

// An answer taken from the received bytes (which start at STX): the first
// frame only, its fields each bounded by the frame. `coda` is what follows
// the payload: 5 on the serial line (check and ETX), 1 on the network.
struct Answer {
    Risposta risposta;        // valida false: too short, or a field breaks the frame
    bool sommaErrata = false; // serial: the check characters differ from the sum
    QByteArray sommaRicevuta, sommaCalcolata;
};
Answer leggiRisposta(const QByteArray& buffer, int coda);

// FISCCLOSEMODE: NONE 0, READTHENCLOSE 1, CMD1080 3 on the network only,
// anything else 2; compared without regard to case.
enum ModoChiusura : int32_t { Nessuna = 0, LeggiEChiudi = 1, Altra = 2, Solo1080 = 3 };
ModoChiusura modoChiusura(const QString& valore, bool rete);

// The "/DBG" switch, exact case, anywhere on the command line.
bool messaggiAvvio(const QString& rigaComando);

// The payment code of "1030" for the till's payment kind.
QString codicePagamento(const QString& TotType, int16_t TotNum, bool modoRT);

// The type code of "122"; none for a type the register does not print.
std::optional<QString> codiceBarcode(const QString& tipo);

// The lottery code as "1032" takes it: trimmed, filled with blanks and cut
// to 8; empty when nothing is left.
QString codiceLotteria(const QString& codice);

// The reference of an earlier document: closure and document number, four
// digits each at least (a minus sign kept).
QString riferimentoDocumento(int32_t chiusura, int32_t documento);

// The reference of the last document from the two counter answers (closure
// counter, document counter); "00000000" when either is missing or is no
// number.
QString riferimentoUltimo(const std::optional<QString>& contatoreChiusure,
                          const std::optional<QString>& contatoreDocumenti);

// The amount with two decimals as the workstation's locale writes it, for
// printed text lines.
QString importoLocale(Currency c);

// A sale row printed as text in a non-fiscal document, `larghezza` wide:
// the quantity (4), " x ", the description shortened so that the price (9)
// stays on the line.
QString rigaTesto(float qta, Currency prezzo, const QString& descrizione, int larghezza);

// The adjustment of a row or of the subtotal: the amount the running total
// moves by (negative for a discount), the "1025" fields and the text line
// printed in a non-fiscal document. None when no adjustment applies.
struct Variazione {
    Currency delta;
    QStringList campi;
    QString riga;
};
std::optional<Variazione> variazioneRiga(Currency base, Currency ScontoValore, float Sconto);
std::optional<Variazione> variazioneSubtotale(Currency base, Currency ScontoValore, float Sconto,
                                              bool nettuna);

// The "1380" fields of a reprint of document `numero` of the day `giorno`.
QStringList campiRistampa(const QDateTime& giorno, int32_t numero);

// True for the date the run-time takes for "no date" (also an invalid one).
bool dataVuota(const QDateTime& d);

} // namespace bn::olivetti::rt
