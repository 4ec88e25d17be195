#include "register/ReceiptDispatcher.h"
#include "register/RegCassa.h"
#include "register/RegisterConfig.h"
#include "register/drivers/demo/DEMO.h"
#include "tests/config/StrumentiFixture.h"
#include "widgets/stMultiButton.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace bn::test {
namespace {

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

TEST_P(StrumentiRegistroTest, TheHeaderReachesTheRegisterInEitherMode) {
    frmConfig f;
    datiNegozio(f);
    // the register driven in-process: the simulated register gets the lines
    modo(1);
    scegliModello(f, 0);
    msgs.answerAll(1);
    eseguiStrumento(f, "cmdCTest");
    EXPECT_TRUE(msgs.texts().join('\n').contains("Il registratore risulta correttamente connesso"));
    auto* demo = dynamic_cast<DEMO*>(host->reg()->driver());
    ASSERT_NE(demo, nullptr);
    demo->AzzeraRicevute();
    eseguiStrumento(f, "cmdConfReg");
    QStringList intestazione = demo->RicevuteTesto();
    intestazione.removeAll("VerificaRegistratoreConnesso()");
    EXPECT_EQ(intestazione,
              (QStringList{"InviaIntestazione([Rossi Srl])", "InviaIntestazione([Via Roma 1])",
                           "InviaIntestazione([00100 Roma])", "InviaIntestazione([tel.: 06 123])",
                           "InviaIntestazione([P.IVA: 01234567890])"}));

    // the exchange file of the register program
    modo(2);
    eseguiStrumento(f, "cmdConfReg");
    QFile scambio(gDataPath + "SCONTR1.TXT");
    ASSERT_TRUE(scambio.open(QIODevice::ReadOnly));
    EXPECT_EQ(scambio.readAll(),
              QByteArray("I\r\nRossi Srl\r\nVia Roma 1\r\n00100 Roma\r\ntel.: 06 123\r\nP.IVA: "
                         "01234567890\r\n"));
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
    // a serial register on no port does not answer; the simulated one does
    modo(1);
    f.lstCom->setCurrentIndex(-1);
    const int16_t porta = gPortaRDC;
    msgs.expect("Errore di connessione", 1);
    eseguiStrumento(f, "cmdCTest");
    EXPECT_EQ(host->reg()->ModelloRegistratore(), 2);
    EXPECT_EQ(host->reg()->ComPort(), 0);
    EXPECT_EQ(gPortaRDC, porta);
    scegliModello(f, 0);
    msgs.expect("Registratore simulato", 1).expect("Il registratore risulta correttamente connesso", 1);
    eseguiStrumento(f, "cmdCTest");
    EXPECT_EQ(host->reg()->ModelloRegistratore(), 0);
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

BN_ON_BOTH_ENGINES(StrumentiRegistroTest);

} // namespace
} // namespace bn::test
