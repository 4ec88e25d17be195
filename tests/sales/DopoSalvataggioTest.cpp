// After a stored sale, on both engines: the prints of each document kind, the
// electronic invoice and the kitchen tickets through their installed
// services, the restaurant table just paid, the customer display's line, the
// reset for the next sale, and a print failing after the save.
#include "tests/sales/SalvaVenditaFixture.h"

#include "sales/DopoSalvataggio.h"
#include "sales/TavoloCorrente.h"
#include "sales/restaurant/DocumentoTavolo.h"

#include "core/StampeDocumenti.h"

namespace bn::test {
namespace {

// Stands in for the screen and counts the resets it is asked for, so a test can tell one reset
// from none or from two. Assigning an empty object sets the count back to zero.
class AzzeramentoFinto : public SchermoDopoSalvataggio {
public:
    void azzeraSchermo() override { ++volte; }
    int volte = 0;
};

// Replaces the installed print, electronic invoice, kitchen ticket and display services with
// lambdas that append a line of text to one shared list. Comparing that list checks at once which
// services ran, with which arguments and in which order.
class DopoSalvataggioTest : public SalvaVenditaTest {
protected:
    void SetUp() override {
        SalvaVenditaTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be tested here before going on with a fixture that isn't ready.
        if (IsSkipped() || HasFatalFailure()) return;
        // Saved by position: TearDown puts the values back by index, so the order here and there
        // must stay the same.
        m_prima = {gRicevutaFiscale, gCopiaNonFiscale, gAzFEAbil, gDisplaySeriale};
        m_porte = {gPortaRicevutaFiscale, gPortaRicevutaNonFiscale};
        modo(0);
        StampeDocumenti& s = stampeDocumenti();
        // The flag is written as 1 or 0, so the expected text "fattura 77 0" means id 77 with the
        // second argument false.
        s.fattura = [this](db::Connection&, int32_t id, bool su) { stampe << QStringLiteral("fattura %1 %2").arg(id).arg(su); };
        s.fatturaFiscale = [this](db::Connection&, int32_t id, int16_t porta, int32_t copie, bool taglia) {
            stampe << QStringLiteral("fattura seriale %1 porta %2 copie %3 %4").arg(id).arg(porta).arg(copie).arg(taglia);
        };
        s.ricevuta = [this](db::Connection&, int32_t id, int16_t porta, int32_t copie, bool taglia) {
            stampe << QStringLiteral("ricevuta %1 porta %2 copie %3 %4").arg(id).arg(porta).arg(copie).arg(taglia);
        };
        s.notaCredito = [this](db::Connection&, int32_t id, bool su) {
            stampe << QStringLiteral("nota %1 %2").arg(id).arg(su);
        };
        // The line is recorded before the throw, so a print that fails still shows in the list as
        // attempted.
        s.buono = [this](db::Connection&, int32_t id) {
            stampe << QStringLiteral("buono %1").arg(id);
            if (guasto) throw RuntimeError(482, QStringLiteral("stampante guasta"));
        };
        ServiziDopoSalvataggio& d = serviziDopoSalvataggio();
        d.fatturaElettronica = [this](db::Connection&, int32_t id, bool conferma) {
            stampe << QStringLiteral("fe %1 %2").arg(id).arg(conferma);
            return true;
        };
        d.scontriniComanda = [this](db::Connection&, int32_t id) { stampe << QStringLiteral("comande %1").arg(id); };
        // The two display lines are joined by a slash, which makes one write to the display one
        // entry of the list.
        d.displaySeriale = [this](const QString& a, const QString& b) { stampe << a + QLatin1Char('/') + b; };
    }
    void TearDown() override {
        // The lambdas hold a pointer to this fixture, and the service tables outlive it. They must
        // be emptied here, or a later call would reach a destroyed object.
        stampeDocumenti() = {};
        serviziDopoSalvataggio() = {};
        frmKeys = {};
        gRicevutaFiscale = m_prima[0];
        gCopiaNonFiscale = m_prima[1];
        gAzFEAbil = m_prima[2];
        gDisplaySeriale = m_prima[3];
        gPortaRicevutaFiscale = m_porte[0];
        gPortaRicevutaNonFiscale = m_porte[1];
        SalvaVenditaTest::TearDown();
    }
    // The assertion inside leaves just this helper when the write fails: the calling test is
    // marked as failed but keeps running.
    static void ini(const char* chiave, const char* valore) {
        ASSERT_TRUE(writeProfileString(QStringLiteral("CONFIG"), QString::fromLatin1(chiave),
                                       QString::fromLatin1(valore), gIniFile));
    }

    QStringList stampe;
    // When set, the voucher print throws after recording itself; the other services are not
    // affected.
    bool guasto = false;
    AzzeramentoFinto schermo;

private:
    std::array<bool, 4> m_prima{};
    std::array<int32_t, 2> m_porte{};
};

// What each document kind prints, and on which condition.
TEST_P(DopoSalvataggioTest, EachKindPrintsItsDocument) {
    // One document kind under one set of conditions. The preparation runs after the loop has put
    // the defaults back, so a case states no more than what differs from them.
    struct Caso {
        const char* nome;
        const char* tipo;
        std::function<void()> prepara;
        bool fatturaElettronica;
        QStringList stampe;
        int32_t regalo; // mIDScontrinoRegalo afterwards, from 5
    };
    // Goods of 2,00 paid by a voucher of 5,00: the difference is a new voucher.
    const auto scambio = [] {
        // The total of each row is quantity times price: 1 x 2,00 for the goods and -1 x 5,00 for
        // the voucher. The sale adds up to -3,00, which is what the new voucher is for.
        RigaVendita merce;
        merce.codice = QStringLiteral("A1");
        merce.quantita = 1;
        merce.prezzo = merce.totale = Currency::fromInt(2);
        merce.reparto = 0;
        RigaVendita buono;
        buono.numeroBuono = QStringLiteral("5");
        buono.quantita = -1;
        buono.prezzo = Currency::fromInt(5);
        buono.totale = Currency::fromInt(-5);
        buono.reparto = 0;
        return std::vector<RigaVendita>{merce, buono};
    };
    // The preparations that use the sale reach it through the fixture when they run, not when the
    // table is built, so they act on the new sale the loop has just created for their case.
    const std::vector<Caso> casi = {
        {"receipt: nothing printed", "S", [] {}, false, {}, 5},
        {"receipt with gift receipts on keeps its id", "S", [] { ini("SCONTRINOREGALO", "1"); }, false, {}, 77},
        {"receipt with kitchen tickets", "S", [] { impostazione("Global", "ScontriniComanda", "1"); }, false,
         {"comande 77"}, 5},
        {"receipt in kitchen-ticket mode", "S", [&] { vendita->setModo(ModoVendita::Comanda, true); }, false,
         {"comande 77"}, 5},
        {"invoice through its report, no e-invoice for a store without it", "F", [] { gAzFEAbil = false; }, true,
         {"fattura 77 0"}, 5},
        {"invoice on the register, with its electronic invoice", "F",
         [] {
             // Both conditions hold here, the shop's flag and the one of the saved sale, so the
             // electronic invoice goes out, and before the print. The setting changes the last
             // argument of the print from 0 to 1.
             gAzFEAbil = true;
             impostazione("RDC", "FatturaSuRegistratore", "1");
         },
         true, {"fe 77 0", "fattura 77 1"}, 5},
        {"invoice whose e-invoice flag is off", "F", [] { gAzFEAbil = true; }, false, {"fattura 77 0"}, 5},
        {"invoice on the serial printer of tax receipts", "F",
         [] {
             gRicevutaFiscale = true;
             gPortaRicevutaFiscale = 3;
         },
         false, {"fattura seriale 77 porta 3 copie 2 1"}, 5},
        {"credit note", "N", [] { impostazione("RDC", "FatturaSuRegistratore", "1"); }, false, {"nota 77 1"}, 5},
        {"return voucher", "B", [] {}, false, {"buono 77"}, 5},
        {"a refund on an RT register: the register printed it", "B", [] { gModoRT = true; }, false, {}, 5},
        {"a return in non-fiscal mode on an RT register: a voucher nothing else prints", "B",
         [&] {
             // Non-fiscal mode is what separates this case from the one before: with the register
             // mode on in both, the voucher is printed here and not there.
             gModoRT = true;
             vendita->setModo(ModoVendita::NonFiscale, true);
             vendita->rScontrino = 3;
         },
         false, {"buono 77"}, 5},
        {"an exchange on an RT register: the new voucher printed", "B",
         [&] {
             gModoRT = true;
             vendita->caricaRighe(scambio());
         },
         false, {"buono 77"}, 5},
        {"tax receipt: two copies, then the copy on the plain printer", "R",
         [] {
             // The first print goes to port 3 in two copies. The extra copy flag adds a second
             // print, of one copy, on port 4.
             gRicevutaFiscale = true;
             gPortaRicevutaFiscale = 3;
             gPortaRicevutaNonFiscale = 4;
             gCopiaNonFiscale = true;
         },
         false, {"ricevuta 77 porta 3 copie 2 1", "ricevuta 77 porta 4 copie 1 1"}, 5},
        {"tax receipt in non-fiscal mode: both on the plain printer", "R",
         [&] {
             // Port 3 is set but must not be used: in non-fiscal mode the first print moves to
             // port 4 and drops from two copies to one, and the extra copy follows as usual.
             gRicevutaFiscale = true;
             gPortaRicevutaFiscale = 3;
             gPortaRicevutaNonFiscale = 4;
             gCopiaNonFiscale = true;
             vendita->setModo(ModoVendita::NonFiscale, true);
         },
         false, {"ricevuta 77 porta 4 copie 1 1", "ricevuta 77 porta 4 copie 1 1"}, 5},
        {"suspended sale: nothing", "V", [] { ini("SCONTRINOREGALO", "1"); }, false, {}, 5},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // A new sale for each case, because the modes and rows set by one preparation would
        // otherwise carry over to the next.
        vendita = std::make_unique<Vendita>(conn());
        // The starting value differs from the saved id 77, so the check afterwards can tell an id
        // left alone (5) from one replaced by the sale just saved (77).
        vendita->mIDScontrinoRegalo = 5;
        stampe.clear();
        schermo = {};
        // Global flags, the ini file and the settings table outlast a case, so everything a
        // preparation may turn on is turned off first. The preparation must come after this block,
        // or its changes would be undone.
        gModoRT = false;
        gAzFEAbil = false;
        gRicevutaFiscale = false;
        gCopiaNonFiscale = false;
        gPortaRicevutaFiscale = 0;
        gPortaRicevutaNonFiscale = 0;
        ini("SCONTRINOREGALO", "0");
        impostazione("Global", "ScontriniComanda", "0");
        impostazione("RDC", "FatturaSuRegistratore", "0");
        c.prepara();
        DopoSalvataggio(*vendita, QString::fromLatin1(c.tipo), VenditaSalvata{77, c.fatturaElettronica}, schermo);
        EXPECT_EQ(stampe, c.stampe);
        EXPECT_EQ(vendita->mIDScontrinoRegalo, c.regalo);
        // One reset is expected in every case, including those that print nothing.
        EXPECT_EQ(schermo.volte, 1);
    }
    // This flag is not among those the TearDown above restores, so the test clears it itself.
    gModoRT = false;
}

// An invoice without its electronic invoice, in a shop that issues them: the
// cashier is told when the customer receives none, and only then.
TEST_P(DopoSalvataggioTest, AnInvoiceWithoutItsElectronicInvoiceIsToldWhenTheCustomerGetsNone) {
    gAzFEAbil = true;
    exec(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_FATELE) VALUES (?, 'PRIV', 'Bianchi', 0), "
                        "(?, 'DITTA', 'Trattoria', 1)"),
         {gCodPV, gCodPV});
    // Sale 77 belongs to the customer whose CF_FATELE is 0 and sale 78 to the one with 1. The
    // calls below pass the same sale object, so the stored header is what links each id to its
    // customer.
    for (const auto& [id, cliente] : {std::pair{77, "PRIV"}, std::pair{78, "DITTA"}})
        exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_CF_CODPV, TV_CLIENTE) "
                            "VALUES (?, ?, 'F', ?, ?)"),
             {gCodPV, id, gCodPV, QString::fromLatin1(cliente)});
    // One message is queued for the three calls below: the first call is the one meant to use it.
    msgs.expect(QStringLiteral("Documento elettronico non emesso: il cliente non riceve fatture elettroniche"), mb::OK);
    DopoSalvataggio(*vendita, QStringLiteral("F"), VenditaSalvata{77, false}, schermo);
    // A customer who receives them, left without one by the shop's settings.
    DopoSalvataggio(*vendita, QStringLiteral("F"), VenditaSalvata{78, false}, schermo);
    // A shop without electronic invoices.
    gAzFEAbil = false;
    DopoSalvataggio(*vendita, QStringLiteral("F"), VenditaSalvata{77, false}, schermo);
    // The missing electronic invoice does not hold back the paper one: all three calls print.
    EXPECT_EQ(stampe, (QStringList{"fattura 77 0", "fattura 78 0", "fattura 77 0"}));
}

// The sale model after the reset, and what carries over to the next sale.
TEST_P(DopoSalvataggioTest, ResetLeavesTheScreenReadyAndKeepsWhatCarriesOver) {
    // Everything from here to the call gives the sale a value other than its resting one, so that
    // each check below can tell a field that was reset from one that was never touched.
    cliente(true);
    digita("A1");
    paga("5");
    vendita->setModo(ModoVendita::Fattura, true);
    vendita->setModo(ModoVendita::NonFiscale, true);
    vendita->setModo(ModoVendita::Comanda, true);
    vendita->setModo(ModoVendita::Storno, true);
    vendita->mIDOrdine = 4;
    vendita->mTavolo = QStringLiteral("7");
    vendita->mCodiceFiscale = QStringLiteral("RSSMRA80A41H501U");
    vendita->mCodiceLotteria = QStringLiteral("ABCDEFGH");
    vendita->mImportoCouponResto = euro("1");
    vendita->mIDScontrinoReso = 9;
    vendita->rScontrino = 12;
    vendita->mIDScontrinoRegalo = 3;
    gMessaggioInCorso = QStringLiteral("Vendita in corso");
    // The suspended kind prints nothing and leaves the gift receipt id alone, so what changes here
    // comes from the reset.
    DopoSalvataggio(*vendita, QStringLiteral("V"), VenditaSalvata{77, false}, schermo);

    Vendita& v = *vendita;
    EXPECT_EQ(v.numeroRighe(), 0);
    EXPECT_FALSE(v.modo(ModoVendita::Fattura) || v.modo(ModoVendita::NonFiscale) || v.modo(ModoVendita::Comanda) ||
                 v.modo(ModoVendita::Reso) || v.modo(ModoVendita::Pacchetti));
    // Storno is the one mode of those set above that survives the reset.
    EXPECT_TRUE(v.modo(ModoVendita::Storno));
    EXPECT_FALSE(v.cliente().scelto);
    EXPECT_EQ(v.cliente().esigibilitaIva, "I");
    // The payment amounts go back to a single entry, not to an empty list.
    EXPECT_EQ(v.mPagImporti.size(), 1u);
    EXPECT_EQ(v.totale(), Currency());
    EXPECT_EQ(v.mIDOrdine, 0);
    EXPECT_TRUE(v.mTavolo.isEmpty() && v.mCodiceFiscale.isEmpty() && v.mCodiceLotteria.isEmpty());
    EXPECT_EQ(v.mImportoCouponResto, Currency());
    EXPECT_EQ(v.mIDScontrinoReso, 9);
    EXPECT_EQ(v.rScontrino, 0) << "a return's receipt belongs to its sale: no later return refers to it";
    EXPECT_EQ(v.mIDScontrinoRegalo, 3);
    EXPECT_TRUE(gMessaggioInCorso.isEmpty());
    EXPECT_EQ(schermo.volte, 1);
}

// A print failing after a complete save: the sale is stored once, the error
// is shown, and the screen is reset all the same.
TEST_P(DopoSalvataggioTest, PrintFailingAfterTheSaveStillResetsTheScreen) {
    guasto = true;
    vendita->setModo(ModoVendita::Reso, true);
    digita("A2");
    paga("-3.5");
    VenditaSalvata salvata;
    // The save fills in the id that the prints need, hence the fatal assertion: without a stored
    // sale the rest would check nothing.
    ASSERT_EQ(SalvaVendita(*vendita, QStringLiteral("B"), nullptr, QString(), &salvata), EsitoSalvataggio::Salvata);
    EXPECT_EQ(salvata.idVendita, scalar("SELECT TV_ID FROM MOVIMENTI_TESTATE").toInt());
    msgs.expect("stampante guasta", mb::OK);
    DopoSalvataggio(*vendita, QStringLiteral("B"), salvata, schermo);
    // A single entry shows that the failed print was not tried again.
    EXPECT_EQ(stampe, QStringList{QStringLiteral("buono %1").arg(salvata.idVendita)});
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 1);
    EXPECT_EQ(vendita->numeroRighe(), 0);
    EXPECT_EQ(schermo.volte, 1);
}

// The table just paid is released by the sale's own save, by the bill its
// till took: freed or closed as the operator answered before the save. A
// till that holds no bill asks nothing, whatever table its tables window
// shows. A suspended sale with the same number (or named by the id) is left
// alone, and the table selection ends after the save.
TEST_P(DopoSalvataggioTest, PaidTableIsReleasedByItsOwnDocument) {
    gRistorazione = true;
    struct Caso {
        const char* nome;
        int32_t tavolo;
        int documento; // which of the three headers the bill names; -1 none
        int risposta;  // 0: nothing asked
        QStringList testate; // TV_TAVOLO|TV_STATO of what is left
        int righe;
    } casi[] = {
        {"free: the table's document and rows go", 5, 1, mb::Yes, {"5|-", "5|-"}, 1},
        {"not free: the table's document is closed", 5, 1, mb::No, {"5|-", "5|C", "5|-"}, 2},
        {"no bill taken: nothing asked, nothing changes", 5, -1, 0, {"5|-", "5|-", "5|-"}, 2},
        {"no table: nothing asked", -1, 1, 0, {"5|-", "5|-", "5|-"}, 2},
        {"a suspended sale is no bill: nothing asked, nothing freed", 5, 0, 0, {"5|-", "5|-", "5|-"}, 2},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        // A suspended sale numbered 5, the table's order, another store's.
        const std::pair<const char*, const char*> testate[] = {{"NEG1", ""}, {"NEG1", "T"}, {"ALTRO", "T"}};
        for (const auto& [pv, lettera] : testate)
            exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_TAVOLO, TV_LETDOC) VALUES (?, 'V', '5', ?)",
                 {pv, lettera});
        // The ids come back in the order of insertion, so positions 0, 1 and 2 are the suspended
        // sale, the table's order and the other store's order, as the bill index of each case
        // expects.
        const QStringList id = rows("SELECT TV_ID FROM MOVIMENTI_TESTATE ORDER BY TV_ID");
        // Only the first two headers get a row. The count of 2 therefore means nothing was
        // deleted, and 1 means the rows of one document went.
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO) VALUES ('NEG1', ?, 100, 'A'), "
             "('NEG1', ?, 100, 'A')",
             {id[0].toInt(), id[1].toInt()});
        frmKeys = {};
        frmKeys.CurTable = c.tavolo;
        // With no table selected the bill is not taken even though the case names one, which is
        // how the "no table" case ends up without a question.
        if (c.documento >= 0 && c.tavolo >= 0)
            ristorante::PrendiConto(conn(), id[c.documento].toInt(), [](db::Connection&) { return true; },
                                    frmKeys.Conto);
        if (c.risposta) msgs.expect("Il tavolo è libero?", c.risposta);
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        digita("A1");
        paga("2");
        ASSERT_EQ(SalvaVendita(*vendita, QStringLiteral("S")), EsitoSalvataggio::Salvata);
        RilasciaTavolo();
        // The filter on kind V leaves out the receipt saved just above, so the three headers
        // inserted by the test are what is compared.
        EXPECT_EQ(testi("SELECT TV_TAVOLO, TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' ORDER BY TV_ID"),
                  c.testate);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_ID IN (" + id.join(',') + ")"), c.righe);
        // The total alone would not show whose row was deleted: the one left must belong to the
        // suspended sale.
        if (c.risposta == mb::Yes && c.documento == 1) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_ID=" + id[0]), 1);
        }
        EXPECT_EQ(frmKeys.CurTable, -1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
    }
}

// The serial display's second line: paid at the left, change ending in
// column 20, empty when they do not fit; line 1 carries the total.
TEST_P(DopoSalvataggioTest, CustomerDisplayShowsTotalPaidAndChange) {
    // The line is 20 columns wide: 7 characters for the paid part, 6 for the change and 7 spaces
    // between them.
    EXPECT_EQ(rigaPagatoResto("12,50", "0,00"), "P:12,50       R:0,00");
    EXPECT_EQ(rigaPagatoResto("12,50", "0,00").size(), 20);
    // The two parts take 10 columns each and leave no room for a space, so the line is empty. In
    // the next check 11 and 8 leave exactly one space, which is enough; after that 11 and 9 fill
    // the line again.
    EXPECT_EQ(rigaPagatoResto("1.234,50", "1.000,00"), "");
    EXPECT_EQ(rigaPagatoResto("12.345,50", "100,00"), "P:12.345,50 R:100,00");
    EXPECT_EQ(rigaPagatoResto("12.345,50", "1.000,0"), "");
    gDisplaySeriale = true;
    digita("A1");
    paga("10");
    DopoSalvataggio(*vendita, QStringLiteral("V"), VenditaSalvata{77, false}, schermo);
    // Two writes are expected: the row with its subtotal, then the total with what was paid and
    // the change, 10,00 - 2,00 = 8,00.
    EXPECT_EQ(stampe, (QStringList{"Pasta di se     2,00/SUBTOTALE: 2,00", "TOTALE : 2,00/P:10,00       R:8,00"}));
}

// A row's line keeps every figure of its total: a wide total shortens the
// description, never the amount.
TEST_P(DopoSalvataggioTest, TheDisplaysRowLineKeepsTheWholeTotal) {
    struct Caso {
        const char* descrizione;
        const char* totale;
        const char* riga;
    };
    // The total ends in column 20 and the description gets at most 11 characters, even when more
    // would fit beside 12,00. A total of 9 characters and the space before it leave 10, so the
    // description loses one more letter.
    const Caso casi[] = {
        {"PANE", "1,50", "PANE            1,50"},
        {"PASTA DI SEMOLA 500G", "12,00", "PASTA DI SE    12,00"},
        {"PASTA DI SEMOLA 500G", "12.345,50", "PASTA DI S 12.345,50"},
        {"", "0,00", "                0,00"},
    };
    for (const Caso& c : casi) {
        const QString r = rigaDisplayArticolo(c.descrizione, c.totale);
        EXPECT_EQ(r, c.riga) << c.totale;
        EXPECT_EQ(r.size(), 20);
    }
}

} // namespace

// The tests above are parameterized and run through this line, once for each database engine.
BN_ON_BOTH_ENGINES(DopoSalvataggioTest);

} // namespace bn::test
