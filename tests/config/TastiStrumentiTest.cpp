/*
 * Exercises the quick-key editor of the configuration dialog: the article look-up, the choice of
 * pictures, the refusal of bad picture names and the saving of a deletion. Each case opens a
 * frmConfig on the rows and folders made in SetUp, then runs a tool by name or emits a button's
 * Click, and reads the dialog's fields, the disk or the database. The file and article pickers are
 * replaced through finestreStrumenti(), which the base fixture resets at teardown.
 */
#include "tests/config/StrumentiFixture.h"
#include "widgets/stMultiButton.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeWidget>

namespace bn::test {
namespace {

class TastiStrumentiTest : public StrumentiTest {
protected:
    void SetUp() override {
        StrumentiTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so it is tested
        // again here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES (2, "
             "'PANE', 1, "
             "4, 1)");
        articolo(
            {.codice = "PANE1", .barcode = "8001234000011", .descrizione = "Pane comune", .prezzo = 2.5});
        // The short text differs from the full description, so a look-up that fills the wrong
        // field shows up.
        exec("UPDATE ARTICOLI SET AR_REPARTO=2, AR_DESBREVE='PANINO' WHERE AR_CODICE='PANE1'");
        QDir().mkpath(gDataPath + "immagini");
        // Dropping the last character, the closing slash, makes this a sibling folder instead of a
        // child. It must lie outside gDataPath, because a picture under that folder is taken by
        // name and not copied.
        fuori = tdb().folder().chopped(1) + "_fuori";
        QDir().mkpath(fuori);
    }
    void TearDown() override {
        // A skipped case never named its folder, and QDir("") is the working
        // folder, the build's own.
        if (!fuori.isEmpty()) QDir(fuori).removeRecursively();
        StrumentiTest::TearDown();
    }
    // Pictures of different colours have the same size but different bytes, so copies are told
    // apart by content.
    static void immagine(const QString& percorso, Qt::GlobalColor colore) {
        QImage i(4, 4, QImage::Format_RGB32);
        i.fill(colore);
        ASSERT_TRUE(i.save(percorso, "BMP"));
    }
    // An unreadable file gives an empty array, so compare only with a file known to exist.
    static QByteArray contenuto(const QString& percorso) {
        QFile f(percorso);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void scegli(const QString& file) {
        // The path is captured by value, since the picker runs after scegli has returned.
        finestreStrumenti().scegliFile = [file](QWidget*, const QString&, const QString&, const QString&) {
            return file;
        };
    }
    static void clicca(frmConfig& f, const char* nome) {
        auto* b = f.findChild<stMultiButton*>(QString::fromLatin1(nome));
        ASSERT_NE(b, nullptr) << nome;
        emit b->Click();
    }

    QString fuori;
};

TEST_P(TastiStrumentiTest, TheArticleLookUpFillsTheKeyAndSkipsComments) {
    frmConfig f;
    f.aggiungiTasto();
    f.txDesArt->setText("scritto a mano");
    f.txCodArt->setText(" 8001234000011 ");
    eseguiStrumento(f, "txCodArt_LostFocus");
    // The padded barcode is trimmed, matched and replaced by the article's own code; the
    // description typed by hand is overwritten too.
    EXPECT_EQ(f.txCodArt->text(), "PANE1");
    EXPECT_EQ(f.txDesArt->text(), "Pane comune");
    EXPECT_EQ(f.txDesTasArt->text(), "PANINO");
    EXPECT_EQ(f.txPrezzo->text(), "2,50");
    EXPECT_EQ(f.cbRepTasto->currentData().toInt(), 2);

    f.aggiungiTasto();
    f.txDesArt->setText("Nota");
    // Text between asterisks is trimmed but not looked up, so the description stays.
    f.txCodArt->setText(" *commento* ");
    eseguiStrumento(f, "txCodArt_LostFocus");
    EXPECT_EQ(f.txCodArt->text(), "*commento*");
    EXPECT_EQ(f.txDesArt->text(), "Nota");

    // the picker: cancelled keeps the code, chosen fills the key
    finestreStrumenti().scegliArticolo = [](QWidget*) { return QString(); };
    eseguiStrumento(f, "txCodArt_DblClick");
    EXPECT_EQ(f.txCodArt->text(), "*commento*");
    finestreStrumenti().scegliArticolo = [](QWidget*) { return QStringLiteral("PANE1"); };
    eseguiStrumento(f, "txCodArt_DblClick");
    EXPECT_EQ(f.txDesTasArt->text(), "PANINO");
    finestreStrumenti().scegliArticolo = {};
}

TEST_P(TastiStrumentiTest, APictureIsCopiedIntoTheImagesFolderAskingBeforeReplacing) {
    frmConfig f;
    f.aggiungiTasto();
    const QString scelta = fuori + "/pane.bmp";
    immagine(scelta, Qt::red);
    scegli(scelta);
    clicca(f, "cmdBrowse");
    EXPECT_EQ(f.txImgPath->text(), "pane.bmp");
    EXPECT_EQ(contenuto(gDataPath + "immagini/pane.bmp"), contenuto(scelta));

    // the name is taken: No keeps the stored file, Yes replaces it
    immagine(scelta, Qt::blue);
    // Read after the source turned blue, this is still the red copy, the reference for the No
    // answer.
    const QByteArray rosso = contenuto(gDataPath + "immagini/pane.bmp");
    f.txImgPath->clear();
    msgs.expect("Il file esiste già nella cartella 'immagini'", 7);
    clicca(f, "cmdBrowse");
    EXPECT_EQ(f.txImgPath->text(), "pane.bmp");
    EXPECT_EQ(contenuto(gDataPath + "immagini/pane.bmp"), rosso);
    msgs.expect("Il file esiste già nella cartella 'immagini'", 6);
    // The button of a page picture stores into the same folder and asks the same question, but
    // fills txImgPag[2] and marks the pages as changed.
    clicca(f, "cmdScegliImg_2");
    EXPECT_EQ(f.txImgPag[2]->text(), "pane.bmp");
    EXPECT_EQ(contenuto(gDataPath + "immagini/pane.bmp"), contenuto(scelta));
    EXPECT_TRUE(f.segni.pagine);

    // a file under the data folder is taken by name, not copied
    immagine(gDataPath + "logo.bmp", Qt::green);
    scegli(gDataPath + "logo.bmp");
    clicca(f, "cmdBrowse");
    EXPECT_EQ(f.txImgPath->text(), "logo.bmp");
    EXPECT_FALSE(QFile::exists(gDataPath + "immagini/logo.bmp"));

    // a double click empties the name
    QMouseEvent doppio(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.txImgPath, &doppio);
    EXPECT_TRUE(f.txImgPath->text().isEmpty());
}

TEST_P(TastiStrumentiTest, ANameLeavingTheImagesFolderIsRefused) {
    frmConfig f;
    f.aggiungiTasto();
    f.txDesArt->setText("Pane");
    f.txDesTasArt->setText("PANE");
    f.cbRepTasto->setCurrentIndex(0);
    f.cbPagina->setCurrentIndex(0);
    // The other fields are already valid, so the name alone causes each refusal; the last
    // confirmation changes nothing else.
    for (const char* nome : {"../banconova.ini", "..", "/etc/passwd"}) {
        f.txImgPath->setText(nome);
        msgs.expect("Nome del file immagine non valido", 1);
        EXPECT_FALSE(f.confermaTasto()) << nome;
    }
    EXPECT_EQ(f.LVTasti->topLevelItemCount(), 0);
    f.txImgPath->setText("pane.bmp");
    EXPECT_TRUE(f.confermaTasto());
}

TEST_P(TastiStrumentiTest, ADeletionAloneReachesTheSave) {
    exec("INSERT INTO TASTIRAPIDI (TR_ID, TR_CODICE, TR_DESCRIZIONE, TR_DESCBREVE, TR_REPARTO, TR_PREZZO, "
         "TR_PAGINA) "
         "VALUES (1, '', 'Uno', 'UNO', 2, 0, 1), (2, '', 'Due', 'DUE', 2, 0, 1)");
    msgs.answerAll(1);
    frmConfig f;
    ASSERT_EQ(f.LVTasti->topLevelItemCount(), 2);
    // a key loaded and saved, then loaded again: nothing changed until the
    // deletion
    f.selezionaTasto(0);
    // This save clears the change flags, so the flag seen later can only come from the deletion.
    ASSERT_TRUE(f.salva());
    f.selezionaTasto(0);
    ASSERT_FALSE(f.segni.tasti);
    f.eliminaTasto();
    EXPECT_TRUE(f.segni.tasti);
    ASSERT_TRUE(f.salva());
    // Keys are renumbered by their place in the list: DUE was stored as 2 and becomes 1 once UNO
    // is gone.
    EXPECT_EQ(rows("SELECT TR_ID, TR_DESCBREVE FROM TASTIRAPIDI ORDER BY TR_ID"), QStringList{"1|DUE"});
}

BN_ON_BOTH_ENGINES(TastiStrumentiTest);

} // namespace
} // namespace bn::test
