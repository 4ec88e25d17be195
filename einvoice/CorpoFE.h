#pragma once

#include "core/DocumentoFE.h"
#include "einvoice/ModelloFE.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace bn {
namespace db {
class Connection;
}

namespace fe {

// The body of the electronic invoice of a sales document: its lines, its
// payment and its VAT summary, made from the document as stored (or as a
// save is about to store it). The issuing fills the model it holds; the
// check before a document's number fills a model of its own.

// Adds the lines, the payment and the summary to the body. False when a row
// has the wrong sign for the kind (a returned item in an invoice, a sold
// one in a credit note): rifiuto says so and nothing more is added. A
// notice that lets the making go on (change without takings) goes to
// avviso.
bool RiempiCorpoFE(db::Connection& conn, const DocumentoFE& documento, FatturaElettronicaBody& body,
                   QString& rifiuto, const std::function<void(const QString&)>& avviso);

// The general document data: kind (TD01, TD24 for a deferred invoice, TD04),
// number, date, total with the document's sign, currency and causals.
void RiempiDatiDocumentoFE(const DocumentoFE& documento, const QString& numero, const QDate& data,
                           DatiGeneraliDocumentoType& doc);

// The rows and the cash rows of a stored document of this store, with the
// header's kind, total, chargeability and VAT slots taken from fields read
// by the caller.
void LeggiRigheECassaFE(db::Connection& conn, int32_t idVendita, DocumentoFE& documento);

// What would keep the document's electronic invoice from being made or
// accepted: each payment without a FatturaPA payment mode, named as the
// shop knows it; then what the checks of the model's lines, summary and
// payment refuse, lines against summary included. Empty: nothing.
QStringList ControllaCorpoFE(db::Connection& conn, const DocumentoFE& documento);

// The same for the whole invoice, before the document takes its number:
// the header as given (what the e-invoice decision filled), the general
// data and references, the body, every check CreateXML makes and the
// schema, so that a document numbered gets its file. The program installs
// it with the header of the model the issuing holds.
QStringList ControllaFatturaFE(db::Connection& conn, const DocumentoFE& documento,
                               const std::shared_ptr<FatturaElettronicaHeader>& header,
                               const std::shared_ptr<DatiGeneraliType>& generali);
// With the header and references of the issuing's model (finestreFE()).
QStringList ControllaFatturaEmessaFE(db::Connection& conn, const DocumentoFE& documento);

} // namespace fe
} // namespace bn
