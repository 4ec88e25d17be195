#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace bn {

struct UltimoDocumento;

// The receipt dispatcher: every document for the fiscal register (a sale
// receipt, a refund, a void, a non-fiscal print, the header programming)
// goes through ApriScontrino, one ScriviRigaScontrino per record (operation
// codes 0 to 18) and ChiudiScontrino. The register mode, read from
// RDC/Stato at every call, decides where the records go:
//   0  no register: nothing is sent;
//   1  the in-process driver, through the front held by the register host;
//   2  (and any value other than 0 and 1) the separate register program,
//      through the exchange file SCONTR<n>.TXT in the data folder.
//
// The exchange file is written under a temporary name and appears under
// its own name, complete, only when it is closed, so the register program
// never reads half a document; a document that fails half-way is dropped
// (AbbandonaScontrino) and never handed over.

int16_t ModoRegistratore();

// 0 while no exchange file is open; in mode 2 the number of the open file,
// in mode 1 set to 1 by the first connection check.
extern int16_t gFileScontrino;

// Ready for a document? Mode 0: true. Mode 1: the register answers the
// connection check (a front that cannot be asked counts as not answering).
// Mode 2: a new exchange file was created, after up to five checks that the
// previous one was taken; register number -1 is refused with a message.
bool ApriScontrino(int16_t& NumeroRDC);

// Sends one record, opening the hand-over first when needed. The text is
// prepared in place (see preparaTesto). Gives true when the record was
// handed on and, in mode 1, the register answered done (0; for a void also
// rdc::AnnulloFatto); false in mode 0, when the hand-over cannot be opened,
// when the register answered anything else (UltimoEsitoRegistratore tells
// what), or when the exchange file could not be handed over. Besides 0-18,
// kRigaConSconto (ExchangeRecords.h) sends a sale row with an amount off;
// any other code sends nothing and gives true. A failure of the driver call or of the file is thrown as a
// RuntimeError, as are a barcode that is not all digits and a date that
// cannot be read; the document is then unfinished and the caller drops it.
bool ScriviRigaScontrino(int16_t& NumeroRDC, float& Quantita, Currency& Prezzo, float& Sconto,
                         QString& Codice, int32_t& CodiceOperazione, QString& Testo);

// Mode 2: hands the open exchange file over (true) and marks it closed;
// false when it could not be handed over. Modes 0 and 1: nothing, false.
bool ChiudiScontrino(int16_t& NumeroRDC);

// Mode 1: the register holds a document of the till not yet closed (a void
// the driver opened as a document of its own, say, which code 0 closes).
bool DocumentoAperto();

// Whether a hand-over is open: in mode 2 an exchange file being written,
// otherwise gFileScontrino set.
bool ScambioAperto();

// Writes a record of the commands outside a sale (reprint, fiscal memory,
// display) into the open exchange file; false when none is open. A write
// failure is thrown.
bool ScriviRecordScambio(const QByteArray& record);

// Drops an exchange file being written without handing it over, and
// forgets the state of the hand-over. In mode 1 a document the register
// opened and did not close is cancelled on the printer when the driver can;
// when it cannot, it is noted in scontrinoaperto<n>.txt of the data folder
// (with `descrizione`, the document it belongs to), so that no record of
// another document is printed into it (see ConfermaScontrinoChiuso). True
// when a receipt stays open on the register.
// `impronta`, when given, is kept with the note (not shown): what the
// document's owner knows it by again (see ImprontaScontrinoAperto).
bool AbbandonaScontrino(const QString& descrizione = QString(), const QString& impronta = QString());

// The note of a receipt left open on the register, empty when there is none.
QString ScontrinoRimastoAperto();
// What the note's document was known by when it was left open; empty when
// there is no note or it was given none.
QString ImprontaScontrinoAperto();

// Before a new document: when a receipt was left open, the driver is asked
// to cancel it again and, when it cannot, the operator is asked (naming the
// receipt) whether it was closed on the printer. True: the register is free
// for a new document (*annullato, when asked for, says whether the driver
// cancelled it, so that it was certainly not issued). False: the operator
// said no; nothing was sent.
bool ConfermaScontrinoChiuso(bool* annullato = nullptr);

// The register's answer to the last record sent in mode 1 (0 for a record
// that needed no call), or to the connection check of ApriScontrino.
int32_t UltimoEsitoRegistratore();

// What a register's answer means for the operator, and what to do, where
// the answer says more than "refused": paper out or not ready to print
// (rdc::CartaNonPronta), a document still open on it (rdc::NonPronto).
// Empty for any other answer.
QString SpiegaEsitoRegistratore(int32_t esito);

// Mode 1: the register's last fiscal document, as the driver reads it
// (rdc::Fatto), or why not (300 when the driver cannot read it). Other
// modes: 300.
int32_t LeggiUltimoDocumentoRegistratore(UltimoDocumento& documento);

// The exchange file of a register number in the data folder.
QString fileScambio(int16_t NumeroRDC);

// The pauses and time limits of the exchange, in milliseconds. The
// defaults are the program's; tests shorten them.
struct TempiScambio {
    int pausaApertura = 200;     // between the five checks of ApriScontrino
    int attesaRisultato = 15000; // for the register program's answer after a sale
    int attesaRilettura = 10000; // re-reading an answer file the program still holds
};
TempiScambio& tempiScambio();

// Asks through the message-box object (or the plain box before it exists).
int chiediRegistratore(const QString& testo, int stile, const QString& titolo);

} // namespace bn
