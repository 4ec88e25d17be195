#include "register/ReceiptDispatcher.h"
#include "register/drivers/demo/DEMO.h"
#include "register/drivers/demo/TotaliDemo.h"
#include "register/drivers/demo/frmScontrinoDemo.h"
#include "tests/register/RegisterFixture.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

namespace bn::test {
namespace {

class DispatcherDemoTest : public RegisterFixture {
protected:
    DEMO& demo() {
        msgs.expect(QStringLiteral("modalità RT"), mb::OK);
        reg().setModelloRegistratore(0);
        auto* d = dynamic_cast<DEMO*>(reg().driver());
        d->AzzeraRicevute();
        return *d;
    }
    FakeDriver& finto(FakeDriver::Config config = {}) {
        RegistraDriver(1, [config] { return std::make_unique<FakeDriver>(config); });
        reg().setComPort(3);
        reg().setModelloRegistratore(1);
        auto* d = dynamic_cast<FakeDriver*>(reg().driver());
        int16_t n = 1;
        ApriScontrino(n); // the first connection check of the program
        d->chiamate.clear();
        return *d;
    }
};

TEST_F(DispatcherDemoTest, WithoutARegisterNothingIsSent) {
    modo(0);
    int16_t n = 1;
    EXPECT_TRUE(ApriScontrino(n));
    EXPECT_FALSE(invia({4, 1, 2.5, 0, QStringLiteral("R1"), QStringLiteral("PANE")}));
    EXPECT_FALSE(ChiudiScontrino(n));
    EXPECT_TRUE(QDir(dataFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(DispatcherDemoTest, WholeReceiptReachesTheSimulatedRegisterInOrder) {
    modo(1);
    DEMO& d = demo();
    int16_t n = 1;
    ASSERT_TRUE(ApriScontrino(n));
    const std::vector<Record> receipt = {
        {1, 0, 0, 0, {}, QStringLiteral("LOTT1234")},
        {11, 0, 0, 0, {}, QStringLiteral("  RSSMRA80A01H501U ")},
        {7, 0, 0, 0, {}, QStringLiteral("Grazie \"amici\"")},
        {16, 0, 5.5, 0, {}, {}},
        {8, 0, 0, -5.5f, {}, {}},
        {4, 2, 1.5, 10, QStringLiteral("R3"), QStringLiteral("PANE, FRESCO")},
        {15, 2, 1.5, 10, QStringLiteral("R3"), QStringLiteral("OMAGGIO RIGA PRECEDENTE")},
        {4, 0.5f, 1.8, 0, QStringLiteral("R1"), QStringLiteral("MELE")},
        {8, 0, 0, -0.2f, {}, {}},
        {18, 0, 0.3, 0, {}, {}},
        {5, 0, 10, 0, QStringLiteral("CONTANTE"), {}},
        {5, 0, 2.5, 0, QStringLiteral("T4"), {}},
        {0},
    };
    for (const Record& r : receipt)
        EXPECT_TRUE(invia(r)) << r.codice;
    EXPECT_EQ(d.RicevuteTesto(), (QStringList{
                                     QStringLiteral("VerificaRegistratoreConnesso()"),
                                     QStringLiteral("InviaAperturaScontrino(0, LOTT1234)"),
                                     QStringLiteral("InviaCodiceFiscale(RSSMRA80A01H501U)"),
                                     QStringLiteral("InviaTesto(Grazie \"amici\")"),
                                     QStringLiteral("BuonoMonouso(5.5)"),
                                     QStringLiteral("InviaSubtotale(5.5, 0)"),
                                     QStringLiteral("InviaRiga(2, 1.5, 3, PANE, FRESCO, 0, -10)"),
                                     QStringLiteral("InviaRigaOmaggio()"),
                                     QStringLiteral("InviaRiga(0.5, 1.8, 1, MELE, 0, 0)"),
                                     QStringLiteral("InviaSubtotale(0.2, 0)"),
                                     QStringLiteral("ScontoPagare(0.3)"),
                                     QStringLiteral("InviaTotale(10, C, 0)"),
                                     QStringLiteral("InviaTotale(2.5, , 4)"),
                                     QStringLiteral("InviaChiusuraScontrino(0)"),
                                 }));
    // the simulated register numbers its receipts and reports them
    EXPECT_EQ(gNumeroUltimoScontrino, 1);
    EXPECT_EQ(gNumeroChiusura, 1);
    EXPECT_TRUE(frmScontrinoDemo::istanza().righe().join(u'\n').contains(QStringLiteral("PANE, FRESCO")));
    // The receipt window closes from its own key and opens again with the
    // next receipt.
    frmScontrinoDemo& w = frmScontrinoDemo::istanza();
    EXPECT_TRUE(w.isVisible());
    w.cmdChiudi->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(invia({1, 0}));
    EXPECT_TRUE(w.isVisible());
}

// The receipt window is a paper roll: a click in the receipts, or a
// selection, never moves where the next printed line goes, and the view
// follows the last line.
TEST_F(DispatcherDemoTest, ThePrintedLinesGoAtTheEndWhateverTheUserClicked) {
    modo(1);
    demo();
    frmScontrinoDemo& w = frmScontrinoDemo::istanza();
    w.pulisci();
    w.resize(360, 240);
    w.show();
    int16_t n = 1;
    const auto scontrino = [&](const QString& articolo) {
        ASSERT_TRUE(ApriScontrino(n));
        ASSERT_TRUE(invia({4, 1, 2.5, 0, QStringLiteral("R1"), articolo}));
        ASSERT_TRUE(invia({5, 0, 0, 0, QStringLiteral("CONTANTE"), {}}));
        ASSERT_TRUE(invia({0}));
    };
    scontrino(QStringLiteral("PRIMO"));
    const QStringList primo = w.righe();
    ASSERT_GT(primo.size(), 2);
    QTextEdit* testo = w.txtScontrino;
    // The cashier clicks on the first line, then selects a word of the second.
    testo->verticalScrollBar()->setValue(0);
    QTest::mouseClick(testo->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QTextCursor selezione = testo->textCursor();
    selezione.movePosition(QTextCursor::NextBlock);
    selezione.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    testo->setTextCursor(selezione);
    for (int i = 0; i < 6; ++i) scontrino(QStringLiteral("ARTICOLO %1").arg(i));

    const QStringList righe = w.righe();
    ASSERT_GT(righe.size(), primo.size() * 6);
    EXPECT_EQ(righe.mid(0, primo.size()).join('\n').toStdString(), primo.join('\n').toStdString())
        << "the first receipt is whole, nothing inside it";
    // Each receipt's lines stand together, in the order printed.
    QStringList articoli;
    for (const QString& r : righe)
        if (r.contains(QLatin1String("PRIMO")) || r.contains(QLatin1String("ARTICOLO"))) articoli << r.trimmed();
    ASSERT_EQ(articoli.size(), 7) << righe.join("\n").toStdString();
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(articoli[i + 1].startsWith(QStringLiteral("ARTICOLO %1").arg(i))) << i;
    EXPECT_EQ(righe.mid(righe.size() - primo.size()).join('|').count(QLatin1String("TOTALE")),
              primo.join('|').count(QLatin1String("TOTALE")))
        << "the last receipt ends the roll";
    QScrollBar* barra = testo->verticalScrollBar();
    EXPECT_GT(barra->maximum(), 0);
    EXPECT_EQ(barra->value(), barra->maximum()) << "the view shows the last line";
}

// The day's cash total is what stayed in the drawer: change given back is
// not takings, and a payment of 0 pays what is still due.
TEST_F(DispatcherDemoTest, ChangeIsTakenOffTheDaysCash) {
    modo(1);
    demo();
    const struct {
        const char* name;
        std::vector<Record> pagamenti;
        const char* contante;
        const char* bancomat;
    } cases[] = {
        {"cash with change", {{5, 0, 20, 0, QStringLiteral("CONTANTE")}}, "9.58", "0"},
        {"exact cash", {{5, 0, 9.58, 0, QStringLiteral("CONTANTE")}}, "9.58", "0"},
        {"card then cash with change",
         {{5, 0, 5, 0, QStringLiteral("BANCOMAT")}, {5, 0, 10, 0, QStringLiteral("CONTANTE")}},
         "4.58",
         "5"},
        {"zero pays the rest", {{5, 0, 0, 0, QStringLiteral("CONTANTE")}}, "9.58", "0"},
        {"card then zero cash",
         {{5, 0, 3, 0, QStringLiteral("BANCOMAT")}, {5, 0, 0, 0, QStringLiteral("CONTANTE")}},
         "6.58",
         "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        totali_demo::chiusuraFiscale();
        int16_t n = 1;
        ASSERT_TRUE(ApriScontrino(n));
        ASSERT_TRUE(invia({1, 0}));
        ASSERT_TRUE(invia({4, 1, 9.58, 0, QStringLiteral("R1"), QStringLiteral("PASTA")}));
        for (const Record& r : c.pagamenti)
            ASSERT_TRUE(invia(r));
        ASSERT_TRUE(invia({0}));
        EXPECT_EQ(totali_demo::pagamento(QStringLiteral("CONTANTE")).toDecimalText(),
                  QString::fromLatin1(c.contante));
        EXPECT_EQ(totali_demo::pagamento(QStringLiteral("BANCOMAT")).toDecimalText(),
                  QString::fromLatin1(c.bancomat));
    }
}

TEST_F(DispatcherDemoTest, NonFiscalDocumentIsOpenedAndClosedAsSuch) {
    modo(1);
    DEMO& d = demo();
    EXPECT_TRUE(invia({1, -1}));
    EXPECT_TRUE(invia({7, 0, 0, 0, {}, QStringLiteral("COMANDA TAVOLO 4")}));
    EXPECT_TRUE(invia({0}));
    EXPECT_TRUE(invia({1, -0.5f})); // the whole part of -0.5 is -1
    EXPECT_TRUE(invia({0}));
    EXPECT_TRUE(invia({1, 0}));
    EXPECT_TRUE(invia({0}));
    EXPECT_EQ(
        d.RicevuteTesto(),
        (QStringList{
            QStringLiteral("VerificaRegistratoreConnesso()"), QStringLiteral("InviaAperturaScontrinoNF(0)"),
            QStringLiteral("InviaTesto(COMANDA TAVOLO 4)"), QStringLiteral("InviaChiusuraScontrinoNF(0)"),
            QStringLiteral("InviaAperturaScontrinoNF(0)"), QStringLiteral("InviaChiusuraScontrinoNF(0)"),
            QStringLiteral("InviaAperturaScontrino(0, )"), QStringLiteral("InviaChiusuraScontrino(0)")}));
}

TEST_F(DispatcherDemoTest, EachOperationCodeCallsItsRegisterOperation) {
    modo(1);
    gModoRT = true;
    FakeDriver& d = finto();
    const struct {
        Record record;
        const char* call; // nullptr: nothing reaches the driver
        bool result;
    } cases[] = {
        {{2}, "InviaChiusuraFiscale()", true},
        {{3}, "InviaGiornaleIVA()", true},
        {{6}, "InviaAperturaCassetto()", true},
        {{9}, nullptr, true},
        {{10, 0, 0, 0, {}, QStringLiteral("BAR SPORT|VIA ROMA 1")},
         "InviaIntestazione(BAR SPORT|VIA ROMA 1)",
         true},
        // The driver offers barcodes, whatever its model number.
        {{12, 0, 0, 0, {}, QStringLiteral("0012345678905")}, "InviaBarcode(0012345678905)", true},
        {{13, 7, 12, 0, {}, QStringLiteral("2021-03-05")}, "AnnullaDocumento(2021-03-05, 12, 7, 0, )", true},
        {{14, 7, 12, 0, {}, QStringLiteral("2021-03-05")},
         "InviaAperturaPraticaReso(2021-03-05, 12, 7, )",
         true},
        {{17, 0, 4, 0, {}, {}}, "StornoAcconto(4)", true},
        {{19}, nullptr, true},
        {{-1}, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.codice);
        d.chiamate.clear();
        EXPECT_EQ(invia(c.record), c.result);
        EXPECT_EQ(d.chiamate, c.call ? QStringList{QString::fromLatin1(c.call)} : QStringList());
    }
}

TEST_F(DispatcherDemoTest, PaymentNamesBecomePaymentKinds) {
    modo(1);
    FakeDriver& d = finto();
    const struct {
        const char* name;
        const char* call;
    } cases[] = {{"CONTANTE", "InviaTotale(1, C, 0)"},  {"CARTACREDITO", "InviaTotale(1, R, 0)"},
                 {"BANCOMAT", "InviaTotale(1, B, 0)"},  {"CREDITO", "InviaTotale(1, N, 0)"},
                 {"ASSEGNI", "InviaTotale(1, A, 0)"},   {"BUONOPASTO", "InviaTotale(1, P, 0)"},
                 {"PREPAGATO", "InviaTotale(1, S, 0)"}, {"CM", "InviaTotale(1, CM, 0)"},
                 {"CS", "InviaTotale(1, CS, 0)"},       {"CF", "InviaTotale(1, CF, 0)"},
                 {"SN", "InviaTotale(1, SN, 0)"},       {"TR", "InviaTotale(1, TR, 0)"},
                 {"T4", "InviaTotale(1, , 4)"},         {"T12", "InviaTotale(1, , 12)"},
                 {"contante", "InviaTotale(1, , 0)"}};
    for (const auto& c : cases) {
        d.chiamate.clear();
        invia({5, 0, 1, 0, QString::fromLatin1(c.name)});
        EXPECT_EQ(d.chiamate, QStringList{QString::fromLatin1(c.call)}) << c.name;
    }
}

TEST_F(DispatcherDemoTest, TextIsPreparedInTheCallersVariable) {
    modo(1);
    FakeDriver& d = finto();
    int16_t n = 1;
    float q = 1;
    Currency p = Currency::fromInt(1);
    float s = 0;
    QString code = QStringLiteral("R1");
    int32_t op = 4;
    QString text = QStringLiteral("  \"PANE\" integrale  \r\nseconda riga");
    ScriviRigaScontrino(n, q, p, s, code, op, text);
    EXPECT_EQ(text, QStringLiteral("PANE integrale"));
    op = 7;
    text = QStringLiteral(" \"citazione\"\nrestante\rtaglio");
    ScriviRigaScontrino(n, q, p, s, code, op, text);
    EXPECT_EQ(d.chiamate.last(), QStringLiteral("InviaTesto( \"citazione\" restante)"));
    EXPECT_EQ(text, QStringLiteral("cambiato dal driver")); // and what the driver changes reaches the caller
}

TEST_F(DispatcherDemoTest, RegisterRefusalsAndFailuresReachTheCaller) {
    modo(1);
    FakeDriver::Config config;
    config.risposte[QStringLiteral("InviaChiusuraScontrino")] = 60;
    config.guasti << QStringLiteral("InviaTesto");
    config.nonOfferte << QStringLiteral("ScontoPagare");
    finto(config);
    EXPECT_FALSE(invia({0}));
    EXPECT_EQ(UltimoEsitoRegistratore(), 60);
    EXPECT_THROW(invia({7, 0, 0, 0, {}, QStringLiteral("x")}), RuntimeError);
    msgs.expect(QStringLiteral("Sconto a pagare: funzione non supportata!"), mb::OK);
    EXPECT_FALSE(invia({18, 0, 1}));
    EXPECT_EQ(UltimoEsitoRegistratore(), rdc::NonSupportato);
    EXPECT_TRUE(invia({1}));
    EXPECT_EQ(UltimoEsitoRegistratore(), 0);
}

// A document that fails half-way leaves its receipt open on the register.
// A driver that can cancel it does so when the document is dropped; with one
// that cannot, the receipt is noted and the next document is refused (200)
// without a record reaching the register, until the operator says it was
// closed on the printer.
TEST_F(DispatcherDemoTest, AReceiptLeftOpenHoldsTheNextDocumentUntilClosed) {
    modo(1);
    FakeDriver::Config annulla;
    annulla.risposte[QStringLiteral("InviaTesto")] = 3;
    FakeDriver& a = finto(annulla);
    EXPECT_TRUE(invia({1}));
    EXPECT_FALSE(invia({7, 0, 0, 0, {}, QStringLiteral("x")}));
    EXPECT_FALSE(AbbandonaScontrino(QStringLiteral("stampa di prova")));
    EXPECT_EQ(a.chiamate.last(), QStringLiteral("AnnullaScontrinoAperto()"));
    EXPECT_TRUE(ScontrinoRimastoAperto().isEmpty());

    FakeDriver::Config senza = annulla;
    senza.nonOfferte << QStringLiteral("AnnullaScontrinoAperto");
    FakeDriver& d = finto(senza);
    EXPECT_TRUE(invia({1}));
    EXPECT_FALSE(invia({7, 0, 0, 0, {}, QStringLiteral("x")}));
    EXPECT_TRUE(AbbandonaScontrino(QStringLiteral("stampa di prova")));
    EXPECT_TRUE(ScontrinoRimastoAperto().contains(QStringLiteral("stampa di prova")));
    d.chiamate.clear();
    msgs.expect(QStringLiteral("stampa di prova"), mb::No);
    EXPECT_FALSE(invia({1}));
    EXPECT_EQ(UltimoEsitoRegistratore(), rdc::NonPronto);
    EXPECT_TRUE(d.chiamate.filter(QStringLiteral("InviaApertura")).isEmpty()) << d.chiamate.join(u'\n').toStdString();
    msgs.expect(QStringLiteral("stampa di prova"), mb::Yes);
    EXPECT_TRUE(invia({1}));
    EXPECT_TRUE(ScontrinoRimastoAperto().isEmpty());
    EXPECT_TRUE(invia({0}));
    EXPECT_FALSE(AbbandonaScontrino()) << "a document closed whole leaves nothing open";
}

// A void the register carried out may be answered with 1000 instead of 0:
// for the void that is done, and a whole document that leaves nothing open;
// for any other record it is an answer like any other that is not 0.
TEST_F(DispatcherDemoTest, AVoidAnsweredAsDoneIsDone) {
    modo(1);
    gModoRT = true;
    FakeDriver::Config config;
    for (const char* op : {"AnnullaDocumento", "InviaAperturaPraticaReso", "InviaTesto"})
        config.risposte[QString::fromLatin1(op)] = rdc::AnnulloFatto;
    config.nonOfferte << QStringLiteral("AnnullaScontrinoAperto");
    FakeDriver& d = finto(config);
    const struct {
        Record record;
        bool fatto;
        bool aperto; // a receipt may have been left open
    } casi[] = {
        {{13, 7, 12, 0, {}, QStringLiteral("05/03/2026")}, true, false},
        {{14, 7, 12, 0, {}, QStringLiteral("05/03/2026")}, false, false},
        {{7, 0, 0, 0, {}, QStringLiteral("x")}, false, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.record.codice);
        EXPECT_EQ(invia(c.record), c.fatto);
        EXPECT_EQ(UltimoEsitoRegistratore(), rdc::AnnulloFatto);
        EXPECT_EQ(AbbandonaScontrino(), c.aperto);
        if (c.aperto) {
            msgs.expect(QStringLiteral("rimasto aperto"), mb::Yes);
            EXPECT_TRUE(ConfermaScontrinoChiuso());
        }
    }
    EXPECT_EQ(d.chiamate.filter(QStringLiteral("AnnullaDocumento(2026-03-05, 12, 7")).size(), 1)
        << d.chiamate.join(u'\n').toStdString();
}

TEST_F(DispatcherDemoTest, RegisterThatDoesNotAnswerRefusesTheDocument) {
    modo(1);
    FakeDriver::Config config;
    config.risposte[QStringLiteral("VerificaRegistratoreConnesso")] = 60;
    FakeDriver& d = finto(config);
    int16_t n = 1;
    EXPECT_FALSE(ApriScontrino(n));
    EXPECT_EQ(gFileScontrino, 1);
    d.chiamate.clear();
    EXPECT_TRUE(invia({6})); // the check is not made again
    EXPECT_EQ(d.chiamate, QStringList{QStringLiteral("InviaAperturaCassetto()")});

    impostaRegisterHost(nullptr); // no front to ask
    EXPECT_FALSE(ApriScontrino(n));
    impostaRegisterHost(host.get());
}

TEST_F(DispatcherDemoTest, WebServiceModelGetsAFreshFrontBeforeEachDocument) {
    modo(1);
    RegistraDriver(30, [] { return std::make_unique<FakeDriver>(); });
    reg().fNoTest = true;
    reg().setModelloRegistratore(30);
    const RegCassa* before = &reg();
    int16_t n = 1;
    EXPECT_TRUE(ApriScontrino(n));
    EXPECT_NE(&reg(), before);
    EXPECT_EQ(reg().ModelloRegistratore(), 30);
    EXPECT_FALSE(reg().fNoTest); // its other properties keep their defaults
    EXPECT_EQ(dynamic_cast<FakeDriver*>(reg().driver())->chiamate,
              (QStringList{QStringLiteral("VerificaRegistratoreConnesso()"),
                           QStringLiteral("VerificaRegistratoreConnesso()")}));
}

} // namespace
} // namespace bn::test
