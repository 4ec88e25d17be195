#pragma once

// The keys of the sales screen as a cashier presses them one after another,
// written as words a person can read and type back: one place that knows
// how to press each key on the real window (offscreen) and how to answer
// every box and dialog the key brings up.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace bn {
class frmVendita;
class stMultiButton;
namespace ristorante {
class frmKeys;
}
} // namespace bn

namespace bn::test {

// One key (or a short gesture: an amount typed then a key), as a word:
//   PASTA          the article typed at the input and Enter (any other code too)
//   #PASTA         its barcode read by the scanner
//   2X  1,29€      the keypad's quantity and amount keys after typing
//   PASTA%-10      the article through the row editor, -10 in its sc.% box
//   REP2:5,00      5,00 typed and department key 2
//   STORNO OMAGGIO SUBTOTALE MERCE FATT SOSPENDI EMETTI ANNULLA
//   RESO:3/1       the return key; on an RT register its dialog answered
//                  with receipt 3 of closure 1 today (RESO or RESO:- cancels it)
//   CLI:C0002      the customer chosen from the list; CLI:- the box emptied
//   CARD1:20,00    prepaid card 1 read at the input; a top-up dialog it
//                  opens gets 20,00 and is confirmed (without an amount it
//                  is cancelled)
//   BR5            return voucher 5 read at the input
//   CONTANTI BANCOMAT CARTACREDITO BUONO ASSEGNI CREDITO, each with :amount
//                  when an amount is typed first; BUONO5 is the voucher key
//                  answered with voucher number 5
//   RICHIAMA:1     the first suspended sale taken back
//   ARCHIVIO:2     the second document of the day cancelled in the archive
//   ORDINE:1       "carica ordine" answered with the first customer order
//   SNF NOTACRED   the non-fiscal key; the credit-note key, its reference
//                  given (cancelled with "!no")
//   PAC PACCHETTI  the package-sale key; the customer's packages shown
//   USA:1 ESCI     the first package listed ticked and "utilizza
//                  selezionati"; the packages' frame closed
//   BUONOPASTO     the meal-voucher key; PASTO1 the first voucher type on
//                  its frame, PASTO0 the frame's "annulla"
// The restaurant's tables window (its keys only while it is shown):
//   TAVOLI         the sales screen's tables key
//   T3             the key of table 3 on the map
//   COMANDA        "modifica comanda", or "ritorna a tavoli" in order entry
//   +CARB          the dish touched in the menu, in order entry
//   CONTO LIBERA   "conto" (the bill to the sales screen); the payment key
//                  ("libera tavolo" on a table whose bill was issued)
//   VENDITA        "torna a vendita immediata"
//   ALTRA:T3:BIRRA another workstation's waiter saves one more dish on
//                  table 3 meanwhile, as its tables window would
// The back office, between sales:
//   CHIUSURA       the fiscal closure of the day ("effettua chiusura fiscale");
//                  the next day starts then
//   INCASSA:1      the first credit still owed, collected whole in cash in
//                  "situazione clienti"
//   DIFFERITA:C0001 the deferred invoice of the customer's receipts, all of
//                  those listed ticked
struct Passo {
    enum class Tasto {
        Codice,
        Barcode,
        Quantita,
        Importo,
        Sconto,
        Reparto,
        Storno,
        Omaggio,
        Subtotale,
        MerceResa,
        Fattura,
        Sospendi,
        Emetti,
        Annulla,
        Reso,
        Cliente,
        Carta,
        BuonoCodice,
        Pagamento,
        Richiama,
        Archivio,
        Ordine,
        NonFiscale,
        NotaCredito,
        ModoPacchetti,
        Pacchetti,
        UsaPacchetto,
        EsciPacchetti,
        BuonoPasto,
        TipoBuonoPasto,
        Tavoli,
        Tavolo,
        Comanda,
        Piatto,
        Conto,
        LiberaTavolo,
        TornaVendita,
        AltraPostazione,
        Chiusura,
        Incassa,
        Differita,
    };
    Tasto tasto = Tasto::Codice;
    QString valore;    // the code, amount, customer, card, voucher or table number
    QString dettaglio; // a second value: the amount typed before a key, a dish
    bool no = false;   // questions answered No

    QString testo() const;
    // A key of the tables window (pressed while it is shown).
    bool delTavoli() const;
    // The key of a word; false when the word is none.
    static bool leggi(const QString& parola, Passo& passo);
};

using Sequenza = std::vector<Passo>;
QString testo(const Sequenza& s);
// The keys of a text of words separated by blanks; a word that is no key
// fails the test that reads it.
Sequenza sequenza(const QString& testo);

// The payment keys by word and by their index on the screen (RDC_TOTALI).
struct TastoPagamento {
    const char* parola;
    int indice;
};
const std::vector<TastoPagamento>& tastiPagamento();

// The articles of the shop the sequences sell, with their barcodes.
struct ArticoloProva {
    const char* codice;
    const char* barcode;
};
const std::vector<ArticoloProva>& articoliProva();
// The dishes of the restaurant's menu, ordered at the tables only.
const QStringList& piattiProva();
// The prepaid cards (CARD1, CARD2) by number.
QString codiceCarta(int numero);
// The code a scanner reads for return voucher n.
QString codiceBuono(int numero);

// Presses the keys of a sequence on one window and answers what they ask.
// Every box of the message-box library and every system box is answered
// here (Yes or No as the key says, OK to a notice); the dialogs the keys
// open (return receipt, voucher number, card top-up, suspended sales,
// archive) are answered through their hooks with the key's values. A box or
// window nobody answers is closed and recorded.
class Cassiere {
public:
    explicit Cassiere(frmVendita& finestra);
    ~Cassiere();
    Cassiere(const Cassiere&) = delete;
    Cassiere& operator=(const Cassiere&) = delete;

    // Presses one key; false when the key could not be pressed as a person
    // would (hidden or disabled): nothing happened.
    bool premi(const Passo& passo);

    // The boxes shown during the last key, as "text [answer]".
    const QStringList& avvisi() const { return m_avvisi; }
    // Windows that came up with nobody to answer them.
    const QStringList& finestreSenzaRisposta() const { return m_senzaRisposta; }
    // The document the last archive key asked to cancel (its TV_ID), empty
    // when the key asked nothing: not listed, or its key disabled.
    const QString& annulloChiesto() const { return m_annulloChiesto; }
    // The dish another workstation's save stored on a table (ALTRA), empty
    // when its save was refused.
    const QString& piattoSalvatoAltrove() const { return m_piattoAltrove; }
    // What the last collection (INCASSA) took in, 0 when none was saved.
    double incassato() const { return m_incassato; }

private:
    int rispondi(const QString& testo, int pulsanti);
    void digitaTastiera(const QString& cifre);
    bool clic(stMultiButton* tasto);
    void scegliCliente(const QString& codice);
    bool premiTavoli(const Passo& passo, ristorante::frmKeys* tavoli);
    QString altraPostazione(int tavolo, const QString& piatto);
    bool ufficio(const Passo& passo);

    frmVendita& m_f;
    const Passo* m_passo = nullptr;
    QStringList m_avvisi;
    QStringList m_senzaRisposta;
    QString m_annulloChiesto;
    QString m_piattoAltrove;
    double m_incassato = 0;
    struct Ganci;
    std::unique_ptr<Ganci> m_ganci;
};

} // namespace bn::test
