// A handheld's counted list typed into the sales screen's sale through the
// bridge window, as the program installs it, on both engines: each code found
// is sold in its quantity, and a code the sale refuses leaves every row as it
// was and is listed to the cashier.
#include "app/FinestreTerminali.h"

#include "core/ProgramState.h"
#include "sales/frmVendita.h"
#include "tests/support/ServicesFixture.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace bn::test {
namespace {

// The sales screen reads its connection, currency format, restaurant flag and register number from
// globals. The fixture sets them for each test and lays down the VAT, department and payment rows
// that a sale refers to.
class TerminaleVenditaTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so without this
        // return the inserts below would run with no database prepared.
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = QStringLiteral("#,##0.00");
        gRistorazione = false;
        gNumeroRDC = 1;
        exec("DELETE FROM RDC_REPARTI");
        exec("DELETE FROM RDC_TOTALI");
        exec("DELETE FROM IVA");
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (1, 'Iva 22', 22)");
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
             "(0, 'ALIMENTARI', 1, 22, 1)");
        exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
        // Both articles point to department 0 and VAT code 1 inserted above. Prices go through
        // decimal text, so 7.9 and 1.54 are stored without a binary rounding step.
        for (const auto& [codice, prezzo] : {std::pair{"VINO", "7.9"}, std::pair{"PASTA", "1.54"}})
            exec("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, "
                 "AR_CODIVA, AR_UDM_VEN) VALUES (?, ?, ?, ?, 0, 1, 'pz')",
                 {codice, codice, codice, QVariant::fromValue(Currency::fromDecimalText(prezzo))});
    }
    void TearDown() override {
        gConnectionString = m_connessione;
        ServicesTest::TearDown();
    }

private:
    QString m_connessione;
};

TEST_P(TerminaleVenditaTest, AnUnknownCodeLeavesEveryRowAsItWasAndIsListed) {
    QTemporaryDir cartella;
    const QString lista = cartella.filePath(QStringLiteral("lista.txt"));
    {
        // The inner block closes the file, so its contents are on disk before the bridge window
        // reads them.
        QFile f(lista);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One record per line: the code padded with blanks to 20 columns, then the quantity with a
        // decimal point, then CR LF.
        for (const auto& [codice, quantita] :
             {std::pair{"VINO", "2"}, std::pair{"PASTA", "1.5"}, std::pair{"NONESISTE", "1"}})
            f.write(QByteArray(codice).leftJustified(20, ' ') + quantita + "\r\n");
    }
    frmVendita vendita;
    vendita.resize(800, 544);
    vendita.show();
    frmAndroidBridge ponte(&vendita);
    ponte.setPercorsoLista(lista);
    ponte.Init(QStringLiteral("VENDITE"));
    ponte.setVendita(inserimentoInVendita(vendita));
    // Both messages are queued before the click, because the insertion runs inside it and the rows
    // are checked straight after.
    msgs.expect("Codice o barcode inesistenti", mb::OK);
    msgs.expect("Righe della lista non inserite nella vendita:\nNONESISTE 1", mb::OK);
    ponte.cmdAdd->click();

    QStringList righe;
    for (int i = 0; i < vendita.LV->topLevelItemCount(); ++i)
        righe << vendita.LV->topLevelItem(i)->text(0) + '|' + vendita.LV->topLevelItem(i)->text(4);
    EXPECT_EQ(righe, (QStringList{"VINO|2", "PASTA|1,5"}));
    // 2 x 7.90 = 15.80 and 1.5 x 1.54 = 2.31, together 18.11; the refused code adds nothing.
    EXPECT_EQ(vendita.lbTotale->text(), "18,11");
}

} // namespace

BN_ON_BOTH_ENGINES(TerminaleVenditaTest);

} // namespace bn::test
