#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The command scripts of Ditron's WinECR register service: the lines of
// each operation, the framing of a whole script by the document kind, the
// journal the register gives back for a void. Pure functions over texts;
// the driver owns the files and the waits.
namespace bn::winecr {

inline const QString kCrLf = QStringLiteral("\r\n");

// What the script being prepared is.
enum Stato : int32_t {
    Niente = 0,
    Scontrino = 1,
    NonFiscale = 2,
    ResoProprio = 3,
    ResoAltro = 4,
    Annullo = 5,
    Singolo = 6,
    Verifica = 7,
    Matricola = 8,
};
// A fiscal receipt, a return or a void is open: rows, display and drawer
// lines join it.
bool documentoAperto(int32_t stato);

// Numbers as the service reads them: "." as decimal point, no grouping.
QString QtaToStr(float qta);
QString PriceToStr(Currency prezzo);
// Every apostrophe doubled, for a value between apostrophes.
QString RaddoppiaApici(const QString& testo);
// A value that enters a quoted field: no control character (a CR LF would
// start a command of its own), apostrophes doubled.
QString valoreQuotato(const QString& testo);
// A blank before a number of 0 or more, the minus sign before a negative one.
QString conSegno(int64_t n);

// The script of the buffers, framed by the kind.
struct Buffer {
    int32_t stato = Niente;
    QString codiceFiscale;
    QString corpo;
    QString allegato;
    QString chiusura;
};
QString componiScript(const Buffer& b);

// The lines of the receipt members (each with its CR LF).
QString righeLotteria(const QString& codice); // empty when the code is blank
QString rigaVendita(float qta, Currency prezzo, int16_t reparto, const QString& descrizione);
QString righeScontoRiga(Currency valore, float sconto);
QString righeSubtotale(Currency valore, float sconto);
// The payment line by totalizer number or by kind through gTotalizzatori.
QString rigaPagamento(Currency importo, const QString& tipo, int16_t numero, bool creditoFull);
QString rigaDisplay(const QString& m1, const QString& m2, int16_t d);
QString righeIntestazione(const QStringList& righe);
QString rigaBarcode(const QString& tipo, bool inChiaro, const QString& barcode, int32_t stato);

// Closure scripts by FISCCLOSEMODE: 0 none, 1 close only, 2 close and send
// in one script, 3 close then send in a second one.
QStringList corpiChiusura(int modo, bool inviaChiusure, const QString& tipo);
int modoChiusura(const QString& testo);
QString rigaDgfe(const QDate& inizio, const QDate& fine, const QString& cartellaServizio);

// The void: the register's tables and its journal of one day.
struct VoceIva {
    int32_t codice = 0;
    QString aliquota;
    int32_t reparto = 0;
};
struct RigaAnnullo {
    QString descrizione; // apostrophes already doubled
    Currency importo;
    int32_t reparto = 0;
};
// Each answers nothing when a line lacks the fields it reads.
std::optional<QList<VoceIva>> leggiIva(const QStringList& righe);
bool assegnaReparti(QList<VoceIva>& iva, const QStringList& righe);
// The rows of the document of that closure and number; nothing when it is
// not in the journal or a line cannot be read.
std::optional<QList<RigaAnnullo>> cercaDocumento(const QStringList& giornale, const QList<VoceIva>& iva,
                                                 int numChiusura, int numSco);
// The questions before a void, then its steps (one script each).
QStringList domandeAnnullo(const QDate& data, const QString& cartellaServizio, QChar separatore = u'\\');
QStringList passiAnnullo(const QString& matricola, int numChiusura, int numSco, const QDate& data,
                         const QList<RigaAnnullo>& righe);
// The opening lines of a return of a document of this register or of
// another one (the serial number tells).
QString aperturaReso(const QString& matricola, int numChiusura, int numSco, const QDate& data);

} // namespace bn::winecr
