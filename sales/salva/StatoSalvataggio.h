#pragma once

#include "base/Currency.h"
#include "base/RuntimeError.h"
#include "sales/RigaVendita.h"
#include "core/services/AggiornaMagazzino.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace bn {

class Vendita;

// One payment line of the sale being saved (mPagImporti, mPagTipi, mPagRif).
struct PagamentoSalvato {
    Currency importo;
    int32_t tipo = 0;
    int32_t rif = 0;
};

// A payment record of the receipt (kind 5): the amount and the register total.
struct RecordPagamento {
    Currency importo;
    QString codice;
};

// What the stages of one save hand on to each other.
// The sales unit and kit mark of a row's article.
struct AttributiRiga {
    QString udm;
    bool kit = false;
};

// What the rows need of the articles and their stock, read before the
// transaction begins (see LeggiRigheVendita).
struct LettureRighe {
    bool fatte = false;
    QHash<QString, AttributiRiga> attributi; // by the code as the engine compares it
    std::vector<Currency> costi;             // one for each row of the sale
    std::vector<LetturaCelle> celle;         // what the save reads of each row's cells
    ArticoliMagazzino magazzino;
};

struct StatoSalvataggio {
    QString tipoDoc;            // S F R N B V
    QDateTime adesso;           // the save's own "now", one for every row it writes
    int32_t idVendita = 0;      // TV_ID of the header
    int32_t numeroDoc = 0;      // TV_NUMDOC as the header was written
    bool fatturaElettronica = false;
    QString codiceDestinatario; // of the e-invoice model CheckDatiFE filled
    bool taxFree = false;
    QString cfScontrino; // the tax code the receipt carries
    QString cfCliente;   // the customer's own tax code
    bool manuale = false; // the receipt is to be issued by hand
    bool registratore = false; // the sale goes to the register at all
    int16_t modoRegistratore = 0; // the register mode, read once for the whole save
    int32_t tipoBuonoReso = 0;    // the return voucher's payment type, read once too
    bool clienteScelto = false;
    QString codPVCliente;
    QString codCliente;
    QString riferimentoNotaCredito; // the reference text of a credit note
    // The payment lines, from 1; element 0 is the placeholder. A copy: the
    // screen's lines stay as they were when the save fails.
    std::vector<PagamentoSalvato> pagamenti;
    // The payment records, prepared with the cash rows and sent after the
    // sale rows.
    std::vector<RecordPagamento> recordPagamenti;
    // The payment types' names, by type, as the cash rows read them.
    QHash<int32_t, QString> nomiPagamenti;
    LettureRighe letture;
    // The sale pays a restaurant table's bill, and the operator's answer
    // to whether the table is free; the dishes left on it unpaid.
    bool tavolo = false;
    bool tavoloLibero = false;
    QStringList aggiunteTavolo;

    // Records go to the register: the gate is open and the receipt is not
    // a manual one (unless non-fiscal prints are asked for).
    bool invioRecord() const;
};

// A failure of the save told to the operator as a notice with its text.
class ErroreAvviso : public RuntimeError {
public:
    ErroreAvviso(int32_t numero, QString testo) : RuntimeError(numero, std::move(testo)) {}
};

// A return voucher of the sale that cannot pay (used meanwhile, or never
// issued under its number): it comes off the sale.
class ErroreBuonoUsato : public ErroreAvviso {
public:
    ErroreBuonoUsato(int32_t buono, QString testo) : ErroreAvviso(0, std::move(testo)), numeroBuono(buono) {}
    int32_t numeroBuono;
};

// The register refused a record or did not confirm the document: nothing of
// the sale may be recorded.
class ErroreRegistratore : public ErroreAvviso {
public:
    ErroreRegistratore(int32_t esito, QString testo) : ErroreAvviso(esito, std::move(testo)) {}
};

// A failure that its own service has already shown to the operator.
class ErroreSegnalato : public RuntimeError {
public:
    explicit ErroreSegnalato(QString testo) : RuntimeError(0, std::move(testo)) {}
};

// The document kinds go to the register: an invoice unless invoices are
// issued without a receipt, a receipt when fiscal or when non-fiscal prints
// are on, a return voucher on an RT register.
bool cancelloRegistratore(const Vendita& vendita, const QString& tipoDoc);

// The register opens the document as a refund of an earlier receipt: a
// fiscal return document on an RT register (never an invoice).
bool aperturaReso(const Vendita& vendita, const QString& tipoDoc);

// A return document that is an exchange: goods paid by a return voucher worth
// more, no goods given back. It issues a new voucher for the difference, and
// on an RT register the goods go as a sale paid by the voucher's total.
bool cambioConBuono(const Vendita& vendita, const QString& tipoDoc);

// A fiscal return document on an RT register that gives goods back against
// a receipt: printed as a refund, paid back in cash, never a voucher.
bool rimborsoRT(const Vendita& vendita, const QString& tipoDoc);

// A non-fiscal return voucher on an RT register against a receipt: nothing
// reaches the register, and the goods it takes back count against that
// receipt as a refund's do.
bool buonoResoRT(const Vendita& vendita, const QString& tipoDoc);

// A credit note of a return on an RT register against a stored receipt or
// invoice: the goods it takes back count against that document as a
// refund's do.
bool notaDiResoRT(const Vendita& vendita, const QString& tipoDoc);

// The two parts of the customer key "store|code".
void dividiChiaveCliente(const QString& chiave, QString& codPV, QString& codice);

} // namespace bn
