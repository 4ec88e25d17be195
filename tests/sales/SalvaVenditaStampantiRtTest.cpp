// A sale saved through the Micrelec RT printers (serial, model 26; network,
// model 42) and the Epson web-service printer (model 30), each against its
// simulated printer, on both engines: the receipt's reference and serial
// number reach the database, and a sale the printer refused stores nothing.
#include "register/drivers/epson_web/EPSON_MATE_WEB.h"
#include "register/drivers/epson_web/RegistraEpsonWeb.h"
#include "register/drivers/micrelec/RegistraMicrelec.h"
#include "tests/sales/SalvaVenditaFixture.h"
#include "tests/support/PtyPair.h"
#include "tests/support/printers/EpsonWebPrinterSim.h"
#include "tests/support/printers/MicrelecPrinterSim.h"

namespace bn::test {
namespace {

// Drives real printer drivers against simulated printers and compares what was printed with what
// the database holds. Each test creates its simulator, publishes the simulator's address through
// the COM7 setting or the gIPRDC and gPortIPRDC globals, then calls modello() to build the
// register front and vendite() to run one accepted and one refused sale.
class SalvaSuStampanteRt : public SalvaVenditaTest {
protected:
    void SetUp() override {
        SalvaVenditaTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that call, so it has to be
        // checked again here.
        if (IsSkipped() || HasFatalFailure()) return;
        RegistraDriverMicrelec();
        RegistraDriverEpsonWeb();
        gRTAbilitato = 1;
        gModoRT = true;
    }
    void TearDown() override {
        // The global host pointer is cleared before the host is freed, and the host goes before
        // the line because it was built on a raw pointer to it. The pseudo-terminal goes last,
        // after both of its users.
        impostaRegisterHost(nullptr);
        host.reset();
        linea.reset();
        micrelec.reset();
        epson.reset();
        pty.reset();
        // portaSonda() hands back a reference, so a port set by one test would otherwise carry
        // over to the next.
        EPSON_MATE_WEB::portaSonda() = 80;
        gIPRDC.clear();
        gPortIPRDC = 9100;
        gRTAbilitato = 0;
        gModoRT = false;
        SalvaVenditaTest::TearDown();
    }

    void modello(int32_t numero) {
        modo(1);
        linea = std::make_unique<QtSerialControl>();
        impostaRegisterHost(nullptr);
        host = std::make_unique<RegisterHostSemplice>(linea.get());
        impostaRegisterHost(host.get());
        host->reg()->setComPort(7);
        host->reg()->setModelloRegistratore(numero);
        ASSERT_NE(host->reg()->driver(), nullptr) << numero;
    }

    // Two articles, 5,50 paid with 10,00 cash; then one the printer refuses.
    void vendite(const std::function<void()>& rifiuta, const std::function<int()>& ricevute) {
        vendita->azzera();
        digita("A1");
        digita("A2");
        paga("10");
        ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata)
            << msgs.texts().join("; ").toStdString();
        EXPECT_EQ(ricevute(), 1);
        EXPECT_EQ(blocchi(), 0);

        // Counted after the accepted sale, so its rows are part of the baseline and only the
        // refused sale could change the figure.
        const int prima = contaTutto();
        // The fault is armed only now, which lets the first sale through untouched.
        rifiuta();
        vendita->azzera();
        digita("A1");
        paga("2");
        msgs.answerAll(mb::OK);
        EXPECT_NE(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
        EXPECT_EQ(contaTutto(), prima) << "a receipt the printer refused is not stored";
        // The count runs over both sales: still 1 means the refused receipt was never completed.
        EXPECT_EQ(ricevute(), 1);
        EXPECT_EQ(blocchi(), 0);
    }

    // A sale through model 26 or 42, then one whose payment the printer refuses.
    void micrelecSalva(int32_t numero);

    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<QtSerialControl> linea;
    std::unique_ptr<MicrelecPrinterSim> micrelec;
    std::unique_ptr<EpsonWebPrinterSim> epson;
};

void SalvaSuStampanteRt::micrelecSalva(int32_t numero) {
    if (numero == 26) {
        pty = std::make_unique<PtyPair>();
        if (!pty->ready()) GTEST_SKIP() << "socat is not available";
        // The driver opens COM7, which this setting maps to one end of the pair; the simulator
        // holds the other.
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM7"),
                    pty->end(0));
        micrelec = std::make_unique<MicrelecPrinterSim>(pty->end(1));
    } else {
        micrelec = std::make_unique<MicrelecPrinterSim>(QString());
        gIPRDC = QStringLiteral("127.0.0.1");
        gPortIPRDC = micrelec->porta();
    }
    ASSERT_TRUE(micrelec->pronto());
    modello(numero);
    vendite(
        [this] {
            micrelec->guasta({MicrelecPrinterSim::Guasto::Errore, QStringLiteral("5/"), -1});
        },
        [this] { return micrelec->ricevute(); });
    EXPECT_TRUE(micrelec->stampato().contains(QStringLiteral("PAGAMENTO 1 10")))
        << micrelec->stampato().join(u'\n').toStdString();
    // The one-entry list also proves that the refused sale left no header row. The total is the
    // 5,50 sold, not the 10,00 tendered.
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_MATRICOLA, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"),
              QStringList{QStringLiteral("37|12MXY345678|5.5")});
}

TEST_P(SalvaSuStampanteRt, MicrelecOnTheSerialLinePrintsWhatTheDatabaseKeeps) {
    micrelecSalva(26);
}

TEST_P(SalvaSuStampanteRt, MicrelecOnTheNetworkPrintsWhatTheDatabaseKeeps) {
    micrelecSalva(42);
}

TEST_P(SalvaSuStampanteRt, EpsonWebServicePrintsWhatTheDatabaseKeeps) {
    epson = std::make_unique<EpsonWebPrinterSim>();
    ASSERT_TRUE(epson->pronto());
    gIPRDC = QStringLiteral("127.0.0.1");
    gPortIPRDC = epson->porta();
    // The probe port is separate from gPortIPRDC, so both must point at the simulator.
    EPSON_MATE_WEB::portaSonda() = epson->porta();
    modello(30);
    vendite(
        [this] {
            // The failure comes at the closing of the receipt, not at the payment as in the
            // Micrelec tests.
            epson->guasta({EpsonWebPrinterSim::Guasto::Insuccesso, QStringLiteral("endFiscalReceipt"), -1});
        },
        [this] { return epson->ricevute(); });
    const QString carta = epson->stampato().join(u'\n');
    EXPECT_TRUE(carta.contains(QStringLiteral("TOTALE Contante 10,00"))) << carta.toStdString();
    EXPECT_TRUE(epson->rifiutati().isEmpty()) << epson->rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_MATRICOLA, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"),
              QStringList{QStringLiteral("7|ABM78123456|5.5")});
}

BN_ON_BOTH_ENGINES(SalvaSuStampanteRt);

} // namespace
} // namespace bn::test
