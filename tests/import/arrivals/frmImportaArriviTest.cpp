/*
 * Drives the import window as a user does: choose a preset, pick a file, start the run, then check
 * the grid, the tables, the preset file and the closing message. The fixture writes a preset and a
 * CSV file and replaces the file chooser, and tests that need another mapping change the preset
 * file before they build the window. A finished run leaves "OK" in the window's Tag, while a run
 * that stops leaves it empty and the window open. Questions asked during a run are modal, so a
 * timer started before the click answers them.
 */
#include "import/arrivals/frmImportaArrivi.h"

#include "import/arrivals/frmAssociaCatMer.h"
#include "import/arrivals/frmAssociaIva.h"
#include "import/arrivals/frmAssociaReparto.h"
#include "tests/support/ServicesFixture.h"
#include "widgets/KeyedGrid.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace bn::test {
namespace {

class frmImportaArriviTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before files and tables are touched.
        if (IsSkipped() || HasFatalFailure()) return;
        QFile f(gDataPath + "importer.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A V entry takes the field from a column counted from 0, an F entry gives a fixed value.
        // AR_COSTO,4 therefore reads the fifth column, and AR_PREZZO is 9 on each row.
        f.write(
            "[PRESET]\r\nPRESET2=Fornitore X\r\nNAME2=FORX\r\n[FORX]\r\nFILETYPE=CSV\r\nFILESEPARATOR=;\r\n"
            "FILEHASHEADING=1\r\nFIELD1=V,AR_CODICE,0\r\nFIELD2=V,AR_DESCRIZIONE,1\r\nFIELD3=V,SP1_"
            "DESCRIZIONE,2\r\n"
            "FIELD4=F,SP2_DESCRIZIONE,\r\nFIELD5=V,BC_BARCODE,3\r\nFIELD6=F,AR_BARCODE,\r\nFIELD7=V,AR_COSTO,"
            "4\r\n"
            "FIELD8=F,AR_PREZZO,9\r\nFIELD9=V,QUANTITA,5\r\nFIELD10=F,AR_CODIVA,77\r\nFIELD11=F,AR_REPARTO,"
            "1\r\n"
            "FIELD12=F,AR_CATMER1,\r\nFIELD13=F,AR_CATMER2,\r\nFIELD14=F,AR_UDM_VEN,pz\r\n");
        // Fills the preset up to 22 mappings, the number below which the run is refused.
        for (int k = 15; k <= 22; ++k)
            f.write(QStringLiteral("FIELD%1=F,NOTA%1,x\r\n").arg(k).toLatin1());
        f.close();
        QFile csv(gDataPath + "arrivo.csv");
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        // Both rows are the same article in two sizes, so a run makes one article and two
        // variants.
        csv.write("codice;descrizione;taglia;barcode;costo;quantita\r\nA1;Maglia;S;800;10,5;3\r\nA1;Maglia;M;"
                  "801;10,5;2\r\n");
        csv.close();
        exec("INSERT INTO IVA (IV_CODICE,IV_DESCRIZIONE,IV_ALIQUOTA) VALUES (77,'ventidue',22)");
        gNomeSpec1 = "taglia";
        // The chooser is set on the class, not on one window, and its lambda holds this fixture.
        frmImportaArrivi::setSceltaFile(
            [this](QWidget*, const QString&) { return gDataPath + "arrivo.csv"; });
    }
    void TearDown() override {
        // Clears the chooser before the fixture it captured goes away, so that no later test calls
        // into a dead object.
        frmImportaArrivi::setSceltaFile({});
        ServicesTest::TearDown();
    }
};

TEST_P(frmImportaArriviTest, PresetFileGridRunAndHandOver) {
    frmImportaArrivi f(conn());
    ASSERT_EQ(f.cbPreset->count(), 1);
    // The item carries the number from the key PRESET2, not its position in the list, which is 0.
    EXPECT_EQ(f.cbPreset->itemData(0).toInt(), 2);
    msgs.expect("Selezionare un preset prima di scegliere il file", 1);
    f.cmdSeleziona->click();
    f.cbPreset->setCurrentIndex(0);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal that loads
    // the preset is sent by hand.
    emit f.cbPreset->activated(0);
    ASSERT_TRUE(f.preset());
    f.cmdSeleziona->click();
    ASSERT_EQ(f.iGrid->rowCount(), 2);
    EXPECT_EQ(f.iGrid->cellText(1, "CODICE"), "A1");
    EXPECT_EQ(f.iGrid->cellText(2, "SP1"), "M");
    EXPECT_EQ(f.iGrid->cellText(1, "COSTO"), "10,50");
    EXPECT_EQ(f.iGrid->cellText(1, "PREZZO"), "9,00");
    EXPECT_EQ(f.iGrid->cellText(1, "QUANTITA"), "3");
    EXPECT_TRUE(f.iGrid->isColumnHidden(f.iGrid->columnOf("SP2")));
    f.show();
    msgs.expect("Importazione di 2 record terminata.\nNuovi valori di taglia: S, M", 1);
    f.cmdAvvia->click();
    EXPECT_EQ(f.Tag(), "OK");
    EXPECT_FALSE(f.isVisible());
    // Two records end in one article, with the VAT code and unit taken from the fixed entries of
    // the preset.
    EXPECT_EQ(rows("SELECT AR_CODICE, AR_CODIVA, AR_UDM_VEN FROM ARTICOLI"), QStringList{"A1|77|pz"});
    // What the goods arrival reads: the cells and the ids on its own connection.
    auto altra = tdb().connect();
    // A second connection sees the new size, so the run has committed its work by the time the
    // window closes. S took 01 and M took 02.
    EXPECT_EQ(frmImportaArrivi::CodiceSp1(*altra, f.iGrid->cellText(2, "SP1")), "02");
    EXPECT_EQ(frmImportaArrivi::CodiceSp2(*altra, f.iGrid->cellText(2, "SP2")), "");
}

TEST_P(frmImportaArriviTest, FewerThanTwentyTwoMappingsLeaveTheWindowOpen) {
    // Done before the window is built, and leaves 21 usable mappings, one too few.
    ASSERT_TRUE(writeProfileString("FORX", "FIELD22", "", gDataPath + "importer.ini"));
    frmImportaArrivi f(conn());
    f.show();
    f.cbPreset->setCurrentIndex(0);
    emit f.cbPreset->activated(0);
    f.cmdSeleziona->click();
    // The refusal arrives as an error message from the start button's handler. The window stays
    // open with an empty Tag, and no article has been written.
    msgs.expect("in frmImportaArrivi.cmdAvvia", 1);
    f.cmdAvvia->click();
    EXPECT_EQ(f.Tag(), "");
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.Lista->isHidden());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICOLI"), 0);
    f.cmdAnnulla->click();
    EXPECT_FALSE(f.isVisible());
}

TEST_P(frmImportaArriviTest, AssociationDialogsRefuseAnEmptyChoiceAndGiveUpOnAnnulla) {
    frmAssociaIva iva(conn());
    iva.prepara("Maglia", "22%");
    EXPECT_GE(iva.cbIva->findText("ventidue", Qt::MatchStartsWith), 0);
    iva.show();
    // The boxes read, the keys are there to press.
    for (QLabel* l : {iva.lbArticolo, iva.lbClasse})
        EXPECT_NE(l->palette().color(QPalette::WindowText), l->palette().color(QPalette::Window));
    EXPECT_EQ(iva.lbArticolo->text(), "Maglia");
    for (QWidget* k : {static_cast<QWidget*>(iva.cmdAssocia), static_cast<QWidget*>(iva.cmdAnnulla)}) {
        EXPECT_GE(k->height(), 20);
        EXPECT_TRUE(iva.rect().contains(k->geometry()));
    }
    // Without a selection the dialog reports it and stays open, so the caller gets no answer until
    // a code is chosen or the dialog is given up.
    msgs.expect("Selezionare un codice IVA", 1);
    iva.cmdAssocia->click();
    EXPECT_TRUE(iva.isVisible());
    iva.cmdAnnulla->click();
    EXPECT_EQ(iva.Tag(), "");
    EXPECT_FALSE(iva.isVisible());
    frmAssociaReparto reparto(conn());
    reparto.show();
    msgs.expect("Selezionare un Reparto", 1);
    reparto.cmdAssocia->click();
    EXPECT_TRUE(reparto.isVisible());
}

// The category dialog during the run: an empty choice is no category,
// remembered in the preset; "annulla" ends the run and the program goes on
// with its own settings file.
TEST_P(frmImportaArriviTest, AnnullaEndsTheRunNotTheProgram) {
    const QString importer = gDataPath + "importer.ini";
    // Takes the first category from column 1, the description, instead of a fixed value. Neither
    // text is known to the preset yet, so the run has to ask.
    ASSERT_TRUE(writeProfileString("FORX", "FIELD12", "V,AR_CATMER1,1", importer));
    QFile csv(gDataPath + "arrivo.csv");
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // Two different articles with different descriptions, so that the run asks twice: one question
    // to close and one to cancel.
    csv.write(
        "codice;descrizione;taglia;barcode;costo;quantita\r\nA1;Maglia;S;800;1;1\r\nB2;Gonna;M;801;1;1\r\n");
    csv.close();
    const QString iniPrima = gIniApp;
    gIniApp = gDataPath + "Banconova3.ini";
    const QString iniApp = gIniApp;
    frmImportaArrivi f(conn());
    f.show();
    EXPECT_EQ(gIniApp, iniApp);
    f.cbPreset->setCurrentIndex(0);
    emit f.cbPreset->activated(0);
    f.cmdSeleziona->click();
    QStringList visti;
    QTimer risposte;
    // The click on cmdAvvia does not return while a dialog is open, but the dialog's own event
    // loop keeps the timer running. A tick that finds no category dialog does nothing and leaves
    // the answer to a later one.
    QObject::connect(&risposte, &QTimer::timeout, [&] {
        auto* d = qobject_cast<frmAssociaCatMer*>(QApplication::activeModalWidget());
        if (!d) return;
        visti << d->windowTitle() + ": " + d->lbArticolo->text() + "/" + d->lbClasse->text();
        // The first by its close box: no category.
        if (visti.size() == 1)
            d->close();
        else
            d->cmdAnnulla->click();
    });
    risposte.start(5);
    f.cmdAvvia->click();
    risposte.stop();
    EXPECT_EQ(visti, (QStringList{"Categoria merceologica 1: Maglia/Maglia",
                                  "Categoria merceologica 1: Gonna/Gonna"}));
    EXPECT_EQ(f.Tag(), "");
    EXPECT_TRUE(f.isVisible());
    // Cancelling at the second record keeps the first: A1 is stored without a category, and B2 is
    // not stored.
    EXPECT_EQ(rows("SELECT AR_CODICE, AR_CATMER1 FROM ARTICOLI"), QStringList{"A1|<null>"});
    // An entry is the text of the class, a comma and the chosen code, so an empty code after the
    // comma records the choice of no category. For Gonna nothing was recorded, and the default "?"
    // comes back.
    EXPECT_EQ(LeggiIniFile("CATMER1_1", "", importer, "FORX"), "Maglia,");
    EXPECT_EQ(LeggiIniFile("CATMER1_2", "?", importer, "FORX"), "?");
    // Writes through gIniApp after the cancelled run. Had the run left that global on the preset
    // file, the entry would turn up there instead.
    ScriviIniApp("DOPO", "1", "PROVA");
    EXPECT_EQ(LeggiIniFile("DOPO", "", gIniApp, "PROVA"), "1");
    EXPECT_EQ(LeggiIniFile("DOPO", "", importer, "PROVA"), "");
    gIniApp = iniPrima;
}

// The VAT dialog's answer: the entry's last five characters are the code,
// remembered in the preset.
TEST_P(frmImportaArriviTest, VatAnswerIsTheEntrysLastFiveCharacters) {
    const QString importer = gDataPath + "importer.ini";
    // Reads the VAT class from column 2, the size, so the first record asks about the class S.
    ASSERT_TRUE(writeProfileString("FORX", "FIELD10", "V,AR_CODIVA,2", importer));
    // A six-digit code makes the cut visible: of 123456 the last five characters, 23456, are
    // stored in the article and in the preset.
    exec("INSERT INTO IVA (IV_CODICE,IV_DESCRIZIONE,IV_ALIQUOTA) VALUES (123456,'dieci',10)");
    frmImportaArrivi f(conn());
    f.show();
    f.cbPreset->setCurrentIndex(0);
    emit f.cbPreset->activated(0);
    f.cmdSeleziona->click();
    QStringList visti;
    QTimer risposte;
    QObject::connect(&risposte, &QTimer::timeout, [&] {
        auto* d = qobject_cast<frmAssociaIva*>(QApplication::activeModalWidget());
        if (!d) return;
        visti << d->lbClasse->text();
        d->cbIva->setCurrentIndex(d->cbIva->findText("dieci", Qt::MatchStartsWith));
        d->cmdAssocia->click();
    });
    risposte.start(5);
    msgs.expect("Importazione di 2 record terminata.", 1);
    f.cmdAvvia->click();
    risposte.stop();
    EXPECT_EQ(visti, QStringList{"S"}); // the second record is the same article
    EXPECT_EQ(f.Tag(), "OK");
    EXPECT_EQ(rows("SELECT AR_CODIVA FROM ARTICOLI"), QStringList{"23456"});
    EXPECT_EQ(LeggiIniFile("IVA_1", "", importer, "FORX"), "S,23456");
    // One question was asked, so the preset holds one remembered answer and no second entry.
    EXPECT_EQ(LeggiIniFile("IVA_2", "", importer, "FORX"), "");
}

// A supplier's .xlsx read by a preset: a cost written as text with a point
// is that cost, not ten times it; a size written as the shop's id goes to
// the shop's size; a barcode the shop has for another article keeps its row
// out of the arrival. The grid the goods arrival takes holds the rows taken,
// each naming the stored size, and the closing box says what was made and
// what was not taken.
TEST_P(frmImportaArriviTest, AWorkbookOfASupplierGoesToTheArrivalAsTheShopKnowsIt) {
    const QString importer = gDataPath + "importer.ini";
    ASSERT_TRUE(writeProfileString("FORX", "FILETYPE", "XLSX", importer));
    ASSERT_TRUE(writeProfileString("FORX", "FILETABLE", "*", importer));
    exec("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES ('M','Medium')");
    // This article already owns the barcode that the workbook's last row gives to MAGLIA.
    articolo({.codice = "PENTOLA", .barcode = "8001234000158", .descrizione = "Pentola"});
    const QString xlsx = gDataPath + "arrivo.xlsx";
    {
        lxw_workbook* wb = workbook_new(xlsx.toUtf8().constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Arrivo");
        // Costs and quantities are written as strings, so the import must interpret "3.2" and
        // "3,20" itself; both are to mean the same cost.
        const char* righe[][6] = {{"codice", "descrizione", "taglia", "barcode", "costo", "quantita"},
                                  {"MAGLIA", "Maglia", "M", "8001234000226", "3.2", "49"},
                                  {"MAGLIA", "Maglia", "XL", "8001234000233", "3,20", "1"},
                                  {"MAGLIA", "Maglia", "M", "8001234000158", "3.2", "5"}};
        for (lxw_row_t r = 0; r < 4; ++r)
            for (lxw_col_t c = 0; c < 6; ++c)
                worksheet_write_string(ws, r, c, righe[r][c], nullptr);
        // The file is written to disk on closing, which therefore has to come before the window
        // opens it.
        workbook_close(wb);
    }
    // Replaces the fixture's chooser and holds the path by value, since the function stays set
    // until TearDown.
    frmImportaArrivi::setSceltaFile([xlsx](QWidget*, const QString&) { return xlsx; });
    frmImportaArrivi f(conn());
    f.show();
    f.cbPreset->setCurrentIndex(0);
    emit f.cbPreset->activated(0);
    f.cmdSeleziona->click();
    // Before the run the grid shows all the records of the file, the one to be refused included.
    ASSERT_EQ(f.iGrid->rowCount(), 3);
    EXPECT_EQ(f.iGrid->cellText(1, "COSTO"), "3,20");
    // The row number counts the heading as row 1, so the third record is row 4.
    msgs.expect("Importazione di 2 record terminata. 1 record non importati.\nNuovi valori di taglia: XL\n"
                "riga 4 non importata: BC_BARCODE \"8001234000158\" già dell'articolo PENTOLA",
                1);
    f.cmdAvvia->click();
    EXPECT_EQ(f.Tag(), "OK");
    EXPECT_DOUBLE_EQ(scalar("SELECT AR_COSTO FROM ARTICOLI WHERE AR_CODICE='MAGLIA'").toDouble(), 3.2);
    // The run has removed the refused record from the grid, so the goods arrival cannot pick it
    // up.
    ASSERT_EQ(f.iGrid->rowCount(), 2);
    QStringList griglia;
    for (int r = 1; r <= 2; ++r)
        griglia << QStringList{f.iGrid->cellText(r, "CODICE"), f.iGrid->cellText(r, "SP1"),
                               f.iGrid->cellText(r, "COSTO"), f.iGrid->cellText(r, "QUANTITA")}
                       .join('|');
    EXPECT_EQ(griglia.join(';'), "MAGLIA|Medium|3,20|49;MAGLIA|XL|3,20|1");
    EXPECT_EQ(frmImportaArrivi::CodiceSp1(conn(), f.iGrid->cellText(1, "SP1")), "M");
    // The new id follows the highest one present: M is padded to 0M, whose successor is 0N. The M
    // in the file made no new size, because it is the id of Medium.
    EXPECT_EQ(rows("SELECT SP1_ID, SP1_DESCRIZIONE FROM SPEC1 ORDER BY SP1_ID").join(';'), "0N|XL;M|Medium");
}

// A TEST_P body runs only through an instantiation of its suite, so without this line none of the
// tests above would run.
BN_ON_BOTH_ENGINES(frmImportaArriviTest);

} // namespace
} // namespace bn::test
