// The sale model on both engines: rows from the input, the keys, modes,
// offers, promotions, the customer's prices and the totals.
#include "sales/Vendita.h"
#include "sales/ModiVendita.h"

#include "core/Ean13.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/CarteScalari.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestClock.h"
#include "base/VbFormat.h"

// Lists of cells show as their texts.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(" | ").toStdString() << ']'; }

namespace bn::test {
namespace {

// Amounts for the tests are written as text with a decimal point, as in euro("29.3"), while what a
// cashier types into the sale uses a comma. Going from text to Currency keeps binary floating
// point out of the expected values, so EXPECT_EQ can compare them exactly.
Currency euro(const char* testo) { return Currency::fromDecimalText(QString::fromLatin1(testo)); }

// What the later stages would do, recorded.
struct AzioniRegistrate : AzioniVendita {
    // Calls are kept in the order they arrive, as a word followed by the argument. The tests
    // compare the whole list, so a missing call, an extra one or a changed order fails them. The
    // object serves a whole test, which is why looped cases clear this list before they act.
    QStringList chiamate;
    std::function<void(const QString&)> allaCarta;
    void cercaCliente(const QString& t) override { chiamate << "cliente " + t; }
    void selezionaClienteCard(const QString& c) override {
        chiamate << "card " + c;
        if (allaCarta) allaCarta(c);
    }
    void pagamento(int i) override { chiamate << QStringLiteral("pagamento %1").arg(i); }
    void salvaVendita(const QString& t) override { chiamate << "salva " + t; }
    void emettiBuono() override { chiamate << "buono"; }
};

// Gives each test the same small shop: three departments, three VAT rates, two offers, a handful
// of articles and a Vendita built on them. The tests act as the till does, through digita and the
// key methods, and read the result back through righe, lv and sco. Expected totals can be worked
// out by hand from the prices in SetUp, so a price changed there shifts the figures of many tests.
class VenditaTest : public ServicesTest {
protected:
    // The order matters: the base fixture first, then the rows, then the clock and the globals,
    // and the sale last, because caricaReparti and caricaOfferte need their tables already filled.
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends that function but not this one. Without
        // the check, the inserts below would still run on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure()) return;
        // The pattern is in VB notation, where the comma marks the thousands and the point the
        // decimals. The tests expect the result with Italian separators, such as "20.000,00" and
        // "9.999.999,99".
        gFormatoValuta = QStringLiteral("#,##0.00");
        // Departments and VAT codes are emptied before the inserts so that the tests know the
        // exact set: departments 0 to 2 exist and 5 does not, which the test of the department
        // keys relies on.
        exec("DELETE FROM RDC_REPARTI");
        exec("DELETE FROM IVA");
        // An article refers to these rows by code, not by rate: code 2 means 10 %. The code is
        // what the last cell of lv shows, so "2" at the end of an expected row is this code and
        // not a quantity.
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (1, 'Iva 22', 22), (2, 'Iva 10', 10), "
             "(3, 'Esente', 0)");
        // Department numbers start at 0 while the last column starts at 1, so ALIMENTARI is
        // department 0 with 1 in RP_REPRDC. The index into totaliReparto and gMonopoliRep is the
        // first of the two.
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
             "(0, 'ALIMENTARI', 2, 10, 1), (1, 'TABACCHI', 3, 0, 2), (2, 'SERVIZI', 1, 22, 3)");
        // Article FID belongs to this category and also has a row of its own in FIDVALORI, so two
        // loyalty discounts compete for it, 8 and 5. The card-holder tests expect the larger:
        // 10.00 less 8 % is 9.20. For the points they expect the 4 of the article's row, not the 1
        // of the category.
        exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE, CM1_FIDSCONTO, CM1_FIDPUNTI) VALUES "
             "('C8', 'Otto', 8, 1)");
        exec("INSERT INTO FIDVALORI (FI_ARTICOLO, FI_SCONTO, FI_PUNTI) VALUES ('FID', 5, 4), ('PUNTI', 0, 3)");
        // Two kinds of offer: type Q takes three pieces and charges two, type S takes 10 % off
        // sets of two. Articles join an offer through AR_CODPROMO, the promo argument of art.
        exec("INSERT INTO OFFERTESPECIALI (OS_CODICE, OS_DESCRIZIONE, OS_TIPO, OS_QUANTITA, OS_QUANTITA_PAGATA, "
             "OS_SCONTO) VALUES (2, '3x2', 'Q', 3, 2, 0), (3, 'Due al 10%', 'S', 2, 0, 10)");
        art("A1", "8000000000017", "Pasta di semola", "2", 0, 2);
        art("A2", "", "Olio", "3.5", 0, 2);
        art("TAB", "", "Sigarette", "5", 1, 3);
        art("SRV", "", "Consegna", "10", 2, 1, false, 0, true);
        art("PROMO", "", "In promozione", "10", 0, 2);
        // O1 and O2 carry the same offer number, so pieces of both fill one set although their
        // prices differ. That is what lets a test check that the cheapest piece of a mixed set is
        // the free one.
        art("O1", "", "Yogurt", "1", 0, 2, false, 2);
        art("O2", "", "Yogurt greco", "1.5", 0, 2, false, 2);
        art("S1", "", "Biscotti", "4", 0, 2, false, 3);
        art("FID", "", "Caffe", "10", 0, 2, false, 0, false, "C8");
        art("PUNTI", "", "Tonno", "2.5", 0, 2);
        art("12345", "", "Formaggio a peso", "18", 0, 2);
        // The promotions below are dated around this moment, 15 May 2024 at 10:00. Moving the
        // clock or a period without the other changes which promotions count as current.
        m_clock = std::make_unique<ClockGuard>(QDateTime(QDate(2024, 5, 15), QTime(10, 0)));
        // The period starts and ends at midnight of the same day, and the sale takes place at
        // 10:00, after the end as a moment in time. PROMO gets its 7.00 only if the last day
        // counts as a whole day.
        exec("INSERT INTO PREZZIPROMO (PP_ARTICOLO, PP_DATAINIZIO, PP_DATAFINE, PP_PREZZO) VALUES (?,?,?,?)",
             {"PROMO", QDateTime(QDate(2024, 5, 15), QTime(0, 0)), QDateTime(QDate(2024, 5, 15), QTime(0, 0)),
              QVariant::fromValue(euro("7"))});
        // This period starts tomorrow. A1 is sold at 2.00 throughout the tests, so a price of 1.00
        // turning up would mean that a promotion was applied before its first day.
        exec("INSERT INTO PREZZIPROMO (PP_ARTICOLO, PP_DATAINIZIO, PP_DATAFINE, PP_PREZZO) VALUES (?,?,?,?)",
             {"A1", QDateTime(QDate(2024, 5, 16), QTime(0, 0)), QDateTime(QDate(2024, 5, 20), QTime(0, 0)),
              QVariant::fromValue(euro("1"))});
        // The price of 9.50 lies between the list price of 10.00 and the 9.20 a card holder pays.
        // Without a customer the promotion is the better price, with a card the loyalty discount
        // is, and so one article can show both outcomes.
        exec("INSERT INTO PREZZIPROMO (PP_ARTICOLO, PP_DATAINIZIO, PP_DATAFINE, PP_PREZZO) VALUES (?,?,?,?)",
             {"FID", QDateTime(QDate(2024, 5, 1), QTime(0, 0)), QDateTime(QDate(2024, 5, 31), QTime(0, 0)),
              QVariant::fromValue(euro("9.5"))});

        // A fresh Salva reads the globals again at this point, after the base SetUp and before the
        // assignments below. TearDown puts back the values held here.
        m_salva = Salva{};
        // Labels with a price are off by default. Tests that scan one switch this on themselves,
        // and the further barcode 2900000000015 used in a later test, which also begins with 2,
        // relies on its being off.
        gBarcodeBilance = false;
        gAssociaBarcode = false;
        gModoRT = false;
        // The position in the array is the department number, so the second entry marks department
        // 1, TABACCHI, as a monopoly department whose sales also go into totaleMonopoli.
        gMonopoliRep = {false, true, false, false, false, false, false, false};
        gFidelityGenerale = false;
        gEuroPunti = Currency();
        gPuntiEuro = 0;
        // The Enter key tells one kind of code from another by these prefixes. The codes in the
        // tests are built on them: 0401234567890 is a loyalty card, 9970000000012 a prepaid card,
        // and the return vouchers start with 998.
        gPrefissoFidelity = "040";
        gPrefissoCardScalare = "997";
        gPrefissoBuoniReso = "998";
        vendita = std::make_unique<Vendita>(conn());
        // The sale is handed the address of azioni and not a copy of its own, since the tests read
        // the calls from this object. It is declared before vendita, so it is destroyed after it.
        vendita->setAzioni(&azioni);
        vendita->caricaReparti();
        vendita->caricaOfferte();
    }
    // The sale goes first because it was built on the connection of the base fixture, whose
    // TearDown comes last. GoogleTest calls this method even when SetUp returned early, in which
    // case both pointers are null and reset does nothing.
    void TearDown() override {
        vendita.reset();
        m_clock.reset();
        gBarcodeBilance = m_salva.bilance;
        gModoRT = m_salva.rt;
        gMonopoliRep = m_salva.monopoli;
        gFidelityGenerale = m_salva.fidGen;
        gEuroPunti = m_salva.euroPunti;
        gPuntiEuro = m_salva.puntiEuro;
        ServicesTest::TearDown();
    }

    // The optional arguments at the end are positional, so a caller who wants a category must also
    // spell out abilitato, promo and servizio, as the line for FID does. A null catmer1 is stored
    // as NULL and not as an empty text.
    void art(const char* codice, const char* barcode, const char* descrizione, const char* prezzo, int reparto,
             int iva, bool abilitato = false, int promo = 0, bool servizio = false, const char* catmer1 = nullptr) {
        // The short description is cut to the first 12 characters: "Pasta di semola" becomes
        // "Pasta di sem", which is the text the tests expect in the sco cells. The eleven
        // placeholders match the eleven values; the unit of measure is written into the statement.
        exec("INSERT INTO ARTICOLI (AR_CODICE, AR_BARCODE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, "
             "AR_CODIVA, AR_ARTABIIVAFISSA, AR_CODPROMO, AR_ISSERVICE, AR_CATMER1, AR_UDM_VEN) "
             "VALUES (?,?,?,?,?,?,?,?,?,?,?,'pz')",
             {codice, barcode, descrizione, QString(descrizione).left(12), QVariant::fromValue(euro(prezzo)),
              reparto, iva, abilitato, promo, servizio, catmer1 ? QVariant(catmer1) : QVariant()});
    }

    // Keys a code in and presses Enter.
    bool digita(const QString& testo) {
        // The return value is that of the Enter key: true when the code gave a row, false for an
        // article that is not found. Tests that expect a refusal may ignore it and look at the
        // rows instead.
        vendita->input = testo;
        return vendita->cmdEnter_Click();
    }
    // Rows count from 1 but the cells of a row from 0. The positions the tests use are 0 the text,
    // 1 the description, 4 the quantity, 5 the price, 6 the discount, 7 the row's total, 8 the
    // department's name and 11 the VAT code.
    QStringList lv(int n) const { return celleLV(vendita->riga(n)); }
    // The second set of cells for the same row has its own positions: 2 is the quantity, 3 the
    // short description, 4 the price, 5 the discount, 9 the loyalty points and 10 the list price.
    // On a voucher's row position 10 carries the voucher's number instead.
    QStringList sco(int n) const { return celleSco(vendita->riga(n)); }
    // The rows as "LV text|LV 4|LV 5|LV 6|LV 7".
    QStringList righe() const {
        // One piece of A1 reads "A1|1|2,00|0|2,00". A subtotal row has neither text nor quantity
        // and shows the sum in the price cell and its discount beside it, so 2.00 less 0.50 reads
        // "||2,00|-0,50|".
        QStringList out;
        for (int n = 1; n <= vendita->numeroRighe(); ++n) {
            const QStringList c = lv(n);
            out << QStringList{c[0], c[4], c[5], c[6], c[7]}.join('|');
        }
        return out;
    }
    // Whatever the rows, the parts add up to the whole.
    void partiCoerenti() {
        // Two sums must hold after each sale: services plus goods give the departments, and the
        // departments plus the prepaid card payments give the total. Card rows count apart because
        // they are payments: with 12.00 of goods and a card row of -12.00, the departments keep
        // 12.00 and the total is 0. It is not meant for a split-payment customer, whose total
        // leaves the VAT out while the departments keep it.
        Currency reparti;
        for (Currency c : vendita->totaliReparto()) reparti += c;
        EXPECT_EQ(vendita->totaleServizi() + vendita->totaleBeni(), reparti);
        Currency carte;
        for (const RigaVendita& r : vendita->righe())
            if (r.tipo == TipoRiga::PagamentoCarta) carte += r.importoSconto;
        EXPECT_EQ(reparti + carte, vendita->totale());
    }

    // The default initialisers read the globals at the moment an object is made, so writing
    // Salva{} is what takes the snapshot. The member is first filled when the fixture is
    // constructed, which gives TearDown valid values even if SetUp returns early. A global added
    // here also needs its line in TearDown.
    struct Salva {
        bool bilance = gBarcodeBilance;
        bool rt = gModoRT;
        std::array<bool, 8> monopoli = gMonopoliRep;
        bool fidGen = gFidelityGenerale;
        Currency euroPunti = gEuroPunti;
        int32_t puntiEuro = gPuntiEuro;
    } m_salva;
    std::unique_ptr<ClockGuard> m_clock;
    AzioniRegistrate azioni;
    std::unique_ptr<Vendita> vendita;
};

// Four ways into the same sale: article code, barcode with blanks around it, price label and an
// article on promotion. A1 typed twice gives two rows and not one row of two pieces, which is why
// four entries make four rows.
TEST_P(VenditaTest, TheEnterKeyAddsARowByCodeBarcodeAndPriceLabel) {
    gBarcodeBilance = true;
    ASSERT_TRUE(digita("A1"));
    ASSERT_TRUE(digita(" 8000000000017 "));
    // In-store label 2 0 12345 01830 + check digit: product 12345 at 18.30
    ASSERT_TRUE(digita("2012345018303")) << msgs.texts().join("; ").toStdString();
    ASSERT_TRUE(digita("PROMO"));

    EXPECT_EQ(vendita->numeroRighe(), 4);
    EXPECT_EQ(lv(1), (QStringList{"A1", "Pasta di semola", "", "", "1", "2,00", "0", "2,00", "ALIMENTARI", "", "",
                                   "2"}));
    // The second row came from the barcode, yet it carries the article's code, so what was scanned
    // leaves no trace in the cells.
    EXPECT_EQ(sco(2), (QStringList{"0", "A1", "1", "Pasta di sem", "2,00", "0", "2,00", "ALIMENTARI", "0", "0",
                                    "2,00", "0", "0"}));
    EXPECT_EQ(righe()[2], "12345|1|18,30|0|18,30");
    // Today's promotion sets the price; the list price stays the article's.
    EXPECT_EQ(righe()[3], "PROMO|1|7,00|0|7,00");
    EXPECT_EQ(sco(4)[10], "10,00");
    // 2.00 + 2.00 + 18.30 + 7.00 = 29.30.
    EXPECT_EQ(vendita->totale(), euro("29.3"));
    EXPECT_EQ(vendita->input, "");
}

TEST_P(VenditaTest, AnUnknownCodeShowsTheNoticeAndAddsNoRow) {
    // An expected notice is registered before the key is pressed, because the message opens inside
    // the call and needs its answer at once. The tests below follow the same order.
    msgs.expect("Codice o barcode inesistenti", 1);
    EXPECT_FALSE(digita("NONCE"));
    EXPECT_EQ(vendita->numeroRighe(), 0);
    // The input is emptied after a failure too, so the next scan does not get appended to the code
    // that was not found.
    EXPECT_EQ(vendita->input, "");
}

// A fast key sells its article at the key's own price and department (the
// rest comes from the article), in the pieces or kilograms it is given.
TEST_P(VenditaTest, FastKeysAddTheirRows) {
    // The one text serves as long and short description. A price of 0 and an empty code have a
    // meaning of their own for the fast key, as the cases below show.
    auto tasto = [](const char* codice, const char* prezzo, int reparto, const char* descrizione = "") {
        TastoRapido t;
        t.codice = codice;
        t.prezzo = euro(prezzo);
        t.reparto = reparto;
        t.descrizione = descrizione;
        t.descBreve = descrizione;
        return t;
    };
    // What the cases pin down: A1 sold on department 2 keeps its own VAT code 2, although that
    // department's code is 1; a key price of 0 falls back to the article's, so two A2 make 7.00;
    // 0.355 kg at 18.00 is 6.39; a key without a code takes the department's VAT, code 3 for
    // TABACCHI; and a comment row leaves quantity and price empty and adds nothing to the total.
    struct Caso {
        const char* nome;
        TastoRapido tasto;
        double quantita;
        QStringList lv; // LV text | 1 | 4 | 5 | 7 | 8 | 11
        const char* totale;
    } casi[] = {
        {"article at the key's price and department", tasto("A1", "1.8", 2), 1,
         {"A1", "Pasta di semola", "1", "1,80", "1,80", "SERVIZI", "2"}, "1.8"},
        {"no key price: the article's", tasto("A2", "0", 0), 2, {"A2", "Olio", "2", "3,50", "7,00", "ALIMENTARI", "2"},
         "7"},
        {"weighed, in kilograms", tasto("12345", "18", 0), 0.355,
         {"12345", "Formaggio a peso", "0,355", "18,00", "6,39", "ALIMENTARI", "2"}, "6.39"},
        {"no code: the key's own row, the department's VAT", tasto("", "2.5", 1, "Buste"), 1,
         {"", "Buste", "1", "2,50", "2,50", "TABACCHI", "3"}, "2.5"},
        {"comment key", tasto("*COMMENTO*", "0", 0, "Auguri"), 1, {"*COMMENTO*", "Auguri", "", "", "", "", ""}, "0"},
    };
    // The cases share one Vendita, so each starts by clearing it; otherwise the rows of the case
    // before would count in numeroRighe and in the total.
    for (const Caso& c : casi) {
        vendita->azzera();
        ASSERT_TRUE(vendita->tastoRapido(c.tasto, c.quantita)) << c.nome;
        ASSERT_EQ(vendita->numeroRighe(), 1) << c.nome;
        const QStringList l = lv(1);
        EXPECT_EQ((QStringList{l[0], l[1], l[4], l[5], l[7], l[8], l[11]}), c.lv) << c.nome;
        EXPECT_EQ(vendita->totale(), euro(c.totale)) << c.nome;
        // The editor's code is empty again after a fast key, so the next entry does not start out
        // from the article just sold.
        EXPECT_EQ(vendita->editor.codice, "") << c.nome;
    }
    // A key whose article is gone: the lookup's notice, no row.
    vendita->azzera();
    msgs.expect("Codice o barcode inesistenti", 1);
    EXPECT_FALSE(vendita->tastoRapido(tasto("GONE", "1", 0)));
    EXPECT_EQ(vendita->numeroRighe(), 0);
}

// The quantity and amount keys change the last row; the editor strip,
// which shows that row, shows it as it now stands.
TEST_P(VenditaTest, QuantityAndAmountKeys) {
    // Key 15 is the quantity and key 14 the amount. With something typed, the quantity key acts at
    // once on the last row; with nothing typed it arms mAttesaQuantita, and the next Enter reads
    // the input as a quantity and not as a code. On a subtotal row the amount key sets a discount:
    // 2.00 less 0.50 gives 1.50, while the editor strip goes on showing the article above it.
    struct Caso {
        const char* nome;
        std::function<void(Vendita&)> passi;
        QStringList righe;
        const char* totale;
        const char* striscia; // quantity|price the editor shows
    } casi[] = {
        {"quantity typed before the key", [](Vendita& v) { v.input = "3"; v.cmdKeyNum_Click(15); },
         {"A1|3|2,00|0|6,00"}, "6", "3|2,00"},
        {"quantity mode, then Enter with a comma",
         [](Vendita& v) {
             v.cmdKeyNum_Click(15);
             // The armed state and the guide text are checked between the two key presses, since
             // the Enter that follows uses the state up.
             EXPECT_TRUE(v.mAttesaQuantita);
             EXPECT_EQ(v.guida, "Inserire la quantità per l'ultima riga immessa");
             v.input = "1,5";
             v.cmdEnter_Click();
         },
         {"A1|1,5|2,00|0|3,00"}, "3", "1,5|2,00"},
        {"amount key prices the last row", [](Vendita& v) { v.input = "1,25"; v.cmdKeyNum_Click(14); },
         {"A1|1|1,25|0|1,25"}, "1.25", "1|1,25"},
        {"amount key on a subtotal is its discount",
         [](Vendita& v) { v.stSubt_Click(); v.input = "0,50"; v.cmdKeyNum_Click(14); },
         {"A1|1|2,00|0|2,00", "||2,00|-0,50|"}, "1.5", "1|2,00"},
    };
    for (const Caso& c : casi) {
        vendita->azzera();
        digita("A1");
        c.passi(*vendita);
        EXPECT_EQ(righe(), c.righe) << c.nome;
        EXPECT_EQ(vendita->totale(), euro(c.totale)) << c.nome;
        // The strip is compared along with the row, so a key that changes the sale but leaves the
        // old quantity or price in the editor fails here.
        EXPECT_EQ(vendita->editor.quantita + '|' + vendita->editor.prezzo, c.striscia) << c.nome;
    }
    // Nothing to price: the guide notice, nothing changes.
    vendita->azzera();
    msgs.expect("Inserire il prezzo per l'ultima riga e premere €", 1);
    vendita->input = "3";
    vendita->cmdKeyNum_Click(14);
    EXPECT_EQ(vendita->numeroRighe(), 0);
}

// Quantities and amounts beyond what a receipt carries (9.999,999 pieces,
// 9.999.999,99 euros for a price, a row or the sale) or below it (a
// thousandth of a piece) are refused with their notice wherever they come
// in, and the sale stays as it was; up to the limits they are taken.
TEST_P(VenditaTest, QuantitiesAndAmountsStayWithinWhatTheRegistersCarry) {
    // The limits differ by what they apply to: the pieces, the unit price, the row's total and the
    // sale's total each have a notice of their own. The cases therefore choose numbers that break
    // one limit while the ones before it still hold.
    const QString quantita = "Quantità non ammessa: il registratore di cassa accetta al massimo 9.999,999";
    const QString minima = "Quantità non ammessa: il registratore di cassa accetta almeno 0,001";
    const QString prezzo = "Prezzo non ammesso: il registratore di cassa accetta al massimo 9.999.999,99";
    const QString riga = "Totale della riga non ammesso: il registratore di cassa accetta al massimo 9.999.999,99";
    const QString vendita_ = "Totale della vendita non ammesso: il registratore di cassa accetta al massimo "
                             "9.999.999,99";
    // Builds a row without an article from an empty editor and enters it. UpdateRow(-1) adds a
    // row, whereas a row number changes an existing one, as UpdateRow(1) does in the test of the
    // customer's prices. The return value tells whether the row was taken.
    const auto editor = [this](const char* q, const char* p, const char* sconto = "0") {
        vendita->editor = EditorRiga{};
        vendita->editor.descrizione = "Varie";
        vendita->editor.quantita = q;
        vendita->editor.prezzo = p;
        vendita->editor.sconto = sconto;
        return vendita->UpdateRow(-1);
    };
    struct Caso {
        const char* nome;
        std::function<void()> passi;
        // The expected text is compared with the last notice shown, so a refusal for the wrong
        // reason fails even when the rows are right. An empty text means that no notice may
        // appear.
        QString avviso; // empty: taken
        QStringList righe;
    } casi[] = {
        {"a billion pieces by the quantity key", [&] { vendita->input = "1000000000"; vendita->cmdKeyNum_Click(15); },
         quantita, {"A1|1|2,00|0|2,00"}},
        {"the quantity mode and Enter", [&] {
             // With nothing typed, this press only arms the quantity mode; the 10000 then entered
             // must be refused by the same limit as a quantity typed before the key.
             vendita->cmdKeyNum_Click(15);
             digita("10000");
         },
         quantita, {"A1|1|2,00|0|2,00"}},
        {"the most pieces", [&] { vendita->input = "9999,999"; vendita->cmdKeyNum_Click(15); }, "",
         {"A1|9999,999|2,00|0|20.000,00"}},
        {"a ten-thousandth by the quantity key", [&] { vendita->input = "0,0001"; vendita->cmdKeyNum_Click(15); },
         minima, {"A1|1|2,00|0|2,00"}},
        {"a ten-thousandth typed as the row", [&] { editor("0,0001", "1,29"); }, minima, {"A1|1|2,00|0|2,00"}},
        {"half a thousandth returned", [&] {
             // Return mode makes the quantity negative. The two return cases show that the limits
             // apply to its size: 0.0005 of a piece is too little and 10000 pieces are too many,
             // whatever the sign.
             vendita->setModo(ModoVendita::Reso, true);
             editor("0,0005", "1");
         },
         minima, {"A1|1|2,00|0|2,00"}},
        {"the least quantity", [&] { vendita->input = "0,001"; vendita->cmdKeyNum_Click(15); }, "",
         {"A1|0,001|2,00|0|0,00"}},
        {"a returned row keeps to the limit too", [&] {
             vendita->setModo(ModoVendita::Reso, true);
             editor("10000", "1");
         },
         quantita, {"A1|1|2,00|0|2,00"}},
        {"a price by the amount key", [&] { vendita->input = "10000000"; vendita->cmdKeyNum_Click(14); }, prezzo,
         {"A1|1|2,00|0|2,00"}},
        {"the highest price", [&] { vendita->input = "9999999,99"; vendita->cmdKeyNum_Click(14); }, "",
         {"A1|1|9.999.999,99|0|9.999.999,99"}},
        {"a row whose total is too much", [&] { editor("2", "9999999,99"); }, riga, {"A1|1|2,00|0|2,00"}},
        {"a surcharge past the limit", [&] { editor("1", "9000000", "20"); }, riga, {"A1|1|2,00|0|2,00"}},
        {"rows whose sum is too much", [&] {
             // Both prices are allowed by themselves. With A1 at 2.00 already there, 6,000,000
             // fits, but another 4,000,000 would bring the sale to 10,000,002.00, so only the
             // second row is refused.
             ASSERT_TRUE(editor("1", "6000000"));
             editor("1", "4000000");
         },
         vendita_, {"A1|1|2,00|0|2,00", "|1|6.000.000,00|0|6.000.000,00"}},
        {"a quantity that makes the sale too much", [&] {
             // The changed row is itself within the limit, 1.5 x 5,000,000 = 7,500,000. The sale
             // would reach 2 + 3,000,000 + 7,500,000 = 10,500,002, so the quantity goes back to 1
             // and the rows stay as they were.
             ASSERT_TRUE(editor("1", "3000000"));
             ASSERT_TRUE(editor("1", "5000000"));
             vendita->input = "1,5";
             vendita->cmdKeyNum_Click(15);
         },
         vendita_, {"A1|1|2,00|0|2,00", "|1|3.000.000,00|0|3.000.000,00", "|1|5.000.000,00|0|5.000.000,00"}},
        {"a department sale", [&] {
             vendita->input = "20000000";
             vendita->venditaReparto(0);
         },
         prezzo, {"A1|1|2,00|0|2,00"}},
        {"a weighed fast key", [&] {
             // The key has no price set, so the article's 2.00 would apply; what stops the row is
             // the weight of 12000, passed directly and never typed into the input.
             TastoRapido tasto;
             tasto.codice = "A1";
             vendita->tastoRapido(tasto, 12000);
         },
         quantita,
         {"A1|1|2,00|0|2,00"}},
    };
    // Each case begins with A1 sold, so that a refusal can be told from a sale that was emptied:
    // the first expected row must still be there afterwards.
    for (const Caso& c : casi) {
        vendita->azzera();
        digita("A1");
        if (!c.avviso.isEmpty()) msgs.answerAll(mb::OK);
        // The list of shown notices grows over the whole test. Remembering its length before the
        // steps tells the notices of this case from those of earlier ones.
        const qsizetype prima = msgs.shown().size();
        c.passi();
        EXPECT_EQ(righe(), c.righe) << c.nome;
        if (c.avviso.isEmpty()) {
            EXPECT_EQ(msgs.shown().size(), prima) << c.nome << ": " << msgs.texts().join("; ");
        } else {
            ASSERT_GT(msgs.shown().size(), prima) << c.nome;
            EXPECT_EQ(msgs.shown().back().text, c.avviso) << c.nome;
        }
        msgs.answerAll(0);
    }
}

// A department key sells the typed amount as one piece of the department,
// under its name and VAT; the totals of the department and the sale follow.
TEST_P(VenditaTest, ADepartmentKeySellsTheTypedAmount) {
    // The sign sits in the quantity: a return of 4.00 is -1 piece at 4.00, not 1 piece at -4.00.
    // An empty or zero amount sells nothing but still empties the input, while a department that
    // is not there leaves the 5 typed, ready for the right key.
    struct Caso {
        const char* nome;
        const char* input;
        int reparto;
        bool reso;
        QStringList righe;
        const char* totale;
    } casi[] = {
        {"amount with a comma", "3,50", 0, false, {"|1|3,50|0|3,50"}, "3.5"},
        {"whole euros", "12", 2, false, {"|1|12,00|0|12,00"}, "12"},
        {"cents beyond the second are rounded", "1,004", 0, false, {"|1|1,00|0|1,00"}, "1"},
        {"in return mode the piece comes back", "4", 0, true, {"|-1|4,00|0|-4,00"}, "-4"},
        {"no amount: nothing sold", "", 0, false, {}, "0"},
        {"zero: nothing sold", "0", 0, false, {}, "0"},
        {"a department without a key: nothing sold", "5", 5, false, {}, "0"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        vendita->azzera();
        if (c.reso) vendita->setModo(ModoVendita::Reso, true);
        vendita->input = c.input;
        // An empty list of expected rows stands for a refused sale, so the same column gives both
        // the return value and the rows.
        EXPECT_EQ(vendita->venditaReparto(c.reparto), !c.righe.isEmpty());
        EXPECT_EQ(righe(), c.righe);
        EXPECT_EQ(vendita->totale(), euro(c.totale));
        // A key without a department is disabled; the amount waits for another.
        EXPECT_EQ(vendita->input.isEmpty(), c.reparto != 5);
        if (c.righe.isEmpty()) continue;
        const RigaVendita& r = vendita->riga(1);
        // Binding a reference to these temporaries is valid, because a const reference extends
        // their life to the end of the block. Two departments are enough, as the cases that sell
        // something use 0 and 2.
        const RepartoVendita& rep = c.reparto == 0 ? RepartoVendita{false, "ALIMENTARI", 2, 10, 1}
                                                   : RepartoVendita{false, "SERVIZI", 1, 22, 3};
        EXPECT_EQ(r.descrizione, rep.nome);
        EXPECT_EQ(r.nomeReparto, rep.nome);
        EXPECT_EQ(r.codIva, rep.codIva);
        EXPECT_EQ(vendita->totaliReparto()[static_cast<size_t>(c.reparto)], euro(c.totale));
        partiCoerenti();
    }
    vendita->azzera();
    vendita->venditaReparto(0);
    EXPECT_EQ(vendita->guida, "Inserire il prezzo e premere il reparto");
    // Text that is no amount sells nothing, though its digits could be read.
    msgs.expect("Importo non valido: digitare l'importo in cifre", 1);
    // The input has to be a number as a whole. Reading just the leading digits would sell 5.00 for
    // what the cashier meant as a percentage.
    vendita->input = "5%";
    EXPECT_FALSE(vendita->venditaReparto(0));
    EXPECT_EQ(vendita->numeroRighe(), 0);
}

// Follows one discount through the sale: it is shared over the departments in proportion to what
// they hold at the subtotal, rounded to cents whose sum is the discount, and articles keyed later
// take no part in it.
TEST_P(VenditaTest, SubtotalDiscountsAreSharedOverDepartmentsToTheCent) {
    digita("A1");  // 2.00 food
    digita("TAB"); // 5.00 tobacco (monopoly)
    digita("SRV"); // 10.00 service
    vendita->stSubt_Click();
    EXPECT_EQ(lv(4)[5], "17,00");
    // The subtotal is the last row at this point, so the amount key sets its discount instead of a
    // price.
    vendita->input = "1";
    vendita->cmdKeyNum_Click(14);
    digita("A2"); // after the subtotal: keeps its whole price
    vendita->stSubt_Click();
    // The second subtotal counts the first one's discount: 17.00 - 1.00 + 3.50 = 19.50. It is row
    // 6, since the first subtotal occupies row 4.
    EXPECT_EQ(lv(6)[5], "19,50");

    EXPECT_EQ(vendita->totale(), euro("19.5"));
    EXPECT_EQ(vendita->testoSconto(), "-1,00");
    const auto& rep = vendita->totaliReparto();
    // -1.00 over 2 : 5 : 10 gives -0.12, -0.29, -0.59
    EXPECT_EQ(rep[0], euro("5.38"));
    EXPECT_EQ(rep[1], euro("4.71"));
    EXPECT_EQ(rep[2], euro("9.41"));
    EXPECT_EQ(vendita->totaleMonopoli(), euro("4.71"));
    EXPECT_EQ(vendita->totaleServizi(), euro("9.41"));
    // Goods are food and tobacco, 5.38 + 4.71 = 10.09; with the services at 9.41 that makes the
    // 19.50 of the sale.
    EXPECT_EQ(vendita->totaleBeni(), euro("10.09"));
    partiCoerenti();
}

// A gift is a row of its own and leaves the article's row as it is. It has quantity 1 and the
// whole value of the row before as a negative price: two pieces at 3.50 give -7.00. Department and
// VAT code are repeated from that row so that the same figures return to zero.
TEST_P(VenditaTest, GiftRowCancelsTheRowBefore) {
    digita("A2");
    vendita->input = "2";
    vendita->cmdKeyNum_Click(15);
    ASSERT_TRUE(vendita->omaggio());
    EXPECT_EQ(lv(2), (QStringList{"", "OMAGGIO RIGA PRECEDENTE", "", "", "1", "-7,00", "0", "-7,00", "ALIMENTARI",
                                   "", "", "2"}));
    EXPECT_EQ(sco(2)[0], "0");
    EXPECT_EQ(sco(2)[3], "OMAGGIO RIGA PREC.");
    EXPECT_TRUE(vendita->totale().isZero());
    // The last row is now the gift itself, which is no article sold; giving it away once more
    // would cancel the cancellation.
    EXPECT_FALSE(vendita->omaggio()) << "a gift row is not given away again";
    partiCoerenti();
}

TEST_P(VenditaTest, SpecialOffers) {
    // The arithmetic of the cases: O2, O1, O2 come to 4.00 and lose the cheapest piece, 1.00;
    // seven pieces hold two whole sets, so two are free and the seventh is paid in full; three S1
    // come to 12.00 and just one pair gets the 10 %, 0.80 off 8.00, which leaves 11.20.
    struct Caso {
        const char* nome;
        QStringList codici;
        const char* sconto; // the offer rows together
        const char* totale;
    } casi[] = {
        {"3x2, three pieces", {"O1", "O1", "O1"}, "-1", "2"},
        {"3x2, two pieces: no set", {"O1", "O1"}, "0", "2"},
        {"3x2, mixed group: the cheapest is free", {"O2", "O1", "O2"}, "-1", "3"},
        {"3x2, seven pieces: two sets", {"O1", "O1", "O1", "O1", "O1", "O1", "O1"}, "-2", "5"},
        {"10% on pairs, three pieces", {"S1", "S1", "S1"}, "-0.8", "11.2"},
        {"an article outside the offer", {"S1", "A1"}, "0", "6"},
    };
    for (const Caso& c : casi) {
        vendita->azzera();
        for (const QString& codice : c.codici) digita(codice);
        Currency offerte;
        int righeOfferta = 0;
        for (const RigaVendita& r : vendita->righe())
            if (r.tipo == TipoRiga::Offerta) {
                offerte += r.importoSconto;
                ++righeOfferta;
            }
        EXPECT_EQ(offerte, euro(c.sconto)) << c.nome;
        // However many sets there are, one row carries the whole reduction; with no set complete
        // there is no offer row at all, not one at zero.
        EXPECT_EQ(righeOfferta, offerte.isZero() ? 0 : 1) << c.nome;
        EXPECT_EQ(vendita->totale(), euro(c.totale)) << c.nome;
        partiCoerenti();
    }
    // The offer row follows the group's last row and moves with it.
    vendita->azzera();
    for (const char* codice : {"O1", "O1", "O1", "A1"}) digita(codice);
    // The offer row stands at 4, between the third yogurt and A1. Its amount is in the total cell,
    // and its price cell is empty.
    EXPECT_EQ(sco(4), (QStringList{"-1", "", "", "3x2 SUBTOTALE", "0", "-1,00", "", "", "2", "", "", "0", "0"}));
    // Another piece of the group arrives after A1, so the offer row leaves position 4 and now
    // closes the list at 6. Four pieces still make one set.
    digita("O2");
    EXPECT_EQ(vendita->riga(6).tipo, TipoRiga::Offerta);
    EXPECT_EQ(vendita->numeroRighe(), 6);
    // Returned pieces count against the set: four less one still make one,
    // less two do not.
    vendita->setModo(ModoVendita::Reso, true);
    digita("O1");
    // Three pieces are left, worth 1.00, 1.00 and 1.50, so one of 1.00 stays free: 2.50 for the
    // yogurts plus 2.00 for A1.
    EXPECT_EQ(vendita->totale(), euro("4.5"));
    // The return mode ended with the row just entered and has to be set again for the next piece.
    vendita->setModo(ModoVendita::Reso, true);
    digita("O1");
    for (const RigaVendita& r : vendita->righe()) EXPECT_NE(r.tipo, TipoRiga::Offerta);
    // The same 4.50 as before for another reason: two pieces at 1.00 and 1.50 are left and paid in
    // full, since the set is broken, plus 2.00 for A1. The total alone would not show the
    // difference, hence the check on the rows just above.
    EXPECT_EQ(vendita->totale(), euro("4.5"));
}

// A gifted piece, a voided one or one paid by a package is not sold here:
// none counts toward an offer, nor is given free by it. The offer's row,
// the totals' own, stands in no key's way: the quantity key, the gift key
// and the description key still act on the last row the cashier entered.
TEST_P(VenditaTest, AnOfferCountsThePiecesTheSaleSells) {
    // Types the number and presses the quantity key in one go, so it changes the last row the
    // cashier entered, even when the offer's row stands below it.
    const auto quantita = [&](const char* q) {
        vendita->input = q;
        return vendita->cmdKeyNum_Click(15);
    };
    // The void mode is set before the code is typed because Enter looks at the mode to decide
    // whether the code sells a piece or takes one back.
    const auto storno = [&](const char* codice) {
        vendita->setModo(ModoVendita::Storno, true);
        digita(codice);
    };
    struct Caso {
        const char* nome;
        std::function<void()> passi;
        const char* totale;
        const char* offerta; // the offer rows together
    } casi[] = {
        {"two given away, two sold",
         [&] {
             // Two pieces become a gift and two are sold. Counted together they would make a set
             // of three; since the gifts do not count, the two others cost 2.00.
             digita("O1");
             quantita("2");
             ASSERT_TRUE(vendita->omaggio());
             digita("O1");
             digita("O1");
         },
         "2", "0"},
        {"the third piece given away",
         [&] {
             for (int i = 0; i < 3; ++i) digita("O1");
             ASSERT_TRUE(vendita->omaggio());
             // The set of three breaks when its last piece is given away. The row at 4 must be the
             // gift, next to the piece it cancels, and the offer row that stood there is gone.
             EXPECT_EQ(vendita->riga(4).tipo, TipoRiga::Omaggio) << "right after the row it gives away";
         },
         "2", "0"},
        {"3 X on a fourth piece",
         [&] {
             // After three pieces the offer row exists already. The fourth piece is then raised to
             // three, which makes six pieces and two sets: 6.00 less 2.00 is 4.00.
             for (int i = 0; i < 4; ++i) digita("O1");
             ASSERT_TRUE(quantita("3"));
         },
         "4", "-2"},
        {"the cheapest piece voided",
         [&] {
             // With O1 present, the free piece would be the one at 1.00. Once it is voided, the
             // set consists of three O2 and the free piece is worth 1.50: 4.50 less 1.50 is 3.00.
             digita("O1");
             for (int i = 0; i < 3; ++i) digita("O2");
             storno("O1");
         },
         "3", "-1.5"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        vendita->azzera();
        c.passi();
        Currency offerte;
        for (const RigaVendita& r : vendita->righe())
            if (r.tipo == TipoRiga::Offerta) offerte += r.importoSconto;
        EXPECT_EQ(offerte, euro(c.offerta));
        EXPECT_EQ(vendita->totale(), euro(c.totale));
        partiCoerenti();
    }
    // The description key names the last article, not the offer.
    vendita->azzera();
    // The offer row is the last one in the list here, and the text typed must still reach row 3,
    // the last article entered.
    for (int i = 0; i < 3; ++i) digita("O1");
    vendita->input = "Fragola";
    vendita->cmdDes_Click();
    EXPECT_EQ(vendita->riga(3).descrizione, "Fragola");
    EXPECT_EQ(vendita->riga(4).tipo, TipoRiga::Offerta);
}

// A discount falls on the goods that remain: a void after it takes its row
// out of the discount's share, however many rows it takes back, and no
// department goes below zero. The register gets the void right after what
// it takes back, and a row taken back whole after the last discount.
TEST_P(VenditaTest, ADiscountFallsOnTheGoodsThatRemainAfterAVoid) {
    // A subtotal must be the last row when the amount is typed, or the amount key would change the
    // price of the article above.
    const auto sconto = [&](const char* importo) {
        vendita->stSubt_Click();
        vendita->input = importo;
        ASSERT_TRUE(vendita->cmdKeyNum_Click(14));
    };
    // Enters a void by way of the editor, which allows more than one piece. The quantity is set
    // after txCodice_LostFocus, once the lookup has filled the editor, so it is the figure
    // UpdateRow takes.
    const auto storno = [&](const char* codice, const char* quantita) {
        vendita->setModo(ModoVendita::Storno, true);
        vendita->editor = EditorRiga{};
        vendita->editor.codice = codice;
        ASSERT_TRUE(vendita->txCodice_LostFocus());
        vendita->editor.quantita = quantita;
        ASSERT_TRUE(vendita->UpdateRow(-1));
    };
    // The register's order, as row numbers from 1 and the pieces of a part.
    const auto ordine = [&] {
        // The rows in riparto().ordine count from 0 and are raised by 1 to match riga(). A void
        // split over several rows shows its pieces as well: "5x-1" is one piece of the void in row
        // 5.
        QStringList out;
        for (const VoceRegistratore& v : vendita->riparto().ordine)
            out << QString::number(v.riga + 1) + (v.parte ? QStringLiteral("x") + CStr(v.quantita) : QString());
        return out;
    };
    struct Caso {
        const char* nome;
        std::function<void()> passi;
        const char* alimentari; // department 0
        const char* servizi;    // department 2
        QStringList ordine;
    } casi[] = {
        {"the service voided after the discount",
         [&] {
             // With the service gone, the whole 1.00 falls on A1, which leaves 1.00 for food and 0
             // for services. The service and its void, rows 1 and 4, go to the register after the
             // discount in row 3.
             digita("SRV");
             digita("A1");
             sconto("1");
             storno("SRV", "1");
         },
         "1", "0", {"2", "3", "1", "4"}},
        {"one void of two pieces sold on both sides of the discount",
         [&] {
             // One void covers a piece sold before the discount and one sold after it. The
             // register gets it in two parts, one behind each of rows 2 and 4, and the discount
             // rests on the service alone: 10.00 - 1.00 = 9.00.
             digita("SRV");
             digita("A1");
             sconto("1");
             digita("A1");
             storno("A1", "2");
         },
         "0", "9", {"1", "3", "2", "5x-1", "4", "5x-1"}},
        {"one piece of two voided",
         [&] {
             // One piece of A1 at 2.00 and the service at 10.00 remain, so 1.20 is divided into
             // 0.20 and 1.00, which gives 1.80 and 9.00. Row 2 is taken back only in part and
             // stays ahead of the discount, with its void directly behind it.
             digita("SRV");
             digita("A1");
             vendita->input = "2";
             vendita->cmdKeyNum_Click(15);
             sconto("1,20");
             storno("A1", "1");
         },
         "1.8", "9", {"1", "2", "4", "3"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        vendita->azzera();
        c.passi();
        EXPECT_EQ(vendita->totaliReparto()[0], euro(c.alimentari));
        EXPECT_EQ(vendita->totaliReparto()[2], euro(c.servizi));
        EXPECT_TRUE(vendita->scontoScoperto().isZero());
        EXPECT_EQ(ordine(), c.ordine);
        partiCoerenti();
    }
}

TEST_P(VenditaTest, CustomerPricesNoCustomerWithoutCardAndCardHolder) {
    // A customer's discount is a negative percentage, the way the row shows it: -10 takes 10 %
    // off. The two customers differ in having a card, which is what brings in the loyalty
    // discounts and the points.
    ClienteVendita senzaCard{.scelto = true, .sconto = -10};
    ClienteVendita conCard{.scelto = true, .conCard = true, .sconto = -3};
    // The figures behind the cases: a typed -15 stays because it exceeds the customer's -10, and
    // 3.50 less 15 % is 2.975, shown as 2.98; a loyalty discount goes into the price, 9.20 with 0
    // in the discount cell; the customer's own discount stays visible beside the price, so PROMO
    // is 7.00 at -3, or 6.79, and PUNTI 2.50 at -3, which is 2.425 and shows as 2.43.
    struct Caso {
        const char* nome;
        ClienteVendita cliente;
        const char* codice;
        const char* scontoGiaDato; // typed on the row before the customer is chosen; nullptr none
        const char* riga;           // LV text|4|5|6|7
        const char* punti;          // lvSco 9
    } casi[] = {
        {"no customer: today's promotion", {}, "FID", nullptr, "FID|1|9,50|0|9,50", "0"},
        {"without card, no discount yet", senzaCard, "A2", nullptr, "A2|1|3,50|-10|3,15", "0"},
        {"without card, larger discount kept", senzaCard, "A2", "-15", "A2|1|3,50|-15|2,98", "0"},
        // largest of 5 and 8; promotion 9.50 above the discounted 9.20
        {"card: loyalty discount beats the promotion", conCard, "FID", nullptr, "FID|1|9,20|0|9,20", "4"},
        {"card: promotion below the discounted price", conCard, "PROMO", nullptr, "PROMO|1|7,00|-3|6,79", "0"},
        {"card, no loyalty discount: the customer's", conCard, "PUNTI", nullptr, "PUNTI|1|2,50|-3|2,43", "3"},
    };
    for (const Caso& c : casi) {
        // The customer is taken off before the article is keyed, so the row starts with the price
        // anyone pays and the change comes from impostaCliente further down.
        vendita->impostaCliente({});
        vendita->azzera();
        digita(c.codice);
        if (c.scontoGiaDato) {
            // Puts the discount on the existing row: the lookup refills an empty editor with the
            // article, the discount is written over it, and UpdateRow(1) replaces row 1 instead of
            // adding one.
            vendita->editor = EditorRiga{};
            vendita->editor.codice = c.codice;
            ASSERT_TRUE(vendita->txCodice_LostFocus());
            vendita->editor.sconto = c.scontoGiaDato;
            ASSERT_TRUE(vendita->UpdateRow(1));
        }
        vendita->impostaCliente(c.cliente);
        EXPECT_EQ(righe()[0], c.riga) << c.nome;
        EXPECT_EQ(sco(1)[9], c.punti) << c.nome;
        // A row keyed with the customer already chosen gets the same price.
        if (!c.scontoGiaDato) {
            digita(c.codice);
            EXPECT_EQ(righe()[1], c.riga) << c.nome << " (keyed afterwards)";
        }
        // Removing the customer puts the list price back.
        vendita->impostaCliente({});
        // The discount returns to 0 in the case typed by hand too: the -15 that survived the
        // choice of a customer does not survive the customer's removal.
        EXPECT_EQ(sco(1)[5], "0") << c.nome;
        EXPECT_EQ(sco(1)[9], "0") << c.nome;
    }
}

// A promotion's price replaces the sale price on its days, above the list
// price as below it. A price label's price is the price of what was weighed,
// which no promotion replaces; it takes the customer's discount whether the
// customer was chosen before the scan or after it.
TEST_P(VenditaTest, APromotionReplacesThePriceAndALabelTakesTheCustomersDiscount) {
    // The promotion at 2.90 is dearer than the list price of 2.50. That tells a price that is
    // replaced from one that is merely the lower of the two.
    art("MESTOLO", "", "Mestolo", "2.5", 0, 2);
    const QDateTime oggi(QDate(2024, 5, 15), QTime(0, 0));
    for (const auto& [codice, prezzo] : {std::pair{"MESTOLO", "2.9"}, std::pair{"12345", "9.99"}})
        exec("INSERT INTO PREZZIPROMO (PP_ARTICOLO, PP_DATAINIZIO, PP_DATAFINE, PP_PREZZO) VALUES (?,?,?,?)",
             {codice, oggi, oggi, QVariant::fromValue(euro(prezzo))});
    gBarcodeBilance = true;
    // In-store label 2 0 12345 01830: product 12345 at 18.30
    const QString etichetta = QStringLiteral("2012345018303");
    ASSERT_TRUE(digita("MESTOLO"));
    ASSERT_TRUE(digita(etichetta));
    // Article 12345 has a promotion at 9.99 today, yet the label's row stays at 18.30.
    EXPECT_EQ(righe(), (QStringList{"MESTOLO|1|2,90|0|2,90", "12345|1|18,30|0|18,30"}));

    vendita->impostaCliente({.scelto = true, .sconto = -10});
    ASSERT_TRUE(digita(etichetta));
    // The second row was scanned before the customer was chosen and the third after, and both read
    // 16.47, which is 18.30 less 10 %.
    EXPECT_EQ(righe(), (QStringList{"MESTOLO|1|2,90|-10|2,61", "12345|1|18,30|-10|16,47", "12345|1|18,30|-10|16,47"}));

    vendita->impostaCliente({});
    // Taking the customer off puts MESTOLO back to the promotion's 2.90, not to the list price,
    // and the labels to what was printed on them.
    EXPECT_EQ(righe(), (QStringList{"MESTOLO|1|2,90|0|2,90", "12345|1|18,30|0|18,30", "12345|1|18,30|0|18,30"}));
}

// The promotion price comes with the article's lookup, never from what an
// earlier scan read: a promotion another workstation writes, changes or ends
// during the sale prices the next scan, whichever way the article is typed
// (code, main barcode, further barcode), and the rows priced again for the
// customer. A period holds from its first day to its last; of two on the
// same day the first written counts.
TEST_P(VenditaTest, APromotionAnotherWorkstationChangesPricesTheNextScan) {
    barcode("2900000000015", "A1", "", "", 1);
    // A second connection to the same database plays the other workstation. The sale gets no word
    // of its changes and can learn of them only by reading the table again.
    std::unique_ptr<db::Connection> altra = tdb().connect();
    const QDateTime oggi(QDate(2024, 5, 15), QTime(0, 0));
    // The steps build on each other: every statement works on what the steps before have left in
    // the table, so they cannot be reordered or run alone. The prices 1.50 and 1.80 also serve to
    // pick out the first promotion in the updates.
    struct Passo {
        const char* nome;
        const char* sql; // run by the other workstation before the scans
        QVariantList valori;
        const char* prezzo;
    } passi[] = {
        {"tomorrow's promotion not yet", nullptr, {}, "2,00"},
        {"one ending today",
         "INSERT INTO PREZZIPROMO (PP_ARTICOLO, PP_DATAINIZIO, PP_DATAFINE, PP_PREZZO) VALUES (?,?,?,?)",
         {"A1", oggi.addDays(-3), oggi, QVariant::fromValue(euro("1.5"))},
         "1,50"},
        {"a second one written later",
         "INSERT INTO PREZZIPROMO (PP_ARTICOLO, PP_DATAINIZIO, PP_DATAFINE, PP_PREZZO) VALUES (?,?,?,?)",
         {"A1", oggi, oggi.addDays(2), QVariant::fromValue(euro("1.2"))},
         "1,50"},
        {"the first one's price changed", "UPDATE PREZZIPROMO SET PP_PREZZO=? WHERE PP_ARTICOLO=? AND PP_PREZZO=?",
         {QVariant::fromValue(euro("1.8")), "A1", QVariant::fromValue(euro("1.5"))},
         "1,80"},
        {"the first one moved to yesterday", "UPDATE PREZZIPROMO SET PP_DATAFINE=? WHERE PP_PREZZO=?",
         {oggi.addDays(-1), QVariant::fromValue(euro("1.8"))},
         "1,20"},
        {"today's gone", "DELETE FROM PREZZIPROMO WHERE PP_ARTICOLO=? AND PP_DATAFINE>=?", {"A1", oggi}, "2,00"},
    };
    const char* modi[] = {"A1", "8000000000017", "2900000000015"};
    for (const Passo& p : passi) {
        if (p.sql) altra->execute(QString::fromLatin1(p.sql), p.valori);
        // The rows of the step before, priced again.
        if (vendita->numeroRighe() > 0) {
            // Choosing no customer still prices the rows again, and that must pick up the
            // promotion as it is now. This comes before azzera because it needs the rows the step
            // before has left.
            vendita->impostaCliente({});
            for (const QString& r : righe()) EXPECT_EQ(r, QStringLiteral("A1|1|%1|0|%1").arg(p.prezzo)) << p.nome;
        }
        vendita->azzera();
        for (const char* modo : modi) {
            ASSERT_TRUE(digita(modo)) << p.nome << " " << modo;
            EXPECT_EQ(righe().back(), QStringLiteral("A1|1|%1|0|%1").arg(p.prezzo)) << p.nome << " " << modo;
        }
    }
}

TEST_P(VenditaTest, ACardChoiceTakesTheDiscountFromTheCurrentPrice) {
    // FID has a promotion and loyalty values of its own, which would blur the arithmetic. This
    // article has the category's 8 % and nothing else.
    art("FID2", "", "Caffe macinato", "10", 0, 2, false, 0, false, "C8");
    digita("FID2");
    vendita->impostaCliente({.scelto = true, .conCard = true});
    // An ordinary choice starts from the list price: 10.00 less 8 % is 9.20.
    EXPECT_EQ(righe()[0], "FID2|1|9,20|0|9,20");
    // The holder of a prepaid card chosen: 8 % off the current 9.20
    vendita->mSelezioneDaCard = true;
    vendita->riprezzaRighe();
    // The flag changes what riprezzaRighe starts from, the current price in place of the list
    // price. Left on, a further pricing would take the 8 % off once more: 9.20 becomes 8.46, and
    // 8.46 would go down again.
    vendita->mSelezioneDaCard = false;
    EXPECT_EQ(righe()[0], "FID2|1|8,46|0|8,46");
    EXPECT_EQ(sco(1)[10], "10,00") << "the list price stays the article's";
}

TEST_P(VenditaTest, PointsWithAndWithoutTheStoresGeneralRule) {
    // Points on the rows come to 4 for FID and 4 for the 1.5 pieces of PUNTI, as 1.5 x 3 = 4.5
    // loses its fraction. The general rule adds 2 for each full 10.00 of the 12.95 spent, which
    // makes 10. A step of 0 turns the rule off instead of dividing by it, and without a card the
    // result is 0 even with the rule on.
    struct Caso {
        const char* nome;
        bool conCard;
        bool generale;
        const char* euroPunti;
        int puntiEuro;
        int64_t punti;
    } casi[] = {
        {"no card: no points", false, true, "10", 1, 0},
        {"card, rows only: 4 + whole part of 1.5 x 3", true, false, "10", 1, 8},
        {"card and the general rule: 2 points a full 10.00", true, true, "10", 2, 10},
        {"general rule without a spend step", true, true, "0", 2, 8},
    };
    for (const Caso& c : casi) {
        gFidelityGenerale = c.generale;
        gEuroPunti = euro(c.euroPunti);
        gPuntiEuro = c.puntiEuro;
        vendita->impostaCliente({});
        vendita->azzera();
        digita("FID");   // 9.20 for a card holder, 4 points
        digita("PUNTI"); // 2.50, 3 points
        vendita->input = "1,5";
        // The quantity key acts on the last row, so PUNTI has to be keyed after FID.
        vendita->cmdKeyNum_Click(15); // 1.5 x 3 = 4.5 -> 4
        vendita->impostaCliente({.scelto = true, .conCard = c.conCard});
        // 9.20 + 3.75 = 12.95 -> 1 step
        EXPECT_EQ(vendita->puntiVendita(), c.punti) << c.nome;
    }
}

TEST_P(VenditaTest, ReturnAndVoidModes) {
    // The receipt with id 40 holds A1 and nothing else. That decides the cases on an RT register:
    // A1 may come back against it, A2 may not.
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_QUANTITA, RV_TOTSCO, "
         "RV_REPARTO) VALUES (?, 40, 1, 'A', 'A1', 1, 2, 0)",
         {kNegozio});
    // On a return, the RT register checks the article against the receipt named by
    // mIDScontrinoReso and rScontrino. The notice ends with the article's code when there is a
    // number but no stored id. The return mode ends after a row on an ordinary register and stays
    // on with RT; a void that is refused stays on as well.
    struct Caso {
        const char* nome;
        bool rt;
        ModoVendita modo;
        const char* codice;
        const char* avviso; // nullptr: the row enters
        const char* riga;
        bool modoDopo;
        // The receipt the return refers to: its id when stored, its number.
        int32_t idReso = 40;
        int32_t scontrino = 12;
        // An article sold first (on an RT register a refund sells nothing).
        bool venduto = false;
    } casi[] = {
        {"return", false, ModoVendita::Reso, "A2", nullptr, "A2|-1|3,50|0|-3,50", false},
        {"RT return of an article of the receipt", true, ModoVendita::Reso, "A1", nullptr, "A1|-1|2,00|0|-2,00",
         true},
        {"RT return of an article not on it", true, ModoVendita::Reso, "A2",
         "Articolo non utilizzabile in quanto non presente nello scontrino indicato come riferimento", nullptr,
         true},
        {"RT return against a receipt issued by hand", true, ModoVendita::Reso, "A2",
         "Articolo non utilizzabile in quanto non presente nello scontrino indicato come riferimento: A2", nullptr,
         true, 0},
        {"RT return without a receipt", true, ModoVendita::Reso, "A1",
         "Articolo non utilizzabile in quanto non presente nello scontrino indicato come riferimento", nullptr,
         true, 0, 0},
        {"RT return after goods sold in the same sale", true, ModoVendita::Reso, "A1",
         "Non è possibile avere righe di reso e righe di acquisto nello stesso documento.", nullptr, true, 40, 12,
         true},
        {"void of an article of the sale", false, ModoVendita::Storno, "SRV", nullptr, "SRV|-1|10,00|0|-10,00",
         false},
        {"void of an article the sale lacks", false, ModoVendita::Storno, "TAB", "Articolo non presente nella vendita",
         nullptr, true},
    };
    for (const Caso& c : casi) {
        gModoRT = c.rt;
        vendita->azzera();
        vendita->mIDScontrinoReso = c.idReso;
        vendita->rScontrino = c.scontrino;
        // Ordinary cases start with a service in the sale, which the void needs as something to
        // take back. On RT a sold row would block the return, so it is added just where that
        // refusal is being tested.
        const bool prima = !c.rt || c.venduto;
        if (prima) digita("SRV");
        vendita->setModo(c.modo, true);
        // 255 is the colour of a key that is on; off, these two keys go back to gColButtons.
        EXPECT_EQ(vendita->coloreTasto(c.modo), 255) << c.nome;
        if (c.avviso) msgs.expect(c.avviso, 1);
        digita(c.codice);
        if (c.riga) {
            ASSERT_EQ(vendita->numeroRighe(), prima ? 2 : 1) << c.nome;
            EXPECT_EQ(righe()[prima ? 1 : 0], c.riga) << c.nome;
        } else {
            EXPECT_EQ(vendita->numeroRighe(), prima ? 1 : 0) << c.nome;
        }
        EXPECT_EQ(vendita->modo(c.modo), c.modoDopo) << c.nome;
        EXPECT_EQ(vendita->coloreTasto(c.modo), c.modoDopo ? 255 : gColButtons) << c.nome;
    }
}

// The returned-goods key has a resting colour of its own, 16384, instead of gColButtons, so the
// two keys are compared with different values when off. It turns the return mode on along with
// itself, but setting the mode directly does not light it.
TEST_P(VenditaTest, ReturnedGoodsKeyFollowsTheReturnMode) {
    EXPECT_EQ(vendita->coloreTasto(ModoVendita::MerceResa), 16384);
    vendita->cmdMerceResa_Click();
    EXPECT_EQ(vendita->coloreTasto(ModoVendita::MerceResa), 255);
    EXPECT_EQ(vendita->coloreTasto(ModoVendita::Reso), 255);
    vendita->cmdMerceResa_Click();
    EXPECT_EQ(vendita->coloreTasto(ModoVendita::MerceResa), 16384);
    EXPECT_EQ(vendita->coloreTasto(ModoVendita::Reso), gColButtons);
    vendita->setModo(ModoVendita::Reso, true);
    digita("A1");
    EXPECT_EQ(vendita->coloreTasto(ModoVendita::MerceResa), 16384);
}

// The returned-goods key is switched with the return mode only by the return
// key, its own click and the end of a one-row return: the invoice key leaves
// it lit, and the return mode a voucher row or a negative sale taken back
// sets leaves it dark.
TEST_P(VenditaTest, TheReturnedGoodsKeyChangesOnlyWithTheReturnKeys) {
    // The steps run on one sale with nothing cleared in between, because the state left by a step
    // is the start of the next. The second is the telling one: the return mode is off while the
    // returned-goods key is still lit.
    struct Passo {
        const char* nome;
        std::function<void()> fai;
        bool reso;
        bool merceResa;
    };
    const std::vector<Passo> passi = {
        {"return key on", [&] { cmdReso_Click(*vendita); }, true, true},
        {"invoice key on: the return mode ends, the key keeps its colour", [&] { cmdFattura_Click(*vendita); },
         false, true},
        {"invoice key off: both off", [&] { cmdFattura_Click(*vendita); }, false, false},
        {"returned-goods key: both on", [&] { vendita->cmdMerceResa_Click(); }, true, true},
        {"returned-goods key again: both off", [&] { vendita->cmdMerceResa_Click(); }, false, false},
        {"the return mode alone", [&] { vendita->setModo(ModoVendita::Reso, true); }, true, false},
        {"a one-row return ends", [&] { digita("A1"); }, false, false},
        {"return key, then a row", [&] {
             cmdReso_Click(*vendita);
             digita("A1");
         },
         false, false},
    };
    // Mode and colour are checked separately after each step, since several steps change just one
    // of them.
    for (const Passo& p : passi) {
        p.fai();
        EXPECT_EQ(vendita->modo(ModoVendita::Reso), p.reso) << p.nome;
        EXPECT_EQ(vendita->coloreTasto(ModoVendita::MerceResa), p.merceResa ? 255 : 16384) << p.nome;
    }
}

TEST_P(VenditaTest, APackageRowIsPaidByItsCompensatingRow) {
    // A package of ten services belongs to shop NEG1 and customer C1. The key "NEG1|C1" given to
    // the customer joins the same two values, and that is how the package is found.
    exec("INSERT INTO PACCHETTI (PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO, PAC_QUANTITA, PAC_TIPODOC, PAC_NUMDOC, "
         "PAC_DATDOC, PAC_DATORA, PAC_OPERATORE) VALUES ('NEG1', 'C1', 'SRV', 10, 'S', 1, ?, ?, 'MARIO')",
         {QDateTime(QDate(2024, 5, 1), QTime()), QDateTime(QDate(2024, 5, 1), QTime(9, 0))});
    vendita->impostaCliente(ClienteVendita{.scelto = true, .chiave = QStringLiteral("NEG1|C1")});
    vendita->pacchettiVisibili = true;
    digita("SRV");
    // One code gives two rows: the service at 10.00 and a row of -1 piece at the same price,
    // department and VAT code, which brings the sale to zero.
    ASSERT_EQ(vendita->numeroRighe(), 2);
    EXPECT_EQ(sco(1)[11], "1");
    // Cell 11 is 1 on both rows of the pair, while cell 12 tells them apart: 1 on the use and 0 on
    // the row that pays for it.
    EXPECT_EQ(sco(1)[12], "1");
    EXPECT_EQ(lv(2), (QStringList{"SRV", "pagato con documento precedente", "", "", "-1", "10,00", "0", "-10,00",
                                   "SERVIZI", "", "", "1"}));
    EXPECT_EQ(sco(2)[3], "pagato con doc. prec.");
    EXPECT_EQ(sco(2)[11], "1");
    EXPECT_EQ(sco(2)[12], "0");
    EXPECT_TRUE(vendita->totale().isZero());
}

// A package's use and the row paying it go together: in return mode the use
// is refused with a word, the mode stays, and once it is off the package is
// used as ever.
TEST_P(VenditaTest, APackageIsNotUsedInReturnOrVoidMode) {
    exec("INSERT INTO PACCHETTI (PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO, PAC_QUANTITA, PAC_TIPODOC, PAC_NUMDOC, "
         "PAC_DATDOC, PAC_DATORA, PAC_OPERATORE) VALUES ('NEG1', 'C1', 'SRV', 10, 'S', 1, ?, ?, 'MARIO')",
         {QDateTime(QDate(2024, 5, 1), QTime()), QDateTime(QDate(2024, 5, 1), QTime(9, 0))});
    const struct {
        const char* nome;
        std::function<void()> modo;
        ModoVendita attesa;
        const char* avviso;
    } casi[] = {
        {"the return key", [&] { vendita->setModo(ModoVendita::Reso, true); }, ModoVendita::Reso,
         "Non è possibile utilizzare i pacchetti in modalità reso"},
        {"the returned-goods key", [&] { vendita->cmdMerceResa_Click(); }, ModoVendita::Reso,
         "Non è possibile utilizzare i pacchetti in modalità reso"},
        {"the void key", [&] { vendita->setModo(ModoVendita::Storno, true); }, ModoVendita::Storno,
         "Non è possibile utilizzare i pacchetti in modalità storno"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // Each case gets a new sale, so neither a mode nor a returned-goods key lit by the case
        // before carries over. It needs its actions and departments again, as SetUp prepared just
        // the first one.
        vendita = std::make_unique<Vendita>(conn());
        vendita->setAzioni(&azioni);
        vendita->caricaReparti();
        vendita->impostaCliente(ClienteVendita{.scelto = true, .chiave = QStringLiteral("NEG1|C1")});
        vendita->pacchettiVisibili = true;
        c.modo();
        msgs.expect(c.avviso, mb::OK);
        digita("SRV");
        EXPECT_EQ(vendita->numeroRighe(), 0);
        // The mode is still on after the refusal, so the cashier has to switch it off before the
        // package can be used.
        EXPECT_TRUE(vendita->modo(c.attesa));
        // Both modes are switched off whatever the case had set, and the same code then enters the
        // usual pair of rows, one piece and minus one piece.
        vendita->impostaReso(false);
        vendita->setModo(ModoVendita::Storno, false);
        digita("SRV");
        ASSERT_EQ(vendita->numeroRighe(), 2);
        EXPECT_EQ(vendita->riga(1).quantita, 1);
        EXPECT_EQ(vendita->riga(2).quantita, -1);
        EXPECT_TRUE(vendita->totale().isZero());
    }
}

TEST_P(VenditaTest, LoyaltyCardAndTaxCodeAtTheEnterKey) {
    // One input box receives several kinds of code. The prefix 040 leads to the customer search; a
    // tax code is recognised by its check letter, in small letters too, and is kept in capitals;
    // with a wrong check letter the text counts as an article code and ends in the usual notice.
    struct Caso {
        const char* testo;
        const char* chiamata;
        const char* codiceFiscale;
    } casi[] = {
        {"0401234567890", "cliente 0401234567890", ""},
        {"rssmra85t10a562s", nullptr, "RSSMRA85T10A562S"},
        {"RSSMRA85T10A562X", nullptr, ""}, // wrong check letter: an article code, not found
    };
    for (const Caso& c : casi) {
        azioni.chiamate.clear();
        // The tax code stays on the sale until it is replaced or cleared, so without this line the
        // third case would find the code of the second.
        vendita->mCodiceFiscale.clear();
        if (!*c.codiceFiscale && !c.chiamata) msgs.expect("Codice o barcode inesistenti", 1);
        digita(c.testo);
        EXPECT_EQ(azioni.chiamate, c.chiamata ? QStringList{c.chiamata} : QStringList{}) << c.testo;
        EXPECT_EQ(vendita->mCodiceFiscale, c.codiceFiscale) << c.testo;
        EXPECT_EQ(vendita->numeroRighe(), 0) << c.testo;
        EXPECT_EQ(vendita->input, "") << c.testo;
    }
    // The lottery code is awaited after its key.
    vendita->mAttesaLotteria = true;
    digita("abcd1234");
    // While the lottery code is awaited, Enter takes the text as that code and not as an article,
    // stores it in capitals and ends the wait.
    EXPECT_EQ(vendita->mCodiceLotteria, "ABCD1234");
    EXPECT_FALSE(vendita->mAttesaLotteria);
    vendita->mAttesaLotteria = true;
    msgs.expect("Codice lotteria non valido", 1);
    digita("ABC");
    // A refused code leaves the one accepted earlier in place.
    EXPECT_EQ(vendita->mCodiceLotteria, "ABCD1234");
}

TEST_P(VenditaTest, APrepaidCardPaysWhatItHolds) {
    // Type "C" puts money on a card, and "S", used further down, takes it off. One card holds more
    // than the 12.00 due, the other less.
    ASSERT_TRUE(MovimentaCard(conn(), "9970000000012", euro("20"), "", "C", 0, ""));
    ASSERT_TRUE(MovimentaCard(conn(), "9970000000029", euro("5"), "", "C", 0, ""));
    struct Caso {
        const char* carta;
        const char* pagato;
        const char* daPagare;
        // When the card covers the whole sale, pagamento follows the choice of the card's holder.
        // When something is still due, the till waits for another payment and the list ends with
        // the card.
        QStringList chiamate;
    } casi[] = {
        {"9970000000012", "-12", "0", {"card 9970000000012", "pagamento 0"}},
        {"9970000000029", "-5", "7", {"card 9970000000029"}},
    };
    for (const Caso& c : casi) {
        azioni.chiamate.clear();
        vendita->azzera();
        digita("SRV");
        digita("A1");
        digita(c.carta);
        // Two articles, a comment row that announces the card, and the row with the payment.
        ASSERT_EQ(vendita->numeroRighe(), 4) << c.carta;
        EXPECT_EQ(lv(3)[0], "*COMMENTO*");
        EXPECT_EQ(sco(3)[3], "USO CARTA A SCALARE");
        EXPECT_EQ(vendita->riga(4).tipo, TipoRiga::PagamentoCarta);
        EXPECT_EQ(lv(4)[0], c.carta);
        EXPECT_EQ(lv(4)[6], Format(euro(c.pagato), gFormatoValuta));
        // A card payment has no price: the save stores this cell as RV_PREZZO.
        EXPECT_EQ(lv(4)[5], "") << c.carta;
        EXPECT_EQ(sco(4)[4], "") << c.carta;
        EXPECT_EQ(vendita->daPagare(), euro(c.daPagare)) << c.carta;
        // The departments still hold the 12.00 that was sold. If the card's amount were treated
        // like a subtotal discount, it would be shared out over them and lower the VAT as well.
        EXPECT_EQ(vendita->totaliReparto()[0] + vendita->totaliReparto()[2], euro("12")) << "a payment, no discount";
        EXPECT_EQ(azioni.chiamate, c.chiamate) << c.carta;
        partiCoerenti();
    }
    // Presented again, the card is read again: it takes what it holds, once,
    // and what was spent elsewhere meanwhile is left to another payment.
    const struct {
        const char* speso; // spent at another till meanwhile
        int righe;
        const char* daPagare;
        const char* messaggio;
    } ancora[] = {
        {"0", 4, "7", nullptr},
        {"3", 4, "10", nullptr},
        {"2", 2, "12", "Credito della carta esaurito"},
    };
    for (const auto& a : ancora) {
        SCOPED_TRACE(a.speso);
        ASSERT_TRUE(MovimentaCard(conn(), "9970000000029", euro(a.speso), "", "S", 0, ""));
        if (a.messaggio) msgs.expect(a.messaggio, 1);
        digita("9970000000029");
        EXPECT_EQ(vendita->numeroRighe(), a.righe);
        EXPECT_EQ(vendita->daPagare(), euro(a.daPagare));
        partiCoerenti();
    }
    // After a partial payment the card pays what is still due, and the
    // payment taken stands: nothing is asked for twice.
    azioni.chiamate.clear();
    vendita->azzera();
    digita("SRV");
    digita("A1");
    // 5.00 of 12.00 is already paid in another way, so the card is charged 7.00 although it holds
    // 20.00.
    vendita->aggiungiPagamento(euro("5"), 2, 0, "BANCOMAT");
    digita("9970000000012");
    EXPECT_EQ(vendita->pagato(), euro("5"));
    EXPECT_EQ(lv(4)[6], Format(euro("-7"), gFormatoValuta));
    EXPECT_EQ(vendita->daPagare(), euro("0"));
    EXPECT_EQ(azioni.chiamate, QStringList({"card 9970000000012", "pagamento 0"}));
    partiCoerenti();
}

TEST_P(VenditaTest, AReturnVoucherAtTheEnterKey) {
    const auto buono = [&](int numero, const char* valore, const char* stato) {
        // A voucher is stored as a document of type B with a negative total, and the state U marks
        // it as used. Number 18 is there twice, once used and once not, so a lookup that stops at
        // the first match would refuse a voucher that is still good.
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO, TV_DATDOC, "
             "TV_STATO) VALUES (?, 'B', ?, ?, ?, ?)",
             {kNegozio, numero, QVariant::fromValue(-euro(valore)), QDateTime(QDate(2024, 5, 1), QTime(9, 0)),
              stato ? QVariant(stato) : QVariant()});
    };
    buono(17, "5", nullptr);
    buono(18, "2", "U");
    buono(18, "2", nullptr); // the one not yet used counts
    buono(19, "3", "U");
    const auto codice = [](int numero) {
        // The barcode is the prefix 998, the number filled up to nine digits and the EAN-13 check
        // digit: number 17 becomes 998000000017 plus that digit.
        QString c = QStringLiteral("998%1").arg(numero, 9, 10, QLatin1Char('0'));
        return CompletaEan13(c);
    };
    // What happens depends on the voucher's value against the amount due. With A1 at 2.00, a
    // voucher of 5.00 enters as a row and leaves -3.00, for which a new voucher is issued; one of
    // 2.00 brings the sale to zero, which is saved at once. Against a service at 10.00, the 5.00
    // becomes a payment and adds no row.
    struct Caso {
        const char* nome;
        const char* articolo;
        int numero;
        const char* avviso;
        int righe;
        const char* pagato;
        QStringList chiamate;
    } casi[] = {
        {"worth more than is due: a row, then a new voucher", "A1", 17, nullptr, 2, "0", {"buono"}},
        {"worth what is due: a row, then the save", "A1", 18, nullptr, 2, "0", {"salva S"}},
        {"worth less: a payment line", "SRV", 17, nullptr, 1, "5", {}},
        {"used", "SRV", 19, "Buono già utilizzato", 1, "0", {}},
        {"unknown", "SRV", 20, "Buono non trovato", 1, "0", {}},
    };
    for (const Caso& c : casi) {
        azioni.chiamate.clear();
        vendita->azzera();
        digita(c.articolo);
        if (c.avviso) msgs.expect(c.avviso, 1);
        digita(codice(c.numero));
        EXPECT_EQ(vendita->numeroRighe(), c.righe) << c.nome;
        EXPECT_EQ(vendita->pagato(), euro(c.pagato)) << c.nome;
        EXPECT_EQ(azioni.chiamate, c.chiamate) << c.nome;
        if (c.righe == 2) {
            EXPECT_EQ(sco(2)[2], "-1") << c.nome;
            EXPECT_TRUE(sco(2)[3].startsWith("Uso buono € ")) << c.nome;
            EXPECT_EQ(sco(2)[10], QString::number(c.numero)) << c.nome;
            // The voucher's row has a negative quantity like a return, but the return mode must
            // not stay on, or the next article would be taken back instead of sold.
            EXPECT_FALSE(vendita->modo(ModoVendita::Reso)) << c.nome;
        }
        if (c.pagato != std::string("0")) {
            // Index 0 of the payment lists is there even without a payment, so the first real
            // payment is found at index 1.
            ASSERT_EQ(vendita->mPagTipi.size(), 2u);
            EXPECT_EQ(vendita->mPagTipi[1], tipoPagamentoBuonoReso());
            EXPECT_EQ(vendita->mPagTipi[1], 3);
            // The payment keeps the voucher's number. The document itself is not yet marked as
            // used at this point, so the sale's own list is what can reveal the second scan.
            EXPECT_EQ(vendita->mPagRif[1], c.numero);
            // The same voucher twice in one sale is refused.
            msgs.expect("Buono già utilizzato", 1);
            digita(codice(c.numero));
            EXPECT_EQ(vendita->pagato(), euro(c.pagato));
        }
    }
}

// A voucher's row keeps the value and the quantity it entered with: the
// quantity, amount and description keys and the gift key leave it alone.
TEST_P(VenditaTest, AVoucherRowKeepsItsValueAndQuantity) {
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO, TV_DATDOC) "
         "VALUES "
         "(?, 'B', 17, ?, ?)",
         {kNegozio, QVariant::fromValue(-euro("5")), QDateTime(QDate(2024, 5, 1), QTime(9, 0))});
    QString codice = QStringLiteral("998000000017");
    codice = CompletaEan13(codice);
    digita("A1");
    digita(codice);
    // The voucher is worth 5.00 against goods of 2.00, so it enters as a row and the total is
    // -3.00.
    const QStringList attese = {"A1|1|2,00|0|2,00", "|-1|5,00|0|-5,00"};
    ASSERT_EQ(righe(), attese);
    const QString avviso = "La riga del buono di reso non si può modificare";
    const std::pair<const char*, std::function<void()>> tasti[] = {
        {"3 X",
         [&] {
             vendita->input = "3";
             vendita->cmdKeyNum_Click(15);
         }},
        {"X, then 3 and Enter",
         [&] {
             // Pressing the key with nothing typed and then entering the number must lead to the
             // same single notice as typing the number first.
             vendita->cmdKeyNum_Click(15);
             digita("3");
         }},
        {"-3 X",
         [&] {
             vendita->input = "-3";
             vendita->cmdKeyNum_Click(15);
         }},
        {"10 €",
         [&] {
             vendita->input = "10";
             vendita->cmdKeyNum_Click(14);
         }},
        {"a new description",
         [&] {
             vendita->input = "Varie";
             vendita->cmdDes_Click();
         }},
    };
    // The sale is not rebuilt between the keys, so a change that one of them lets through would
    // show in the rows of the following ones too.
    for (const auto& [nome, premi] : tasti) {
        msgs.expect(avviso, 1);
        premi();
        EXPECT_EQ(righe(), attese) << nome;
        EXPECT_TRUE(sco(2)[3].startsWith("Uso buono € ")) << nome;
    }
    msgs.expect("Si può dare in omaggio solo un articolo venduto", 1);
    EXPECT_FALSE(vendita->omaggio());
    EXPECT_EQ(righe(), attese);
    EXPECT_EQ(vendita->totale(), euro("-3"));
}

// Subtotal discounts, row percentages, voids and gifts never give money back;
// a negative quantity or price typed on purpose is still a return.
TEST_P(VenditaTest, DiscountsVoidsAndGiftsNeverGiveMoneyBack) {
    // The quantity is not set, and the rows entered this way show one piece, so the cases vary the
    // price and the discount alone.
    const auto editor = [this](const char* prezzo, const char* sconto) {
        vendita->editor = EditorRiga{};
        vendita->editor.descrizione = "Varie";
        vendita->editor.prezzo = prezzo;
        vendita->editor.sconto = sconto;
        return vendita->UpdateRow(-1);
    };
    const auto tasto = [this](int indice, const char* testo) {
        vendita->input = testo;
        return vendita->cmdKeyNum_Click(indice);
    };
    const auto storno = [this](const char* codice) {
        vendita->setModo(ModoVendita::Storno, true);
        const bool fatto = digita(codice);
        // A refused void leaves its mode on. Switching it off here keeps the next step of a case
        // from being taken as a void.
        vendita->setModo(ModoVendita::Storno, false);
        return fatto;
    };
    const QString assente = "Articolo non presente nella vendita";
    const QString negativo = "Storno non possibile: il totale della vendita diventerebbe negativo";
    const QString omaggio = "Si può dare in omaggio solo un articolo venduto";
    const QString rigaStorno =
        "La riga di storno non si può modificare: per stornare altri pezzi ripetere lo storno";
    struct Caso {
        const char* nome;
        // What the voids show: A1 sold at 0.50 comes back at 0.50 and not at its list price of
        // 2.00; with two prices, the row sold last is taken back first; a piece given away has
        // nothing left to take back.
        std::function<void()> passi; // after A1 at 2,00
        QStringList avvisi;          // in order; none: all taken
        QStringList righe;
        const char* totale;
    } casi[] = {
        {"a subtotal discount above the subtotal",
         [&] {
             // The subtotal row stays in the sale with an empty discount cell, so the cashier can
             // type a smaller amount straight away.
             vendita->stSubt_Click();
             tasto(14, "5");
         },
         {"Sconto non ammesso: lo sconto non può superare il subtotale di € 2,00"},
         {"A1|1|2,00|0|2,00", "||2,00||"},
         "2"},
        {"the whole subtotal",
         [&] {
             vendita->stSubt_Click();
             tasto(14, "2");
         },
         {},
         {"A1|1|2,00|0|2,00", "||2,00|-2,00|"},
         "0"},
        {"a percentage at the amount key",
         [&] {
             vendita->stSubt_Click();
             tasto(14, "10%");
         },
         {"Importo non valido: digitare l'importo in cifre"},
         {"A1|1|2,00|0|2,00", "||2,00||"},
         "2"},
        {"a percentage at the quantity key",
         [&] { tasto(15, "10%"); },
         {"Quantità non valida: digitare la quantità in cifre"},
         {"A1|1|2,00|0|2,00"},
         "2"},
        {"a row at -200 %",
         [&] { editor("10", "-200"); },
         {"Sconto non ammesso: al massimo il 100%"},
         {"A1|1|2,00|0|2,00"},
         "2"},
        {"a row at -100 % is free",
         [&] { editor("10", "-100"); },
         {},
         {"A1|1|2,00|0|2,00", "|1|10,00|-100|0,00"},
         "2"},
        {"a void takes back the price the row was sold at",
         [&] {
             tasto(14, "0,50");
             storno("A1");
         },
         {},
         {"A1|1|0,50|0|0,50", "A1|-1|0,50|0|-0,50"},
         "0"},
        {"two prices: the latest first, then the other, then no more",
         [&] {
             tasto(14, "0,50");
             digita("A1");
             storno("A1");
             storno("A1");
             storno("A1");
         },
         {assente},
         {"A1|1|0,50|0|0,50", "A1|1|2,00|0|2,00", "A1|-1|2,00|0|-2,00", "A1|-1|0,50|0|-0,50"},
         "0"},
        {"a row given away is not voided",
         [&] {
             vendita->omaggio();
             storno("A1");
         },
         {assente},
         {"A1|1|2,00|0|2,00", "|1|-2,00|0|-2,00"},
         "0"},
        {"a void does not pay out a subtotal discount",
         [&] {
             // 2.00 + 3.50 - 5.00 leaves 0.50. Taking back the 3.50 would bring the total to
             // -3.00, in effect paying out part of the discount, so the void is refused.
             digita("A2");
             vendita->stSubt_Click();
             tasto(14, "5");
             storno("A2");
         },
         {negativo},
         {"A1|1|2,00|0|2,00", "A2|1|3,50|0|3,50", "||5,50|-5,00|"},
         "0.5"},
        {"a void beside a return",
         [&] {
             // The total is -1.50 at the end and the void is still accepted: the return had made
             // it negative before, and the void merely takes back the 10.00 that was added after
             // it.
             vendita->setModo(ModoVendita::Reso, true);
             digita("A2");
             digita("SRV");
             storno("SRV");
         },
         {},
         {"A1|1|2,00|0|2,00", "A2|-1|3,50|0|-3,50", "SRV|1|10,00|0|10,00", "SRV|-1|10,00|0|-10,00"},
         "-1.5"},
        {"the quantity and amount keys on a void",
         [&] {
             // A void is bound to the piece it takes back. More pieces or another price would give
             // back something that was not sold, so both keys are refused with the same notice.
             storno("A1");
             tasto(15, "3");
             tasto(14, "5");
         },
         {rigaStorno, rigaStorno},
         {"A1|1|2,00|0|2,00", "A1|-1|2,00|0|-2,00"},
         "0"},
        {"a gift after a void",
         [&] {
             storno("A1");
             vendita->omaggio();
         },
         {omaggio},
         {"A1|1|2,00|0|2,00", "A1|-1|2,00|0|-2,00"},
         "0"},
        {"a gift after a return",
         [&] {
             vendita->setModo(ModoVendita::Reso, true);
             digita("A2");
             vendita->omaggio();
         },
         {omaggio},
         {"A1|1|2,00|0|2,00", "A2|-1|3,50|0|-3,50"},
         "-1.5"},
        {"a negative quantity typed on purpose is a return",
         [&] { tasto(15, "-2"); },
         {},
         {"A1|-2|2,00|0|-4,00"},
         "-4"},
        {"a negative price typed on purpose is a return",
         [&] { tasto(14, "-1"); },
         {},
         {"A1|1|-1,00|0|-1,00"},
         "-1"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        vendita->azzera();
        digita("A1");
        // Notices are registered in the order in which the steps will raise them, before the steps
        // run.
        for (const QString& a : c.avvisi)
            msgs.expect(a, 1);
        c.passi();
        EXPECT_EQ(righe(), c.righe);
        EXPECT_EQ(vendita->totale(), euro(c.totale));
        partiCoerenti();
    }
}

// A card's top-up loads what is paid for it: one top-up above 0, at its
// price, without discounts, gifts or more pieces.
TEST_P(VenditaTest, ACardTopUpLoadsWhatIsPaidForIt) {
    // The code starts with the prepaid prefix 997, which makes the row a top-up and not an
    // article. It is entered through the editor because the price is the amount to be loaded and
    // is chosen for each sale.
    const auto ricarica = [this](const char* prezzo, const char* quantita = "1", const char* sconto = "0") {
        vendita->editor = EditorRiga{};
        vendita->editor.codice = "9970000000012";
        vendita->editor.descrizione = "Gift Card";
        vendita->editor.desBreve = "Gift Card";
        vendita->editor.prezzo = prezzo;
        vendita->editor.quantita = quantita;
        vendita->editor.sconto = sconto;
        vendita->editor.reparto = 2;
        const bool fatta = vendita->UpdateRow(-1);
        // The code box is empty again after the row, as at the till.
        if (fatta) vendita->editor = EditorRiga{};
        return fatta;
    };
    const auto tasto = [this](int indice, const char* testo) {
        vendita->input = testo;
        return vendita->cmdKeyNum_Click(indice);
    };
    const QString importo = "Importo della ricarica non valido: deve essere maggiore di zero";
    const QString una = "Una ricarica si vende in quantità 1 e senza sconto";
    struct Caso {
        const char* nome;
        std::function<void()> passi;
        QStringList avvisi;
        QStringList righe;
    } casi[] = {
        {"a negative amount", [&] { ricarica("-20,00"); }, {importo}, {}},
        {"no amount", [&] { ricarica(""); }, {importo}, {}},
        {"in return mode",
         [&] {
             // The return mode would turn the quantity into -1, which is refused by the same rule
             // as three pieces: a top-up has a quantity of exactly 1.
             vendita->setModo(ModoVendita::Reso, true);
             ricarica("20,00");
         },
         {una},
         {}},
        {"three of them", [&] { ricarica("20,00", "3"); }, {una}, {}},
        {"at half price", [&] { ricarica("20,00", "1", "-50"); }, {una}, {}},
        {"then 3 X",
         [&] {
             ricarica("20,00");
             tasto(15, "3");
         },
         {una},
         {"9970000000012|1|20,00|0|20,00"}},
        {"then a negative amount by €",
         [&] {
             ricarica("20,00");
             tasto(14, "-5");
         },
         {importo},
         {"9970000000012|1|20,00|0|20,00"}},
        {"then another amount by €: the card loads it",
         [&] {
             // The price of a top-up may still be corrected with the amount key, as long as it
             // stays above zero: 20.00 becomes 30.00.
             ricarica("20,00");
             tasto(14, "30");
         },
         {},
         {"9970000000012|1|30,00|0|30,00"}},
        {"then the gift key",
         [&] {
             ricarica("20,00");
             vendita->omaggio();
         },
         {"Si può dare in omaggio solo un articolo venduto"},
         {"9970000000012|1|20,00|0|20,00"}},
        {"a subtotal discount takes the goods, not the top-up",
         [&] {
             // The subtotal shows 22.00, but the most that can be taken off is the 2.00 of goods.
             // A discount on the 20.00 would put more on the card than was paid for it. The first
             // amount is refused and the second is exactly the limit.
             digita("A1");
             ricarica("20,00");
             vendita->stSubt_Click();
             tasto(14, "5");
             tasto(14, "2");
         },
         {"Sconto non ammesso: lo sconto non può superare il subtotale di € 2,00"},
         {"A1|1|2,00|0|2,00", "9970000000012|1|20,00|0|20,00", "||22,00|-2,00|"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        vendita->azzera();
        for (const QString& a : c.avvisi)
            msgs.expect(a, 1);
        c.passi();
        EXPECT_EQ(righe(), c.righe);
    }
}

// Sets one thing of each kind, a row, an order, a table, a mode and a payment, to see that none of
// them reaches the next customer.
TEST_P(VenditaTest, ClearingTheSaleEmptiesRowsModesAndTheOrder) {
    digita("A1");
    vendita->mIDOrdine = 12;
    vendita->mTavolo = "3";
    vendita->setModo(ModoVendita::Fattura, true);
    vendita->aggiungiPagamento(euro("1"), 1, 0, "");
    vendita->azzera();
    EXPECT_EQ(vendita->numeroRighe(), 0);
    EXPECT_EQ(vendita->mIDOrdine, 0);
    EXPECT_EQ(vendita->mTavolo, "");
    EXPECT_FALSE(vendita->modo(ModoVendita::Fattura));
    // One entry remains after clearing because index 0 stays in place; the payment added above was
    // at index 1.
    EXPECT_EQ(vendita->mPagImporti.size(), 1u);
    EXPECT_TRUE(vendita->totale().isZero());
}

TEST_P(VenditaTest, SplitPaymentTotalsWithoutVatAndNegativeTotalsOfferVoucherAndCreditNote) {
    digita("A1");  // 2.00 at 10 %: 1.82
    digita("SRV"); // 10.00 at 22 %: 8.20
    // The value "S" makes the total leave out the VAT, rounded by rate: 1.82 + 8.20 = 10.02. The
    // departments keep their amounts with VAT, so department 2 still holds 10.00.
    vendita->impostaCliente({.scelto = true, .esigibilitaIva = "S"});
    EXPECT_EQ(vendita->totale(), euro("10.02"));
    EXPECT_EQ(vendita->totaliReparto()[2], euro("10"));

    ini("CONFIG", "NOTACREDITO", "1");
    vendita->impostaCliente({});
    vendita->azzera();
    // The negative total is what offers the voucher. The credit note needs two more things, a
    // chosen customer and the NOTACREDITO setting, and the lines below change them one at a time.
    vendita->setModo(ModoVendita::Reso, true);
    digita("A1");
    EXPECT_TRUE(vendita->emettiBuonoVisibile());
    EXPECT_FALSE(vendita->notaCreditoVisibile()) << "no customer";
    vendita->impostaCliente({.scelto = true});
    EXPECT_TRUE(vendita->notaCreditoVisibile());
    ini("CONFIG", "NOTACREDITO", "0");
    // The setting alone is not enough to see the change in this test: the totals are worked out
    // again before the credit note is looked at.
    vendita->Totalizza(true);
    EXPECT_FALSE(vendita->notaCreditoVisibile());
}

TEST_P(VenditaTest, DescriptionKeyRenamesTheLastRowOrAddsAComment) {
    digita("A1");
    // Without the setting for descriptive rows, the text replaces the description of the last row,
    // both the long one and the short one.
    vendita->input = "Pasta fresca";
    vendita->cmdDes_Click();
    EXPECT_EQ(lv(1)[1], "Pasta fresca");
    EXPECT_EQ(sco(1)[3], "Pasta fresca");
    // With the setting on, the same key leaves the last row alone and adds the text as a comment
    // row, which has no effect on the total of 2.00.
    ini("CONFIG", "ABILITARIGHEDESCRITTIVE", "1");
    vendita->input = "Consegna domani";
    vendita->cmdDes_Click();
    ASSERT_EQ(vendita->numeroRighe(), 2);
    EXPECT_EQ(lv(2)[0], "*COMMENTO*");
    EXPECT_EQ(lv(2)[1], "Consegna domani");
    EXPECT_EQ(vendita->totale(), euro("2"));
}

// Tests written with TEST_P do not run until their suite is instantiated. This line does it for
// both database engines, so each test above runs once on either of them with its rows set up anew.
BN_ON_BOTH_ENGINES(VenditaTest);

} // namespace
} // namespace bn::test
