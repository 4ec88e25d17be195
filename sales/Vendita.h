#pragma once

#include "sales/RigaVendita.h"
#include "sales/RipartoSconti.h"
#include "sales/TastiRapidi.h"

#include "base/Currency.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
class Recordset;
} // namespace db

// A department key of the sales screen (RDC_REPARTI row RP_ID 0..7).
struct RepartoVendita {
    bool libero = true; // no department: the key shows "(libero)" and is disabled
    QString nome;
    int32_t codIva = 0; // the stRep Tag
    double aliquota = 0;
    int32_t repartoRdc = 0; // the opRep Tag
};

// A special offer (OFFERTESPECIALI row).
struct OffertaSpeciale {
    int32_t codice = 0;
    QString descrizione;
    QString tipo; // "Q" M x N; anything else a percentage by quantity
    double quantita = 0;
    double quantitaPagata = 0;
    double sconto = 0;
};

// The customer fields that the customer strip sets on the sale.
struct ClienteVendita {
    bool scelto = false;          // cbCodCli.ListIndex >= 0
    QString chiave = QString();   // the cbCodCli entry: store code "|" customer code
    int64_t punti = 0;            // lbPuntiCli, the customer's points balance
    bool conCard = false;         // mClienteConCard
    float sconto = 0;             // mScontoCliente, a negative percentage
    int32_t ivaFissa = 0;         // mIvaFissaCliente
    bool soloArticoliAbilitati = false;
    QString esigibilitaIva = QStringLiteral("I");
};

// The row editor of the sales screen (txCodice ... lbServizio).
struct EditorRiga {
    QString codice;
    QString descrizione;
    QString desBreve;
    QString quantita = QStringLiteral("1");
    QString prezzo;
    QString sconto = QStringLiteral("0");
    QString voceSpec1; // chosen entries of cbSpec(0) and cbSpec(1), "" none
    QString voceSpec2;
    // The entries of the two lists: the variants the article comes in, each
    // its description, 100 blanks and its code; empty for a level not in use.
    QStringList vociSpec1;
    QStringList vociSpec2;
    int32_t codIva = 0; // cbIVA choice, 0 none
    int reparto = 0;    // opRep index
    QString prezzoListino = QStringLiteral("0"); // lbPreLis
    QString codPromo = QStringLiteral("0");      // lbCodPromo
    QString puntiRiga = QStringLiteral("0");     // lbPuntiRiga
    bool servizio = false;                        // lbServizio
    bool etichetta = false; // the price read from a scale's price label
};

// The modes of the sale, each one state; a mode key shows its state as its
// colour.
enum class ModoVendita { Fattura, Reso, NonFiscale, Storno, Comanda, Pacchetti, MerceResa };

// What the sale asks of the screen and of the later stages: the customer
// search, the payment keys and the save. The defaults do nothing.
class AzioniVendita {
public:
    virtual ~AzioniVendita() = default;
    // A loyalty card read at the input: the customer strip searches it.
    virtual void cercaCliente(const QString& testo) { (void)testo; }
    // The holder of a prepaid card becomes the customer.
    virtual void selezionaClienteCard(const QString& codice) { (void)codice; }
    // The customer of this key ("store|code") becomes the sale's.
    virtual void scegliCliente(const QString& chiave) { (void)chiave; }
    virtual void pagamento(int indice) { (void)indice; } // stTot_Click
    virtual void salvaVendita(const QString& tipoDoc) { (void)tipoDoc; }
    virtual void emettiBuono() {} // cmdEmettiBuono_Click
    // A card entered while nothing is due: its top-up dialog. True when the
    // operator confirmed and the row editor holds the top-up row.
    virtual bool ricaricaCarta(const QString& codice) {
        (void)codice;
        return false;
    }
};

// The payment type of a return voucher taken as payment: the one reading the
// input, the payment keys and the save share. The voucher key of
// banconova.ini (CONFIG/TOTALEBUONI) when the file names one, else the
// settings store's CONFIG/TOTALEBUONI ("3"), so a voucher paid at its key is
// always booked as a voucher.
int32_t tipoPagamentoBuonoReso();

// A row an invoice may not hold, as the invoice key reads the rows: an
// article taken back (a return, not a void nor a return voucher used) outside
// the gift department (banconova.ini CONFIG/REPARTOOMAGGIO).
bool rigaResaInFattura(const RigaVendita& riga);

// The sale on the sales screen, without widgets: its rows, the row editor,
// the modes, the totals and what the keys of the input side do. The window
// shows what it holds and forwards its keys here.
class Vendita {
public:
    explicit Vendita(db::Connection& conn);

    void setAzioni(AzioniVendita* azioni) { m_azioni = azioni ? azioni : &m_nessunaAzione; }
    db::Connection& connessione() { return m_conn; }

    // Department keys from RDC_REPARTI and the offers from OFFERTESPECIALI;
    // the screen loads them when it opens.
    void caricaReparti();
    void caricaOfferte();
    const std::array<RepartoVendita, 8>& reparti() const { return m_reparti; }
    void setReparto(int n, const RepartoVendita& r) { m_reparti.at(n) = r; }
    void setOfferte(std::vector<OffertaSpeciale> offerte) { m_offerte = std::move(offerte); }

    // --- rows ---
    const std::vector<RigaVendita>& righe() const { return m_righe; }
    int numeroRighe() const { return static_cast<int>(m_righe.size()); }
    // Row n, numbered from 1 as the lists number them.
    const RigaVendita& riga(int n) const { return m_righe.at(n - 1); }

    // --- the row editor ---
    EditorRiga editor;
    QString input; // txInput
    QString guida; // the guide text shown to the cashier

    // txCodice_LostFocus: looks the code up and fills the editor, its
    // variant lists with the article's variants and the code's chosen; false
    // when nothing was found (the lookup gave its notice) or the code is a
    // card. A quantity the cashier typed before the code counts what one
    // scan of it stands for (1 piece, or a pack).
    bool txCodice_LostFocus(std::optional<double> quantitaDigitata = std::nullopt);
    // The variant level (0 or 1) the editor's article comes in but the row
    // does not name yet; -1 when none is missing.
    int varianteMancante() const;
    // False, after asking for it ("Indicare" and the level's caption), while
    // a variant is missing: the row waits in the editor.
    bool varianteIndicata();
    // The editor holds an article looked up and not yet written into the
    // lists (one waiting for its variants, say).
    bool articoloInAttesa() const;
    // Writes the editor's article as a new row once its variants are named;
    // false, with the editor kept for the variants or emptied after a
    // refusal, when it did not.
    bool confermaEditor();
    // A prepaid or gift card code (beginning with gPrefissoCardScalare):
    // whatever is due is paid from the card; with nothing due, a code of 13
    // characters goes to the card's top-up dialog, and the row it fills is
    // confirmed. Anything else about the code is said by the card's steps.
    bool codiceCarta(const QString& testo) const;
    void inputCarta(const QString& codice);
    // The row editor holds the top-up its dialog filled for this card.
    bool ricaricaCompilata(const QString& codice) const;
    // A return voucher of this number is already in the sale, as a row or
    // as a payment line.
    bool buonoNellaVendita(int64_t numero) const;
    // Takes the return voucher of this number off the sale: its payment
    // lines (paid and change follow) or its row (the totals are made again
    // and the payments go, as with any row). True when anything went.
    bool togliBuono(int64_t numero);
    // Writes the editor into the lists: riga -1 appends, otherwise replaces
    // row riga (from 1). False when the row was refused.
    bool UpdateRow(int riga = -1);

    // --- keys ---
    void stSubt_Click();
    // 14 amount, 15 quantity; false when the key refused what was typed.
    bool cmdKeyNum_Click(int indice);
    void cmdDes_Click();
    bool cmdEnter_Click();
    // A fast key sells its article with the key's price (when it has one)
    // and department, in `quantita` pieces or kilograms; a comment key writes
    // a comment row, a key without a code a row of its own description.
    bool tastoRapido(const TastoRapido& tasto, double quantita = 1);
    // The gift key: the row before is given away; only an article sold,
    // never a return, a void, a voucher or a card's top-up.
    bool omaggio();
    // A department key: the amount typed in the input field sold as one
    // piece of department n, under the department's name and VAT.
    bool venditaReparto(int n);
    void cmdMerceResa_Click();
    // The clearing of the sale after "Azzerare la vendita?".
    void azzera();
    // The sale dropped for a restaurant table's bill: rows, editor, payments,
    // the order, the tax code and the invoice and non-fiscal modes go; the
    // other modes, the return reference, the lottery code (and its prompt)
    // and the table number stay.
    void azzeraPerTavolo();
    // Rows of a stored document put on the empty screen; the totals are
    // made again and nothing is paid.
    void caricaRighe(std::vector<RigaVendita> righe);

    // --- modes ---
    bool modo(ModoVendita m) const;
    // One mode alone: the return mode leaves the returned-goods key as it is.
    void setModo(ModoVendita m, bool acceso);
    // The return mode and the returned-goods key together, as the return
    // key, the returned-goods key and the end of a one-row return switch them.
    void impostaReso(bool acceso);
    // The BackColor its key shows: 255 on, gColButtons off (cmdMerceResa 16384).
    int32_t coloreTasto(ModoVendita m) const;
    bool pacchettiVisibili = false; // frPacchetti shown

    // --- totals (Totalizza) ---
    void Totalizza(bool NoClear);
    Currency totale() const { return m_totale; }       // lbTotale
    // A split-payment customer's sale (VAT chargeability "S"): the VAT the
    // customer does not pay, the buyer paying it to the State. By VAT code,
    // each in cents, as the header's VAT summary holds it; the document's
    // total is totale() plus this. Zero for any other customer.
    Currency ivaSplit() const { return m_ivaSplit; }
    Currency sconto() const { return m_sconto; }       // lbSconto
    Currency daPagare() const { return m_totale - m_pagato; }
    QString testoDaPagare() const;                     // lbDaPagare ("" once paid)
    Currency pagato() const { return m_pagato; }
    Currency resto() const { return m_resto; }
    const std::array<Currency, 8>& totaliReparto() const { return m_totaliReparto; }
    // How the discounts fall on the rows, as the totals made it: what each
    // row was paid and the order the register takes the rows in.
    const RipartoSconti& riparto() const { return m_riparto; }
    // Row n's (from 1) share of the goods once the subtotal discounts and
    // offers are shared out; none on a row that is not goods.
    std::optional<Currency> quotaRiga(int n) const {
        if (n < 1 || n > static_cast<int>(m_quote.size()) || !m_quote[static_cast<size_t>(n - 1)])
            return std::nullopt;
        return m_quote[static_cast<size_t>(n - 1)];
    }
    Currency totaleMonopoli() const { return m_totaleMonopoli; }
    Currency totaleServizi() const { return m_totaleServizi; }
    Currency totaleBeni() const { return m_totaleBeni; }
    int64_t puntiVendita() const { return m_puntiVendita; } // lbPuntiVen
    bool emettiBuonoVisibile() const { return m_emettiBuono; }
    bool notaCreditoVisibile() const { return m_notaCredito; }
    QString testoTotale() const;
    QString testoSconto() const;
    // What the sale's subtotal discounts take off beyond the goods each is
    // shared over: the articles sold before it, net of their voids, gifts
    // and package uses. A return gives back what it gives back and a card's
    // top-up loads what it loads, whatever the discounts, so no department
    // falls below zero. Zero when the goods cover every discount.
    Currency scontoScoperto() const;
    // What the sale's card top-ups load beyond what the rest of the sale
    // brings in: returned goods may lower the goods, never pay for a top-up
    // (a return voucher may: it is value the customer holds).
    // Zero when the sale takes at least what it loads.
    Currency ricaricaScoperta() const;
    // What the sale's prepaid-card payments take beyond what the sale owes
    // without them: a card pays at most the goods, never money back. Zero
    // when the cards pay no more than is due.
    Currency cartaScoperta() const;

    // Payment lines, numbered from 1; element 0 is the placeholder.
    std::vector<Currency> mPagImporti{Currency()};
    std::vector<int32_t> mPagTipi{0};
    std::vector<int32_t> mPagRif{0};
    std::vector<QString> mPagDescrizioni{QString()};
    void aggiungiPagamento(Currency importo, int32_t tipo, int32_t rif, const QString& descrizione);
    // The payment lines standing before a change of the sale that may drop
    // them (a new customer, a return voucher entered as a row): when it did,
    // the cashier is told what was dropped and why.
    struct PagamentiPrima {
        size_t linee = 1;
        Currency pagato;
    };
    PagamentiPrima pagamentiPrima() const { return {mPagImporti.size(), m_pagato}; }
    // The rows and payment lines as they stand, to put back when a payment
    // that changed them is not taken.
    struct StatoPagamenti {
        std::vector<RigaVendita> righe;
        std::vector<Currency> importi;
        std::vector<int32_t> tipi;
        std::vector<int32_t> rif;
        std::vector<QString> descrizioni;
        Currency pagato;
        Currency resto;
        Currency coupon;
    };
    StatoPagamenti statoPagamenti() const;
    void ripristinaPagamenti(const StatoPagamenti& stato);
    void avvisaPagamentiAnnullati(const PagamentiPrima& prima, const QString& motivo);
    // The paid and change amounts shown, where a key sets them itself.
    void impostaPagato(Currency pagato, Currency resto) {
        m_pagato = pagato;
        m_resto = resto;
    }

    // --- the customer ---
    const ClienteVendita& cliente() const { return m_cliente; }
    // Sets the customer fields and prices every row again for them.
    void impostaCliente(const ClienteVendita& cliente);
    // Prices every article row by the customer (no customer, customer
    // without card, card holder), then totals with clearing.
    void riprezzaRighe();
    bool mSelezioneDaCard = false;

    // --- form variables the later stages read and write ---
    QString mTavolo;
    int32_t mIDOrdine = 0;
    int32_t mIDSospesa = 0; // TV_ID of the suspended sale taken back into this one (0 none)
    // The claim on that sale as this till last wrote it (TV_UMOD): only while
    // it is still there is the stored sale this till's to replace.
    QDateTime mPresaSospesa;
    int32_t mIDTavolo = 0;  // TV_ID of the restaurant table's document being paid (0 none)
    // The restaurant table whose bill the sale carries: taken from the table,
    // or held and taken back (TV_NUMTAVOLO of the held sale); -1 none.
    int32_t mNumeroTavolo = -1;
    QString mCodiceFiscale;
    // The text of the customer box (cbCliente) as the save begins; the
    // window sets it. Without a chosen customer a valid tax code typed
    // there goes on the receipt.
    QString mTestoCliente;
    QString mCodiceLotteria;
    bool mAttesaLotteria = false;
    bool mAttesaQuantita = false;
    Currency mImportoCouponResto;
    int32_t mIDScontrinoRegalo = 0;
    int32_t mIDScontrinoReso = 0;
    // The receipt this sale's return refers to (number, closure, day number),
    // given by the return key; 0 when none was given for this sale. The
    // clearing of the sale drops it, so that no later return or invoice
    // refers to it.
    int32_t rScontrino = 0;
    int32_t rChiusura = 0;
    int32_t rData = 0;
    // A return on an RT register against an invoice, or against a receipt an
    // invoice covers: its goods go back only by a credit note.
    bool resoDiFattura() const;
    // The customer of the document a return refers to becomes the sale's.
    void scegliCliente(const QString& chiave) { m_azioni->scegliCliente(chiave); }

private:
    struct PrezzoCliente {
        Currency prezzo;
        double sconto = 0;
        int32_t punti = 0;
    };
    PrezzoCliente prezzoPerCliente(const db::Recordset& art, Currency base, double scontoRiga, bool promozione);
    // The article's promotion price today: the lookup's PROMO_PREZZO column
    // where it has one, otherwise read.
    std::optional<Currency> prezzoPromozione(const db::Recordset& art, bool& letta);
    RigaVendita rigaDaEditor(bool& ok);
    void inserisci(int riga, RigaVendita r);
    void inputBuono(const QString& codice);
    // Takes the rows that pay with this card off the sale; true when any.
    bool togliCarta(const QString& codice);
    void impostaQuantitaUltima(const QString& testo);
    // The notice refusing a change of row r by the quantity or amount key
    // (or a new description), empty when it may change.
    QString avvisoModificaRiga(const RigaVendita& r, bool prezzo) const;
    // A dish of the table's bill the cashier tried to take off it: where to.
    QString avvisoPiattoDelTavolo(const QString& piatto) const;
    // A void of r: takes the price and discount of the row it cancels, or
    // gives the notice that refuses it.
    QString prezzoStorno(RigaVendita& r) const;
    bool rigaRicarica(const RigaVendita& r) const;
    // Lowers the subtotal discounts, the latest first, until the goods
    // cover them again; true, with the cashier told, when any was lowered.
    bool limitaSconti();
    // Lowers the card payments, the latest first, to what the sale owes
    // without them (a payment brought to nothing goes with its comment
    // row); true, with the cashier told, when any was lowered.
    bool limitaCarte();
    // False, with the notice, when the sale's total would leave what the
    // registers carry.
    bool totaleAmmesso(Currency totale);
    // The editor strip takes the quantity and price of row r, which a key
    // has just changed, when it is showing that row.
    void editorComeRiga(const RigaVendita& r);
    // The last row the cashier entered (an offer's row is the totals'), from
    // 1; 0 when none. The last article row of those, or 0.
    int ultimaRigaImmessa() const;
    int ultimaRigaArticolo() const;
    void applicaOfferte();
    void notifica(const QString& testo);

    db::Connection& m_conn;
    AzioniVendita m_nessunaAzione;
    AzioniVendita* m_azioni = &m_nessunaAzione;
    std::array<RepartoVendita, 8> m_reparti{};
    std::vector<OffertaSpeciale> m_offerte;
    std::vector<RigaVendita> m_righe;
    std::array<bool, 7> m_modi{};
    ClienteVendita m_cliente;

    Currency m_totale;
    Currency m_ivaSplit;
    Currency m_sconto;
    Currency m_pagato;
    Currency m_resto;
    std::array<Currency, 8> m_totaliReparto{};
    std::vector<std::optional<Currency>> m_quote; // see quotaRiga
    RipartoSconti m_riparto;
    Currency m_totaleMonopoli;
    Currency m_totaleServizi;
    Currency m_totaleBeni;
    int64_t m_puntiVendita = 0;
    bool m_emettiBuono = false;
    bool m_notaCredito = false;
    // Whether the document of the return's reference is invoiced, as last
    // read for that id.
    mutable int32_t m_fatturatoLetto = 0;
    mutable bool m_fatturato = false;
};

} // namespace bn
