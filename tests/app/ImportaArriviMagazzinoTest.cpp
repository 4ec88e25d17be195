// The goods arrival's import key as start-up installs it: the arrivals
// import window runs on the warehouse window's connection, and a completed
// import fills the arrival list from its grid with the variant ids.
#include "app/ImportaArriviMagazzino.h"

#include "core/ProgramState.h"
#include "import/arrivals/frmImportaArrivi.h"
#include "tests/warehouse/MagazzinoFixture.h"
#include "warehouse/frmMagazzino.h"
#include "widgets/stMultiButton.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace bn::test {
namespace {

// Gives each test a warehouse on its own database, an import preset and a two-row supplier file,
// so a test only has to drive the two windows. The globals and static hooks changed here outlive a
// test, so the set-up has to be matched by the tear-down.
class ImportaArriviMagazzinoTest : public MagazzinoTest {
protected:
    void SetUp() override {
        MagazzinoTest::SetUp();
        // A skip or fatal failure in the base set-up doesn't stop this function by itself, and the
        // lines below need the test database.
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = "#,##0.00";
        gNomeSpec1 = "taglia";
        gNomeSpec2 = "colore";
        QFile f(gDataPath + "importer.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // In a V field the last part is the zero-based column of the text file, so AR_COSTO,5
        // reads "costo", the sixth heading. An F field carries a fixed value instead, such as pz
        // for the units.
        f.write("[PRESET]\r\nPRESET1=Fornitore\r\nNAME1=FOR\r\n[FOR]\r\nFILETYPE=TXT\r\nFILESEPARATOR=;\r\n"
                "FILEHASHEADING=1\r\nFIELD1=V,AR_CODICE,0\r\nFIELD2=V,AR_DESCRIZIONE,1\r\nFIELD3=V,SP1_"
                "DESCRIZIONE,2\r\n"
                "FIELD4=V,SP2_DESCRIZIONE,3\r\nFIELD5=V,BC_BARCODE,4\r\nFIELD6=F,AR_BARCODE,\r\nFIELD7=V,AR_"
                "COSTO,5\r\n"
                "FIELD8=F,AR_PREZZO,9\r\nFIELD9=V,QUANTITA,6\r\nFIELD10=F,AR_CODIVA,1\r\nFIELD11=F,AR_"
                "REPARTO,1\r\n"
                "FIELD12=F,AR_CATMER1,\r\nFIELD13=F,AR_CATMER2,\r\nFIELD14=F,AR_UDM_VEN,pz\r\n"
                "FIELD15=F,AR_UDM_ACQ,pz\r\n");
        // Both %1 take the same number, giving FIELD16=F,NOTA16,x up to FIELD22=F,NOTA22,x.
        for (int k = 16; k <= 22; ++k)
            f.write(QStringLiteral("FIELD%1=F,NOTA%1,x\r\n").arg(k).toLatin1());
        f.close();
        QFile txt(gDataPath + "arrivo.txt");
        ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
        txt.write("codice;descrizione;taglia;colore;barcode;costo;quantita\r\n"
                  "MAGLIA;Maglia;S;Rosso;800;10,5;3\r\nMAGLIA;Maglia;M;Rosso;801;10,5;2\r\n");
        txt.close();
        // Stands in for the file dialog, which would otherwise wait for a user. The path is built
        // when the window asks for it, not here.
        frmImportaArrivi::setSceltaFile([](QWidget*, const QString&) { return gDataPath + "arrivo.txt"; });
    }
    // The import hook set by a test captures that test's locals by reference, so it must be gone
    // before another test could call it.
    void TearDown() override {
        frmImportaArrivi::setSceltaFile({});
        frmMagazzino::setFinestraImporta({});
        gConnectionString = m_connessione;
        MagazzinoTest::TearDown();
    }
    QString m_connessione;
};

TEST_P(ImportaArriviMagazzinoTest, ACompletedImportBecomesTheArrivalList) {
    frmMagazzino f;
    f.show();
    bool avvia = false;
    // The flag is captured by reference, so this one hook cancels on the first click and imports
    // on the second.
    frmMagazzino::setFinestraImporta([&](db::Connection& conn) {
        return ArriviDaFile(conn, [&](frmImportaArrivi& w) {
            w.cbPreset->setCurrentIndex(0);
            // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal
            // is sent by hand.
            emit w.cbPreset->activated(0);
            w.cmdSeleziona->click();
            (avvia ? w.cmdAvvia : w.cmdAnnulla)->click();
        });
    });
    f.cmdImportaArrivo->click(); // left with "esci": nothing taken
    EXPECT_EQ(f.LVArrivi->topLevelItemCount(), 0);
    avvia = true;
    msgs.expect("Importazione di 2 record terminata.", 1);
    f.cmdImportaArrivo->click();
    ASSERT_EQ(f.LVArrivi->topLevelItemCount(), 2);
    const QTreeWidgetItem* m = f.LVArrivi->topLevelItem(1);
    EXPECT_EQ(m->text(0), "MAGLIA");
    // M is the second size in the file, hence 02, while Rosso is the same on both rows and stays
    // 01.
    EXPECT_EQ(m->text(6), "02");
    EXPECT_EQ(m->text(7), "01");
    // 3 x 10,50 + 2 x 10,50 = 31,50 + 21,00.
    EXPECT_EQ(f.lbTotArr->text(), "52,50");
    EXPECT_TRUE(f.cmdRegistraArrivo->isEnabled());
}

// A cost cell that is no number keeps its row out of the import and of the
// arrival, whichever row of the article it stands on, and the closing box
// names its line; the other rows are taken, the article written by the first
// of them, and never counted at 0.
TEST_P(ImportaArriviMagazzinoTest, ACostThatIsNoNumberKeepsItsRowOut) {
    const struct {
        const char* righe;
        const char* avviso;
        QStringList costi;
        const char* totale;
    } casi[] = {
        {"MAGLIA;Maglia;S;Rosso;800;2;3\r\nMAGLIA;Maglia;M;Rosso;801;zz;1\r\n",
         "riga 3 non importata: AR_COSTO \"zz\" non è un numero", {"2,00"}, "6,00"},
        {"MAGLIA;Maglia;S;Rosso;800;zz;3\r\nMAGLIA;Maglia;M;Rosso;801;2;1\r\n",
         "riga 2 non importata: AR_COSTO \"zz\" non è un numero", {"2,00"}, "2,00"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.righe);
        QFile txt(gDataPath + "arrivo.txt");
        // WriteOnly truncates, so each case replaces the file left by the set-up or by the case
        // before.
        ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
        txt.write(QByteArray("codice;descrizione;taglia;colore;barcode;costo;quantita\r\n") + c.righe);
        // The file object is still alive when the import reads the file, so closing it is what
        // gets the buffered text to disk.
        txt.close();
        frmMagazzino f;
        f.show();
        frmMagazzino::setFinestraImporta([&](db::Connection& conn) {
            return ArriviDaFile(conn, [&](frmImportaArrivi& w) {
                w.cbPreset->setCurrentIndex(0);
                emit w.cbPreset->activated(0);
                w.cmdSeleziona->click();
                w.cmdAvvia->click();
            });
        });
        msgs.expect(c.avviso, 1);
        f.cmdImportaArrivo->click();
        QStringList costi;
        for (int i = 0; i < f.LVArrivi->topLevelItemCount(); ++i)
            costi << f.LVArrivi->topLevelItem(i)->text(5);
        // Comparing the whole list also checks the row count: a rejected row listed at 0,00 would
        // fail here.
        EXPECT_EQ(costi, c.costi);
        EXPECT_EQ(f.lbTotArr->text(), c.totale);
        EXPECT_DOUBLE_EQ(scalar("SELECT AR_COSTO FROM ARTICOLI WHERE AR_CODICE='MAGLIA'").toDouble(), 2.0);
        // Without this the article written by the first case would still be there with cost 2, and
        // the second case could pass without writing it.
        exec("DELETE FROM ARTICOLI");
    }
}

// Tests written with TEST_P run only once they are instantiated with their parameters, here the
// database engines.
BN_ON_BOTH_ENGINES(ImportaArriviMagazzinoTest);

} // namespace
} // namespace bn::test
