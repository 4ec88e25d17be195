#pragma once

#include "documents/RigheDocumento.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace bn {

namespace db {
class Connection;
}

// The 30-column text of a document printed as a non-fiscal document on the
// register, one entry per text record.
namespace testoreg {
QString trattini();
// A "." and the centring spaces, so that they survive on the register.
QString centrato(const QString& testo);
QString pad(const QString& testo, int n);
QString rpad(const QString& testo, int n);
} // namespace testoreg

QStringList TestoFatturaRegistratore(db::Connection& conn, const RecordDocumento& record, const RigheStampa& righe,
                                     bool taxFree, const QString& passaporto);
QStringList TestoNotaCreditoRegistratore(db::Connection& conn, const RecordDocumento& record,
                                         const RigheStampa& righe);

// Waits up to 3 seconds for the register hand-over (ApriScontrino on
// gNumeroRDC every 0.2 s), then asks to retry while the previous receipt is
// pending (or `domanda`, when given). False when the user gives up: the
// notice `impossibile` has been shown and nothing was sent.
bool AttendiRegistratore(const QString& impossibile, const QString& domanda = QString());

// Sends the lines as a non-fiscal document (open with quantity -1, one text
// record a line, close). A record the register refuses drops the document
// and raises a run-time error that names the register's answer. A barcode
// goes between `righe` and `dopo`; a register that cannot print it gets the
// code as a text line instead, and its answer is the result (0 when the
// barcode was printed or there was none).
int32_t InviaDocumentoNonFiscale(const QStringList& righe, const QString& barcode = QString(),
                                 const QStringList& dopo = QStringList());

} // namespace bn
