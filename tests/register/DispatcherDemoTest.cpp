#include "register/ReceiptDispatcher.h"
#include "register/drivers/demo/DEMO.h"
#include "register/drivers/demo/TotaliDemo.h"
#include "register/drivers/demo/frmScontrinoDemo.h"
#include "tests/register/RegisterFixture.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <sys/stat.h>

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

// The day holds only receipts that closed, each whole with its number: one
// whose rows and payments went and whose close never came (the program
// stopped) leaves the day as it was, and the receipt numbers go on from the
// day's last one when the register starts again, as a real one counts until
// its closure.
TEST_F(DispatcherDemoTest, OnlyClosedReceiptsReachTheDayAndTheNumbersGoOnAcrossStarts) {
    modo(1);
    totali_demo::chiusuraFiscale();
    const auto vendita = [](bool chiusa) {
        int16_t n = 1;
        ASSERT_TRUE(ApriScontrino(n));
        ASSERT_TRUE(invia({1, 0}));
        ASSERT_TRUE(invia({4, 1, 9.58, 0, QStringLiteral("R1"), QStringLiteral("PASTA")}));
        ASSERT_TRUE(invia({5, 0, 10, 0, QStringLiteral("CONTANTE")}));
        if (chiusa) {
            ASSERT_TRUE(invia({0}));
        }
    };
    demo();
    vendita(true);
    vendita(true);
    EXPECT_EQ(totali_demo::ultimoScontrino(), 2);
    // The third never closes: the register goes with the program, and a new
    // one starts.
    vendita(false);
    finto();
    demo();
    EXPECT_EQ(totali_demo::reparto(1).toDecimalText(), "19.16");
    EXPECT_EQ(totali_demo::pagamento(QStringLiteral("CONTANTE")).toDecimalText(), "19.16");
    vendita(true);
    EXPECT_EQ(totali_demo::ultimoScontrino(), 3);
    EXPECT_EQ(gNumeroUltimoScontrino, 3);
    EXPECT_EQ(totali_demo::reparto(1).toDecimalText(), "28.74");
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

// The simulated register computes what a real one would: a row's
// percentage comes with the drivers' sign (above 0 a discount), a subtotal
// discount lowers the departments of its rows, a single-use voucher comes
// off what is due, a refund takes its goods and its money out of the day,
// and a non-fiscal document is not in it. Its receipt and its day totals
// agree with the sale the till stored.
TEST_F(DispatcherDemoTest, TheReceiptAndTheDayTotalsAreWhatTheRegisterTook) {
    modo(1);
    demo();
    const auto apertura = Record{1, 0};
    const auto contanti = [](double importo) { return Record{5, 0, importo, 0, QStringLiteral("CONTANTE")}; };
    const struct {
        const char* nome;
        std::vector<Record> records;
        QStringList stampate; // lines of the receipt, blanks squeezed
        std::array<const char*, 3> reparti; // the day's change in departments 1, 2 and 3
        const char* contante;
        const char* bancomat;
    } casi[] = {
        {"a row with a surcharge of 10%",
         {apertura, {4, 1, 3.29, 10, QStringLiteral("R1"), QStringLiteral("PANE")}, contanti(0), {0}},
         {"1 x 3,29 R1 3,62", "MAGGIORAZIONE 10%", "CONTANTI 3,62", "TOTALE 3,62"},
         {"3.62", "0", "0"}, "3.62", "0"},
        {"a row with a discount of 10%",
         {apertura, {4, 1, 3.29, -10, QStringLiteral("R1"), QStringLiteral("PANE")}, contanti(0), {0}},
         {"1 x 3,29 R1 2,96", "SCONTO 10%", "TOTALE 2,96"},
         {"2.96", "0", "0"}, "2.96", "0"},
        {"a void",
         {apertura, {4, 2, 1.29, 0, QStringLiteral("R1"), QStringLiteral("PASTA")},
          {4, -1, 1.29, 0, QStringLiteral("R1"), QStringLiteral("PASTA")}, contanti(0), {0}},
         {"STORNO PASTA", "-1 x 1,29 R1 -1,29", "TOTALE 1,29"},
         {"1.29", "0", "0"}, "1.29", "0"},
        {"a subtotal discount shared by the departments",
         {apertura, {4, 1, 30, 0, QStringLiteral("R1"), QStringLiteral("A")},
          {4, 1, 10, 0, QStringLiteral("R2"), QStringLiteral("B")}, {8, 0, 0, -4}, contanti(36), {0}},
         {"SUBTOTALE 36,00", "TOTALE 36,00"},
         {"27", "9", "0"}, "36", "0"},
        {"a single-use voucher paying it all",
         {apertura, {4, 1, 50, 0, QStringLiteral("R2"), QStringLiteral("BORSA")}, {16, 1, 50}, contanti(0), {0}},
         {"BUONO MONOUSO -50,00", "CONTANTI 0,00", "TOTALE 0,00"},
         {"0", "50", "0"}, "0", "0"},
        {"a single-use voucher paying part, change in cash",
         {apertura, {4, 1, 50, 0, QStringLiteral("R2"), QStringLiteral("BORSA")}, {16, 1, 30}, contanti(50), {0}},
         {"CONTANTI 50,00", "TOTALE 20,00", "RESTO 30,00"},
         {"0", "50", "0"}, "20", "0"},
        {"a single-use voucher, card then the rest",
         {apertura, {4, 1, 50, 0, QStringLiteral("R2"), QStringLiteral("BORSA")}, {16, 1, 30},
          {5, 0, 5, 0, QStringLiteral("BANCOMAT")}, contanti(0), {0}},
         {"BANCOMAT 5,00", "CONTANTI 15,00", "TOTALE 20,00"},
         {"0", "50", "0"}, "15", "5"},
        {"a receipt of 0,00 paid 1,00 in cash gives it all back as change",
         {apertura, {4, 1, 1.29, 0, QStringLiteral("R1"), QStringLiteral("PASTA")},
          {4, -1, 1.29, 0, QStringLiteral("R1"), QStringLiteral("PASTA")}, contanti(1), {0}},
         {"CONTANTI 1,00", "TOTALE 0,00", "RESTO 1,00"},
         {"0", "0", "0"}, "0", "0"},
        {"a refund of 5,00",
         {{14, 7, 12, 0, {}, QStringLiteral("2024-05-02")}, {4, 1, 5, 0, QStringLiteral("R3"), QStringLiteral("VINO")},
          contanti(5), {0}},
         {"RESO SU SCONTRINO 12 CHIUSURA 7 DEL 02/05/2024", "1 x 5,00 R3 -5,00", "CONTANTI -5,00", "TOTALE -5,00"},
         {"0", "0", "-5"}, "-5", "0"},
        {"a pre-bill is not in the day",
         {{1, -1}, {4, 2, 5, 0, QStringLiteral("R1"), QStringLiteral("PIZZA")}, {5}, {0}},
         {"DOCUMENTO NON FISCALE", "PIZZA", "FINE DOCUMENTO NON FISCALE"},
         {"0", "0", "0"}, "0", "0"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const Currency reparti[] = {totali_demo::reparto(1), totali_demo::reparto(2), totali_demo::reparto(3)};
        const Currency contante = totali_demo::pagamento(QStringLiteral("CONTANTE"));
        const Currency bancomat = totali_demo::pagamento(QStringLiteral("BANCOMAT"));
        frmScontrinoDemo::istanza().pulisci();
        int16_t n = 1;
        ASSERT_TRUE(ApriScontrino(n));
        for (const Record& r : c.records)
            ASSERT_TRUE(invia(r)) << r.codice;
        QStringList stampate;
        for (const QString& r : frmScontrinoDemo::istanza().righe()) stampate << r.simplified();
        for (const QString& attesa : c.stampate)
            EXPECT_TRUE(stampate.contains(attesa)) << attesa.toStdString() << "\n"
                                                   << stampate.join('\n').toStdString();
        EXPECT_EQ(stampate.filter(QStringLiteral("RESTO")).isEmpty(), !c.stampate.join('|').contains("RESTO"));
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ((totali_demo::reparto(r + 1) - reparti[r]).toDecimalText(), QString::fromLatin1(c.reparti[r]))
                << "department " << r + 1;
        EXPECT_EQ((totali_demo::pagamento(QStringLiteral("CONTANTE")) - contante).toDecimalText(),
                  QString::fromLatin1(c.contante));
        EXPECT_EQ((totali_demo::pagamento(QStringLiteral("BANCOMAT")) - bancomat).toDecimalText(),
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
        // A sale row with an amount off: the driver gets the amount, no percentage.
        {{20, 3, 1.29, -1.29f, QStringLiteral("R1"), QStringLiteral("PASTA")},
         "InviaRiga(3, 1.29, 1, PASTA, 1.29, 0)",
         true},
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
    // The usual desktop's umask, so that a note made as it leaves files would show.
    struct Umask {
        mode_t prima = ::umask(022);
        ~Umask() { ::umask(prima); }
    } umask;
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
    // As open as the data folder, here its user's alone.
    EXPECT_EQ(QFile::permissions(dataFolder() + QStringLiteral("scontrinoaperto1.txt")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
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
