#pragma once

#include "sales/salva/StatoSalvataggio.h"

#include <QString>
#include <optional>

namespace bn {

class Vendita;
namespace db {
class Connection;
}

// The pauses of the save's register waits, in milliseconds. The defaults are
// the program's; tests shorten them.
struct TempiSalvataggio {
    int cicloApertura = 5000; // one attempt cycle at the opening of the receipt
    int cicloCoupon = 10000;  // the tries for the change coupon
    int ritardoCoupon = -1;   // -1: CONFIG/RITARDOSCONTRINIREPARTO
};
TempiSalvataggio& tempiSalvataggio();

// One record of the sale's register document. In the manual-receipt state
// what the register answers is not looked at; otherwise a record the register
// refuses, or an exchange file that cannot be written, throws
// ErroreRegistratore.
void inviaRecord(const StatoSalvataggio& stato, int32_t tipo, float numero = 0, Currency importo = {},
                 float numero2 = 0, const QString& codice = {}, const QString& testo = {});

// The checks before anything is written (the package customer, the totals,
// the maximum total, subtotals on an invoice, the tax-free minimum, the
// e-invoice data). False: the save stops, the operator was told why.
bool ControlliSalvataggio(Vendita& vendita, StatoSalvataggio& stato);
// Of those, what the rows may give: no discount above the goods, no returned
// row in an invoice. False: the save stops, the operator was told why.
bool ControlliRigheVendita(Vendita& vendita, const StatoSalvataggio& stato);

// The electronic invoice the document would get, made from the sale as the
// save is about to store it and put through the e-invoice area's checks;
// what they find stops the save before the document takes its number, and
// the operator is told why. Only for a document that gets one.
bool ControlloFatturaElettronica(Vendita& vendita, StatoSalvataggio& stato);

// The VAT code a sale row in a department (0 to 7) is stored with: the
// department's, which the register prints and the header's VAT summary sums,
// so that the row, the summary, the printed and electronic invoice and the
// statistics carry one rate; the row's own code (the article's, or the
// customer's fixed code) only in a department without one.
int32_t CodiceIvaRiga(const Vendita& vendita, int32_t reparto, int32_t codiceRiga);

// A return against a stored receipt, checked again inside the save's
// transaction: together with the returns already stored against the same
// receipt (another till's too) it takes no more than the receipt sold.
// Throws ErroreAvviso naming what is left to return.
void ControllaResiRiferiti(Vendita& vendita, const StatoSalvataggio& stato);

// The e-invoice check of an invoice or credit note; replaceable. The stand-in
// answers as a store without e-invoicing: go on, no electronic invoice.
using FunzioneCheckDatiFE = bool (*)(db::Connection& conn, const QString& codPV, const QString& codCliente,
                                     const QString& titolo, bool& fatturaElettronica,
                                     QString& codiceDestinatario);
void setCheckDatiFE(FunzioneCheckDatiFE funzione);
bool CheckDatiFE(db::Connection& conn, const QString& codPV, const QString& codCliente, const QString& titolo,
                 bool& fatturaElettronica, QString& codiceDestinatario);

// The id of a newly suspended sale: the last four digits of one more than the
// highest document id of today; nothing when the read fails.
std::optional<QString> NewIDSospesa(db::Connection& conn);

// The reads of the header and of the payments (the customer, the VAT rates,
// the payment types) and the header's counters, asked for ahead: on the
// server they go together, in one round trip.
void PreparaLettureTestata(Vendita& vendita, StatoSalvataggio& stato);
void PreparaLetturePagamenti(Vendita& vendita, const StatoSalvataggio& stato);

// The document header, with its number and VAT summary.
void ScriviTestata(Vendita& vendita, StatoSalvataggio& stato);

// The loyalty-points row of a card customer's sale.
void ScriviPuntiFedelta(Vendita& vendita, const StatoSalvataggio& stato);

// Reaches the register for a new document, the operator deciding after each
// attempt cycle; giving up sets the manual-receipt state.
void RaggiungiRegistratore(StatoSalvataggio& stato);
// Opens the register document and sends the heading lines, the sale rows,
// the return vouchers and the multi-use card.
void ApriScontrinoVendita(Vendita& vendita, StatoSalvataggio& stato);

// What the cash rows of a document say of it: their kind (CA_TIPO) and the
// document they belong to (CA_DOCUM) on the payment rows and on the change
// row, by the document's kind and number (its id when non-fiscal).
struct DocumentoCassa {
    QString tipo = QStringLiteral("V");
    QString pagamento;
    QString resto;
};
DocumentoCassa documentoCassa(const QString& tipo, bool nonFiscale, int32_t numeroDoc, int32_t idVendita);

// The cash rows of the payment lines and of the change; the payment records
// they call for are kept in the state and sent by InviaPagamenti.
void ScriviPagamenti(Vendita& vendita, StatoSalvataggio& stato);
void InviaPagamenti(const StatoSalvataggio& stato);

// The articles, costs and stock figures the rows need, in one read
// (ScriviRigheVendita makes it when it was not made before).
void LeggiRigheVendita(Vendita& vendita, StatoSalvataggio& stato);

// The same read asked for ahead (see db::Connection::prefetch), where the
// connection reads ahead; ScriviRigheVendita then makes it.
void PreparaLettureRighe(Vendita& vendita, StatoSalvataggio& stato);

// The document rows, kit components and stock; card and voucher movements,
// package entries and the closing of a loaded order.
void ScriviRigheVendita(Vendita& vendita, StatoSalvataggio& stato);
// What the sale took of the customer order it was loaded from, kept for the
// undo of the sale (see AnnullaEvasioneOrdine).
struct EvasioneOrdine;
void ScriviEvasioneOrdine(db::Connection& conn, const StatoSalvataggio& stato, const EvasioneOrdine& evasione);
// The restaurant table whose bill the sale pays: released in the sale's own
// transaction, under its locks (see ristorante::RilasciaConto).
void RilasciaTavoloPagato(Vendita& vendita, StatoSalvataggio& stato);

// Sends the closing record and waits for the register's confirmation; throws
// ErroreRegistratore when the register did not confirm the document.
void ChiudiScontrinoVendita(StatoSalvataggio& stato);
// Writes the receipt number, closure and serial the register reported.
void ScriviRispostaRegistratore(Vendita& vendita, const StatoSalvataggio& stato);
// Once the register has reported its number: the sale's cash rows name the
// number its header holds.
void AllineaNumeriScontrino(Vendita& vendita, const StatoSalvataggio& stato);
// A receipt issued by hand (the register could not be reached): the register
// never printed it and gives the number the till's counter offered to its
// next receipt, so the receipt takes a number beyond the register's reach
// (the register numbers at most 9999 receipts a closure), one past every
// such receipt of its register, and keeps it; the counter goes back to the
// register's last number. Called before the cash rows are written.
inline constexpr int32_t kPrimoNumeroAMano = 10001;
void NumeraScontrinoAMano(Vendita& vendita, StatoSalvataggio& stato);
// The change coupon as a non-fiscal document, and the total on the display.
void CouponResto(Vendita& vendita, StatoSalvataggio& stato);
void MostraTotaleDisplay(Vendita& vendita);

} // namespace bn

namespace bn {
// Marks the return voucher of that number used. A voucher already used, or a
// number under which the store issued no voucher, fails the save.
void SegnaBuonoUsato(db::Connection& conn, int32_t numero, const QDateTime& adesso);
} // namespace bn
