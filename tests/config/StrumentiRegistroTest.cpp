#include "base/SystemMessageBox.h"
#include "components/tabulix/EditorCampi.h"
#include "register/ModelTable.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegCassa.h"
#include "register/RegisterConfig.h"
#include "register/ModelTable.h"
#include "register/drivers/custom/RegistraCustom.h"
#include "register/drivers/demo/DEMO.h"
#include "tests/support/printers/CustomPrinterSim.h"
#include "tests/config/StrumentiFixture.h"
#include "tests/register/RegisterFakes.h"
#include "tests/support/TestProcesses.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace bn::test {
namespace {

QByteArray golden(const QString& nome) {
    QFile f(QStringLiteral(BN_CONFIG_GOLDEN "/") + nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<golden file missing>");
}

TEST(RigheIntestazione, LinesFollowTheStoreData) {
    struct Caso {
        QStringList campi; // brand, name, street, postcode, town, tel, fax, VAT
        QStringList righe;
    };
    const Caso casi[] = {
        {{"", "Rossi Srl", "Via Roma 1", "00100", "Roma", "06 123", "", "01234567890"},
         {"Rossi Srl", "Via Roma 1", "00100 Roma", "tel.: 06 123", "P.IVA: 01234567890"}},
        {{" Bio ", "", "", "", "Roma", "", "06 9", ""}, {"Bio", "Roma", "fax: 06 9"}},
        {{"", "", "", "", "", "1", "2", ""}, {"tel.: 1 fax: 2"}},
        {{"", "", "", "", "", "", "", ""}, {}},
    };
    for (const Caso& c : casi) {
        const QStringList& v = c.campi;
        EXPECT_EQ(righeIntestazione(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), c.righe) << v.join('|');
    }
}

class StrumentiRegistroTest : public StrumentiTest {
protected:
    void SetUp() override {
        StrumentiTest::SetUp();
        gNumeroRDC = 1;
        tempiScambio().pausaApertura = 1;
    }
    void TearDown() override {
        tempiScambio() = TempiScambio();
        StrumentiTest::TearDown();
    }
    void modo(int stato) { SaveSetting("Banconova", "RDC", "Stato", QString::number(stato)); }
    void datiNegozio(frmConfig& f) {
        f.txRagSoc->setText("Rossi Srl");
        f.txIndirizzo->setText("Via Roma 1");
        f.txCAP->setText("00100");
        f.txCitta->setText("Roma");
        f.txTel->setText("06 123");
        f.txPIVA->setText("01234567890");
        f.txRigaMarchio->clear();
        f.txFax->clear();
    }
    void scegliModello(frmConfig& f, int numero) {
        f.lstModelli->setCurrentIndex(f.lstModelli->findData(numero));
    }
};

// The store data of the examples, as the simulated register receives them
// in-process and as the register program takes them from the exchange
// file, each against its golden file.
TEST_P(StrumentiRegistroTest, TheHeaderReachesTheRegisterInEitherMode) {
    frmConfig f;
    datiNegozio(f);
    // the register driven in-process: the simulated register gets the lines
    modo(1);
    scegliModello(f, 0);
    msgs.answerAll(1);
    eseguiStrumento(f, "cmdCTest");
    EXPECT_TRUE(msgs.texts().join('\n').contains("Il registratore risulta correttamente connesso"));
    // The test tried a register of its own; the till's is the saved one.
    host->reg()->setModelloRegistratore(0);
    auto* demo = dynamic_cast<DEMO*>(host->reg()->driver());
    ASSERT_NE(demo, nullptr);
    demo->AzzeraRicevute();
    eseguiStrumento(f, "cmdConfReg");
    EXPECT_EQ(demo->RicevuteTesto().join('\n').toUtf8() + '\n', golden("intestazione_negozio_demo.txt"));

    // the register program takes the exchange file and answers
    modo(2);
    QTemporaryDir presi;
    QProcess programma;
    programma.start(QStringLiteral(BN_REGISTER_SIM),
                    {QStringLiteral("--data"), gDataPath, QStringLiteral("--archive"), presi.path()});
    ASSERT_TRUE(programma.waitForStarted(10000));
    eseguiStrumento(f, "cmdConfReg");
    QFile preso(presi.filePath(QStringLiteral("SCONTR1-1.TXT")));
    for (int i = 0; i < 250 && !preso.exists(); ++i)
        QTest::qWait(20);
    stopProcess(programma);
    ASSERT_TRUE(preso.open(QIODevice::ReadOnly)) << "the register program took no file";
    EXPECT_EQ(preso.readAll(), golden("intestazione_negozio.txt"));
    EXPECT_FALSE(QFile::exists(gDataPath + "SCONTR1.TXT"));
}

TEST_P(StrumentiRegistroTest, EachModelShowsItsConnectionAndTheTestAnswersBothWays) {
    frmConfig f;
    struct Caso {
        int modello;
        bool porte, indirizzo, etichetta;
        const char* didascalia;
    };
    for (const Caso& c :
         {Caso{41, false, true, true, "Indirizzo IP/n.porta:"}, Caso{31, false, false, false, ""},
          Caso{2, true, false, true, "Porta seriale al quale è connesso"}}) {
        f.cmdSalva->setEnabled(false);
        scegliModello(f, c.modello);
        EXPECT_EQ(!f.lstCom->isHidden(), c.porte) << c.modello;
        EXPECT_EQ(!f.txIP->isHidden(), c.indirizzo) << c.modello;
        EXPECT_EQ(!f.txPort->isHidden(), c.indirizzo) << c.modello;
        EXPECT_EQ(!f.lblPorta->isHidden(), c.etichetta) << c.modello;
        if (c.etichetta) {
            EXPECT_EQ(f.lblPorta->text(), QString::fromUtf8(c.didascalia));
        }
        EXPECT_TRUE(f.cmdSalva->isEnabled()) << c.modello;
    }
    // a serial register on no port is not tried; the simulated one answers;
    // the till's register is left as it was saved either way
    modo(1);
    f.lstCom->setCurrentIndex(-1);
    const int16_t porta = gPortaRDC;
    const int32_t modello = host->reg()->ModelloRegistratore();
    msgs.expect("Errore di connessione: scegliere la porta seriale", 1);
    eseguiStrumento(f, "cmdCTest");
    EXPECT_EQ(gPortaRDC, porta);
    scegliModello(f, 0);
    msgs.expect("Registratore simulato", 1).expect("Il registratore risulta correttamente connesso", 1);
    eseguiStrumento(f, "cmdCTest");
    EXPECT_EQ(host->reg()->ModelloRegistratore(), modello);
    EXPECT_EQ(host->reg()->driver(), nullptr);
}

// The test and the drawer try the dialog's choice, saved or not, on a
// register of their own: the till goes on with the register it was saved
// with, its driver and its port, and the register values the drivers read
// come back. A choice that lacks its port or address is not tried: one
// clear notice says what to choose, and nothing else speaks.
TEST_P(StrumentiRegistroTest, TheTillKeepsTheSavedRegisterAfterATrial) {
    FakeSerialControl porta;
    RegisterHostSemplice conPorta(&porta);
    // Wired as the main window wires it: the register's error event shows.
    conPorta.impostaCollegamento([](RegCassa& r) {
        QObject::connect(&r, &RegCassa::Errore, [](int32_t& n, QString& d) {
            MsgBoxSistema(QStringLiteral("Errore %1 - %2").arg(n).arg(d), mb::OKOnly);
        });
    });
    impostaRegisterHost(&conPorta);
    modo(1);
    gModelloRDC = 0;
    gPortaRDC = 0;
    gIPRDC = QStringLiteral("10.0.0.9");
    gPortIPRDC = 9100;
    msgs.expect("Registratore simulato", 1);
    conPorta.reg()->setModelloRegistratore(0);
    const Base* cassa = conPorta.reg()->driver();
    ASSERT_NE(cassa, nullptr);

    frmConfig f;
    const auto dopo = [&](const char* cosa) {
        SCOPED_TRACE(cosa);
        EXPECT_EQ(conPorta.reg()->driver(), cassa);
        EXPECT_EQ(conPorta.reg()->ModelloRegistratore(), 0);
        EXPECT_EQ(gIPRDC, "10.0.0.9");
        EXPECT_EQ(gPortIPRDC, 9100);
        EXPECT_EQ(gPortaRDC, 0);
    };
    // A serial model with no port chosen: only the notice.
    scegliModello(f, 2);
    f.lstCom->setCurrentIndex(-1);
    const qsizetype prima = msgs.texts().size();
    msgs.expect("Errore di connessione: scegliere la porta seriale", 1);
    eseguiStrumento(f, "cmdCTest");
    EXPECT_EQ(msgs.texts().size(), prima + 1) << msgs.texts().join('\n');
    dopo("serial without a port");
    // A network register nobody answers for: tried, said, and gone.
    scegliModello(f, 41);
    QTcpServer libera;
    ASSERT_TRUE(libera.listen(QHostAddress::LocalHost));
    const quint16 tcp = libera.serverPort();
    libera.close();
    f.txIP->setText("127.0.0.1");
    f.txPort->setText(QString::number(tcp));
    msgs.answerAll(1);
    eseguiStrumento(f, "cmdCTest");
    EXPECT_TRUE(msgs.texts().last().contains(QStringLiteral("all'indirizzo 127.0.0.1, porta %1").arg(tcp)));
    dopo("network");
    eseguiStrumento(f, "cmdAperturaCassetto");
    dopo("drawer");
    impostaRegisterHost(host.get());
}

// A network register that does not answer: the notice names the address and
// the port tried and what to check.
TEST_P(StrumentiRegistroTest, AFailedTestNamesTheAddressAndPortTried) {
    frmConfig f;
    modo(1);
    scegliModello(f, 41);
    QTcpServer libera;
    ASSERT_TRUE(libera.listen(QHostAddress::LocalHost));
    const quint16 porta = libera.serverPort();
    libera.close(); // nobody listens there now
    f.txIP->setText("127.0.0.1");
    f.txPort->setText(QString::number(porta));
    msgs.expect(QStringLiteral("all'indirizzo 127.0.0.1, porta %1").arg(porta), 1);
    eseguiStrumento(f, "cmdCTest");
}

// The drawer of a network register not saved yet reaches the network port
// as the dialog shows it: the leading number of the whole text, rounded; a
// text that names no port tries nothing.
TEST_P(StrumentiRegistroTest, TheNetworkPortIsTheLeadingNumberRounded) {
    frmConfig f;
    scegliModello(f, 41);
    f.txIP->setText("127.0.0.1");
    int32_t raggiunta = -1;
    RegistraDriver(41, [&raggiunta] {
        raggiunta = gPortIPRDC;
        return std::make_unique<FakeDriver>();
    });
    const struct {
        const char* testo;
        int32_t porta;
    } casi[] = {{"9100.6", 9101}, {"9100.4", 9100}, {"9100abc", 9100}, {"  80", 80}, {"", -1}, {"x1", -1}};
    for (const auto& c : casi) {
        raggiunta = -1;
        gPortIPRDC = 7;
        f.txPort->setText(QString::fromLatin1(c.testo));
        EXPECT_EQ(f.txPort->text(), QString::fromLatin1(c.testo));
        eseguiStrumento(f, "cmdAperturaCassetto");
        EXPECT_EQ(raggiunta, c.porta) << c.testo;
        EXPECT_EQ(gPortIPRDC, 7) << c.testo;
    }
    RegistraDriver(41, {});
}

TEST_P(StrumentiRegistroTest, APendingReceiptAnsweredNoSendsNothing) {
    frmConfig f;
    datiNegozio(f);
    modo(2);
    QFile pendente(gDataPath + "SCONTR1.TXT");
    ASSERT_TRUE(pendente.open(QIODevice::WriteOnly));
    pendente.write("V\r\n");
    pendente.close();
    msgs.expect("presente uno scontrino ancora non emesso", 7)
        .expect("Impossibile inviare dati di configurazione", 1);
    eseguiStrumento(f, "cmdConfReg");
    ASSERT_TRUE(pendente.open(QIODevice::ReadOnly));
    EXPECT_EQ(pendente.readAll(), QByteArray("V\r\n"));
}

// "test connessione" asks an RT printer whether it is one: with the RT
// switch off the operator is told to switch it on.
TEST_P(StrumentiRegistroTest, TheTestTellsWhenAnRtPrinterRunsWithoutTheRtSwitch) {
    const bool rt = gModoRT;
    RegistraDriverCustom();
    CustomPrinterSim sim{QString()};
    ASSERT_TRUE(sim.pronto());
    frmConfig f;
    modo(1);
    scegliModello(f, 27);
    f.txIP->setText(QStringLiteral("127.0.0.1"));
    f.txPort->setText(QString::number(sim.porta()));
    auto* ck = f.findChild<QCheckBox*>(QStringLiteral("ckRT"));
    ASSERT_NE(ck, nullptr);
    const struct {
        bool stampanteRT, casella, avvisa;
    } casi[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto& c : casi) {
        SCOPED_TRACE(std::to_string(c.stampanteRT) + std::to_string(c.casella));
        sim.setRt(c.stampanteRT);
        ck->setChecked(c.casella);
        msgs.expect(QStringLiteral("Il registratore risulta correttamente connesso"), 1);
        eseguiStrumento(f, "cmdCTest");
        ASSERT_FALSE(msgs.texts().isEmpty());
        EXPECT_EQ(msgs.texts().last().contains(QStringLiteral("risponde di essere un registratore telematico (RT)")),
                  c.avvisa)
            << msgs.texts().last().toStdString();
    }
    RegistraDriver(27, {});
    gModoRT = rt;
}

TEST_P(StrumentiRegistroTest, ATestWithoutAModelChangesNothing) {
    frmConfig f;
    f.lstModelli->setCurrentIndex(-1);
    RegCassa* prima = host->reg();
    const int16_t porta = gPortaRDC;
    msgs.expect("Errore di connessione", 1);
    eseguiStrumento(f, "cmdCTest");
    EXPECT_EQ(host->reg(), prima);
    EXPECT_EQ(gPortaRDC, porta);
}

// The VAT table in the table editor: four fields, the nature chosen from
// its table; closing it refills the dialog's VAT lists though nothing was
// changed there. Without a database the tool opens nothing and says nothing.
TEST_P(StrumentiRegistroTest, TheVatEditorShowsFourFieldsAndRefillsTheLists) {
    frmConfig f;
    QString titolo;
    QStringList campi, nature;
    bool aperto = false;
    QTimer guarda;
    QObject::connect(&guarda, &QTimer::timeout, [&] {
        auto* e = qobject_cast<tabulix::EditorCampi*>(QApplication::activeModalWidget());
        if (!e) return;
        guarda.stop();
        aperto = true;
        titolo = e->windowTitle();
        for (int i = 1; i < e->Label.size(); ++i)
            campi << e->Label[i]->text();
        for (int i = 1; i < e->Combo.size(); ++i)
            for (int k = 0; k < e->Combo[i]->count(); ++k)
                nature << e->Combo[i]->itemText(k);
        // Another workstation adds a rate while the editor is open.
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (77, 'Aliquota prova', 7)");
        e->cmdFine->click();
    });
    guarda.start(20);
    eseguiStrumento(f, "cmdTabIva");
    EXPECT_TRUE(aperto);
    EXPECT_EQ(titolo, "Gestione tabella IVA");
    EXPECT_EQ(campi, (QStringList{"codice", "descrizione", "aliquota", "natura"}));
    EXPECT_TRUE(nature.filter(QRegularExpression("^N1 ")).size() == 1) << nature.join('|').toStdString();
    EXPECT_GE(f.cbIva[0]->findData(77), 0) << "the lists are read again";
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join('\n').toStdString();

    aperto = false;
    guarda.start(20);
    gConnectionString = QStringLiteral("Provider=nessuno;Data Source=/nessuna/cartella/x.db");
    eseguiStrumento(f, "cmdTabIva");
    EXPECT_FALSE(aperto);
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join('\n').toStdString();
}

BN_ON_BOTH_ENGINES(StrumentiRegistroTest);

} // namespace
} // namespace bn::test
