#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// A sales document as its electronic invoice is made from it: the rows, the
// VAT summary and the payments as they are stored, or as the save is about
// to store them. The e-invoice area makes the invoice's body from it after
// the save, and the save asks the same area beforehand whether that body
// would be refused, so that no invoice takes a number whose file cannot be
// made.

// A row, with the columns the invoice reads.
struct RigaDocumentoFE {
    QString tipo;         // RV_TIPO
    QString db;           // RV_DB: "F" marks a kit's component
    int32_t reparto = -1; // RV_REPARTO
    QString descrizione;  // RV_DESCRIZIONE
    double quantita = 0;  // RV_QUANTITA
    QString udm;          // RV_UDM
    Currency totale;      // RV_TOTSCO, VAT included
    int32_t codIva = 0;   // RV_CODIVA
    // RV_NETTO: what a goods row was paid once the sale's subtotal discounts
    // and offers were shared out; none on rows stored before it was kept.
    std::optional<Currency> netto;
};

// A slot of the document's VAT summary (TV_CODIVAn ... TV_TOTIVAn).
struct SlotIvaFE {
    int32_t codice = 0;
    double aliquota = 0;
    Currency totale; // VAT included
    Currency iva;
};

// A cash row of the document: its payment type (CA_TOTALE) and amount.
struct PagamentoFE {
    int32_t tipo = 0;
    Currency importo;
    QDate scadenza; // CA_SCADENZA as stored; none: the payment type's days from today
};

struct DocumentoFE {
    QString tipoDoc;                           // TV_TIPODOC
    bool differita = false;                    // TV_ISDIFF
    QString causale;                           // TV_DESCAU
    Currency totale;                           // TV_TOTALEDOCUMENTO
    QString esigibilita = QStringLiteral("I"); // TV_ESIGIVA
    // The delivery notes a deferred invoice names: number, "YYYY-MM-DD".
    std::vector<std::pair<QString, QString>> ddt;
    std::array<SlotIvaFE, 8> slot{};
    std::vector<RigaDocumentoFE> righe; // in RV_RIGA order
    // In CA_TOTALE order: the document's cash rows and, for a deferred
    // invoice, those of the documents it bills (what each was paid or still
    // owes).
    std::vector<PagamentoFE> pagamenti;
};

// The cash rows that pay a document of the store: its own, and those of the
// documents a deferred invoice bills (marked invoiced by it), as a condition
// on CASSA with its values: the store, the document, the store, the document.
QString CondizioneCassaDocumento();

// What would keep the document's electronic invoice from being made or
// accepted: lines that disagree with the VAT summary, a payment without a
// FatturaPA payment mode, a field the checks refuse, in the invoice's header
// (the customer, as the e-invoice decision filled it) as in its body; one
// text each, empty when nothing. Start-up installs the e-invoice area's
// check; until then nothing is found.
using FunzioneControlloDocumentoFE =
    std::function<QStringList(db::Connection& conn, const DocumentoFE& documento)>;
void impostaControlloDocumentoFE(FunzioneControlloDocumentoFE funzione);
QStringList ControllaDocumentoFE(db::Connection& conn, const DocumentoFE& documento);

} // namespace bn
