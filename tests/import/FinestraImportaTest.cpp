#include "import/articles/frmImportaArticoli.h"
#include "import/articles/frmSpaziaturaFissa.h"
#include "import/articles/frmTrascodifica.h"

#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/TableLocks.h"
#include "shell/AreaRights.h"
#include "components/avvisora/clsMSGs.h"
#include "components/tabulix/frmListVals.h"
#include "shell/frmLocked.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestProcesses.h"
#include "widgets/ScreenFit.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <xlsxwriter.h>

#include <cstdio>

namespace bn::test {
namespace {

using namespace bn::importa;

class FinestraImportaTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        gConnectionString = tdb().connectionString();
        gOpAdmin = true;
        impostaCartellaProgramma(tdb().folder());
        frmImportaArticoli::sceltaFile() = [this](QWidget*, const QString&) { return m_file; };
    }
    void TearDown() override {
        gConnectionString = m_conn;
        gOpAdmin = m_admin;
        impostaCartellaProgramma(QString());
        ServicesTest::TearDown();
    }

    QString file(const QString& nome, const QByteArray& dati) {
        const QString p = tdb().folder() + nome;
        QFile f(p);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(dati);
        return p;
    }
    void scegliFile(frmImportaArticoli& w, int tipo, const QString& percorso) {
        w.cbTipoFile->setCurrentIndex(tipo);
        w.cbTipoFile_Click();
        m_file = percorso;
        w.cmdBrowse_Click();
    }
    static QStringList voci(const QComboBox* cb) {
        QStringList v;
        for (int i = 0; i < cb->count(); ++i)
            v << cb->itemText(i);
        return v;
    }
    int blocchi() { return count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA = 'ARTICOLI'"); }
    void salvataggioDurante(const char* modo, const char* fine, const char* descrizione);
    // A ";" text file whose columns are code, description and price.
    void codiceDescrizionePrezzo(frmImportaArticoli& w, const QString& percorso) {
        w.opTipo[0]->setChecked(true);
        w.cbSeparatore->setCurrentIndex(1);
        scegliFile(w, 2, percorso);
        w.cbOrigine[0]->setCurrentIndex(1);
        w.cbOrigine[4]->setCurrentIndex(2);
        w.cbOrigine[14]->setCurrentIndex(3);
    }

    QString m_file;

private:
    QString m_conn = gConnectionString;
    bool m_admin = gOpAdmin;
};

TEST_P(FinestraImportaTest, ATextFileIsLaidOutPreviewedProposedAndImported) {
    articolo({.codice = "A1", .descrizione = "vecchia"});
    frmImportaArticoli w;
    EXPECT_FALSE(w.txFilePath->isEnabled());
    EXPECT_TRUE(w.cmdScegliCat1->isVisibleTo(&w));
    w.ckIntestazioni->setChecked(true);
    scegliFile(w, 2, file("listino.csv", "CODICE;DESCRIZIONE;PREZZO;COSTO\r\nA1;nuova;12,50;8\r\nB2;due;3;1\r\n"
                                         "C3;tre;4;2\r\n"));
    // Two semicolons and a second line: separated by ";".
    EXPECT_TRUE(w.opTipo[0]->isChecked());
    EXPECT_EQ(w.cbSeparatore->currentIndex(), 1);
    EXPECT_EQ(w.LV->columnCount(), 4);
    EXPECT_EQ(w.LV->topLevelItemCount(), 3);
    EXPECT_EQ(voci(w.cbOrigine[5]), (QStringList{"vuoto/ignora", "CODICE", "DESCRIZIONE", "PREZZO", "COSTO"}));
    // The text file's columns are not proposed; choose them as a user would.
    const int scelte[][2] = {{0, 1}, {4, 2}, {14, 3}, {13, 4}, {7, 2}};
    for (auto [riga, k] : scelte) {
        w.cbOrigine[static_cast<size_t>(riga)]->setCurrentIndex(k);
        w.cbOrigine_Click();
    }
    EXPECT_FALSE(w.cmdScegliCat1->isVisibleTo(&w));
    EXPECT_TRUE(w.cmdTrascodificaCat1->isEnabled());
    EXPECT_TRUE(w.ckAggiungiIVA->isEnabled());
    w.cbOrigine[7]->setCurrentIndex(0);
    w.cbOrigine_Click();
    EXPECT_TRUE(w.cmdScegliCat1->isVisibleTo(&w));
    EXPECT_FALSE(w.cmdTrascodificaCat1->isEnabled());
    // The translation key of a separated file says there is nothing to translate.
    msgs.expect("non ci sono valori da trascodificare", 1);
    w.cmdTrascodifica_Click(7);

    msgs.expect("Importazione di 3 record terminata", 1, [&] { EXPECT_EQ(blocchi(), 1); });
    w.cmdAvvia_Click();
    EXPECT_EQ(blocchi(), 0);
    EXPECT_TRUE(w.cmdAvvia->isEnabled());
    EXPECT_EQ(rows("SELECT AR_CODICE, AR_DESCRIZIONE FROM ARTICOLI ORDER BY AR_CODICE"),
              (QStringList{"A1|nuova", "B2|due", "C3|tre"}));

    // Another kind empties the old columns, so no run uses them.
    w.cbTipoFile->setCurrentIndex(0);
    w.cbTipoFile_Click();
    EXPECT_EQ(voci(w.cbOrigine[0]), QStringList{"vuoto/ignora"});
    EXPECT_EQ(w.LV->columnCount(), 0);
}

// A ";" file in UTF-8 with names, mapping code, barcode, department, VAT,
// description and price. An empty cell keeps what the article holds; a line
// whose price is no number, or whose department the shop lacks, is not
// taken; the department and VAT are read by number (or the department by
// name); a code on two lines is taken from the first one whole, the later
// line not taken; the closing box counts both and names the lines.
TEST_P(FinestraImportaTest, ASeparatedFileTakesWhatItCanStoreAndReportsTheRestByLine) {
    exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE) VALUES (0, 'ALIMENTARI'), (3, 'BEVANDE')");
    exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (10, 'IVA 10%', 10), "
         "(22, 'IVA 22%', 22)");
    articolo({.codice = "BISCOTTI", .barcode = "8000000000011", .descrizione = "Biscotti", .prezzo = 2.19,
              .codIva = 10});
    exec("UPDATE ARTICOLI SET AR_REPARTO = 0 WHERE AR_CODICE = 'BISCOTTI'");
    frmImportaArticoli w;
    w.ckIntestazioni->setChecked(true);
    w.opTipo[0]->setChecked(true);
    w.cbSeparatore->setCurrentIndex(1);
    scegliFile(w, 2,
               file("listino.csv", QStringLiteral("codice;barcode;reparto;iva;descrizione;prezzo\r\n"
                                                  "BISCOTTI;;;;Biscotti frollini;\r\n"
                                                  "TE;8000000000026;3;22;Tè verde àèé;1,50\r\n"
                                                  "SUCCO;8000000000033;3;22;Succo;abc\r\n"
                                                  "GHIACCIO;8000000000040;99;22;Ghiaccio;1\r\n"
                                                  "TE;8000000000057;3;22;Tè verde bis;1,60\r\n"
                                                  "ACQUA;8000000000064;bevande;10;Acqua;0,50\r\n")
                                       .toUtf8()));
    for (int i : {0, 1, 2, 3, 4})
        w.cbOrigine[static_cast<size_t>(i)]->setCurrentIndex(i + 1);
    w.cbOrigine[14]->setCurrentIndex(6);
    w.cbOrigine_Click();
    msgs.expect("Importazione di 3 record terminata. 3 record non importati.", 1);
    w.cmdAvvia_Click();
    ASSERT_FALSE(msgs.shown().isEmpty());
    EXPECT_EQ(msgs.shown().back().text.split('\n').mid(1),
              (QStringList{"riga 4 non importata: prezzo vendita (IVA inclusa) \"abc\" non è un numero",
                           "riga 5 non importata: reparto \"99\" inesistente",
                           "riga 6 non importata: codice articolo \"TE\" già alla riga 3, valgono i dati della riga 3"}));
    EXPECT_EQ(rows("SELECT AR_CODICE, AR_BARCODE, AR_REPARTO, AR_CODIVA, AR_DESCRIZIONE, "
                   "CAST(AR_PREZZO * 100 AS INTEGER) FROM ARTICOLI ORDER BY AR_CODICE"),
              (QStringList{"ACQUA|8000000000064|3|10|Acqua|50", "BISCOTTI|8000000000011|0|10|Biscotti frollini|219",
                           QStringLiteral("TE|8000000000026|3|22|Tè verde àèé|150")}));
}

TEST_P(FinestraImportaTest, RefusalsBeforeTheRunLockNothing) {
    frmImportaArticoli w;
    msgs.expect("Indicare il file da cui", 1);
    w.cmdAvvia_Click();
    w.cbTipoFile->setCurrentIndex(0);
    w.cbTipoFile_Click();
    w.txFilePath->setText("x.mdb");
    msgs.expect("Selezionare la tabella", 1);
    w.cmdAvvia_Click();
    w.cbTipoFile->setCurrentIndex(2);
    w.cbTipoFile_Click();
    w.txFilePath->setText("x.txt");
    // A list still showing the hint is no fixed code.
    msgs.expect("Almeno il campo codice o barcode", 1);
    w.cmdAvvia_Click();
    EXPECT_EQ(blocchi(), 0);
}

TEST_P(FinestraImportaTest, ASheetPreviewsAtMost101RowsAndProposesByName) {
    const QString p = tdb().folder() + "listino.xlsx";
    lxw_workbook* wb = workbook_new(p.toUtf8().constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Foglio1");
    const char* titoli[] = {"CODICE", "IVA", "PREZZO", "DESCRIZIONE", "COSTO"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), titoli[c], nullptr);
    for (int r = 1; r <= 150; ++r) {
        worksheet_write_string(ws, static_cast<lxw_row_t>(r), 0, QByteArray("C" + QByteArray::number(r)).constData(),
                               nullptr);
        worksheet_write_number(ws, static_cast<lxw_row_t>(r), 2, r, nullptr);
    }
    workbook_close(wb);
    frmImportaArticoli w;
    scegliFile(w, 1, p);
    EXPECT_EQ(voci(w.cbFogli), QStringList{"Foglio1$"});
    w.cbFogli->setCurrentIndex(0);
    w.cbFogli_Click();
    EXPECT_EQ(w.LV->topLevelItemCount(), 101);
    EXPECT_EQ(w.LV->topLevelItem(0)->text(0), "C1");
    // The first match in source order wins: CODICE is inside "codice IVA".
    const std::pair<int, int> attese[] = {{0, 1}, {3, 1}, {14, 2}, {4, 4}, {5, 4}, {13, 5}, {1, -1}};
    for (auto [riga, k] : attese)
        EXPECT_EQ(frmImportaArticoli::indiceScelto(w.cbOrigine[static_cast<size_t>(riga)]), k) << riga;
    EXPECT_EQ(w.cbOrigine[1]->currentText(), "(se fisso digitare qui)");
    EXPECT_TRUE(w.cmdTrascodificaIVA->isEnabled());
    EXPECT_FALSE(w.cmdScegliIva->isEnabled());

    // The run over the sheet: the barcode still shows the hint, so only the
    // codes the catalogue has are updated; the others are counted apart.
    articolo({.codice = "C2", .descrizione = "vecchia"});
    w.cbOrigine[3]->setCurrentIndex(0);
    w.cbOrigine[14]->setCurrentIndex(3);
    msgs.expect("Importazione di 1 record terminata. 149 record non importati.\nriga 2 non importata: codice "
                "articolo \"C1\" non in archivio",
                1);
    w.cmdAvvia_Click();
    EXPECT_DOUBLE_EQ(scalar("SELECT AR_PREZZO FROM ARTICOLI WHERE AR_CODICE = 'C2'").toDouble(), 2.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICOLI"), 1);
    EXPECT_EQ(blocchi(), 0);
}

TEST_P(FinestraImportaTest, APresetRoundTripsThroughTheWindow) {
    const QString txt = file("fisso.txt", "00012PENNA     \r\n00013MATITA    \r\n");
    {
        frmImportaArticoli w;
        w.opTipo[1]->setChecked(true);
        w.mCampiFissi = {{1, 5, "COD"}, {6, 10, "DES"}};
        scegliFile(w, 2, txt);
        EXPECT_EQ(w.LV->topLevelItemCount(), 2);
        EXPECT_EQ(w.LV->topLevelItem(0)->text(1), "PENNA     ");
        w.cbOrigine[0]->setCurrentIndex(1);
        w.cbOrigine[4]->setCurrentIndex(2);
        w.cbOrigine[2]->setCurrentIndex(-1);
        w.cbOrigine[2]->setEditText("3");
        w.cbPreset->setEditText("fornitore");
        w.cmdSalvaPreset_Click();
        EXPECT_FALSE(w.cmdSalvaPreset->isEnabled());
        // No to the overwrite question keeps the file as it was.
        QFile f(tdb().folder() + "fornitore.prs");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray prima = f.readAll();
        f.close();
        w.cbOrigine[4]->setCurrentIndex(0);
        msgs.expect("Il preset è già esistente", 7);
        w.cmdSalvaPreset_Click();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), prima);
    }
    frmImportaArticoli w;
    EXPECT_EQ(voci(w.cbPreset), QStringList{"fornitore"});
    w.cbPreset->setCurrentIndex(0);
    w.cmdCaricaPreset_Click();
    EXPECT_EQ(w.cbTipoFile->currentIndex(), 2);
    EXPECT_EQ(w.txFilePath->text(), txt);
    EXPECT_TRUE(w.opTipo[1]->isChecked());
    ASSERT_EQ(w.mCampiFissi.size(), 2u);
    EXPECT_EQ(frmImportaArticoli::indiceScelto(w.cbOrigine[0]), 1);
    EXPECT_EQ(frmImportaArticoli::indiceScelto(w.cbOrigine[4]), 2);
    EXPECT_EQ(w.cbOrigine[2]->currentText(), "3");
    EXPECT_EQ(frmImportaArticoli::indiceScelto(w.cbOrigine[2]), -1);
    msgs.expect("Preset inesistente", 1);
    w.cbPreset->setEditText("manca");
    w.cmdCaricaPreset_Click();
}

// The headings box, ticked by a click, goes to the preset as the format
// writes a ticked box (1) and comes back ticked: the run then takes the
// first line as names, not as an article. A preset written with 2 for the
// ticked box, as earlier versions did, reads ticked too.
TEST_P(FinestraImportaTest, APresetKeepsTheHeadingsBoxTicked) {
    const QString csv = file("titoli.csv", "codice;descrizione\r\nA1;Penna\r\n");
    {
        frmImportaArticoli w;
        w.show();
        w.opTipo[0]->setChecked(true);
        w.cbSeparatore->setCurrentIndex(1);
        scegliFile(w, 2, csv);
        QTest::mouseClick(w.ckIntestazioni, Qt::LeftButton, {}, QPoint(4, w.ckIntestazioni->height() / 2));
        ASSERT_TRUE(w.ckIntestazioni->isChecked());
        w.cbPreset->setEditText("titoli");
        w.cmdSalvaPreset->click();
    }
    QFile f(tdb().folder() + "titoli.prs");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("INTESTAZIONI=1\r\n"));
    f.close();
    for (const char* scritto : {"INTESTAZIONI=1", "INTESTAZIONI=2"}) {
        SCOPED_TRACE(scritto);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray testo = f.readAll();
        f.close();
        testo.replace("INTESTAZIONI=1", scritto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(testo);
        f.close();
        exec("DELETE FROM ARTICOLI");
        frmImportaArticoli w;
        w.show();
        const int voce = w.cbPreset->findText("titoli");
        w.cbPreset->setCurrentIndex(voce);
        emit w.cbPreset->activated(voce);
        w.cmdCaricaPreset->click();
        EXPECT_TRUE(w.ckIntestazioni->isChecked());
        w.cbOrigine[0]->setCurrentIndex(w.cbOrigine[0]->findText("codice"));
        w.cbOrigine[4]->setCurrentIndex(w.cbOrigine[4]->findText("descrizione"));
        w.cbOrigine_Click();
        msgs.expect("Importazione di 1 record terminata", 1);
        w.cmdAvvia->click();
        EXPECT_EQ(rows("SELECT AR_CODICE, AR_DESCRIZIONE FROM ARTICOLI").join(';'), "A1|Penna");
    }
}

TEST_P(FinestraImportaTest, TheWindowChecksTheArticlesRight) {
    gOpAdmin = false;
    gOpSupervisor = false;
    gOpIntermediate = false;
    if (areaConsentita(QStringLiteral("articoli")))
        GTEST_SKIP() << "plain users may open the articles here";
    msgs.expect(testoAreaNonAbilitata(), 1);
    frmImportaArticoli::mostra(nullptr);
    for (QWidget* t : QApplication::topLevelWidgets())
        EXPECT_NE(t->objectName(), "frmImportaArticoli");
}

TEST_P(FinestraImportaTest, FixedWidthDialogMessagesAndUnsavedQuestion) {
    frmSpaziaturaFissa d;
    d.NomeFile = file("f.txt", "0001234567890\r\n");
    d.SetGrCampi();
    d.aggiungiRiga(1, 1, 5, "A");
    d.MostraDati();
    d.cmdAggiungiCampo_Click();
    d.txDaCampo->setText("0");
    d.txACampo->setText("0");
    msgs.expect("Il carattere di partenza deve essere maggiore di zero", 1);
    d.cmdConfermaRiga_Click();
    d.txDaCampo->setText("10");
    d.txACampo->setText("12");
    d.txNomeCampo->setText(" B ");
    d.cmdConfermaRiga_Click();
    ASSERT_EQ(d.IGcampi->rowCount(), 2);
    EXPECT_EQ(d.IGcampi->item(0, 2)->text(), "9");
    EXPECT_EQ(d.IGcampi->item(1, 3)->text(), "B");
    EXPECT_EQ(d.iGrid->item(0, 1)->text(), "789");
    // Leaving with changes asks; No keeps the dialog, Yes leaves without "OK".
    msgs.expect("Ci sono modifiche non salvate", 7).expect("Ci sono modifiche non salvate", 6);
    d.cmdEsci_Click();
    EXPECT_TRUE(d.Tag.isEmpty());
    d.cmdEsci_Click();
    EXPECT_TRUE(d.Tag.isEmpty());
}

TEST_P(FinestraImportaTest, TranslationGridOffersTheStoresSuppliers) {
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_ISFOR) VALUES (?, 'F1', 'Rossi', 1), "
         "('ALTRO', 'F2', 'Bianchi', 1), (?, 'C1', 'Cliente', 0)",
         {kNegozio, kNegozio});
    frmTrascodifica d;
    QStringList dest = {"", ""};
    QTimer::singleShot(0, [&] {
        QTableWidget* g = d.iGrid;
        // The destination cell edits through the "dest" drop-down list.
        g->editItem(g->item(0, 1));
        auto* cb = d.findChild<QComboBox*>("dest");
        ASSERT_TRUE(cb);
        EXPECT_EQ(voci(cb), QStringList{"Rossi"});
        cb->setCurrentIndex(-1);
        cb->setCurrentIndex(0);
        d.cmdSalva->Click();
    });
    d.SetTable("CLIFOR WHERE CF_ISFOR<>0 AND CF_CODPV=?", "CF_CODICE", "CF_COGNOME", {"rossi srl", "x"}, dest,
               {kNegozio});
    EXPECT_EQ(d.Tag, "OK");
    EXPECT_EQ(dest, (QStringList{"F1", ""}));
}

TEST_P(FinestraImportaTest, AFilledWindowFitsASmallScreen) {
    // Measured, and pictured, with the program's own colours.
    ImpostaPalette();
    frmImportaArticoli w;
    w.ckIntestazioni->setChecked(true);
    QByteArray righe = "CODICE;DESCRIZIONE;PREZZO;COSTO;REPARTO;IVA\r\n";
    for (int i = 0; i < 150; ++i)
        righe += "A" + QByteArray::number(i) + ";Articolo di prova numero " + QByteArray::number(i) + ";12,50;8;ALI;22\r\n";
    scegliFile(w, 2, file("listino.csv", righe));
    EXPECT_EQ(w.LV->topLevelItemCount(), 100);
    const QRect schermo(0, 0, 800, 600);
    // The frame's border takes a little of the screen.
    w.setGeometry(schermo.adjusted(2, 2, -2, -2));
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(screenFitProblems(w, schermo), QStringList());
    // BN_FOTO=<folder> keeps a picture of the window to look at.
    if (const QString dove = qEnvironmentVariable("BN_FOTO"); !dove.isEmpty())
        w.grab().save(dove + "/frmImportaArticoli.png");
    // The preview shows rows enough to read the file by, also under a
    // window manager's title bar.
    for (const int alto : {596, 566}) {
        w.setGeometry(2, 2, 796, alto);
        QApplication::processEvents();
        int intere = 0;
        for (int i = 0; i < w.LV->topLevelItemCount(); ++i)
            intere += w.LV->viewport()->rect().contains(w.LV->visualItemRect(w.LV->topLevelItem(i))) ? 1 : 0;
        EXPECT_GE(intere, 5) << alto;
    }
}

TEST_P(FinestraImportaTest, TheLockIsHeldForTheRunAndGoneAfterEveryEnding) {
    db::setComputerNameOverride("PC1");
    auto altra = tdb().connect();
    const QString p = file("l.csv", "A;uno;1\r\nB;due\r\n");
    frmImportaArticoli w;
    codiceDescrizionePrezzo(w, p);

    // Another workstation holds the articles: cancelling the wait leaves all as it was.
    altra->execute("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC2', 'ARTICOLI')");
    QTimer::singleShot(300, [] {
        ASSERT_NE(frmLocked::attivo(), nullptr);
        frmLocked::attivo()->Command1->click();
    });
    w.cmdAvvia_Click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICOLI"), 0);
    EXPECT_EQ(rows("SELECT COMPUTER FROM LOCKS WHERE TABELLA = 'ARTICOLI'"), QStringList{"PC2"});
    EXPECT_TRUE(w.cmdAvvia->isEnabled());

    // Released during the wait: the run goes on, stops at the short line,
    // keeps the line before it and lets the lock go.
    QTimer::singleShot(300, [&] { altra->execute("DELETE FROM LOCKS WHERE COMPUTER = 'PC2'"); });
    msgs.expect("Numero campi di riga incompatibile con campo indicato", 1,
                [&] { EXPECT_EQ(rows("SELECT COMPUTER FROM LOCKS WHERE TABELLA = 'ARTICOLI'"), QStringList{"PC1"}); });
    w.cmdAvvia_Click();
    EXPECT_EQ(rows("SELECT AR_CODICE FROM ARTICOLI"), QStringList{"A"});
    EXPECT_EQ(blocchi(), 0);
    db::setComputerNameOverride(QString());
}

// Each "selez." key lists its table (suppliers of this store only) and puts
// the picked entry's code in its list as a fixed value; cancelling keeps it.
TEST_P(FinestraImportaTest, EachPickKeyPutsThePickedCodeAsAFixedValue) {
    exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE) VALUES (7, 'ZZ reparto')");
    exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (9, 'ZZ iva', 4)");
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_ISFOR, CF_ISCLI) VALUES "
         "(?, 'F9', 'ZZ fornitore', 1, 0), ('ALTRO', 'F8', 'ZZ altrui', 1, 0), (?, 'C9', 'ZZ cliente', 0, 1)",
         {kNegozio, kNegozio});
    exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE) VALUES ('K1', 'ZZ cat1')");
    exec("INSERT INTO CATMER2 (CM2_CODICE, CM2_DESCRIZIONE) VALUES ('K2', 'ZZ cat2')");
    exec("INSERT INTO UDM (UDM_CODICE, UDM_DESCRIZIONE) VALUES ('CT', 'ZZ cartone')");
    gCodPV = kNegozio;
    frmImportaArticoli w;
    scegliFile(w, 2, file("l.csv", "A;uno;1\r\n"));
    struct Caso {
        stMultiButton* tasto;
        int riga;
        const char* voce;
        const char* codice;
    } casi[] = {
        {w.cmdScegliReparti, 2, "ZZ reparto", "7"},   {w.cmdScegliIva, 3, "ZZ iva", "9"},
        {w.cmdScegliFornitore, 6, "ZZ fornitore", "F9"}, {w.cmdScegliCat1, 7, "ZZ cat1", "K1"},
        {w.cmdScegliCat2, 8, "ZZ cat2", "K2"},        {w.cmdScegliUDMAcq, 10, "ZZ cartone", "CT"},
        {w.cmdScegliUDMVen, 11, "ZZ cartone", "CT"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.voce);
        QComboBox* cb = w.cbOrigine[static_cast<size_t>(c.riga)];
        for (const bool conferma : {false, true}) {
            QStringList voci;
            QTimer::singleShot(0, [&] {
                tabulix::frmListVals* d = tabulix::frmListVals::corrente();
                ASSERT_NE(d, nullptr);
                for (int i = 0; i < d->Lista->count(); ++i)
                    voci << d->Lista->item(i)->text();
                const auto trovate = d->Lista->findItems(QString::fromUtf8(c.voce), Qt::MatchExactly);
                ASSERT_FALSE(trovate.isEmpty());
                d->Lista->setCurrentItem(trovate.front());
                if (conferma)
                    d->Command1_Click();
                else
                    d->close();
            });
            const QString prima = cb->currentText();
            c.tasto->click();
            EXPECT_EQ(cb->currentText(), conferma ? QString::fromLatin1(c.codice) : prima);
            EXPECT_FALSE(voci.contains("ZZ altrui"));
            EXPECT_FALSE(voci.contains("ZZ cliente"));
        }
        EXPECT_EQ(w.origine(c.riga).modo, OrigineCampo::Modo::Fisso);
        EXPECT_EQ(w.origine(c.riga).testo, QString::fromLatin1(c.codice));
    }
}

// Another workstation saving an article during an import: its save waits
// for the import's lock and lands after it, or is given up and leaves the
// import's values; either way no lock is left.
const char* const kSalvataggio = "BN_IMPORTA_SALVATAGGIO";

// The other workstation, run only as a child of the test below.
TEST(ImportaPostazione, DISABLED_SalvaArticolo) {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QString::fromLatin1(kSalvataggio)))
        GTEST_SKIP();
    const bool annulla = env.value(QString::fromLatin1(kSalvataggio)) == QLatin1String("annulla");
    db::setComputerNameOverride("PC2");
    frmLocked::setPausaTentativi(0.01f);
    if (!gMsg)
        gMsg = new clsMSGs(); // lives with the process, as the program's does
    ScriptedMessages msgs;
    db::Connection conn;
    conn.open(env.value(QStringLiteral("BN_IMPORTA_DATABASE")));
    std::printf("PRONTO\n");
    std::fflush(stdout);
    // The save starts once the import holds the articles.
    QElapsedTimer attesa;
    attesa.start();
    while (conn.scalar("SELECT COUNT(*) FROM LOCKS WHERE TABELLA = 'ARTICOLI' AND COMPUTER = 'PC1'").toInt() == 0 &&
           attesa.elapsed() < 60000)
        QThread::msleep(5);
    QTimer guarda;
    bool detto = false;
    QObject::connect(&guarda, &QTimer::timeout, [&] {
        if (detto || !frmLocked::attivo())
            return;
        detto = true;
        std::printf("ATTENDE\n");
        std::fflush(stdout);
        if (annulla)
            frmLocked::attivo()->Command1->click();
    });
    guarda.start(5);
    // The tables the article card's save locks.
    if (frmLocked::LockTables(conn, "ARTICOLI|ARTSPEC1|ARTSPEC2|DB")) {
        conn.execute("UPDATE ARTICOLI SET AR_DESCRIZIONE = 'dalla cassa' WHERE AR_CODICE = 'X'");
        db::SbloccaTabelle(conn);
        std::printf("SALVATO\n");
    } else {
        std::printf("ANNULLATO\n");
    }
    std::fflush(stdout);
    db::setComputerNameOverride(QString());
}

// The import of X and 50 new articles while the other workstation saves X:
// `modo` "aspetta" waits for the lock, "annulla" gives up at once; `fine` is
// its last word and `descrizione` what X holds in the end.
void FinestraImportaTest::salvataggioDurante(const char* modo, const char* fine, const char* descrizione) {
    db::setComputerNameOverride("PC1");
    articolo({.codice = "X", .descrizione = "vecchia"});
    QByteArray dati = "X;dal listino;1\r\n";
    for (int i = 0; i < 50; ++i)
        dati += "N" + QByteArray::number(i) + ";nuovo;1\r\n";
    dati += "Z;corta\r\n"; // stops the run with a notice while the lock is held
    const QString p = file("l.csv", dati);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kSalvataggio), QString::fromLatin1(modo));
    env.insert(QStringLiteral("BN_IMPORTA_DATABASE"), tdb().connectionString());
    QProcess cassa;
    cassa.setProcessEnvironment(env);
    cassa.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=ImportaPostazione.DISABLED_SalvaArticolo")});
    LineReader righe(cassa);
    ASSERT_TRUE(righe.waitForLine(QStringLiteral("PRONTO"), 60000)) << cassa.readAllStandardError().toStdString();

    frmImportaArticoli w;
    codiceDescrizionePrezzo(w, p);
    msgs.expect("Numero campi di riga incompatibile con campo indicato", 1, [&] {
        // The other save is waiting on the import's lock (or given up there).
        EXPECT_TRUE(righe.waitForLine(QStringLiteral("ATTENDE"), 60000));
        if (QByteArray(modo) == "annulla") {
            EXPECT_TRUE(righe.waitForLine(QStringLiteral("ANNULLATO"), 60000));
        }
        EXPECT_EQ(scalar("SELECT AR_DESCRIZIONE FROM ARTICOLI WHERE AR_CODICE = 'X'").toString(), "dal listino");
    });
    w.cmdAvvia_Click();
    EXPECT_TRUE(righe.seen.contains(QLatin1String(fine)) || righe.waitForLine(QLatin1String(fine), 60000));
    ASSERT_TRUE(waitForEnd(cassa, 60000));
    EXPECT_EQ(scalar("SELECT AR_DESCRIZIONE FROM ARTICOLI WHERE AR_CODICE = 'X'").toString(), descrizione);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICOLI WHERE AR_CODICE LIKE 'N%'"), 50);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
    db::setComputerNameOverride(QString());
}

TEST_P(FinestraImportaTest, AnArticleSavedElsewhereDuringAnImportWaitsForIt) {
    salvataggioDurante("aspetta", "SALVATO", "dalla cassa");
}

TEST_P(FinestraImportaTest, AnArticleSaveGivenUpDuringAnImportLeavesTheImportsValues) {
    salvataggioDurante("annulla", "ANNULLATO", "dal listino");
}

// Both in turn on one database: when the window opened its connection, the
// check of the file's first bytes opened and closed the file by hand, which
// dropped the locks the engine held for this process; the other workstation,
// closing, took itself for the last one and removed the write-ahead log, and
// the next import found the database damaged.
TEST_P(FinestraImportaTest, ImportsBesideAnotherWorkstationKeepTheDatabaseWhole) {
    salvataggioDurante("aspetta", "SALVATO", "dalla cassa");
    exec("DELETE FROM ARTICOLI");
    salvataggioDurante("annulla", "ANNULLATO", "dal listino");
}

BN_ON_BOTH_ENGINES(FinestraImportaTest);

} // namespace
} // namespace bn::test
