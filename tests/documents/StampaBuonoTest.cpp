// Return vouchers: their report fields on the shipped definition, their
// register text through the exchange file and through register drivers, and
// their PDF.
#include "tests/documents/DocumentiFixture.h"

#include "documents/StampaBuono.h"
#include "documents/TestoRegistratore.h"
#include "documents/frmStampaBuono.h"
#include "documents/frmStampaDocumento.h"

#include "components/vistora/frmReport.h"
#include "register/ModelTable.h"
#include "register/drivers/demo/DEMO.h"
#include "base/SystemMessageBox.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegCassa.h"
#include "register/RegisterConfig.h"
#include "register/RegisterHost.h"
#include "base/RuntimeError.h"
#include "widgets/stMultiButton.h"
#include "tests/register/RegisterFakes.h"
#include "tests/support/TestProcesses.h"

#include <QPrinter>
#include <QProcess>
#include <QTimer>

namespace bn::test {
namespace {

// The voucher's events answered by its field handlers, written down as
// "event FIELD=value".
class EventiBuono : public vistora::ReportEvents {
public:
    // Replaces the setter of the given fields with one that notes the value and then passes it on
    // to the engine, so the layout goes on as usual. The setter keeps this object's address: campi
    // must not print again after it is gone, unless a new EventiBuono has taken over.
    explicit EventiBuono(CampiBuono& campi) : m_campi(campi) {
        m_campi.imposta = [this](const QString& v, const QString& c, vistora::Section* s) {
            // Gives lines such as "lasttail TOTBUONO=15,00".
            righe << m_evento + QLatin1Char(' ') + c + QLatin1Char('=') + v;
            vistora::ReportEngine::setFieldValue(v, c, s);
        };
    }
    void BeforePrintStart(std::shared_ptr<vistora::Head>& h, std::shared_ptr<vistora::Tail>&) override {
        // Set before the handler runs, because the setter reads it for each field the handler
        // sends.
        m_evento = QStringLiteral("start");
        m_campi.inizio(*h);
    }
    // The voucher has no handler for the header or for the tails before the last page, so nothing
    // is noted there.
    void BeforePrintHeader(vistora::Head&) override {}
    void BeforePrintTail(vistora::Tail&) override {}
    void BeforePrintLastTail(vistora::Tail& t) override {
        m_evento = QStringLiteral("lasttail");
        m_campi.piedeUltimaPagina(t);
    }
    void BeforePrintBodyLine(vistora::Body& b, bool& fine) override {
        m_evento = QStringLiteral("line");
        // The handler sets fine when the body has no further line; that call is noted as well, so
        // a test can count how often the body ended.
        m_campi.rigaCorpo(b, fine);
        if (fine) righe << QStringLiteral("line <fine>");
    }
    QStringList righe;

private:
    CampiBuono& m_campi;
    QString m_evento;
};

// Loads one voucher from the test database and lays it out without a printer. The register model
// and the choice between register and report are globals, saved in SetUp and restored in TearDown
// so that one test does not steer the next.
class StampaBuonoTest : public DocumentiTest {
protected:
    void SetUp() override {
        DocumentiTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_suSF = gStampaBuonoSuSF;
        m_modello = gModelloRDC;
        // Model 0 is the starting point for the tests, with a text 30 characters wide.
        gModelloRDC = 0;
        AbbandonaScontrino();
    }
    void TearDown() override {
        AbbandonaScontrino();
        gStampaBuonoSuSF = m_suSF;
        gModelloRDC = m_modello;
        DocumentiTest::TearDown();
    }
    // Reads the voucher's record, then its rows in two calls: true loads the returned articles
    // with their total, false the purchased ones. The layout and the register text both start from
    // these fields.
    void prepara(CampiBuono& campi) {
        campi.conn = &conn();
        ASSERT_TRUE(LeggiRecordDocumento(conn(), QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_ID=?"),
                                         {buono}, campi.record));
        ASSERT_TRUE(CaricaRigheBuono(conn(), kNegozio, buono, true, campi.resi, campi.totaleReso));
        ASSERT_TRUE(CaricaRigheBuono(conn(), kNegozio, buono, false, campi.acquistati, campi.totaleAcquistato));
    }
    QStringList campiStampati(CampiBuono& campi) {
        EventiBuono eventi(campi);
        vistora::ReportEngine engine;
        // Takes the drawing in place of a printer; what counts here is the list of fields gathered
        // by eventi.
        vistora::RecordingSurface surface;
        engine.File = QStringLiteral(BN_DOCUMENTS_MODELLI "/buonoreso.mod");
        engine.ReadDefinitionFile();
        // Clears what an earlier layout left in the fields. Without it a second run on the same
        // campi could start from used counters and totals.
        campi.azzera();
        engine.layOut(surface, eventi);
        return eventi.righe;
    }
    // Closes the voucher window as soon as it waits for its question.
    static void rispondiNo(frmStampaBuono& w) {
        // The click is queued with a zero timer instead of being made inside the signal, so it
        // arrives when the event loop next runs and the window is already waiting.
        QObject::connect(&w, &frmStampaBuono::attendeRisposta, &w,
                         [&w] { QTimer::singleShot(0, &w, [&w] { w.cmdAnnulla->click(); }); });
    }
    bool m_suSF = false;
    int16_t m_modello = 0;
};

TEST_P(StampaBuonoTest, AVoucherHandsOverTheFieldsOfItsGoldenTable) {
    CampiBuono campi;
    prepara(campi);
    // Returned goods count as negative and purchases as positive: -18 and 3 leave a voucher worth
    // 15,00.
    EXPECT_EQ(campi.totaleReso, Currency::fromDouble(-18));
    EXPECT_EQ(campi.totaleAcquistato, Currency::fromDouble(3));
    const QStringList r = campiStampati(campi);
    const QByteArray testo = r.join(QLatin1Char('\n')).toUtf8() + '\n';
    // Comes before the comparison, so a run asked to write the golden file then reads back what it
    // has just written.
    scriviGoldenSeRichiesto(QStringLiteral("buono_campi.txt"), testo);
    EXPECT_EQ(testo, leggiGolden(QStringLiteral("buono_campi.txt")));
    // A second run prints the same lines, totals and value.
    EXPECT_EQ(campiStampati(campi), r);
}

TEST_P(StampaBuonoTest, TheBodyWalkCopesWithEmptyGroups) {
    struct Caso {
        const char* nome;
        bool senzaResi, senzaAcquisti;
        int righeCorpo; // N + M + 5
        const char* valore;
    };
    // Two returned rows, one purchased row and five fixed lines make 8 body lines; without
    // purchases they are 7, without returns 6. Clearing a list leaves its loaded total as it was,
    // yet the expected value follows the rows: 18 - 3 = 15, 18, and -3. TOTBUONO must therefore
    // come from the rows and not from those totals.
    for (const Caso& c : {Caso{"tutto", false, false, 2 + 1 + 5, "15,00"}, Caso{"senza acquisti", false, true, 2 + 5, "18,00"},
                          Caso{"senza resi", true, false, 1 + 5, "-3,00"}}) {
        SCOPED_TRACE(c.nome);
        CampiBuono campi;
        prepara(campi);
        if (c.senzaResi) campi.resi.clear();
        if (c.senzaAcquisti) campi.acquistati.clear();
        const QStringList r = campiStampati(campi);
        // CODART is sent for the fixed lines too, so counting it counts the whole body.
        EXPECT_EQ(r.filter(QStringLiteral("line CODART=")).size(), c.righeCorpo);
        EXPECT_EQ(r.filter(QStringLiteral("line <fine>")).size(), 1);
        EXPECT_EQ(r.last(), QStringLiteral("lasttail TOTBUONO=") + QLatin1String(c.valore));
    }
}

TEST_P(StampaBuonoTest, TheVoucherCodeIsTheEanOfPrefixAndNumber) {
    CampiBuono campi;
    prepara(campi);
    // The first twelve digits are 998000000123, ending in voucher number 123. With weights 1 and 3
    // in turn they add up to 9+27+8+3+2+9 = 58, and the check digit 2 brings that to 60.
    EXPECT_EQ(CodiceBuono(campi.record), "9980000001232");
}

TEST_P(StampaBuonoTest, TheRegisterTextWidensItsDashesAndCentringByModel) {
    CampiBuono campi;
    prepara(campi);
    struct Caso {
        int16_t modello;
        int larghezza;
        QString resi;
    };
    // The heading has 13 characters, so its left margin is half the width less 6.5, with halves
    // going to the even number: 15 - 6.5 = 8.5 gives 8, 20 - 6.5 = 13.5 gives 14, and 22.5 - 6.5
    // gives 16.
    for (const Caso& c : {Caso{0, 30, QStringLiteral("        Articoli resi")}, Caso{27, 40, QStringLiteral("              Articoli resi")},
                          Caso{30, 45, QStringLiteral("                Articoli resi")}}) {
        SCOPED_TRACE(c.modello);
        gModelloRDC = c.modello;
        const TestoBuono t = TestoBuonoRegistratore(conn(), campi.record, campi.resi, campi.acquistati,
                                                    campi.totaleReso, campi.totaleAcquistato);
        EXPECT_EQ(t.primaDelCodice.last(), QString(c.larghezza, QLatin1Char('-')));
        // The list is searched for a whole line, so one space too many or too few in the margin
        // fails the test.
        EXPECT_TRUE(t.dopoIlCodice.contains(c.resi));
        EXPECT_EQ(t.primaDelCodice.value(0).trimmed(), "Buono di reso/sostituzione");
    }
}

TEST_P(StampaBuonoTest, AVoucherGoesToTheRegisterAsItsGoldenExchangeFile) {
    // Mode 2 writes the exchange file; the driver tests below use mode 1, which calls a driver in
    // this process.
    modoRegistratore(2);
    gStampaBuonoSuSF = true;
    frmStampaBuono w;
    w.Conn = &conn();
    // Must be connected before StampaBuono(), which does not return until the window's question
    // has been answered.
    rispondiNo(w);
    w.StampaBuono(buono);
    QFile f(gDataPath + QStringLiteral("SCONTR1.TXT"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    scriviGoldenSeRichiesto(QStringLiteral("buono_registratore.txt"), bytes);
    EXPECT_EQ(bytes, leggiGolden(QStringLiteral("buono_registratore.txt")));
    EXPECT_FALSE(w.isVisible());
}

// The in-process register: a driver bound to a model number, or the
// simulated register DEMO.
class SuDriverTest : public StampaBuonoTest {
protected:
    void SetUp() override {
        StampaBuonoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CreaOggettiGlobali();
        // The host keeps a pointer to porta, which therefore has to outlive it.
        host = std::make_unique<RegisterHostSemplice>(&porta);
        impostaRegisterHost(host.get());
        modoRegistratore(1);
        gStampaBuonoSuSF = true;
    }
    void TearDown() override {
        // Done while the host is still in place. The global pointer is then cleared before the
        // host is destroyed, so it never points at a dead object.
        AbbandonaScontrino();
        impostaRegisterHost(nullptr);
        host.reset();
        // Driver bindings are shared by the whole process; an empty factory for each model in the
        // table removes those made by a test.
        for (const VoceModello& m : TabellaModelli())
            RegistraDriver(m.numero, {});
        StampaBuonoTest::TearDown();
    }
    FakeSerialControl porta;
    std::unique_ptr<RegisterHostSemplice> host;
};

TEST_P(SuDriverTest, ADriverThatPrintsBarcodesGetsTheVoucherCode) {
    for (int32_t modello : {27, 40}) {
        SCOPED_TRACE(modello);
        // The factory has to be bound before the model is chosen, since the choice decides which
        // driver the register object returns.
        RegistraDriver(modello, [] { return std::make_unique<FakeDriver>(); });
        host->reg()->setComPort(3);
        host->reg()->setModelloRegistratore(modello);
        // The cast gives null if another driver answers for this model, and the test stops there.
        auto* driver = dynamic_cast<FakeDriver*>(host->reg()->driver());
        ASSERT_NE(driver, nullptr);
        frmStampaBuono w;
        w.Conn = &conn();
        rispondiNo(w);
        w.StampaBuono(buono);
        EXPECT_TRUE(driver->chiamate.contains(QStringLiteral("InviaBarcode(9980000001232)")));
        // The code written out as text is the substitute for registers without barcodes, so it
        // must not appear beside a printed one.
        EXPECT_EQ(driver->chiamate.filter(QStringLiteral("codice buono")).size(), 0);
        EXPECT_EQ(driver->chiamate.last(), QStringLiteral("InviaChiusuraScontrinoNF(0)"));
    }
}

TEST_P(SuDriverTest, ARefusedLineEndsTheInvoiceWithTheRegistersAnswer) {
    FakeDriver::Config config;
    // Makes the driver answer 7 to a line of text; the number must come back unchanged in the
    // error raised to the caller.
    config.risposte[QStringLiteral("InviaTesto")] = 7;
    RegistraDriver(27, [config] { return std::make_unique<FakeDriver>(config); });
    host->reg()->setModelloRegistratore(27);
    auto* driver = dynamic_cast<FakeDriver*>(host->reg()->driver());
    ASSERT_NE(driver, nullptr);
    frmStampaFattura w;
    w.Conn = &conn();
    try {
        w.StampaFattura(fattura, true);
        // Reached only when StampaFattura() returns normally, which would mean the refusal was
        // lost.
        ADD_FAILURE() << "the refusal did not reach the caller";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 7);
        EXPECT_TRUE(e.description().contains(QStringLiteral("esito 7")));
    }
    // Nothing after the refused line was sent.
    EXPECT_EQ(driver->chiamate.filter(QStringLiteral("InviaTesto")).size(), 1);
    // The error must not leave the exchange open, or the next document would find it so.
    EXPECT_FALSE(ScambioAperto());
}

TEST_P(SuDriverTest, OnTheSimulatedRegisterThePrintSaysTheBarcodeIsMissing) {
    // Expected before model 0 is chosen, as that choice already brings up the message.
    msgs.expect(QStringLiteral("modalità RT"), mb::OK);
    host->reg()->setModelloRegistratore(0);
    // The simulated register refuses the barcode with 300. The print tells the user, sends the
    // code as a line of text and carries on to the voucher's value.
    msgs.expect(QStringLiteral("esito 300"), 1);
    frmStampaBuono w;
    w.Conn = &conn();
    rispondiNo(w);
    w.StampaBuono(buono);
    const QString testi = dynamic_cast<DEMO*>(host->reg()->driver())->RicevuteTesto().join(QLatin1Char('\n'));
    EXPECT_TRUE(testi.contains(QStringLiteral("InviaTesto(codice buono: 9980000001232)"))) << testi.toStdString();
    EXPECT_TRUE(testi.contains(QStringLiteral("VALORE DEL BUONO")));
}

TEST_P(StampaBuonoTest, AVoucherPrintsToPdfThroughItsDefinition) {
    QFile::copy(QStringLiteral(BN_DOCUMENTS_MODELLI "/buonoreso.mod"), gDataPath + QStringLiteral("buonoreso.mod"));
    const QString pdf = gDataPath + QStringLiteral("buono.pdf");
    int stampe = 0;
    // One printer named "Ufficio" is reported, and the last hook turns its output into a PDF file.
    // Both copies go to the same path, so the counter is what proves there were two.
    vistora::setPrinterHooks({[] { return QStringList{QStringLiteral("Ufficio")}; },
                              [] { return QStringLiteral("Ufficio"); },
                              [&](QPrinter& p, const QString&) {
                                  ++stampe;
                                  p.setOutputFormat(QPrinter::PdfFormat);
                                  p.setOutputFileName(pdf);
                              }});
    gStampaBuonoSuSF = false;
    frmStampaBuono w;
    w.Conn = &conn();
    // One more copy, then close.
    QObject::connect(&w, &frmStampaBuono::attendeRisposta, &w, [&w] {
        QTimer::singleShot(0, &w, [&w] {
            w.cmdConferma->click();
            w.cmdAnnulla->click();
        });
    });
    w.StampaBuono(buono);
    // The print hook refers to the local variables stampe and pdf, so it must be removed before
    // they go out of scope.
    vistora::setPrinterHooks({});
    delete vistora::frmReport::current();
    EXPECT_EQ(stampe, 2);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(waitForEnd(p, 30000));
    const QString testo = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* atteso : {"BUONO DI RESO/SOSTITUZIONE N.", "123", "Viti 8 mm rosso", "Merce acquistata",
                               "-18,00", "15,00"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso;
    // The engine's name is part of the picture's name, so the runs on the two databases do not
    // overwrite each other.
    if (qEnvironmentVariableIsSet("BN_DOCUMENTS_PNG"))
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), pdf,
                           qEnvironmentVariable("BN_DOCUMENTS_PNG") + QStringLiteral("/buono-") +
                               QString::fromStdString(engineName(GetParam()))});
}

BN_ON_BOTH_ENGINES(StampaBuonoTest);
// The derived fixture needs its own instantiation; the one for StampaBuonoTest does not cover its
// tests.
BN_ON_BOTH_ENGINES(SuDriverTest);

} // namespace
} // namespace bn::test
