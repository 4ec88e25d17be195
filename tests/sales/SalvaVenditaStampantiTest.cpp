// A sale saved through each real fiscal printer driver, against its
// simulated printer on a pseudo-terminal (or a loopback port), on both
// engines: what the database keeps of the receipt is what the printer
// printed, number and serial included; a sale the printer refused stores
// nothing.
#include "documents/AnnullaVendita.h"
#include "sales/salva/Annullamento.h"
#include "register/drivers/custom/RegistraCustom.h"
#include "register/drivers/ditron/DitronDriver.h"
#include "register/drivers/sweda/SwedaDriver.h"
#include "register/drivers/xonxoff/XonXoffDriver.h"
#include "register/drivers/ditron/DitronWinEcr.h"
#include "register/drivers/epson/DATAPROCESS_100.h"
#include "register/drivers/epson/RegistraEpson.h"
#include "register/drivers/epson_web/EPSON_MATE_WEB.h"
#include "register/drivers/epson_web/RegistraEpsonWeb.h"
#include "register/drivers/dataprocess/RegistraDataProcess.h"
#include "register/drivers/escpos/RegistraEscPos.h"
#include "register/drivers/macchi/RegistraMacchi.h"
#include "register/drivers/sfera/RegistraSfera.h"
#include "register/drivers/compass/RegistraCompass.h"
#include "register/drivers/fasy/RegistraFasy.h"
#include "register/drivers/fasyeko/RegistraFasyEko.h"
#include "register/drivers/micrelec/RegistraMicrelec.h"
#include "register/drivers/olivetti/RegistraOlivetti.h"
#include "register/drivers/rch/RegistraRch.h"
#include "tests/register/DriverClock.h"
#include "tests/register/LineaContata.h"
#include "tests/sales/SalvaVenditaFixture.h"
#include "tests/support/PtyPair.h"
#include "tests/support/printers/CustomPrinterSim.h"
#include "tests/support/printers/DataProcessPrinterSim.h"
#include "tests/support/printers/DataProcessVPrinterSim.h"
#include "tests/support/printers/DitronRegisterSim.h"
#include "tests/support/printers/DitronWinEcrServiceSim.h"
#include "tests/support/printers/EpsonPrinterSim.h"
#include "tests/support/printers/EpsonWebPrinterSim.h"
#include "tests/support/printers/EscPosReader.h"
#include "tests/support/printers/MicrelecPrinterSim.h"
#include "tests/support/printers/OlivettiEla16PrinterSim.h"
#include "tests/support/printers/OlivettiGesPrinterSim.h"
#include "tests/support/printers/MacchiPrinterSim.h"
#include "tests/support/printers/SferaRegisterSim.h"
#include "tests/support/printers/CompassPrinterSim.h"
#include "tests/support/printers/FasyPrinterSim.h"
#include "tests/support/printers/FasyEkoRegisterSim.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/OlivettiRtPrinterSim.h"
#include "tests/support/printers/SwedaRegisterSim.h"
#include "tests/support/printers/XonXoffPrinterSim.h"
#include "tests/support/printers/RchPrinterSim.h"
#include "tests/support/printers/RchTastieraSim.h"

#include <QFile>
#include <QSerialPort>
#include <QTest>
#include <cmath>
#include <functional>
#include <optional>
#include <type_traits>

namespace bn::test {
namespace {

class SalvaSuStampante : public SalvaVenditaTest {
protected:
    void SetUp() override {
        SalvaVenditaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RegistraDriverCustom();
        RegistraDriverEpson();
        RegistraDriverMicrelec();
        RegistraDriverOlivetti();
        RegistraDriverEpsonWeb();
        RegistraDriverDitron();
        RegistraDriverEscPos();
        RegistraDriverSfera();
        RegistraDriverMacchi();
        RegistraDriverFasy();
        RegistraDriverCompass();
        RegistraDriverFasyEko();
        RegistraDriverDataProcess();
        RegistraDriverSweda();
        RegistraDriverXonXoff();
        RegistraDriverRch();
        gRTAbilitato = 1;
        for (const char* sezione : {"40", "27", "25", "20"}) {
            tillbox(sezione, "TIMOUT", "1");
            tillbox(sezione, "DELAY_FISCLOSE", "0.01");
            tillbox(sezione, "INTERMSGDELAY", "0");
        }
    }
    void TearDown() override {
        stacca();
        EPSON_MATE_WEB::portaSonda() = 80;
        gIPRDC.clear();
        gPortIPRDC = 9100;
        gRTAbilitato = 0;
        gModoRT = false;
        SalvaVenditaTest::TearDown();
    }

    // The front and its driver go before the line and the printer.
    void stacca() {
        impostaRegisterHost(nullptr);
        host.reset();
        linea.reset();
        custom.reset();
        epson.reset();
        dataProcess.reset();
        micrelec.reset();
        ditron.reset();
        sweda.reset();
        xonxoff.reset();
        ges.reset();
        olivettiRt.reset();
        ela16.reset();
        web.reset();
        rch.reset();
        tasti.reset();
        pty.reset();
    }

    void tillbox(const char* sezione, const char* chiave, const char* valore) {
        ASSERT_TRUE(writeProfileString(QString::fromLatin1(sezione), QString::fromLatin1(chiave),
                                       QString::fromLatin1(valore),
                                       cartellaProgramma() + QStringLiteral("/TILLBOX2.INI")));
    }

    // The line to the printer: the far end of a pseudo-terminal pair on COM7;
    // false when socat is missing.
    bool cavo() {
        pty = std::make_unique<PtyPair>();
        if (!pty->ready()) return false;
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM7"),
                    pty->end(0));
        return true;
    }
    // The till's register front on a real serial port, with the model set
    // as the configuration sets it.
    void modello(int32_t numero) {
        modo(1);
        linea = std::make_unique<LineaContata>(); // counts what passes, for a quiet line
        impostaRegisterHost(nullptr);
        host = std::make_unique<RegisterHostSemplice>(linea.get());
        impostaRegisterHost(host.get());
        host->reg()->setComPort(7);
        host->reg()->setModelloRegistratore(numero);
        ASSERT_NE(host->reg()->driver(), nullptr) << numero;
    }

    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<QtSerialControl> linea;
    std::unique_ptr<CustomPrinterSim> custom;
    std::unique_ptr<EpsonPrinterSim> epson;
    std::unique_ptr<DataProcessPrinterSim> dataProcess;
    std::unique_ptr<MicrelecPrinterSim> micrelec;
    std::unique_ptr<DitronRegisterSim> ditron;
    std::unique_ptr<SwedaRegisterSim> sweda;
    std::unique_ptr<XonXoffPrinterSim> xonxoff;
    std::unique_ptr<OlivettiGesPrinterSim> ges;
    std::unique_ptr<OlivettiRtPrinterSim> olivettiRt;
    std::unique_ptr<OlivettiEla16PrinterSim> ela16;
    std::unique_ptr<EpsonWebPrinterSim> web;
    std::unique_ptr<RchPrinterSim> rch;
    std::unique_ptr<RchTastieraSim> tasti;

    // Two articles, 5,50 paid with 10,00 cash; then one the printer refuses.
    void venditeRt(const std::function<void()>& rifiuta, const std::function<int()>& ricevute);
    // A sale through model 26 or 42, then one whose payment the printer refuses.
    void micrelecSalva(int32_t numero);
    // A sale through model 1 or 17, then one whose payment the register refuses.
    void ditronSalva(int32_t numero);
    // A sale through the Olivetti RT register, model 35 or 36, then one
    // whose payment it refuses.
    void olivettiRtSalva(int32_t numero);
};

QStringList ripulite(const QStringList& righe) {
    QStringList out;
    for (const QString& r : righe)
        out << r.simplified();
    return out;
}

// Two articles, 5,50 paid with 10,00 cash, through the Custom RT printer on
// the serial line (model 40) and over the network (model 27).
TEST_P(SalvaSuStampante, ACustomRtPrinterPrintsWhatTheDatabaseKeeps) {
    for (const int32_t numero : {40, 27}) {
        SCOPED_TRACE(numero);
        if (numero == 40) {
            if (!cavo()) GTEST_SKIP() << "socat is not available";
            custom = std::make_unique<CustomPrinterSim>(pty->end(1));
        } else {
            custom = std::make_unique<CustomPrinterSim>(QString());
            gIPRDC = QStringLiteral("127.0.0.1");
            gPortIPRDC = custom->porta();
        }
        ASSERT_TRUE(custom->pronto());
        custom->setMatricola(QStringLiteral("STMTE54321"));
        modello(numero);

        vendita->azzera();
        digita("A1");
        digita("A2");
        paga("10");
        ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata)
            << msgs.texts().join("; ").toStdString();

        EXPECT_EQ(custom->ricevute(), 1);
        const QStringList carta = ripulite(custom->stampato());
        for (const char* attesa : {"Pasta di sem 2.00", "Vino rosso 3.50", "SCONTRINO N. 1"})
            EXPECT_TRUE(carta.contains(QString::fromLatin1(attesa))) << attesa << "\n"
                                                                     << carta.join(u'\n').toStdString();
        // Cash, 10,00 (the network model prints the tender's name too).
        EXPECT_EQ(carta.filter(QRegularExpression(QStringLiteral("^PAGAMENTO 01 .*10\\.00$"))).size(), 1)
            << carta.join(u'\n').toStdString();
        EXPECT_EQ(custom->dati(QStringLiteral("3101")).size(), 2)
            << custom->comandi().join(u'\n').toStdString();
        EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_MATRICOLA, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE "
                        "ORDER BY TV_ID DESC LIMIT 1"),
                  (QStringList{QStringLiteral("%1|STMTE54321|5.5").arg(custom->numeroScontrino())}));
        EXPECT_EQ(blocchi(), 0);

        impostaRegisterHost(nullptr);
        host.reset();
        linea.reset();
        custom.reset();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 2);
}

// The same sale through the Epson printer (model 25); a printer out of
// paper refuses the receipt and nothing is stored.
TEST_P(SalvaSuStampante, AnEpsonPrinterPrintsWhatTheDatabaseKeepsAndPaperOutStoresNothing) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    epson = std::make_unique<EpsonPrinterSim>(pty->end(1));
    ASSERT_TRUE(epson->pronto());
    modello(25);

    digita("A1");
    digita("A2");
    paga("10");
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata)
        << msgs.texts().join("; ").toStdString();
    const QStringList carta = ripulite(epson->stampato());
    EXPECT_EQ(carta,
              (QStringList{"Pasta di sem 2.00", "Vino rosso 3.50", "PAGAMENTO 1036 10.00", "TOTALE 5.50"}));
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{"5.5"});
    EXPECT_EQ(magazzino(), (QStringList{"A1|-1", "A2|-1"}));

    const int prima = contaTutto();
    const int stampatePrima = static_cast<int>(epson->stampato().size());
    epson->setFineCarta(true);
    vendita->azzera();
    digita("A1");
    paga("2");
    msgs.answerAll(mb::OK);
    EXPECT_NE(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(contaTutto(), prima) << "a receipt the printer refused is not stored";
    EXPECT_EQ(vendita->numeroRighe(), 1) << "the sale stays on screen";
    EXPECT_EQ(blocchi(), 0);
    EXPECT_LE(static_cast<int>(epson->stampato().size()), stampatePrima + 1);
}

// A printer refuses the second row of a receipt: the sale is not stored and
// its receipt stays open on the printer, which none of the drivers can
// cancel. The next sale is refused, naming the open receipt, until the
// operator says it was closed on the printer; then its receipt holds only
// its own rows.
TEST_P(SalvaSuStampante, AReceiptLeftOpenByARefusedRowTakesNoRowOfTheNextSale) {
    struct Stampante {
        const char* nome;
        int32_t modello;
        std::function<void()> crea;
        std::function<void()> rifiutaSecondaRiga;
        std::function<void()> annullaDaTastiera;
        std::function<QStringList()> carta;
        std::function<qsizetype()> comandi;
    };
    // A printer on the far end of the line; `comando` is its row command,
    // refused the second time with `codice`.
    auto voce = [this](const char* nome, int32_t modello, auto& sim, const char* comando,
                       const char* codice) {
        using Sim = typename std::decay_t<decltype(sim)>::element_type;
        return Stampante{nome,
                         modello,
                         [this, &sim] { sim = std::make_unique<Sim>(pty->end(1)); },
                         [&sim, comando, codice] {
                             typename Sim::Cue cue(Sim::Guasto::ErroreStampante, QString::fromLatin1(comando),
                                                   1, QString::fromLatin1(codice));
                             cue.dopo = 1;
                             sim->guasta(cue);
                         },
                         [&sim] { sim->annullaDaTastiera(); },
                         [&sim] { return ripulite(sim->stampato()); },
                         [&sim] { return sim->comandi().size(); }};
    };
    const Stampante stampanti[] = {voce("Custom RT", 40, custom, "3101", "03"),
                                   voce("Epson", 25, epson, "1080", "13"),
                                   voce("Data Process", 5, dataProcess, "1004", "12")};
    // No model of the table offers the Data Process driver; here model 5
    // does, on a port that raises receive events, as that driver needs.
    RegistraDriver(5, [] { return std::unique_ptr<Base>(std::make_unique<DATAPROCESS_100>()); });
    for (const Stampante& s : stampanti) {
        SCOPED_TRACE(s.nome);
        if (!cavo()) GTEST_SKIP() << "socat is not available";
        s.crea();
        modello(s.modello);
        if (s.modello == 5) linea->setRThreshold(1);
        for (const char* t : {"MOVIMENTI_TESTATE", "MOVIMENTI_RIGHE", "CASSA", "MAGAZZINO"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        msgs.answerAll(mb::OK);

        vendita->azzera();
        digita("A1");
        digita("A2");
        paga("10");
        s.rifiutaSecondaRiga();
        EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonSalvata);
        EXPECT_EQ(contaTutto(), 0);
        EXPECT_TRUE(msgs.texts().join(u'\n').contains(QStringLiteral("rimasto aperto sul registratore")))
            << msgs.texts().join(u'\n').toStdString();
        const QString nota = ScontrinoRimastoAperto();
        EXPECT_TRUE(nota.contains(QStringLiteral("5,50")) && nota.contains(QStringLiteral("Pasta di sem")))
            << nota;

        // The operator has not closed it: nothing of the next sale goes out.
        vendita->azzera();
        digita("A2");
        paga("5");
        const qsizetype inviati = s.comandi();
        msgs.expect(QStringLiteral("Pasta di sem"), mb::No);
        EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Annullata);
        EXPECT_EQ(s.comandi(), inviati);
        EXPECT_EQ(vendita->numeroRighe(), 1);
        EXPECT_EQ(blocchi(), 0);

        // Closed on the printer while the question is up: the sale goes.
        msgs.expect(QStringLiteral("rimasto aperto lo scontrino"), mb::Yes, [&] { s.annullaDaTastiera(); });
        ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata)
            << msgs.texts().join("; ").toStdString();
        EXPECT_TRUE(ScontrinoRimastoAperto().isEmpty());
        const QStringList carta = s.carta();
        const qsizetype annullato = carta.lastIndexOf(QStringLiteral("ANNULLATO"));
        ASSERT_GE(annullato, 0) << carta.join(u'\n').toStdString();
        const QString prima = carta.mid(0, annullato).join(u'\n');
        const QString dopo = carta.mid(annullato + 1).join(u'\n');
        EXPECT_TRUE(prima.contains(QStringLiteral("Pasta"))) << prima.toStdString();
        EXPECT_TRUE(dopo.contains(QStringLiteral("Vino"))) << dopo.toStdString();
        EXPECT_FALSE(dopo.contains(QStringLiteral("Pasta")))
            << "a row of the sale not stored went into the next receipt\n"
            << dopo.toStdString();
        EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{"3.5"});
        stacca();
    }
}

// Two articles, 5,50 paid with 10,00 cash; then one the printer refuses.
void SalvaSuStampante::venditeRt(const std::function<void()>& rifiuta, const std::function<int()>& ricevute) {
    vendita->azzera();
    digita("A1");
    digita("A2");
    paga("10");
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata)
        << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(ricevute(), 1);
    EXPECT_EQ(blocchi(), 0);

    const int prima = contaTutto();
    rifiuta();
    vendita->azzera();
    digita("A1");
    paga("2");
    msgs.answerAll(mb::OK);
    EXPECT_NE(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(contaTutto(), prima) << "a receipt the printer refused is not stored";
    EXPECT_EQ(ricevute(), 1);
    EXPECT_EQ(blocchi(), 0);
}

void SalvaSuStampante::micrelecSalva(int32_t numero) {
    if (numero == 26) {
        if (!cavo()) GTEST_SKIP() << "socat is not available";
        micrelec = std::make_unique<MicrelecPrinterSim>(pty->end(1));
    } else {
        micrelec = std::make_unique<MicrelecPrinterSim>(QString());
        gIPRDC = QStringLiteral("127.0.0.1");
        gPortIPRDC = micrelec->porta();
    }
    ASSERT_TRUE(micrelec->pronto());
    modello(numero);
    venditeRt(
        [this] {
            micrelec->guasta({MicrelecPrinterSim::Guasto::Errore, QStringLiteral("5/"), -1});
        },
        [this] { return micrelec->ricevute(); });
    EXPECT_TRUE(micrelec->stampato().contains(QStringLiteral("PAGAMENTO 1 10")))
        << micrelec->stampato().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_MATRICOLA, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"),
              QStringList{QStringLiteral("37|12MXY345678|5.5")});
}

TEST_P(SalvaSuStampante, MicrelecOnTheSerialLinePrintsWhatTheDatabaseKeeps) {
    micrelecSalva(26);
}

TEST_P(SalvaSuStampante, MicrelecOnTheNetworkPrintsWhatTheDatabaseKeeps) {
    micrelecSalva(42);
}

// The Ditron registers keyed through their keyboard (models 1 and 17): an
// error reply to the payment stores nothing.
void SalvaSuStampante::ditronSalva(int32_t numero) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    ditron = std::make_unique<DitronRegisterSim>(pty->end(1));
    ASSERT_TRUE(ditron->pronto());
    modello(numero);
    venditeRt(
        [this] {
            ditron->guasta(
                {DitronRegisterSim::Guasto::RispostaE, QByteArray("A"), -1, 1, QByteArray("\x31")});
        },
        [this] { return ditron->ricevute(); });
    const QStringList carta = ditron->stampato();
    EXPECT_TRUE(carta.contains(QStringLiteral("PAGAMENTO 1 10,00"))) << carta.join(u'\n').toStdString();
    EXPECT_TRUE(carta.contains(QStringLiteral("TOTALE 5,50"))) << carta.join(u'\n').toStdString();
    EXPECT_TRUE(ditron->scartati().isEmpty());
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{QStringLiteral("5.5")});
}

TEST_P(SalvaSuStampante, DitronPrintsWhatTheDatabaseKeeps) {
    ditronSalva(1);
}

TEST_P(SalvaSuStampante, DitronCasioPrintsWhatTheDatabaseKeeps) {
    ditronSalva(17);
}

// The Sweda Master register (model 24): a payment refused with an error line
// stores nothing.
TEST_P(SalvaSuStampante, SwedaMasterRingsUpWhatTheDatabaseKeeps) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    sweda = std::make_unique<SwedaRegisterSim>(pty->end(1));
    ASSERT_TRUE(sweda->pronto());
    modello(24);
    venditeRt([this] { sweda->guasta({"KX200T1", SwedaRegisterSim::Risposta::Errore, "6", -1}); },
              [this] { return int(sweda->ricevute().size()); });
    EXPECT_TRUE(sweda->stampato().contains(QStringLiteral("PAGAMENTO T1 1000")))
        << sweda->stampato().join(u'\n').toStdString();
    EXPECT_EQ(sweda->ricevute().value(0), 550);
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{QStringLiteral("5.5")});
}

// The XON/XOFF RT printer (model 33) answers nothing but flow control: what
// it takes is what the database keeps.
TEST_P(SalvaSuStampante, XonXoffRtPrintsWhatTheDatabaseKeeps) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    tillbox("33", "INTERPKT_DELAY", "0");
    xonxoff = std::make_unique<XonXoffPrinterSim>(pty->end(1));
    ASSERT_TRUE(xonxoff->pronto());
    modello(33);
    vendita->azzera();
    digita("A1");
    digita("A2");
    paga("10");
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    for (int i = 0; i < 200 && !xonxoff->righe().contains("1000H1T"); ++i)
        QTest::qWait(5);
    QStringList carta;
    qint64 righe = 0;
    for (const QByteArray& r : xonxoff->righe()) {
        carta << QString::fromLatin1(r);
        // A sale row: "DESCRIPTION" quantity * price H department R.
        if (r.endsWith('R') && r.contains('*'))
            righe += std::llround(r.mid(r.lastIndexOf('"') + 1).split('*').at(0).toDouble() *
                                  r.mid(r.indexOf('*') + 1).split('H').at(0).toLongLong());
    }
    EXPECT_EQ(carta.first(), QStringLiteral("K")) << carta.join(u'\n').toStdString();
    EXPECT_TRUE(carta.contains(QStringLiteral("1000H1T"))) << carta.join(u'\n').toStdString();
    EXPECT_EQ(righe, 550) << carta.join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{QStringLiteral("5.5")});
}

// The Ditron RT register through its register service (model 31): the sale
// keeps the document reference the service wrote for its receipt; an error
// file at the closing stores nothing.
TEST_P(SalvaSuStampante, DitronWinEcrKeepsTheReferenceTheServiceWrote) {
    RitmoRapidoGuard ritmo;
    RegistraDriverDitronWinEcr();
    const QString cartella = cartellaProgramma() + QStringLiteral("/");
    DitronWinEcrServiceSim servizio(cartella + QStringLiteral("disco.txt"), cartella, cartella);
    servizio.impostaUltimo(12, 40);
    modello(31);
    venditeRt(
        [&] {
            servizio.guasta({DitronWinEcrServiceSim::Guasto::FileErrore, 1, QStringLiteral("ERRORE 5"), 0,
                             QStringLiteral("inp term = TSCHIUTRA")});
        },
        [&] { return static_cast<int>(servizio.ricevute().size()); });
    EXPECT_EQ(servizio.ricevute(), QStringList{QStringLiteral("00120041")});
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_MATRICOLA, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"),
              QStringList{QStringLiteral("41|96DTR012345|5.5")});
    QString primo; // the first receipt's script
    for (const QByteArray& s : servizio.script())
        if (primo.isEmpty() && s.contains("TSAPRITRA")) primo = QString::fromLatin1(s);
    EXPECT_TRUE(primo.contains(QStringLiteral("chius t= 1,imp=10.00\r\n"))) << primo.toStdString();
    stacca();
}

// The Olivetti ELA GES printer (model 16); a payment it answers with an
// error status stores nothing.
TEST_P(SalvaSuStampante, OlivettiElaGesPrintsWhatTheDatabaseKeeps) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    ges = std::make_unique<OlivettiGesPrinterSim>(pty->end(1));
    ASSERT_TRUE(ges->pronto());
    modello(16);
    venditeRt(
        [this] {
            ges->guasta({OlivettiGesPrinterSim::Guasto::Stato, QStringLiteral("1030"), -1,
                         QStringLiteral("5"), QString(), 0});
        },
        [this] { return ges->scontrini(); });
    EXPECT_TRUE(ges->stampato().contains(QStringLiteral("PAG 1 1000")))
        << ges->stampato().join(u'\n').toStdString();
    EXPECT_TRUE(ges->rifiutati().isEmpty()) << ges->rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{QStringLiteral("5.5")});
}

// The Olivetti ELA 2.0 printer (model 15), the port raising receive events.
TEST_P(SalvaSuStampante, OlivettiEla20PrintsWhatTheDatabaseKeeps) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    ges = std::make_unique<OlivettiGesPrinterSim>(pty->end(1));
    ASSERT_TRUE(ges->pronto());
    modello(15);
    venditeRt(
        [this] {
            ges->guasta({OlivettiGesPrinterSim::Guasto::Stato, QStringLiteral("1329"), -1,
                         QStringLiteral("5"), QString(), 0});
        },
        [this] { return ges->scontrini(); });
    EXPECT_TRUE(ges->stampato().contains(QStringLiteral("PAG CONTANTE 1000")))
        << ges->stampato().join(u'\n').toStdString();
    EXPECT_TRUE(ges->rifiutati().isEmpty()) << ges->rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{QStringLiteral("5.5")});
}

void SalvaSuStampante::olivettiRtSalva(int32_t numero) {
    if (numero == 35) {
        if (!cavo()) GTEST_SKIP() << "socat is not available";
        olivettiRt = std::make_unique<OlivettiRtPrinterSim>(pty->end(1));
    } else {
        olivettiRt = std::make_unique<OlivettiRtPrinterSim>(QString());
        gIPRDC = QStringLiteral("127.0.0.1");
        gPortIPRDC = olivettiRt->porta();
    }
    ASSERT_TRUE(olivettiRt->pronto());
    olivettiRt->setContatori(41, 16);
    modello(numero);
    venditeRt(
        [this] {
            olivettiRt->guasta({OlivettiRtPrinterSim::Guasto::Stato, QStringLiteral("1030"), -1,
                                QStringLiteral("3"), QString(), 0});
        },
        [this] { return olivettiRt->scontrini(); });
    const QStringList carta = olivettiRt->stampato();
    EXPECT_TRUE(carta.contains(QStringLiteral("PAGAMENTO 1 10.00"))) << carta.join(u'\n').toStdString();
    EXPECT_TRUE(carta.contains(QStringLiteral("SCONTRINO N. 0042-0017"))) << carta.join(u'\n').toStdString();
    EXPECT_TRUE(olivettiRt->rifiutati().isEmpty()) << olivettiRt->rifiutati().join(u'\n').toStdString();
    // The closure and the document number the register reported.
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_CHIUSURA, TV_MATRICOLA, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"),
              QStringList{QStringLiteral("17|42|-----------|5.5")});
}

TEST_P(SalvaSuStampante, OlivettiRtOnTheSerialLinePrintsWhatTheDatabaseKeeps) {
    olivettiRtSalva(35);
}

TEST_P(SalvaSuStampante, OlivettiRtOnTheNetworkPrintsWhatTheDatabaseKeeps) {
    olivettiRtSalva(36);
}

// A printer out of paper prints nothing of the command it was sent. The
// operator's OK on its box does not make the payment printed: the sale is
// not stored (the ELA GES, the Olivetti RT on both links, the Micrelec on
// both links).
TEST_P(SalvaSuStampante, PaperOutOnThePaymentStoresNoSale) {
    const auto seriale = [this](auto& sim) {
        using Sim = typename std::decay_t<decltype(sim)>::element_type;
        if (!cavo()) return false;
        sim = std::make_unique<Sim>(pty->end(1));
        return true;
    };
    const auto rete = [](auto& sim) {
        using Sim = typename std::decay_t<decltype(sim)>::element_type;
        sim = std::make_unique<Sim>(QString());
        gIPRDC = QStringLiteral("127.0.0.1");
        gPortIPRDC = sim->porta();
        return true;
    };
    const struct {
        int32_t modello;
        std::function<bool()> crea;
        std::function<void()> senzaCarta;
        std::function<int()> ricevute;
        const char* box;
    } casi[] = {
        {16, [&] { return seriale(ges); },
         [this] {
             ges->guasta({OlivettiGesPrinterSim::Guasto::Stato, QStringLiteral("1030"), -1,
                          QStringLiteral("7"), QString(), 0});
         },
         [this] { return ges->scontrini(); }, "Controllare la carta"},
        {35, [&] { return seriale(olivettiRt); },
         [this] {
             olivettiRt->guasta({OlivettiRtPrinterSim::Guasto::Stato, QStringLiteral("1030"), -1,
                                 QStringLiteral("7"), QString(), 0});
         },
         [this] { return olivettiRt->scontrini(); }, "Controllare la carta"},
        {36, [&] { return rete(olivettiRt); },
         [this] {
             olivettiRt->guasta({OlivettiRtPrinterSim::Guasto::Stato, QStringLiteral("1030"), -1,
                                 QStringLiteral("8"), QStringLiteral("000002"), 0});
         },
         [this] { return olivettiRt->scontrini(); }, "Controllare la carta"},
        {26, [&] { return seriale(micrelec); },
         [this] {
             micrelec->guasta({MicrelecPrinterSim::Guasto::Carta, QStringLiteral("5/"), -1});
         },
         [this] { return micrelec->ricevute(); }, "Verificare carta"},
        {42, [&] { return rete(micrelec); },
         [this] {
             micrelec->guasta({MicrelecPrinterSim::Guasto::Carta, QStringLiteral("5/"), -1});
         },
         [this] { return micrelec->ricevute(); }, "Verificare carta"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.modello);
        if (!c.crea()) GTEST_SKIP() << "socat is not available";
        modello(c.modello);
        venditeRt(c.senzaCarta, c.ricevute);
        EXPECT_TRUE(msgs.texts().join(u'\n').contains(QString::fromLatin1(c.box)))
            << msgs.texts().join(u'\n').toStdString();
        stacca();
        // The operator closed the receipt left open on that printer.
        QFile::remove(gDataPath + QStringLiteral("scontrinoaperto%1.txt").arg(gNumeroRDC));
    }
}

// The register answers the second sale row, or the payment, with its cover
// open and leaves the record out. Once the operator has closed the cover the
// record goes again: printed then, the sale is stored once with what the
// register printed; the cover still open, nothing is stored (the ELA GES,
// the Olivetti RT on both links).
TEST_P(SalvaSuStampante, AnOpenCoverStoresOnlyWhatTheRegisterPrinted) {
    const QString coperchio =
        QStringLiteral("Chiudere il coperchio del registratore di cassa e premere OK per proseguire");
    // `comando` answered with the cover open `volte` times; on a row the
    // first one goes through (an XON before its answer) and the second meets it.
    const auto apri = [](auto& sim, const char* comando, int volte) {
        using Sim = typename std::decay_t<decltype(sim)>::element_type;
        const QString codice = QString::fromLatin1(comando);
        if (codice == QLatin1String("1021"))
            sim->guasta({Sim::Guasto::Xon, codice, 1, QString(), QString(), 0});
        sim->guasta({Sim::Guasto::Stato, codice, volte, QStringLiteral("6"), QString(), 0});
    };
    const struct {
        int32_t modello;
        const char* comando;
        bool chiuso; // closed after the first box
    } casi[] = {
        {16, "1021", true}, {16, "1021", false}, {16, "1030", true}, {16, "1030", false},
        {35, "1021", true}, {35, "1021", false}, {35, "1030", true}, {35, "1030", false},
        {36, "1021", true}, {36, "1021", false}, {36, "1030", true}, {36, "1030", false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::to_string(c.modello) + " " + c.comando + (c.chiuso ? " closed" : " still open"));
        if (c.modello == 36) {
            olivettiRt = std::make_unique<OlivettiRtPrinterSim>(QString());
            gIPRDC = QStringLiteral("127.0.0.1");
            gPortIPRDC = olivettiRt->porta();
        } else {
            if (!cavo()) GTEST_SKIP() << "socat is not available";
            if (c.modello == 16)
                ges = std::make_unique<OlivettiGesPrinterSim>(pty->end(1));
            else
                olivettiRt = std::make_unique<OlivettiRtPrinterSim>(pty->end(1));
        }
        if (olivettiRt) olivettiRt->setContatori(41, 16);
        modello(c.modello);
        for (const char* t : {"MOVIMENTI_TESTATE", "MOVIMENTI_RIGHE", "CASSA", "MAGAZZINO"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        if (ges)
            apri(ges, c.comando, c.chiuso ? 1 : 2);
        else
            apri(olivettiRt, c.comando, c.chiuso ? 1 : 2);
        msgs.expect(coperchio, mb::OK);
        if (!c.chiuso) {
            msgs.expect(coperchio, mb::OK);
            msgs.expect(QStringLiteral("rimasto aperto sul registratore"), mb::OK);
        }

        vendita->azzera();
        digita("A1");
        digita("A2");
        paga("10");
        const EsitoSalvataggio esito = SalvaVendita(*vendita, "S");
        const QStringList carta = ges ? ges->stampato() : olivettiRt->stampato();
        const int scontrini = ges ? ges->scontrini() : olivettiRt->scontrini();
        const QString vino = carta.filter(QStringLiteral("Vino rosso")).join(u'|');
        const QString pagato = carta.filter(QRegularExpression(QStringLiteral("^PAG"))).join(u'|');
        if (c.chiuso) {
            EXPECT_EQ(esito, EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
            EXPECT_EQ(scontrini, 1);
            EXPECT_EQ(vino, ges ? QStringLiteral("Vino rosso R2 350") : QStringLiteral("Vino rosso R2 3.50"));
            EXPECT_EQ(pagato, ges ? QStringLiteral("PAG 1 1000") : QStringLiteral("PAGAMENTO 1 10.00"));
            EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{"5.5"});
            EXPECT_EQ(magazzino(), (QStringList{"A1|-1", "A2|-1"}));
            if (olivettiRt) {
                EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_CHIUSURA FROM MOVIMENTI_TESTATE"),
                          QStringList{"17|42"});
            }
        } else {
            EXPECT_NE(esito, EsitoSalvataggio::Salvata);
            EXPECT_EQ(contaTutto(), 0) << "a receipt the register did not print is not stored";
            EXPECT_EQ(scontrini, 0);
            EXPECT_EQ(vino.isEmpty(), QLatin1String(c.comando) == QLatin1String("1021"))
                << vino.toStdString();
            EXPECT_TRUE(pagato.isEmpty()) << pagato.toStdString();
        }
        EXPECT_EQ(blocchi(), 0);
        stacca();
        // The operator closed the receipt left open on that register.
        QFile::remove(gDataPath + QStringLiteral("scontrinoaperto%1.txt").arg(gNumeroRDC));
    }
}

// The Olivetti ELA 1.6 (model 9), the port raising receive events; a
// payment the printer answers with an error status stores nothing.
TEST_P(SalvaSuStampante, OlivettiEla16PrintsWhatTheDatabaseKeeps) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    ela16 = std::make_unique<OlivettiEla16PrinterSim>(pty->end(1));
    ASSERT_TRUE(ela16->pronto());
    modello(9);
    venditeRt(
        [this] {
            ela16->guasta({OlivettiEla16PrinterSim::Guasto::Stato, QStringLiteral("1329"), -1, 3});
        },
        [this] { return ela16->scontrini(); });
    // No VAT rate is kept for its departments unless set by hand: 0,00.
    const QString carta = ela16->stampato().join(u'\n');
    for (const char* attesa : {"Pasta di sem 200 IVA 0,00 (1x2)", "Vino rosso 350 IVA 0,00 (1x3,5)",
                               "PAGAMENTO CONTANTE 1000\nCHIUSO"})
        EXPECT_TRUE(carta.contains(QString::fromLatin1(attesa))) << attesa << "\n" << carta.toStdString();
    EXPECT_TRUE(ela16->rifiutati().isEmpty()) << ela16->rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{QStringLiteral("5.5")});
}

TEST_P(SalvaSuStampante, EpsonWebServicePrintsWhatTheDatabaseKeeps) {
    web = std::make_unique<EpsonWebPrinterSim>();
    ASSERT_TRUE(web->pronto());
    gIPRDC = QStringLiteral("127.0.0.1");
    gPortIPRDC = web->porta();
    EPSON_MATE_WEB::portaSonda() = web->porta();
    modello(30);
    venditeRt(
        [this] {
            web->guasta({EpsonWebPrinterSim::Guasto::Insuccesso, QStringLiteral("endFiscalReceipt"), -1});
        },
        [this] { return web->ricevute(); });
    const QString carta = web->stampato().join(u'\n');
    EXPECT_TRUE(carta.contains(QStringLiteral("TOTALE Contante 10,00"))) << carta.toStdString();
    EXPECT_TRUE(web->rifiutati().isEmpty()) << web->rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_MATRICOLA, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"),
              QStringList{QStringLiteral("7|ABM78123456|5.5")});
}

// The ESC/POS receipt printer (model 998) lays the receipt out itself: what
// comes out of the line is the sale the database keeps, and the day totals
// it shares with the simulated register grow by it.
TEST_P(SalvaSuStampante, AnEscPosPrinterPrintsWhatTheDatabaseKeeps) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    QSerialPort carta(pty->end(1));
    ASSERT_TRUE(carta.open(QIODevice::ReadOnly));
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("DEMO"), QStringLiteral("CONTANTE"), QStringLiteral("0"));
    modello(998);
    vendita->azzera();
    digita("A1");
    digita("A2");
    paga("10");
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    QByteArray ricevuti;
    while (!ricevuti.endsWith(QByteArray("\x1d\x56\x42\xff", 4)) && carta.waitForReadyRead(3000))
        ricevuti += carta.readAll();
    const QStringList righe = ripulite(righeEscPos(ricevuti));
    EXPECT_TRUE(righe.contains(QStringLiteral("<2H>TOTAL 5,50"))) << righe.join(u'\n').toStdString();
    EXPECT_TRUE(righe.contains(QStringLiteral("CASH 10,00"))) << righe.join(u'\n').toStdString();
    EXPECT_TRUE(righe.contains(QStringLiteral("RESTO 4,50"))) << righe.join(u'\n').toStdString();
    EXPECT_EQ(righe.last(), QStringLiteral("[CUT]"));
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{QStringLiteral("5.5")});
    EXPECT_EQ(GetSetting(QStringLiteral("Banconova"), QStringLiteral("DEMO"), QStringLiteral("CONTANTE"), QString()),
              QStringLiteral("5,5"));
}

// The SFERA register (model 8) keyed row by row; a payment it refuses with
// NAK on every try stores nothing.
TEST_P(SalvaSuStampante, SferaPrintsWhatTheDatabaseKeeps) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    SferaRegisterSim cassa(pty->end(1));
    ASSERT_TRUE(cassa.pronto());
    modello(8);
    vendita->azzera();
    digita("A1");
    digita("A2");
    paga("10");
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    EXPECT_TRUE(cassa.stampato().contains(QStringLiteral("PAGAMENTO 26 10"))) << cassa.stampato().join(u'\n').toStdString();
    EXPECT_TRUE(cassa.rifiutati().isEmpty()) << cassa.rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{QStringLiteral("5.5")});

    const int prima = contaTutto();
    cassa.azzera();
    vendita->azzera();
    digita("A1");
    paga("2");
    msgs.answerAll(mb::OK);
    bool rifiutato = false;
    // The payment is the last command of the receipt: refuse only it.
    QObject::connect(&*linea, &SerialControl::Ricezione, [&] {
        if (!rifiutato && cassa.stampato().size() >= 2) {
            cassa.guasta({SferaRegisterSim::Guasto::Nak, -1});
            rifiutato = true;
        }
    });
    EXPECT_NE(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(contaTutto(), prima) << "a receipt the register refused is not stored";
}

// The Macchi S750 (model 23); a payment it refuses with NAK stores nothing.
TEST_P(SalvaSuStampante, MacchiPrintsWhatTheDatabaseKeeps) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    MacchiPrinterSim stampante(pty->end(1));
    ASSERT_TRUE(stampante.pronto());
    modello(23);
    vendita->azzera();
    digita("A1");
    digita("A2");
    paga("10");
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    const QStringList carta = stampante.stampato();
    for (const char* attesa : {"VENDITA 01 Pasta di sem 2.00", "VENDITA 02 Vino rosso 3.50", "PAGAMENTO 00 10.00"})
        EXPECT_TRUE(carta.contains(QString::fromLatin1(attesa))) << attesa << "\n" << carta.join(u'\n').toStdString();
    EXPECT_TRUE(stampante.rifiutati().isEmpty()) << stampante.rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{QStringLiteral("5.5")});

    const int prima = contaTutto();
    vendita->azzera();
    digita("A1");
    paga("2");
    msgs.answerAll(mb::OK);
    stampante.guasta({MacchiPrinterSim::Guasto::Nak, -1, 0, "T"});
    EXPECT_NE(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(contaTutto(), prima) << "a receipt the printer refused is not stored";
}

// The FASY register (model 12): cash and a meal voucher reach it as the
// database books them; a payment it refuses stores nothing.
TEST_P(SalvaSuStampante, FasyPrintsWhatTheDatabaseKeeps) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    FasyPrinterSim cassa(pty->end(1));
    ASSERT_TRUE(cassa.pronto());
    modello(12);
    vendita->azzera();
    digita("A1");
    digita("A2");
    paga("3.5");
    paga("2", 1001);
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    const QStringList eseguiti = cassa.eseguiti();
    EXPECT_EQ(eseguiti.filter(QRegularExpression(QStringLiteral("C$"))), (QStringList{"%S3,50@1C", "%S2,00@4C"}))
        << eseguiti.join(u'\n').toStdString();
    EXPECT_TRUE(cassa.rifiutati().isEmpty()) << cassa.rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT CA_TOTALE, CA_IMPORTO FROM CASSA ORDER BY CA_ID"), (QStringList{"0|3.5", "1001|2"}));
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{QStringLiteral("5.5")});

    const int prima = contaTutto();
    cassa.azzera();
    vendita->azzera();
    digita("A1");
    paga("2");
    msgs.answerAll(mb::OK);
    bool rifiutato = false;
    // The connection test, the opening and the row go through; the rest is refused.
    QObject::connect(&*linea, &SerialControl::Ricezione, [&] {
        if (!rifiutato && cassa.eseguiti().size() >= 4) {
            cassa.guasta({FasyPrinterSim::Guasto::Can, -1});
            rifiutato = true;
        }
    });
    EXPECT_NE(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_TRUE(rifiutato);
    EXPECT_EQ(contaTutto(), prima) << "a receipt the register refused is not stored";
}

// The COMPASS printer (model 13) takes the payments with the closing: a meal
// voucher counts as cash there, so the printer's payments equal the sale.
TEST_P(SalvaSuStampante, CompassPrintsWhatTheDatabaseKeeps) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    CompassPrinterSim stampante(pty->end(1));
    ASSERT_TRUE(stampante.pronto());
    modello(13);
    // Meal vouchers booked as their own kind, which the printer has no total for.
    impostazione("BUONIPASTO", "TOTALE", QStringLiteral("BuonoPasto"));
    vendita->azzera();
    digita("A1");
    digita("A2");
    paga("3.5");
    paga("2", 1001);
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    const QStringList comandi = stampante.comandi();
    EXPECT_EQ(comandi.filter(QRegularExpression(QStringLiteral("^\\*e"))), QStringList{"*e550~0|0~0~0~0~0~"})
        << comandi.join(u'\n').toStdString();
    EXPECT_TRUE(stampante.rifiutati().isEmpty()) << stampante.rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT CA_TOTALE, CA_IMPORTO FROM CASSA ORDER BY CA_ID"), (QStringList{"0|3.5", "1001|2"}));
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{QStringLiteral("5.5")});
}

// The DATAPROCESS printer (model 5); a payment it answers with an error
// stores nothing.
TEST_P(SalvaSuStampante, DataProcessModelFivePrintsWhatTheDatabaseKeeps) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    DataProcessVPrinterSim stampante(pty->end(1));
    ASSERT_TRUE(stampante.pronto());
    modello(5);
    venditeRt([&] { stampante.guasta({DataProcessVPrinterSim::Guasto::Errore, 1, 24, 0, 1036}); },
              [&] { return static_cast<int>(stampante.stampato().count(QStringLiteral("CHIUSURA"))); });
    EXPECT_TRUE(stampante.stampato().contains(QStringLiteral("PAGAMENTO 1036 000001000")))
        << stampante.stampato().join(u'\n').toStdString();
    EXPECT_TRUE(stampante.rifiutati().isEmpty()) << stampante.rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{QStringLiteral("5.5")});
}

// The RCH printf printer on the serial line (model 34): the reference and
// serial number it gives are stored; a refused payment stores nothing.
TEST_P(SalvaSuStampante, RchPrintfPrintsWhatTheDatabaseKeeps) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    rch = std::make_unique<RchPrinterSim>(pty->end(1));
    ASSERT_TRUE(rch->pronto());
    modello(34);
    venditeRt([this] { rch->guasta({RchPrinterSim::Guasto::Rifiuto, QStringLiteral("=T"), -1, 'N'}); },
              [this] { return rch->ricevute(); });
    const QStringList carta = rch->stampato();
    for (const char* attesa : {"PASTA DI SEM 2.00", "VINO ROSSO 3.50", "PAGAMENTO 1 10.00", "TOTALE 5.50"})
        EXPECT_TRUE(carta.contains(QString::fromLatin1(attesa))) << attesa << "\n" << carta.join(u'\n').toStdString();
    EXPECT_TRUE(rch->rifiutati().isEmpty()) << rch->rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_MATRICOLA, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"),
              QStringList{QStringLiteral("45|12MAB345678|5.5")});
}

// A void inside an RT receipt reaches the printer as a void ("r" before the
// row), on a receipt as on an invoice: the printer's total is the sale's.
TEST_P(SalvaSuStampante, AVoidInAnRtReceiptIsAVoidOnThePrinter) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    rch = std::make_unique<RchPrinterSim>(pty->end(1));
    ASSERT_TRUE(rch->pronto());
    modello(34);
    gModoRT = true;
    for (const char* tipo : {"S", "F"}) {
        SCOPED_TRACE(tipo);
        vendita->azzera();
        if (*tipo == 'F') cliente(false);
        digita("A1");
        digita("A2");
        vendita->setModo(ModoVendita::Storno, true);
        digita("A1");
        paga("3.5");
        ASSERT_EQ(SalvaVendita(*vendita, QString::fromLatin1(tipo)), EsitoSalvataggio::Salvata)
            << msgs.texts().join("; ").toStdString();
        const QStringList carta = rch->stampato();
        EXPECT_EQ(carta.filter(QStringLiteral("PASTA DI SEM")),
                  (QStringList{"PASTA DI SEM 2.00", "PASTA DI SEM -2.00"}))
            << carta.join(u'\n').toStdString();
        EXPECT_EQ(carta.filter(QRegularExpression(QStringLiteral("^TOTALE"))), QStringList{"TOTALE 3.50"})
            << carta.join(u'\n').toStdString();
        EXPECT_TRUE(rch->rifiutati().isEmpty()) << rch->rifiutati().join(u'\n').toStdString();
        rch->azzera();
    }
    EXPECT_EQ(testi("SELECT TV_TIPODOC, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE ORDER BY TV_ID"),
              (QStringList{"S|3.5", "F|3.5"}));
}

// A return voucher paying part of an RT receipt reaches the printer as a
// payment on its register total: the printer does not take the part it
// covers as cash at the close.
TEST_P(SalvaSuStampante, AReturnVoucherOnAnRtReceiptIsAPaymentOnThePrinter) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    rch = std::make_unique<RchPrinterSim>(pty->end(1));
    ASSERT_TRUE(rch->pronto());
    modello(34);
    gModoRT = true;
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
         "('NEG1', 'B', 5, -2)");
    digita("A1");
    digita("A2");
    paga("2", 3, 5);
    paga("3.5");
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata)
        << msgs.texts().join("; ").toStdString();
    const QStringList carta = rch->stampato();
    EXPECT_EQ(carta.filter(QRegularExpression(QStringLiteral("^(PAGAMENTO|CONTANTE|TOTALE)"))),
              (QStringList{"PAGAMENTO 3 2.00", "PAGAMENTO 1 3.50", "TOTALE 5.50"}))
        << carta.join(u'\n').toStdString();
    EXPECT_TRUE(rch->rifiutati().isEmpty()) << rch->rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT CA_TOTALE, CA_IMPORTO, CA_CODBUONOPASTO FROM CASSA ORDER BY CA_ID"),
              (QStringList{"3|2|5", "0|3.5|-"}));
}

// The RCH printf printer holds each row back until the next record. A row
// it refuses or never answers stops the sale at the record that sent it:
// nothing is stored and the printer closes no receipt with the rows it took.
TEST_P(SalvaSuStampante, RchPrintfRowItDidNotTakeStoresNothing) {
    RitmoRapidoGuard ritmo;
    const RchPrinterSim::Cue guasti[] = {
        {RchPrinterSim::Guasto::Rifiuto, QStringLiteral("=R2/$350"), 1, 'N'},
        {RchPrinterSim::Guasto::Silenzio, QStringLiteral("=R2/$350"), 1},
    };
    for (const RchPrinterSim::Cue& guasto : guasti) {
        SCOPED_TRACE(static_cast<int>(guasto.guasto));
        if (!cavo()) GTEST_SKIP() << "socat is not available";
        rch = std::make_unique<RchPrinterSim>(pty->end(1));
        ASSERT_TRUE(rch->pronto());
        modello(34);
        // the receipt the case before left open was closed on the printer
        if (!ScontrinoRimastoAperto().isEmpty()) msgs.expect(QStringLiteral("rimasto aperto lo scontrino"), mb::Yes);
        msgs.answerAll(mb::OK);
        const int prima = contaTutto();
        rch->guasta(guasto);
        vendita->azzera();
        digita("A1");
        digita("A2");
        paga("10");
        EXPECT_NE(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
        EXPECT_EQ(contaTutto(), prima) << "a sale the printer did not print whole is not stored";
        EXPECT_EQ(rch->ricevute(), 0);
        EXPECT_TRUE(rch->comandi().filter(QRegularExpression(QStringLiteral("^=(T|c$)"))).isEmpty())
            << rch->comandi().join(u' ').toStdString();
        EXPECT_EQ(vendita->numeroRighe(), 2) << "the sale stays on screen";
        EXPECT_EQ(blocchi(), 0);
        stacca();
    }
}

// A void the RT printer carried out is recorded: the archive's cancellation
// of a stored receipt goes through the dispatcher to each driver that
// answers a void it made with its own "void done" code, and the sale goes.
TEST_P(SalvaSuStampante, AVoidTheRtPrinterMadeIsRecorded) {
    const QDate oggi(2024, 5, 15);
    tillbox("22", "GET_DATI_RT", "1");
    for (const int32_t numero : {34, 22, 35, 36}) {
        SCOPED_TRACE(numero);
        std::function<QStringList()> carta;
        if (numero == 36) {
            olivettiRt = std::make_unique<OlivettiRtPrinterSim>(QString());
            gIPRDC = QStringLiteral("127.0.0.1");
            gPortIPRDC = olivettiRt->porta();
        } else {
            if (!cavo()) GTEST_SKIP() << "socat is not available";
            if (numero == 35)
                olivettiRt = std::make_unique<OlivettiRtPrinterSim>(pty->end(1));
            else
                rch = std::make_unique<RchPrinterSim>(pty->end(1), numero == 22);
        }
        if (olivettiRt) {
            ASSERT_TRUE(olivettiRt->pronto());
            olivettiRt->setContatori(41, 16);
            olivettiRt->setOggi(oggi);
            carta = [this] { return olivettiRt->stampato(); };
        } else {
            ASSERT_TRUE(rch->pronto());
            carta = [this] { return rch->stampato(); };
        }
        modello(numero);
        gModoRT = true;

        vendita->azzera();
        digita("A1");
        paga("2");
        ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
        const QStringList salvata =
            testi("SELECT TV_ID, TV_NUMDOC, TV_CHIUSURA FROM MOVIMENTI_TESTATE ORDER BY TV_ID DESC").first().split(u'|');
        ASSERT_EQ(salvata.size(), 3);
        VenditaDaAnnullare v;
        v.id = salvata[0].toInt();
        v.tipoDoc = QStringLiteral("S");
        v.numDoc = salvata[1].toLongLong();
        v.dataDoc = oggi.toString(QStringLiteral("dd/MM/yyyy"));
        v.chiusura = salvata[2].toDouble();
        ServiziAnnullo servizi;
        servizi.blocca = [](db::Connection& c, const QString& elenco) {
            return db::BloccaTabelle(c, elenco.split(QLatin1Char('|')));
        };
        servizi.storno = stornoSuRegistratore;
        servizi.effetti = {&VerificaAnnulloVendita, &AnnullaEffettiVendita};
        const RisultatoAnnullo r = annullaVendita(conn(), v, true, servizi);
        EXPECT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio.toStdString();
        EXPECT_EQ(carta().filter(QStringLiteral("ANNULLO")).size(), 1) << carta().join(u'\n').toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {v.id}), 0);
        EXPECT_TRUE(ScontrinoRimastoAperto().isEmpty());
        EXPECT_EQ(blocchi(), 0);
        stacca();
        gModoRT = false;
    }
}

// The RCH Mizar keyed through its keyboard (model 18): rows as row records,
// the payment as keys; a register refusing the keys stores nothing.
TEST_P(SalvaSuStampante, RchMizarPrintsWhatTheDatabaseKeeps) {
    if (!cavo()) GTEST_SKIP() << "socat is not available";
    tasti = std::make_unique<RchTastieraSim>(pty->end(1), 18);
    ASSERT_TRUE(tasti->pronto());
    modello(18);
    venditeRt(
        [this] {
            tasti->guasta({RchTastieraSim::Guasto::RifiutoParametri, QStringLiteral("100"), -1});
        },
        [this] { return tasti->ricevute(); });
    EXPECT_EQ(tasti->stampato().join(u'|').toStdString(),
              "SCONTRINO|Pasta di sem 2.00|Vino rosso 3.50|SUBTOTALE 5.50|PAGAMENTO 1 10.00|RESTO 4.50|"
              "TOTALE 5.50|SCONTRINO|Pasta di sem 2.00");
    EXPECT_TRUE(tasti->rifiutati().isEmpty()) << tasti->rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{QStringLiteral("5.5")});
}

// The polled registers, FASY EKO (model 14) and ER400 SMART (model 7, whose
// register polls by itself): a meal voucher and cash both reach the
// register and the sale is stored; a sale whose row or payment the register
// refused, left for paper out or never took, or a register that falls
// silent before the payment, stores nothing.
TEST_P(SalvaSuStampante, PolledRegistersPrintWhatTheDatabaseKeeps) {
    using E = FasyEkoRegisterSim::Esito;
    const struct {
        const char* caso;
        std::optional<FasyEkoRegisterSim::CueComando> cue;
        bool muto;            // silent once the first row is printed
        const char* mancante; // what the register did not print
    } casi[] = {
        {"printed whole", {}, false, nullptr},
        {"a row refused", FasyEkoRegisterSim::CueComando{E::Rifiutato, QStringLiteral("*SC$VINO")}, false,
         "REP 2 VINO ROSSO"},
        {"paper out at the payment", FasyEkoRegisterSim::CueComando{E::FineCarta, QStringLiteral("*S10,00K")},
         false, "PAGAMENTO K 10,00"},
        {"a payment never taken", FasyEkoRegisterSim::CueComando{E::Perso, QStringLiteral("*S10,00K")}, false,
         "PAGAMENTO K 10,00"},
        {"silent before the payment", {}, true, "PAGAMENTO K 10,00"},
    };
    for (const int32_t numero : {7, 14}) {
        for (const auto& c : casi) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(numero).arg(QLatin1String(c.caso)).toStdString());
            if (!cavo()) GTEST_SKIP() << "socat is not available";
            auto sim = std::make_unique<FasyEkoRegisterSim>(pty->end(1));
            FasyEkoRegisterSim& cassa = *sim;
            ASSERT_TRUE(cassa.pronto());
            cassa.pollOgni(100);
            modello(numero);
            // The receipt an earlier case left open has been closed on the register.
            if (!ScontrinoRimastoAperto().isEmpty())
                msgs.expect(QStringLiteral("Lo scontrino è stato chiuso sul registratore?"), mb::Yes);
            const int prima = contaTutto();
            std::optional<RitmoRapidoGuard> ritmo;
            if (c.mancante) {
                // From here the driver's clock moves only while the line is
                // quiet: a poll still on its way, or a register slowed by a
                // busy machine, is never taken for silence, nor silence for
                // an answer. FASY EKO's register answers only the driver's
                // ENQ; ER400 SMART's goes on polling by itself.
                if (numero == 14) cassa.pollOgni(0);
                const auto quiete = lineaInQuiete(static_cast<LineaContata&>(*linea), cassa.linea());
                ASSERT_TRUE(QTest::qWaitFor(quiete, 30000));
                ritmo.emplace(quiete);
                msgs.answerAll(mb::OK);
            }
            if (c.cue) cassa.guasta(*c.cue);
            vendita->azzera();
            digita("A1");
            digita("A2");
            paga("3", 1001);
            paga("10");
            bool muto = false;
            const auto sordo = QObject::connect(&*linea, &SerialControl::Ricezione, [&] {
                if (c.muto && !muto && cassa.stampato().filter(QStringLiteral("REP ")).size() >= 2) {
                    cassa.pollOgni(0);
                    cassa.guasta({FasyEkoRegisterSim::Guasto::Silenzio, -1});
                    muto = true;
                }
            });
            const EsitoSalvataggio esito = SalvaVendita(*vendita, "S");
            QObject::disconnect(sordo);
            if (!c.muto) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return cassa.inPari(); }, 30000));
            }
            const QStringList carta = cassa.stampato();
            EXPECT_TRUE(cassa.rifiutati().isEmpty()) << cassa.rifiutati().join(u'\n').toStdString();
            if (!c.mancante) {
                ASSERT_EQ(esito, EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
                for (const char* atteso :
                     {"REP 1 PASTA DI SEM 1,000 x 2,00", "PAGAMENTO N 3,00", "PAGAMENTO K 10,00"})
                    EXPECT_TRUE(carta.contains(QString::fromLatin1(atteso)))
                        << atteso << "\n"
                        << carta.join(u'\n').toStdString();
                EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE").last(),
                          QStringLiteral("5.5"));
            } else {
                EXPECT_NE(esito, EsitoSalvataggio::Salvata);
                EXPECT_EQ(contaTutto(), prima) << "a receipt the register did not print whole is not stored";
                EXPECT_FALSE(carta.join(u'|').contains(QLatin1String(c.mancante)))
                    << carta.join(u'\n').toStdString();
            }
            sim.reset();
            stacca();
        }
    }
}

BN_ON_BOTH_ENGINES(SalvaSuStampante);

} // namespace
} // namespace bn::test
