#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace bn::epsonweb {

// The SOAP envelope around a command, as its six lines with CR LF.
QString corpo(const QString& comando);
// The HTTP request of a command: the POST to the printer's service, the
// content type, the body length in bytes (two blanks after the colon) and
// the body in UTF-8, followed by one more CR LF.
QByteArray richiesta(const QString& comando);

// What a reply read so far says: still incomplete, done with success, or failed.
enum class Esito { Incompleta, Successo, Fallita };
// Reads the reply received so far; on a complete 200 reply the inner text
// of its SOAP Body goes into `risposta`.
Esito leggiRisposta(const QString& ricevuto, QString& risposta);
// The text of element `tag` in the reply body, or the default.
QString valoreTag(const QString& risposta, const QString& tag, const QString& predefinito);

// The serial number from the reply data of command 3217 and the RT type letter.
QString matricola(const QString& responseData, const QString& tipoRT);

// Number forms of the commands.
QString importoAttributo(Currency c);  // 12,50
QString quantitaAttributo(double q);   // 1,000
QString importoCampo(Currency c);      // 000001250
QString quantitaCampo(double q);       // 0002000
QString percentualeCampo(double p);    // 1000
QString repartoCampo(int r);           // 03
QString dataCampo(const QDateTime& d); // 01072020
QString numeroCampo(int n);            // 0012

// A direct command: <directIO command="1080" data="01...fields" />.
QString directIO(const char* comando, const QString& dati);
// A printer text made safe: "&" becomes "e", control characters, "<" and
// ">" dropped, the cleaning level applied, then what is left escaped for a
// double-quoted attribute.
QString testoAttributo(const QString& testo, int16_t livello);
// The same text before the escaping, for fields padded to a width.
QString testoStampante(const QString& testo, int16_t livello);

} // namespace bn::epsonweb
