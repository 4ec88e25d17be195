// The payment keys and the mode keys over the sale model, on both engines:
// the payment lines each press writes, the saves it asks for, the messages of
// its checks; the mode table and the credit note.
#include "tests/sales/SalvaVenditaFixture.h"

#include "sales/ModiVendita.h"
#include "sales/TastiPagamento.h"

#include "core/Ean13.h"
#include "base/DateSerial.h"

namespace bn::test {
namespace {

// Records what the keys ask of the screen.
class SchermoFinto : public SchermoPagamento {
public:
    // Each request is appended, not just the last one kept, so a test can tell a frame that was
    // opened from one never touched (an empty list).
    void mostraTipiBuono(bool visibile) override { cornice << visibile; }
    // The kind is noted before the refusal is consulted, so a refused save still appears in
    // salvate. With no rifiutata set the answer is true, meaning stored. The predicate runs during
    // the call, so it sees the sale as the key left it at that moment.
    bool salva(const QString& tipoDoc) override {
        salvate << tipoDoc;
        return !rifiutata || !rifiutata();
    }
    // Stands for voucher types being set up. It decides whether key 6 opens the frame or takes the
    // amount itself.
    bool tipiBuonoDefiniti() const override { return tipi; }
    QStringList salvate;
    // Whether the save refuses the sale as it stands; unset, every save is stored.
    std::function<bool()> rifiutata;
    // The visibility values asked for, in order: {true} after key 6 opened the frame, {false}
    // after a type was chosen.
    QList<bool> cornice;
    bool tipi = false;
};

// Runs the keys on the sale of the base fixture with a recording screen. The keys read global
// settings, so the fixture fixes them before each test and puts the earlier values back
// afterwards.
class TastiPagamentoTest : public SalvaVenditaTest {
protected:
    // A skip or a fatal failure in the base set-up only returns from that function, so it has to
    // be checked here before going on with a fixture that is not ready.
    void SetUp() override {
        SalvaVenditaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The order of this list is the order TearDown reads it back by index. A new flag needs
        // its place in both and a larger array.
        m_prima = {gSNFConCliente, gPrezziSenzaVirgole, gFaiCompensazioneBuono, gRicevutaFiscale, gDebug};
        m_reparto10 = gReparto10;
        gSNFConCliente = false;
        gPrezziSenzaVirgole = false;
        gFaiCompensazioneBuono = true;
        gRicevutaFiscale = false;
        gDebug = false;
        // The case of a voucher above what is due expects its Varie row in department 2, so this
        // value and that case change together.
        gReparto10 = 2;
        // With "0" a payment key on an empty sale does nothing, which the first case of the table
        // relies on. The reprint test sets "1" itself.
        ini("RISTAMPASCONTRINO", "0");
        modo(0);
    }
    // The voucher check and the dialogs are global hooks, and the tests install lambdas that refer
    // to their own local variables. They are cleared here because those locals are gone once the
    // test body has ended.
    void TearDown() override {
        setVerificaNumeroBuono({});
        dialoghiVendita() = {};
        gSNFConCliente = m_prima[0];
        gPrezziSenzaVirgole = m_prima[1];
        gFaiCompensazioneBuono = m_prima[2];
        gRicevutaFiscale = m_prima[3];
        gDebug = m_prima[4];
        gReparto10 = m_reparto10;
        SalvaVenditaTest::TearDown();
    }
    // ASSERT_TRUE needs a void function and leaves only this one when it fails: the test is marked
    // failed but the caller goes on.
    static void ini(const char* chiave, const char* valore) {
        ASSERT_TRUE(writeProfileString(QStringLiteral("CONFIG"), QString::fromLatin1(chiave),
                                       QString::fromLatin1(valore), gIniFile));
    }
    // The payment lines as "amount|type|reference", from 1.
    QStringList linee() const {
        // Slot 0 is not a payment, so counting starts at 1 and a sale with no payments gives an
        // empty list. The amount is printed as a plain number, without padding: 2,00 becomes "2"
        // and 12,50 becomes "12.5". The type and the reference are read at the same index as the
        // amount.
        QStringList out;
        for (size_t i = 1; i < vendita->mPagImporti.size(); ++i)
            out << QStringLiteral("%1|%2|%3")
                       .arg(vendita->mPagImporti[i].toDouble())
                       .arg(vendita->mPagTipi[i])
                       .arg(vendita->mPagRif[i]);
        return out;
    }
    // The input is replaced, not appended to, so leaving out the second argument means nothing
    // typed. A new TastiPagamento is made for each press: what carries over between two presses
    // must live in the sale or in the screen.
    void premi(int indice, const char* digitato = "") {
        vendita->input = QString::fromUtf8(digitato);
        TastiPagamento(*vendita, schermo).stTot_Click(indice);
    }

    SchermoFinto schermo;

private:
    // Flags in the order SetUp lists them.
    std::array<bool, 5> m_prima{};
    int32_t m_reparto10 = 1;
};

// Each case: a sale, the presses, the payment lines, the saves asked for and
// the messages shown.
TEST_P(TastiPagamentoTest, EachPressRecordsItsLineAndSavesOnceTheTotalIsReached) {
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        std::function<void()> premi;
        QStringList linee;
        QStringList salvate;
        QStringList messaggi; // pieces of the expected texts, in order
        // When null, neither the amount paid nor the change is checked, so a case gives both texts
        // or neither.
        const char* pagato = nullptr;
        const char* resto = nullptr;
    };
    auto& self = *this;
    // The table is built before the loop makes the sale of each case. That works because the
    // lambdas reach vendita and schermo through the fixture when they are called, and so see the
    // current ones.
    const std::vector<Caso> casi = {
        {"an empty sale records nothing", [] {}, [&] { self.premi(0); }, {}, {}, {}},
        {"nothing typed pays what is due", [&] { digita("A1"); }, [&] { self.premi(0); }, {"2|0|0"}, {"S"}, {},
         "2,00", "0,00"},
        {"an amount above what is due saves with change", [&] { digita("A1"); }, [&] { self.premi(1, "5"); },
         {"5|1|0"}, {"S"}, {}, "5,00", "3,00"},
        {"1250 without a comma is 12,50 when prices have no commas",
         [&] {
             // The typed digits are read as cents: 1250 / 100 = 12,50. The goods cost 2,00, so the
             // payment covers them and the sale is saved.
             gPrezziSenzaVirgole = true;
             digita("A1");
         },
         [&] { self.premi(0, "1250"); }, {"12.5|0|0"}, {"S"}, {}},
        {"12,5 with the comma is 12,50 whatever the setting",
         [&] {
             // Same setting as the case before, but the typed comma wins: 12,5 stays 12,50 and is
             // not divided by 100.
             gPrezziSenzaVirgole = true;
             digita("A1");
         },
         [&] { self.premi(0, "12,5"); }, {"12.5|0|0"}, {"S"}, {}},
        // Payments are in cents, as the department and amount keys take theirs.
        {"an amount typed past the cent is paid to the cent", [&] { digita("A1"); },
         [&] { self.premi(0, "1,999"); }, {"2|0|0"}, {"S"}, {}, "2,00", "0,00"},
        {"7,899 typed pays 7,90, with change to the cent", [&] { digita("A1"); },
         [&] { self.premi(0, "7,899"); }, {"7.9|0|0"}, {"S"}, {}, "7,90", "5,90"},
        {"less than half a cent typed is no amount", [&] { digita("A1"); }, [&] { self.premi(0, "0,004"); }, {},
         {}, {}},
        {"two partial payments of two keys, the second (a credit, of the customer) saves",
         [&] {
             // A2 costs 3,50. Key 1 takes 1,00 and leaves 2,50, so no save is asked yet. Key 2
             // with nothing typed takes the 2,50 left, and that press asks for the save.
             digita("A2");
             cliente(false);
         },
         [&] {
             self.premi(1, "1");
             EXPECT_TRUE(self.schermo.salvate.isEmpty());
             EXPECT_EQ(vendita->testoDaPagare(), "2,50");
             self.premi(2);
         },
         {"1|1|0", "2.5|2|0"}, {"S"}, {}},
        {"a credit without a customer: nobody would owe it", [&] { digita("A2"); }, [&] { self.premi(2); }, {}, {},
         {"Per un pagamento a credito occorre indicare il cliente"}},
        {"invoice mode without a customer", [&] {
             // The customer is checked before the line is written, so the refusal leaves no
             // payment to take back.
             digita("A1");
             vendita->setModo(ModoVendita::Fattura, true);
         },
         [&] { self.premi(0); }, {}, {}, {"Per una fattura è obbligatorio selezionare un cliente"}},
        {"invoice mode with a customer saves an invoice", [&] {
             // The same press as in the previous case, now with a customer: the mode changes the
             // kind handed to the screen from "S" to "F", while the payment line is that of an
             // ordinary sale.
             cliente(false);
             digita("A1");
             vendita->setModo(ModoVendita::Fattura, true);
         },
         [&] { self.premi(0); }, {"2|0|0"}, {"F"}, {}},
        {"a till of tax receipts saves a tax receipt", [&] {
             gRicevutaFiscale = true;
             digita("A1");
         },
         [&] { self.premi(0); }, {"2|0|0"}, {"R"}, {}},
        {"3600 or more needs a customer", [&] {
             // Key 15 takes the typed number as the quantity of the row: 1800 pieces at 2,00 make
             // exactly 3600, which shows that the limit itself already asks for a customer.
             digita("A1");
             vendita->input = QStringLiteral("1800");
             vendita->cmdKeyNum_Click(15);
         },
         [&] { self.premi(0); }, {}, {}, {"importo >= 3600"}},
        {"not with the marker file", [&] {
             // The same sale of 3600 without a customer. The presence of the file in the data
             // folder is what lifts the check; nothing is written into it.
             QFile f(gDataPath + QStringLiteral("NOREDDITOMETRO.txt"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             digita("A1");
             vendita->input = QStringLiteral("1800");
             vendita->cmdKeyNum_Click(15);
         },
         [&] {
             self.premi(0);
             // Removed straight after the press, since a file left behind would lift the check for
             // later sales that use the same data folder.
             QFile::remove(gDataPath + QStringLiteral("NOREDDITOMETRO.txt"));
         },
         {"3600|0|0"}, {"S"}, {}},
        {"a non-fiscal sale may need a customer", [&] {
             // Both conditions are needed for this refusal: the setting, and the non-fiscal mode
             // on the sale.
             gSNFConCliente = true;
             digita("A1");
             vendita->setModo(ModoVendita::NonFiscale, true);
         },
         [&] { self.premi(0); }, {}, {}, {"Occorre indicare il cliente"}},
        {"a negative total and nothing typed records nothing and says why", [&] {
             // The mode is set before the article so that the row enters as returned goods and the
             // total is -2,00.
             vendita->setModo(ModoVendita::Reso, true);
             digita("A1");
         },
         [&] { self.premi(0); }, {}, {},
         {"negativo e non si può incassare: usare il tasto \"EMISSIONE BUONO RESO\""}},
        {"a negative amount typed is refused", [&] { digita("A1"); }, [&] { self.premi(0, "-5"); }, {}, {}, {}},
        {"a total of 0 with rows records one line of 0 and saves", [&] {
             // One article sold and one returned: 2,00 - 2,00 = 0. Unlike the empty sale, this one
             // has rows to store, so a payment line of 0 is written and the save is asked for.
             digita("A1");
             vendita->setModo(ModoVendita::Reso, true);
             digita("A1");
         },
         [&] { self.premi(0); }, {"0|0|0"}, {"S"}, {}},
        {"key 6 with types only opens the frame", [&] {
             // Set here and not on the fixture beforehand, because the loop replaces the screen
             // before it calls prepara.
             self.schermo.tipi = true;
             digita("A1");
         },
         [&] {
             // The press stops at opening the frame. The payment comes later, through
             // cmdBuonoPasto_Click with the chosen type.
             self.premi(6);
             EXPECT_EQ(self.schermo.cornice, QList<bool>{true});
         },
         {}, {}, {}},
        {"key 6 without types while types are required", [&] {
             // This flag is not among those the fixture saves; the loop turns it off again before
             // the next case.
             gXML7 = true;
             digita("A1");
         },
         [&] { self.premi(6); }, {}, {}, {"Occorre indicare i tipi di buono pasto"}},
        {"a meal voucher of exactly what is due: no compensation row", [&] { digita("A1"); },
         [&] {
             // With nothing typed the voucher is worth what is due, 2,00. There is no excess, so
             // the article stays the sole row. The line gets type 1000, the one for a voucher
             // without a specific type.
             self.premi(6);
             EXPECT_EQ(vendita->numeroRighe(), 1);
         },
         {"2|1000|0"}, {"S"}, {}, "2,00", "0,00"},
        {"a meal voucher above what is due with compensation: a Varie row and a coupon", [&] { digita("A1"); },
         [&] {
             // 5,00 is taken for goods of 2,00. The excess of 3,00 becomes a second row, which
             // lifts the total to 5,00, so the voucher pays it exactly and no change is due. The
             // same 3,00 is kept as the coupon amount.
             self.premi(6, "5");
             ASSERT_EQ(vendita->numeroRighe(), 2);
             EXPECT_EQ(vendita->riga(2).descrizione, "Varie");
             EXPECT_EQ(vendita->riga(2).reparto, 2);
             EXPECT_EQ(vendita->totale(), euro("5"));
             EXPECT_EQ(vendita->mImportoCouponResto, euro("3"));
         },
         {"5|1000|0"}, {"S"}, {}, "5,00", "0,00"},
        {"above what is due without compensation, answered No", [&] {
             gFaiCompensazioneBuono = false;
             digita("A1");
         },
         [&] {
             // The answer has to be queued before the press, because the question is asked from
             // inside it. After No nothing is written and no save is asked for.
             self.msgs.expect("superiore all'importo", mb::No);
             self.premi(6, "5");
         },
         {}, {}, {}},
        {"above what is due without compensation, answered Yes: change shown", [&] {
             gFaiCompensazioneBuono = false;
             digita("A1");
         },
         [&] {
             // After Yes the line keeps the full 5,00 and no row is added, so the difference from
             // the 2,00 due shows up as 3,00 of change.
             self.msgs.expect("superiore all'importo", mb::Yes);
             self.premi(6, "5");
         },
         {"5|1000|0"}, {"S"}, {}, "5,00", "3,00"},
        {"a meal-voucher type pays its face value and hides the frame", [&] {
             // Two A2 make 7,00. The voucher of 5,00 leaves 2,00 to pay, so no save is asked for.
             // Its type is recorded as 1000 plus the number chosen: 7 gives 1007.
             digita("A2");
             digita("A2");
         },
         [&] {
             TastiPagamento(*vendita, self.schermo).cmdBuonoPasto_Click(7, euro("5"));
             EXPECT_EQ(self.schermo.cornice, QList<bool>{false});
         },
         {"5|1007|0"}, {}, {}, "5,00", "0,00"},
        // The excess is reckoned on what is due after the lines taken: they
        // stay, and the voucher pays the rest exactly.
        {"a meal voucher above what is due after a partial payment keeps that payment", [&] {
             // Of 7,00, the first voucher pays 5,00 and leaves 2,00. The second is worth 3,00, so
             // its excess is 1,00 and not the difference from the whole total. The Varie row of
             // 1,00 brings the sale to 8,00, which is 5,00 + 3,00.
             digita("A2");
             digita("A2");
         },
         [&] {
             TastiPagamento(*vendita, self.schermo).cmdBuonoPasto_Click(3, euro("5"));
             TastiPagamento(*vendita, self.schermo).cmdBuonoPasto_Click(4, euro("3"));
             ASSERT_EQ(vendita->numeroRighe(), 3);
             EXPECT_EQ(vendita->riga(3).descrizione, "Varie");
             EXPECT_EQ(vendita->totale(), euro("8"));
             EXPECT_EQ(vendita->mImportoCouponResto, euro("1"));
         },
         {"5|1003|0", "3|1004|0"}, {"S"}, {}, "8,00", "0,00"},
        // The excess is what the voucher pays beyond the goods: a mode
        // waiting for the next article leaves it a plain row, so the sale is
        // paid and no change goes out as returned goods.
        {"a meal voucher's excess while returned goods are on", [&] {
             // The mode comes after the article, so it is still on when the voucher adds its row.
             // If that row followed the mode it would count as -3,00 and the total would fall
             // below the voucher.
             digita("A1");
             vendita->impostaReso(true);
         },
         [&] {
             TastiPagamento(*vendita, self.schermo).cmdBuonoPasto_Click(3, euro("5"));
             ASSERT_EQ(vendita->numeroRighe(), 2);
             EXPECT_EQ(vendita->riga(2).totale, euro("3"));
             EXPECT_EQ(vendita->totale(), euro("5"));
             EXPECT_EQ(vendita->mImportoCouponResto, euro("3"));
         },
         {"5|1003|0"}, {"S"}, {}, "5,00", "0,00"},
        {"a meal voucher's excess while the void key is on", [&] {
             // The same situation with the void key on: the added row must be a positive one of
             // 3,00 and not be marked as voided.
             digita("A1");
             vendita->setModo(ModoVendita::Storno, true);
         },
         [&] {
             self.premi(6, "5");
             ASSERT_EQ(vendita->numeroRighe(), 2);
             EXPECT_EQ(vendita->riga(2).totale, euro("3"));
             EXPECT_FALSE(vendita->riga(2).storno);
         },
         {"5|1000|0"}, {"S"}, {}, "5,00", "0,00"},
        {"a negative total is not paid with an amount typed either",
         [&] {
             vendita->setModo(ModoVendita::Reso, true);
             digita("A1");
         },
         [&] {
             // Key 0 and key 6 are tried in turn on the same sale of -2,00. Each must refuse with
             // its own message, hence the two expected texts.
             self.premi(0, "5");
             self.premi(6, "5");
         },
         {}, {}, {"negativo", "negativo"}},
        {"an amount typed beyond what a register carries", [&] { digita("A1"); },
         [&] { self.premi(0, "10000000"); }, {}, {},
         {"Importo non ammesso: il registratore di cassa accetta al massimo 9.999.999,99"}},
        {"a stored sale of a billion pieces is not paid",
         [&] {
             // The row is loaded directly, without passing through the keys that enter goods, so
             // the payment key has to check the quantity itself before it takes any money.
             RigaVendita r;
             r.codice = "A1";
             r.quantita = 1e9;
             r.prezzo = euro("2.3");
             r.totale = totaleRiga(r.quantita, r.prezzo, 0);
             r.reparto = 0;
             vendita->caricaRighe({r});
         },
         [&] { self.premi(0); }, {}, {}, {"Quantità non ammessa"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // A new sale for each case, so that rows, payments and modes do not carry over. The
        // departments are loaded again because they belong to that sale.
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        schermo = SchermoFinto{};
        // A case may change these settings in its prepara, so they are put back before each one
        // and the order of the table does not matter to them.
        gXML7 = false;
        gSNFConCliente = false;
        gPrezziSenzaVirgole = false;
        gFaiCompensazioneBuono = true;
        gRicevutaFiscale = false;
        // Queued before prepara and the presses, in the order in which the texts must appear.
        for (const QString& m : c.messaggi) msgs.expect(m, mb::OK);
        c.prepara();
        c.premi();
        EXPECT_EQ(linee(), c.linee);
        EXPECT_EQ(schermo.salvate, c.salvate);
        if (c.pagato) {
            EXPECT_EQ(Format(vendita->pagato(), gFormatoValuta), c.pagato);
            EXPECT_EQ(Format(vendita->resto(), gFormatoValuta), c.resto);
        }
    }
}

// A payment whose save is refused (as an electronic invoice refuses meal
// vouchers, or an invoice refuses a subtotal) pays nothing: its line, and
// the excess row a meal voucher made, come off, the payments before it
// stay, and another key pays the sale once the refusal no longer holds.
TEST_P(TastiPagamentoTest, APaymentWhoseSaveIsRefusedPaysNothing) {
    auto& self = *this;
    // The returned lambda outlives this call, so the pointer to the text is captured by value; the
    // texts are literals and stay valid. Voucher number 3 is written as type 1003, which falls in
    // the refused range 1000 to 2000.
    const auto buono = [&self](const char* valore) {
        return [&self, valore] { TastiPagamento(*self.vendita, self.schermo).cmdBuonoPasto_Click(3, euro(valore)); };
    };
    const auto contanti = [&self](const char* valore) { return [&self, valore] { self.premi(0, valore); }; };
    const struct {
        const char* nome;
        const char* articolo;
        const char* primaLinea; // paid first at key 1, nothing when empty
        std::function<void()> rifiutato;
        // The range includes the first value and excludes the second: 0 to 1 refuses key 0 alone
        // and lets key 1 through.
        int32_t rifiutoDa, rifiutoA; // the payment types the save refuses
        QStringList dopoIlRifiuto;
        const char* pagato;
        QStringList salvato; // once key 1 pays the rest
    } casi[] = {
        {"a meal voucher alone, with an excess row", "A1", "", buono("5"), 1000, 2000, {}, "0,00", {"2|1|0"}},
        {"a meal voucher after a payment", "A2", "1,50", buono("2"), 1000, 2000, {"1.5|1|0"}, "1,50",
         {"1.5|1|0", "2|1|0"}},
        {"the cash key paying all", "A1", "", contanti(""), 0, 1, {}, "0,00", {"2|1|0"}},
        {"the cash key paying the rest", "A2", "1,50", contanti(""), 0, 1, {"1.5|1|0"}, "1,50",
         {"1.5|1|0", "2|1|0"}},
        {"the cash key with change", "A1", "", contanti("5"), 0, 1, {}, "0,00", {"2|1|0"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        schermo = SchermoFinto{};
        // The refusal depends on the payment lines present when the save is asked. It therefore
        // ends by itself once the refused line has come off, and fires again if that line is left
        // behind.
        schermo.rifiutata = [&self, &c] {
            const std::vector<int32_t>& tipi = self.vendita->mPagTipi;
            // The lines start at 1.
            return std::any_of(tipi.begin() + 1, tipi.end(),
                               [&c](int32_t tipo) { return tipo >= c.rifiutoDa && tipo < c.rifiutoA; });
        };
        digita(c.articolo);
        // Rows and total before any payment, to show below that an excess row leaves no trace in
        // either.
        const int righe = vendita->numeroRighe();
        const Currency totale = vendita->totale();
        // The first payment is 1,50 of the 3,50 due, too little to ask for a save. That is why a
        // single "S" is expected after the refused press in each case.
        if (*c.primaLinea) premi(1, c.primaLinea);
        c.rifiutato();
        EXPECT_EQ(schermo.salvate, QStringList{"S"}) << "the save was asked and refused";
        EXPECT_EQ(linee(), c.dopoIlRifiuto);
        EXPECT_EQ(Format(vendita->pagato(), gFormatoValuta), c.pagato);
        EXPECT_EQ(Format(vendita->resto(), gFormatoValuta), "0,00");
        EXPECT_EQ(vendita->numeroRighe(), righe) << "no excess row left";
        EXPECT_EQ(vendita->totale(), totale);
        // The coupon amount goes back to zero together with the excess row; otherwise a later save
        // could still carry a coupon for a voucher that was not taken.
        EXPECT_EQ(vendita->mImportoCouponResto, Currency());
        // With nothing typed key 1 pays what is left, 2,00 in each case: the whole of A1, or 3,50
        // less the 1,50 already paid.
        premi(1);
        EXPECT_EQ(schermo.salvate, (QStringList{"S", "S"}));
        EXPECT_EQ(linee(), c.salvato) << "another key pays what is due";
    }
}

// The return-voucher key, found through the one voucher setting, with the
// voucher check faked.
TEST_P(TastiPagamentoTest, ReturnVoucherKeyPaysPartOrEntersAsARow) {
    // Makes key 4 the voucher key. The press of key 4 and the type written in the payment line are
    // then the same number.
    ini("TOTALEBUONI", "4");
    ASSERT_EQ(tipoPagamentoBuonoReso(), 4);
    // What the faked check answers: the number of the voucher, or 0 to refuse it. The lambda
    // refers to this variable, so changing it in the loop changes the next answer.
    int32_t risposta = 42;
    QList<Currency> offerti;
    setVerificaNumeroBuono([&](db::Connection&, Currency importo) {
        offerti << importo;
        return risposta;
    });
    struct Caso {
        const char* nome;
        const char* digitato;
        int32_t risposta;
        QStringList linee;
        QStringList salvate;
        QStringList righe; // description|quantity|voucher number of the rows after the sale's own
    } casi[] = {
        {"a voucher below what is due is a payment line", "2", 42, {"2|4|42"}, {}, {}},
        {"a voucher of exactly what is due enters as a row and pays the sale",
         "",
         42,
         {},
         {"S"},
         {"Uso buono € 3,50|-1|42"}},
        {"a voucher above what is due is a row and a new voucher for the difference",
         "5",
         43,
         {},
         {"B"},
         {"Uso buono € 5,00|-1|43"}},
        {"a voucher the check refuses records nothing", "2", 0, {}, {}, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        schermo = SchermoFinto{};
        risposta = c.risposta;
        offerti.clear();
        digita("A2");
        premi(4, c.digitato);
        // The check is asked exactly once per press, even when it refuses.
        EXPECT_EQ(offerti.size(), 1);
        EXPECT_EQ(linee(), c.linee);
        EXPECT_EQ(schermo.salvate, c.salvate);
        QStringList righe;
        // Row 1 is the article, so what the voucher added starts at row 2. Against 3,50 due, 3,50
        // closes the sale as "S", while 5,00 takes the total to -1,50 and the kind becomes "B".
        for (int i = 2; i <= vendita->numeroRighe(); ++i)
            righe << QStringLiteral("%1|%2|%3")
                         .arg(vendita->riga(i).descrizione)
                         .arg(vendita->riga(i).quantita)
                         .arg(vendita->riga(i).numeroBuono);
        EXPECT_EQ(righe, c.righe);
    }
    // Nothing typed offers what is due to the check.
    vendita = std::make_unique<Vendita>(conn());
    vendita->caricaReparti();
    offerti.clear();
    digita("A2");
    premi(4);
    // The check receives the 3,50 still due, not zero, when the input is empty.
    EXPECT_EQ(offerti, QList<Currency>{euro("3.5")});

    // The same voucher again, after it paid part of the sale or entered it
    // as a row, is refused at the key: the save would refuse the sale.
    const struct {
        const char* nome;
        const char* primo; // typed for the first press
        QStringList linee;
    } ancora[] = {
        {"a payment line", "2", {"2|4|42"}},
        {"a row", "", {}},
    };
    for (const auto& a : ancora) {
        SCOPED_TRACE(a.nome);
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        schermo = SchermoFinto{};
        risposta = 42;
        digita("A2");
        premi(4, a.primo);
        // Here the screen did not save the sale the row paid.
        schermo.salvate.clear();
        const int righe = vendita->numeroRighe();
        // The second press types 1, a different amount, but the check answers 42 again. The
        // voucher is recognised by its number, whether that number sits in a payment line or in a
        // row.
        msgs.expect("Buono già utilizzato", mb::OK);
        premi(4, "1");
        EXPECT_EQ(linee(), a.linee);
        EXPECT_EQ(vendita->numeroRighe(), righe);
        EXPECT_TRUE(schermo.salvate.isEmpty());
    }

    // Without the articles' voucher window the key says so and takes nothing.
    setVerificaNumeroBuono({});
    vendita = std::make_unique<Vendita>(conn());
    vendita->caricaReparti();
    schermo = SchermoFinto{};
    digita("A2");
    msgs.expect("non ancora disponibile", mb::OK);
    premi(4, "2");
    EXPECT_EQ(linee(), QStringList());
}

// A return voucher worth what is left to pay enters the sale as a row, and
// the row drops the payment lines taken so far: the cashier is told, whether
// the voucher was scanned or taken with its key.
TEST_P(TastiPagamentoTest, AVoucherEnteredAsARowTellsThePaymentsItDropped) {
    // Sale of 3,50 with 1,00 already paid leaves 2,50, which is just what voucher 5 is worth. It
    // enters as a row of -2,50, the payment of 1,00 is dropped, and 3,50 - 2,50 = 1,00 is due
    // again.
    ini("TOTALEBUONI", "3");
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
         "('NEG1', 'B', 5, -2.5)");
    // Used by the keyed pass: it names the same voucher that the scanned pass finds in the
    // inserted document.
    setVerificaNumeroBuono([](db::Connection&, Currency) { return 5; });
    QString codice = QStringLiteral("998000000005");
    // The code is given without its last digit; the check digit is added here so that it is a
    // complete EAN-13.
    codice = CompletaEan13(codice);
    for (const bool scansionato : {true, false}) {
        SCOPED_TRACE(scansionato ? "scanned" : "keyed");
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        schermo = SchermoFinto{};
        digita("A2");
        premi(1, "1");
        ASSERT_EQ(vendita->daPagare(), euro("2.5"));
        // The message must name the amount dropped, so that the cashier knows how much to ask for
        // again. It is expected in both passes.
        msgs.expect("Buono di reso inserito come riga della vendita: i pagamenti già registrati sono stati annullati "
                    "(€ 1,00).",
                    mb::OK);
        if (scansionato)
            digita(codice);
        else
            premi(3);
        EXPECT_EQ(vendita->numeroRighe(), 2);
        EXPECT_EQ(linee(), QStringList());
        EXPECT_EQ(vendita->daPagare(), euro("1"));
    }
}

// A payment key on an empty sale asks the register for the last receipt
// again when RISTAMPASCONTRINO is "1", and does nothing otherwise.
TEST_P(TastiPagamentoTest, EmptySaleReprintsTheLastReceiptWhenSetTo) {
    modo(2);
    for (const char* valore : {"0", "1"}) {
        SCOPED_TRACE(valore);
        // A file left by the previous pass would look like a new request, so it is removed before
        // each press.
        QFile::remove(fileScambio(1));
        AbbandonaScontrino();
        ini("RISTAMPASCONTRINO", valore);
        premi(0);
        EXPECT_EQ(QFile::exists(fileScambio(1)), QByteArray(valore) == "1");
        EXPECT_EQ(linee(), QStringList());
        EXPECT_TRUE(schermo.salvate.isEmpty());
    }
    // The last pass leaves the request file in place; it is removed so that other tests do not
    // find it.
    QFile::remove(fileScambio(1));
}

// The voucher key of banconova.ini and the voucher payment type of the save
// are one setting: the INI when it names a key, else the settings store.
TEST_P(TastiPagamentoTest, TheVoucherKeyAndTheSaveReadOneSetting) {
    // Nothing has been written to the INI yet, so the 3 comes from the settings store. The value
    // written next takes precedence over it.
    EXPECT_EQ(tipoPagamentoBuonoReso(), 3);
    ini("TOTALEBUONI", "5");
    EXPECT_EQ(tipoPagamentoBuonoReso(), 5);
}

// The zero-total key: a subtotal discounted by the amount, the prepaid text,
// and key 0 paying the rest.
TEST_P(TastiPagamentoTest, ZeroTotalKeyDiscountsAndPaysTheRest) {
    // Makes key 5 the zero-total key. With nothing typed the discount is the whole 3,50 and key 0
    // pays 0; with 1 typed it pays 2,50; with 500 pieces, 1750 - 1500 = 250.
    ini("TOTALESCONTRINOAZERO", "5");
    const struct {
        const char* quantita;
        const char* digitato;
        const char* sconto;
        QStringList linee;
    } casi[] = {
        {"1", "", "-3.5", {"0|0|0"}},
        {"1", "1", "-1", {"2.5|0|0"}},
        // Amounts of thousands reach the amount key whole.
        {"500", "1500", "-1500", {"250|0|0"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.digitato);
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        schermo = SchermoFinto{};
        digita("A2");
        // Key 15 sets the quantity of the row just entered, as this must happen before the payment
        // key uses the input for the discount.
        vendita->input = QString::fromLatin1(c.quantita);
        vendita->cmdKeyNum_Click(15);
        premi(5, c.digitato);
        // The rows read below exist only if the subtotal was added, so the test stops here when it
        // was not.
        ASSERT_EQ(vendita->numeroRighe(), 2);
        EXPECT_EQ(vendita->riga(2).tipo, TipoRiga::Subtotale);
        EXPECT_EQ(vendita->riga(2).importoSconto, euro(c.sconto));
        EXPECT_EQ(vendita->riga(2).descrizione, "PREPAGATO");
        EXPECT_EQ(linee(), c.linee);
        EXPECT_EQ(schermo.salvate, QStringList{"S"});
    }
    // An amount above what is due is no discount the subtotal can take:
    // the key stops there and nothing is paid.
    vendita = std::make_unique<Vendita>(conn());
    vendita->caricaReparti();
    schermo = SchermoFinto{};
    digita("A2");
    msgs.expect("Sconto non ammesso: lo sconto non può superare il subtotale di € 3,50", mb::OK);
    // 5,00 against 3,50 due. The failed discount must end the press: going on to key 0 would take
    // the full price from a customer who was meant to get a reduction.
    premi(5, "5");
    EXPECT_EQ(linee(), QStringList());
    EXPECT_TRUE(schermo.salvate.isEmpty());
    EXPECT_EQ(vendita->totale(), euro("3.5"));

    // Key 0 as the zero-total key pays with key 0 once, not again and again.
    ini("TOTALESCONTRINOAZERO", "0");
    vendita = std::make_unique<Vendita>(conn());
    vendita->caricaReparti();
    schermo = SchermoFinto{};
    digita("A2");
    // Key 0 is here both the key pressed and the one that pays the rest. The single line of 0 and
    // the single save show that the second step does not start the zero-total key again.
    premi(0);
    EXPECT_EQ(linee(), QStringList{"0|0|0"});
    EXPECT_EQ(schermo.salvate, QStringList{"S"});
}

// The mode keys: which key turns which mode on and off, and their checks.
TEST_P(TastiPagamentoTest, ModeKeysFollowTheirTable) {
    using M = ModoVendita;
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        std::function<void(Vendita&)> tasto;
        std::array<bool, 4> modi; // invoice, return, non-fiscal, void afterwards
        // Null when the key must change the modes without saying anything.
        const char* messaggio;
    };
    const std::vector<Caso> casi = {
        {"invoice on an empty sale", [] {}, cmdFattura_Click, {true, false, false, false}, nullptr},
        {"invoice refused with a returned row", [&] {
             vendita->setModo(M::Reso, true);
             digita("A2");
         },
         cmdFattura_Click, {false, false, false, false}, "contenente resi"},
        {"a returned row of the gift department does not block", [&] {
             // The setting names department 2, and the returned A2 is then left out of the check
             // for returns. It is written to the INI, so it holds for later cases until one writes
             // it again.
             ini("REPARTOOMAGGIO", "2");
             vendita->setModo(M::Reso, true);
             digita("A2");
         },
         cmdFattura_Click, {true, false, false, false}, nullptr},
        {"a voided row of the first department blocks too: the e-invoice would refuse it", [&] {
             // A1 is in department 0 and the gift setting is also 0. The row must still block: a
             // setting of 0 does not make the first department the gift one.
             ini("REPARTOOMAGGIO", "0");
             digita("A1");
             digita("A1");
             vendita->setModo(M::Storno, true);
             digita("A1");
         },
         cmdFattura_Click, {false, false, false, false}, "contenente resi"},
        {"a return voucher used is no return", [&] {
             // The voucher row is written through the editor with the return mode on, like
             // returned goods. Invoice mode must still be accepted, so having been entered as a
             // return is not enough to block it.
             digita("A2");
             vendita->editor = EditorRiga{};
             vendita->editor.descrizione = QStringLiteral("Uso buono € 2,00");
             vendita->editor.desBreve = vendita->editor.descrizione;
             vendita->editor.prezzo = QStringLiteral("2,00");
             vendita->editor.prezzoListino = QStringLiteral("5");
             vendita->setModo(M::Reso, true);
             ASSERT_TRUE(vendita->UpdateRow(-1));
         },
         cmdFattura_Click, {true, false, false, false}, nullptr},
        {"invoice on turns return and non-fiscal off", [&] {
             // Return and non-fiscal are on together, so one press has to end both modes while it
             // starts its own.
             ini("REPARTOOMAGGIO", "0");
             vendita->setModo(M::Reso, true);
             vendita->setModo(M::NonFiscale, true);
         },
         cmdFattura_Click, {true, false, false, false}, nullptr},
        {"invoice off turns all three off", [&] {
             // The key acts on whether invoice mode is on. Here it is, so the press turns it off,
             // and the return mode with it.
             vendita->setModo(M::Fattura, true);
             vendita->setModo(M::Reso, true);
         },
         cmdFattura_Click, {false, false, false, false}, nullptr},
        {"non-fiscal ends invoice mode", [&] { vendita->setModo(M::Fattura, true); }, cmdVNF_Click,
         {false, false, true, false}, nullptr},
        {"non-fiscal off", [&] { vendita->setModo(M::NonFiscale, true); }, cmdVNF_Click,
         {false, false, false, false}, nullptr},
        {"return on an empty sale without RT: on at once, void ends", [&] { vendita->setModo(M::Storno, true); },
         cmdReso_Click, {false, true, false, false}, nullptr},
        {"return on an RT register with rows: refused", [&] {
             // Set inside the case because the loop turns it off beforehand. On such a register
             // returned and sold rows may not share a sale, so a sale that already has a row
             // cannot start a return.
             gModoRT = true;
             digita("A1");
         },
         cmdReso_Click, {false, false, false, false}, "righe di reso e righe di acquisto"},
        {"return already on, with rows, on an RT register: stays on", [&] {
             // The mode is put on directly, without the key and its check. The refused press must
             // leave it as it was, not switch it off.
             gModoRT = true;
             digita("A1");
             vendita->impostaReso(true);
         },
         cmdReso_Click, {false, true, false, false}, "righe di reso e righe di acquisto"},
        {"return off", [&] { vendita->impostaReso(true); }, cmdReso_Click, {false, false, false, false}, nullptr},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        gModoRT = false;
        c.prepara();
        if (c.messaggio) msgs.expect(QString::fromUtf8(c.messaggio), mb::OK);
        c.tasto(*vendita);
        EXPECT_EQ((std::array<bool, 4>{vendita->modo(M::Fattura), vendita->modo(M::Reso),
                                       vendita->modo(M::NonFiscale), vendita->modo(M::Storno)}),
                  c.modi);
        // The two modes go together, so the equality is checked after each key and not just after
        // the return key.
        EXPECT_EQ(vendita->modo(M::MerceResa), vendita->modo(M::Reso));
    }
    // The fixture does not save this flag, so the test turns it off itself.
    gModoRT = false;
}

// On an RT register an empty sale's return asks for the receipt it refers to.
TEST_P(TastiPagamentoTest, ReturnOnAnRtRegisterTakesTheReceiptReference) {
    // The stored date has a time of 9:15 while the reference gives only the day, so the receipt
    // must be found by day, number and closing.
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_CHIUSURA, TV_DATDOC) VALUES "
         "('NEG1', 'S', 12, 7, ?)",
         {QDateTime(QDate(2024, 5, 10), QTime(9, 15))});
    const int32_t id = scalar("SELECT TV_ID FROM MOVIMENTI_TESTATE").toInt();
    std::optional<RiferimentoScontrino> dati;
    // Returns the variable as it stands at the moment of the call; the loop sets it to the
    // reference of each case, or to none for a cancelled dialog.
    dialoghiVendita().datiScontrino = [&] { return dati; };
    struct Caso {
        const char* nome;
        std::optional<RiferimentoScontrino> rif; // none: the dialog cancelled
        int risposta; // to "Scontrino non trovato", 0 none asked
        bool acceso;
        int32_t numero, idReso;
    } casi[] = {
        {"found", RiferimentoScontrino{QDate(2024, 5, 10), 12, 7}, 0, true, 12, id},
        {"not found, issued by hand", RiferimentoScontrino{QDate(2024, 5, 10), 13, 7}, mb::Yes, true, 13, 0},
        {"not found, answered No", RiferimentoScontrino{QDate(2024, 5, 11), 12, 7}, mb::No, false, 0, 0},
        {"dialog cancelled: the return stays off", std::nullopt, 0, false, 0, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        vendita = std::make_unique<Vendita>(conn());
        gModoRT = true;
        // The void mode is on beforehand to show both outcomes: an accepted return ends it, a
        // cancelled or refused one leaves it on.
        vendita->setModo(ModoVendita::Storno, true);
        dati = c.rif;
        if (c.risposta) msgs.expect("Scontrino non trovato", c.risposta);
        cmdReso_Click(*vendita);
        EXPECT_EQ(vendita->modo(ModoVendita::Reso), c.acceso);
        EXPECT_EQ(vendita->modo(ModoVendita::Storno), !c.acceso);
        EXPECT_EQ(vendita->rScontrino, c.numero);
        // The id is that of the stored receipt when it was found. For one issued by hand it stays
        // 0, while its number, closing and date are still kept.
        EXPECT_EQ(vendita->mIDScontrinoReso, c.idReso);
        // Only cases that turn the return on carry a reference, so c.rif is not read when the
        // dialog was cancelled.
        if (c.acceso) {
            EXPECT_EQ(vendita->rChiusura, 7);
            EXPECT_EQ(vendita->rData, dateToSerialDay(c.rif->data));
        }
    }
    gModoRT = false;
    // The hook refers to a local variable of this test, so it is removed before that variable goes
    // away.
    dialoghiVendita().datiScontrino = {};
}

// The credit note: one line with the amount paid back, saved as kind "N",
// whose cash row shows the money going out; a cancel changes nothing.
TEST_P(TastiPagamentoTest, CreditNoteLineAndItsCashRow) {
    // Empty at first, which the dialog hook passes on as a cancel; the second part fills it with
    // the document referred to.
    std::optional<QString> risposta;
    dialoghiVendita().documentoNotaCredito = [&] { return risposta; };
    const auto prepara = [&] {
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        cliente(false);
        vendita->setModo(ModoVendita::Reso, true);
        digita("A2");
        vendita->input = QStringLiteral("3");
        vendita->cmdKeyNum_Click(15);
    };
    prepara();
    ASSERT_EQ(vendita->totale(), euro("-10.5"));
    // After a cancel the save must not be reached at all, hence the failure inside the callback.
    // No payment line may be left either.
    EXPECT_FALSE(cmdNotaCred_Click(*vendita, [](const QString&) {
        ADD_FAILURE();
        return false;
    }));
    EXPECT_EQ(linee(), QStringList());

    risposta = QStringLiteral("Fattura 12 del 10/05/2024");
    QString riferimento;
    // The same sale is used again after the cancel. The callback runs with the line already
    // written: the line holds 10,50 as a positive amount, while the amount paid reads -10,50 and
    // nothing is left due.
    EXPECT_TRUE(cmdNotaCred_Click(*vendita, [&](const QString& r) {
        riferimento = r;
        EXPECT_EQ(linee(), QStringList{"10.5|0|0"});
        EXPECT_EQ(Format(vendita->pagato(), gFormatoValuta), "-10,50");
        EXPECT_EQ(Format(vendita->resto(), gFormatoValuta), "0,00");
        EXPECT_EQ(vendita->testoDaPagare(), "");
        // The real save is called here, not the recording screen, so that the rows checked below
        // are those written to the database.
        EXPECT_EQ(SalvaVendita(*vendita, QStringLiteral("N"), nullptr, r), EsitoSalvataggio::Salvata);
        return true;
    }));
    EXPECT_EQ(riferimento, *risposta);
    EXPECT_EQ(testi("SELECT TV_TIPODOC, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{"N|-10.5"});
    // The sign is turned for the cash: the line of 10,50 becomes -10,50, matching the total of the
    // document.
    EXPECT_EQ(testi("SELECT CA_TIPO, CA_IMPORTO FROM CASSA"), QStringList{"N|-10.5"});
}

} // namespace

// Value-parameterised tests need an instantiation to run; this supplies the engines as the
// parameter.
BN_ON_BOTH_ENGINES(TastiPagamentoTest);

} // namespace bn::test
