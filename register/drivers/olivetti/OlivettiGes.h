#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// The field code of the Olivetti GES family (ELA GES, ELA 2.0 and the RT
// printers): length-prefixed elements, a 4-digit hexadecimal sum, replies
// that echo the command and carry up to four fields.
namespace bn::olivetti {

inline constexpr char STX = 0x02, ETX = 0x03, ACK = 0x06, NAK = 0x15, XON = 0x11, XOFF = 0x13;

// Longest text one length character can announce (32 + 223 = 255).
inline constexpr int kLunghezzaCampo = 223;
// The sum is kept in a signed 16-bit value by the printer's side of the
// protocol: a larger payload cannot be framed.
inline constexpr int kSommaMassima = 32767;

// A text as it may enter a field: control characters would shift the
// printer's reading of the frame, so they go.
QString testoCampo(const QString& testo);

// One element: the length character (32 + length) and the text; none when
// the text is too long for its length character.
std::optional<QByteArray> elemento(const QString& testo);

// The payload: the command element, then fields 1..n; a field is sent when
// it is not empty or its position is within `numeroCampi`, and the first
// one that is neither ends the list. None when a field is too long.
std::optional<QByteArray> payload(const QString& comando, int numeroCampi, const QStringList& campi);

// The four upper-case hexadecimal digits of the payload's byte sum; none
// when the sum does not fit.
std::optional<QByteArray> somma(const QByteArray& payload);

// STX, payload, sum, ETX; none when the sum does not fit.
std::optional<QByteArray> componiFrame(const QByteArray& payload);

// Payload and frame at once; none when either is refused.
std::optional<QByteArray> frameComando(const QString& comando, int numeroCampi, const QStringList& campi);

// A reply frame read apart: the echo of the command and reply fields 1-4
// ("" when absent or empty). `valida` is false for a frame that breaks the
// element rule (a length character below 32, a field running past the end).
struct Risposta {
    bool valida = false;
    QString eco;
    std::array<QString, 4> campi;
};
// `frame` runs from STX to ETX inclusive (four check characters before it).
Risposta decodificaRisposta(const QByteArray& frame);

// The index just past the first complete frame in `buffer` (which starts
// at STX), or -1 while its ETX has not come.
qsizetype fineFrame(const QByteArray& buffer, qsizetype inizio = 0);

// The result of a command the printer did not carry out: out of paper, or
// its cover still open.
inline constexpr int kNonEseguito = 30;

// What reply field 1 (and field 4 for status 8) asks of the driver: the
// steps in order, each a log line, maybe an event, maybe an operator box;
// a silent driver stops at the first step that has a silent result. Paper
// out or an open cover is never a done: after the box the result is still
// kNonEseguito, unless the command is sent again.
enum class Box { Nessuno, Carta, Coperchio, CoperchioCarta };
struct Passo {
    QString log;
    std::optional<int> livelloEvento; // SegnalaEvento level; none: no event
    QString testoEvento;
    Box box = Box::Nessuno;
    std::optional<int> esitoSilenzioso;
};
struct Esito {
    std::vector<Passo> passi;
    int risultato = 0;
    // After the box, when not silent: the printer resumes on "1099", whose
    // result becomes the command's.
    bool invia1099 = false;
    // After the box, when not silent: the cover is closed again and the
    // same command goes once more; its answer is the command's result.
    bool reinvia = false;
};
Esito mappaEsito(const QString& campo1, const QString& campo4);

// The caption of an operator box.
QString testoBox(Box b);

// One command of the family with its fields, all of them sent.
struct Comando {
    QString codice;
    QStringList campi;
    bool operator==(const Comando&) const = default;
};

// The display commands for `d`: 1 the customer's display ("312"), 2 the
// operator's ("212"), 3 both; a line with no text is left out.
std::vector<Comando> righeDisplay(int d, const QString& m1, const QString& m2);

// The journal print of `tipo`, or the result without sending anything
// (300 for the kinds the printer lacks, 310 for an unknown kind).
struct StampaGiornale {
    std::optional<Comando> comando;
    int risultato = 0;
};
StampaGiornale stampaGiornale(int tipo, const QDateTime& da, const QDateTime& a, int32_t primo,
                              int32_t ultimo);
// Shown once a journal print has started.
QString attesaStampaGiornale();

// Text forms of the fields.
QString importo(Currency c);      // "12.50", "-0.50"
QString numero(double v);         // "2", "1.5", ".25", "-.5"
QString numero(float v);          // single precision: at most 7 digits
QString numero(Currency c);       // "2.5"
QString data(const QDateTime& d); // "05032021"

} // namespace bn::olivetti
