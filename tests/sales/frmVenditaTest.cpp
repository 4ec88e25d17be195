// The sales screen offscreen, on both engines: opened from the main window,
// codes typed, keyed and scanned into both lists, the work-in-progress guard,
// the key map, the fast-key pages and what the window's loading sets.
#include "sales/frmVendita.h"
#include "sales/DopoSalvataggio.h"
#include "sales/ModiVendita.h"
#include "widgets/ScreenFit.h"
#include "sales/TastiPagamento.h"
#include "sales/TavoloCorrente.h"
#include "sales/VenditeSospese.h"
#include "sales/salva/Stadi.h"
#include "shell/FinestreClienti.h"

#include "app/StartupServices.h"
#include "core/CommonHelpers.h"
#include "core/Ean13.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StampeDocumenti.h"
#include "core/services/CarteScalari.h"
#include "base/VbFormat.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "shell/AreaRegistry.h"
#include "shell/AreaRights.h"
#include "shell/frmMain.h"
#include "shell/frmOccupato.h"
#include "widgets/stMultiButton.h"
#include "register/RegisterHost.h"
#include "register/drivers/demo/DEMO.h"
#include "tests/register/RegisterFakes.h"
#include "tests/support/ServicesFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTreeWidget>

#include <utility>

namespace bn::test {
namespace {

const QString kInCorso = QStringLiteral("Vendita in corso. Terminare o annullare la vendita");

QStringList celle(const QTreeWidget* l, int riga) {
    QStringList out;
    const QTreeWidgetItem* it = l->topLevelItem(riga);
    for (int c = 0; it && c < l->columnCount(); ++c) out << it->text(c);
    return out;
}

// What the screen shows of a list is what the list draws afresh: a list
// that repaints only part of itself leaves nothing stale behind.
void mostraComeDisegnata(const QTreeWidget* l, const char* passo) {
    const QPoint p = l->mapTo(l->window(), QPoint(0, 0));
    const QImage schermo = l->screen()
                               ->grabWindow(l->window()->winId(), p.x(), p.y(), l->width(), l->height())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
    const QImage fresca = const_cast<QTreeWidget*>(l)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(schermo.isNull()) << passo;
    EXPECT_TRUE(schermo == fresca) << passo << ": " << l->objectName().toStdString()
                                   << " on the screen differs from the list drawn afresh";
}

class frmVenditaTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = QStringLiteral("#,##0.00");
        gMessaggioInCorso.clear();
        gRistorazione = false;
        gNumeroRDC = 1;
        exec("DELETE FROM RDC_REPARTI");
        exec("DELETE FROM RDC_TOTALI");
        exec("DELETE FROM IVA");
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (1, 'Iva 22', 22), (2, 'Iva 10', 10)");
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
             "(0, 'ALIMENTARI', 2, 10, 4), (2, 'CASALINGHI', 1, 22, 7)");
        exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI'), (2, 'BANCOMAT'), "
             "(950, 'INTERNO')");
        art("A1", "8000000000017", "Pasta di semola", "2", 0, 2);
        art("A2", "", "Pentola", "12.5", 2, 1);
        art("PESO", "", "Prosciutto", "24", 0, 2);
    }
    void TearDown() override {
        finestra.reset();
        gConnectionString = m_connessione;
        gMessaggioInCorso.clear();
        gRistorazione = false;
        ServicesTest::TearDown();
    }

    void art(const char* codice, const char* barcode, const char* descrizione, const char* prezzo, int reparto,
             int iva) {
        exec("INSERT INTO ARTICOLI (AR_CODICE, AR_BARCODE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, "
             "AR_CODIVA, AR_UDM_VEN) VALUES (?,?,?,?,?,?,?,'pz')",
             {codice, barcode, descrizione, QString(descrizione).left(8),
              QVariant::fromValue(Currency::fromDecimalText(prezzo)), reparto, iva});
    }

    frmVendita& apri() {
        finestra = std::make_unique<frmVendita>();
        finestra->resize(800, 544);
        finestra->show();
        return *finestra;
    }

    std::unique_ptr<frmVendita> finestra;
    QStringList rinviate;

private:
    QString m_connessione;
};

// The rows a code makes, however it comes in: typed and Enter, keyed on the
// keypad, or scanned while the focus is on a key (the reader types like a
// keyboard). Both lists show the model's cells, and the totals follow.
TEST_P(frmVenditaTest, ACodeTypedKeyedOrScannedAddsItsRowToBothLists) {
    struct Caso {
        const char* nome;
        std::function<void(frmVendita&)> immetti;
        QStringList lv;
        QStringList sco;
        const char* totale;
    } casi[] = {
        {"typed, Enter",
         [](frmVendita& w) {
             QTest::keyClicks(w.txInput, "A2");
             QTest::keyClick(w.txInput, Qt::Key_Return);
         },
         {"A2", "Pentola", "", "", "1", "12,50", "0", "12,50", "CASALINGHI", "", "", "1"},
         {"2", "A2", "1", "Pentola", "12,50", "0", "12,50", "CASALINGHI", "0", "0", "12,50", "0", "0"}, "12,50"},
        {"keypad and ENTER",
         [](frmVendita& w) {
             for (QChar c : QStringLiteral("8000000000017")) w.cmdKeyNum[c.digitValue()]->click();
             w.cmdEnter->click();
         },
         {"A1", "Pasta di semola", "", "", "1", "2,00", "0", "2,00", "ALIMENTARI", "", "", "2"},
         {"0", "A1", "1", "Pasta di", "2,00", "0", "2,00", "ALIMENTARI", "0", "0", "2,00", "0", "0"}, "2,00"},
        {"scanned with the focus on a key",
         [](frmVendita& w) {
             QTest::keyClicks(w.cmdFattura, "8000000000017");
             QTest::keyClick(w.cmdFattura, Qt::Key_Return);
         },
         {"A1", "Pasta di semola", "", "", "1", "2,00", "0", "2,00", "ALIMENTARI", "", "", "2"},
         {"0", "A1", "1", "Pasta di", "2,00", "0", "2,00", "ALIMENTARI", "0", "0", "2,00", "0", "0"}, "2,00"},
    };
    for (const Caso& c : casi) {
        frmVendita& w = apri();
        c.immetti(w);
        ASSERT_EQ(w.LV->topLevelItemCount(), 1) << c.nome << ": " << msgs.texts().join("; ");
        ASSERT_EQ(w.lvSco->topLevelItemCount(), 1) << c.nome;
        EXPECT_EQ(celle(w.LV, 0), c.lv) << c.nome;
        EXPECT_EQ(celle(w.lvSco, 0), c.sco) << c.nome;
        EXPECT_EQ(w.lbTotale->text(), c.totale) << c.nome;
        EXPECT_EQ(w.lbDaPagare->text(), c.totale) << c.nome;
        EXPECT_EQ(w.txInput->text(), "") << c.nome;
        EXPECT_EQ(rinviate, QStringList()) << c.nome; // the key under the scan was not pressed
    }

    // A second row and the amount key: both lists grow together, totals follow.
    frmVendita& w = apri();
    // The input field has the focus from the start: a first scan is a code,
    // not a customer's name.
    EXPECT_EQ(w.focusWidget(), w.txInput);
    QTest::keyClicks(w.txInput, "A1");
    QTest::keyClick(w.txInput, Qt::Key_Return);
    QTest::keyClicks(w.txInput, "A2");
    QTest::keyClick(w.txInput, Qt::Key_Return);
    QTest::keyClicks(w.txInput, "10,5");
    w.cmdKeyNum[14]->click();
    ASSERT_EQ(w.LV->topLevelItemCount(), 2);
    ASSERT_EQ(w.lvSco->topLevelItemCount(), 2);
    EXPECT_EQ(celle(w.LV, 1)[7], "10,50");
    EXPECT_EQ(w.lbTotale->text(), "12,50");

    // An unknown code: the lookup's notice, no row, the input emptied.
    msgs.expect("Codice o barcode inesistenti", 1);
    QTest::keyClicks(w.txInput, "NONCE");
    QTest::keyClick(w.txInput, Qt::Key_Return);
    EXPECT_EQ(w.LV->topLevelItemCount(), 2);
    EXPECT_EQ(w.txInput->text(), "");
}

// The lists are brought in line row by row: whatever moves the sale's rows
// (a new row, an offer row moving down past a new piece, a row changed in
// place, a gift, the sale replaced behind the screen's back by as many other
// rows), both lists show every row as the model holds it and end on its
// last row.
TEST_P(frmVenditaTest, BothListsFollowEveryChangeOfTheRowsAndShowTheLastOne) {
    exec("INSERT INTO OFFERTESPECIALI (OS_CODICE, OS_DESCRIZIONE, OS_TIPO, OS_QUANTITA, OS_QUANTITA_PAGATA, "
         "OS_SCONTO) VALUES (2, '3x2', 'Q', 3, 2, 0)");
    exec("UPDATE ARTICOLI SET AR_CODPROMO=2 WHERE AR_CODICE='A1'");
    frmVendita& w = apri();
    Vendita& v = w.vendita();
    // The screen paints between one scan and the next.
    const auto scansione = [&w](const char* codice) {
        QTest::keyClicks(w.txInput, codice);
        QTest::keyClick(w.txInput, Qt::Key_Return);
        QApplication::processEvents();
    };
    const std::pair<const char*, std::function<void()>> passi[] = {
        {"25 rows",
         [&] {
             for (int i = 0; i < 25; ++i) scansione("A2");
         }},
        {"three in the offer, then another article",
         [&] {
             for (int i = 0; i < 3; ++i) scansione("A1");
             scansione("A2");
         }},
        {"a fourth piece moves the offer row down",
         [&] {
             scansione("A1");
             ASSERT_EQ(v.righe().back().tipo, TipoRiga::Offerta);
             ASSERT_EQ(v.righe()[v.righe().size() - 3].codice, "A2");
         }},
        {"another article", [&] { scansione("A2"); }},
        {"the amount key changes the last row",
         [&] {
             QTest::keyClicks(w.txInput, "10,5");
             w.cmdKeyNum[14]->click();
         }},
        {"a gift", [&] { w.cmdOmaggio->click(); }},
        {"as many other rows put in behind the screen",
         [&] {
             const int n = v.numeroRighe();
             v.azzera();
             for (int i = 0; i < n; ++i) {
                 v.input = QStringLiteral("PESO");
                 v.cmdEnter_Click();
             }
             ASSERT_EQ(v.numeroRighe(), n);
             w.aggiorna();
         }},
    };
    for (const auto& [nome, passo] : passi) {
        passo();
        QApplication::processEvents();
        ASSERT_GT(v.numeroRighe(), 0) << nome << ": " << msgs.texts().join("; ");
        ASSERT_EQ(w.LV->topLevelItemCount(), v.numeroRighe()) << nome;
        ASSERT_EQ(w.lvSco->topLevelItemCount(), v.numeroRighe()) << nome;
        for (int i = 0; i < v.numeroRighe(); ++i) {
            EXPECT_EQ(celle(w.LV, i), celleLV(v.righe()[static_cast<size_t>(i)])) << nome << ", row " << i;
            EXPECT_EQ(celle(w.lvSco, i), celleSco(v.righe()[static_cast<size_t>(i)])) << nome << ", row " << i;
        }
        for (const QTreeWidget* l : {w.LV, w.lvSco}) {
            mostraComeDisegnata(l, nome);
            const QRect ultima = l->visualItemRect(l->topLevelItem(l->topLevelItemCount() - 1));
            EXPECT_TRUE(l->viewport()->rect().contains(ultima.topLeft()) &&
                        ultima.bottom() <= l->viewport()->rect().bottom())
                << nome << ": " << l->objectName().toStdString() << " does not show its last row";
        }
    }
}

// From the main window's key, through the area registry; while the sale has
// rows the main window keeps the sales area, and clearing the sale lets it go.
TEST_P(frmVenditaTest, OpensFromTheMainWindowWhichKeepsItWhileASaleIsInProgress) {
    QTemporaryDir programma;
    impostaCartellaProgramma(programma.path());
    CreaOggettiGlobali();
    InstallaFinestraOccupato();
    gOpAdmin = true;
    registraAreeDelProgramma();
    auto principale = std::make_unique<frmMain>(std::make_unique<FakeSerialControl>());
    principale->setAzioneChiusura([] {});
    auto premi = [&](const char* chiave) { principale->tasto(chiave)->trigger(); };

    premi("vendite");
    auto* w = qobject_cast<frmVendita*>(principale->areaAperta());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), "frmVendita");
    EXPECT_TRUE(gMessaggioInCorso.isEmpty());

    QTest::keyClicks(w->txInput, "A1");
    QTest::keyClick(w->txInput, Qt::Key_Return);
    ASSERT_EQ(w->LV->topLevelItemCount(), 1);
    EXPECT_EQ(gMessaggioInCorso, kInCorso);

    msgs.expect(kInCorso, 1);
    premi("clienti");
    EXPECT_EQ(principale->areaAperta(), w);

    // Clearing asks first; No keeps the sale.
    msgs.expect("Azzerare la vendita?", 7);
    w->cmdAzzera->click();
    EXPECT_EQ(w->LV->topLevelItemCount(), 1);
    EXPECT_EQ(gMessaggioInCorso, kInCorso);
    msgs.expect("Azzerare la vendita?", 6);
    w->cmdAzzera->click();
    EXPECT_EQ(w->LV->topLevelItemCount(), 0);
    EXPECT_EQ(w->lvSco->topLevelItemCount(), 0);
    EXPECT_EQ(w->lbTotale->text(), "0,00");
    EXPECT_TRUE(gMessaggioInCorso.isEmpty());

    premi("clienti");
    ASSERT_NE(principale->areaAperta(), nullptr);
    EXPECT_EQ(principale->areaAperta()->objectName(), "frmClienti");

    principale.reset();
    for (const DescrizioneArea& a : descrizioniAree()) registraArea(a.chiave, {});
    setBusyWindowHook({});
    gOpAdmin = false;
    impostaCartellaProgramma(QString());
}

TEST_P(frmVenditaTest, TheKeyMapDrivesThePaymentAndModeKeys) {
    const char* const mappa[][2] = {{"TOT0", "F1"}, {"TOT5", "Shift+F1"}, {"FAT", "F2"}, {"RES", "F3"},
                                    {"SNF", "F4"},  {"SOS", "F5"},        {"RIS", "F6"}, {"NUC", "F7"},
                                    {"SAL", "Ctrl+F8"}};
    for (const auto& [funzione, tasto] : mappa)
        ASSERT_TRUE(writeProfileString("TASTI", funzione, tasto, gDataPath + "keyboard.ini"));
    frmVendita& w = apri();
    // The payment and mode keys act on the sale.
    QTest::keyClicks(w.txInput, "A2");
    QTest::keyClick(w.txInput, Qt::Key_Return);
    QTest::keyClicks(w.txInput, "2");
    QTest::keyClick(w.txInput, Qt::Key_F1);
    QTest::keyClicks(w.txInput, "3");
    QTest::keyClick(w.txInput, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(w.vendita().mPagTipi, (std::vector<int32_t>{0, 0, 5}));
    EXPECT_EQ(w.lbPagato->text(), "5,00");
    EXPECT_EQ(w.lbDaPagare->text(), "7,50");
    QTest::keyClick(w.txInput, Qt::Key_F2);
    EXPECT_EQ(w.cmdFattura->BackColor(), 255);
    QTest::keyClick(w.txInput, Qt::Key_F3);
    EXPECT_EQ(w.cmdReso->BackColor(), 255);
    QTest::keyClick(w.txInput, Qt::Key_F4);
    EXPECT_EQ(w.cmdVNF->BackColor(), 255);
    EXPECT_EQ(w.cmdFattura->BackColor(), gColButtons);
    EXPECT_TRUE(rinviate.isEmpty()) << rinviate.join(' ').toStdString();

    // An empty sale again: the suspend key below has nothing to suspend.
    w.vendita().azzera();
    w.aggiorna();
    // The windows the customer and archive keys open, as fakes.
    const FinestreClienti clientiPrima = finestreClienti();
    const FinestreDocumentiVendita documentiPrima = finestreDocumentiVendita();
    finestreClienti().nuovoCliente = [this] {
        rinviate << "cmdNuovoCliente_Click";
        return QString();
    };
    finestreClienti().usaPunti = [this](const QString&) { rinviate << "cmdUsaPunti_Click"; };
    finestreDocumentiVendita().cercaVenditeSospese = [this](db::Connection&) {
        rinviate << "cmdCaricaSospese_Click";
        return QString();
    };
    const struct {
        Qt::Key tasto;
        Qt::KeyboardModifiers modificatori;
        const char* gestore;
    } casi[] = {
        {Qt::Key_F5, Qt::NoModifier, nullptr}, // an empty sale: nothing to suspend
        {Qt::Key_F6, Qt::NoModifier, "cmdCaricaSospese_Click"},
        {Qt::Key_F7, Qt::NoModifier, "cmdNuovoCliente_Click"},
        {Qt::Key_F8, Qt::ControlModifier, "cmdUsaPunti_Click"},
        {Qt::Key_F8, Qt::NoModifier, nullptr},
        {Qt::Key_F12, Qt::NoModifier, nullptr},
    };
    for (const auto& c : casi) {
        rinviate.clear();
        QTest::keyClick(w.txInput, c.tasto, c.modificatori);
        EXPECT_EQ(rinviate, c.gestore ? QStringList{c.gestore} : QStringList()) << c.gestore;
    }
    // Also from a key that holds the focus, not only from the input field.
    rinviate.clear();
    QTest::keyClick(w.stSubt, Qt::Key_F6);
    EXPECT_EQ(rinviate, QStringList{"cmdCaricaSospese_Click"});
    finestreClienti() = clientiPrima;
    finestreDocumentiVendita() = documentiPrima;

    // Ignored while the customer box has the focus or the panel is hidden.
    rinviate.clear();
    w.mFocusCliente = true;
    QTest::keyClick(w.txInput, Qt::Key_F5);
    w.mFocusCliente = false;
    w.picReg->hide();
    QTest::keyClick(w.txCodice, Qt::Key_F5);
    EXPECT_EQ(rinviate, QStringList());
}

TEST_P(frmVenditaTest, FastKeyPagesSwitchAndAKeyAddsItsRow) {
    exec("INSERT INTO PAGINETASTIRAPIDI (PTR_ID, PTR_DESCRIZIONE, PTR_IMGPATH) VALUES (0, 'Pane', ''), "
         "(1, 'Salumi', '')");
    exec("INSERT INTO TASTIRAPIDI (TR_ID, TR_CODICE, TR_DESCBREVE, TR_DESCRIZIONE, TR_REPARTO, TR_PREZZO, "
         "TR_IMGPATH, TR_PESATA, TR_PAGINA) VALUES (?,?,?,?,?,?,?,?,?)",
         {1, "A1", "Pasta", "Pasta di semola", 0, QVariant::fromValue(Currency::fromDecimalText("1.9")), "", false, 1});
    exec("INSERT INTO TASTIRAPIDI (TR_ID, TR_CODICE, TR_DESCBREVE, TR_DESCRIZIONE, TR_REPARTO, TR_PREZZO, "
         "TR_IMGPATH, TR_PESATA, TR_PAGINA) VALUES (?,?,?,?,?,?,?,?,?)",
         {2, "PESO", "Crudo", "Prosciutto", 0, QVariant::fromValue(Currency::fromDecimalText("24")), "", true, 2});
    exec("INSERT INTO TASTIRAPIDI (TR_ID, TR_CODICE, TR_DESCBREVE, TR_DESCRIZIONE, TR_REPARTO, TR_PREZZO, "
         "TR_IMGPATH, TR_PESATA, TR_PAGINA) VALUES (?,?,?,?,?,?,?,?,?)",
         {3, "A2", "Pentola", "Pentola", 2, QVariant::fromValue(Currency()), "", false, 2});
    frmVendita& w = apri();

    auto colori = [&w] {
        QList<int32_t> out;
        for (auto* b : w.cmdPag) out << b->BackColor();
        return out;
    };
    auto tastiVisibili = [&w] {
        QStringList out;
        for (auto* b : w.cmdTasto)
            if (!b->isHidden()) out << b->Caption();
        return out;
    };
    const int32_t g = gColButtons;
    EXPECT_EQ(w.cmdPag[0]->Caption(), "Pane");
    EXPECT_EQ(w.cmdPag[2]->Caption(), "3");
    EXPECT_EQ(colori(), (QList<int32_t>{14630976, g, g, g, g, g, g, g}));
    EXPECT_EQ(tastiVisibili(), QStringList{"Pasta"});

    w.cmdPag[1]->click();
    EXPECT_EQ(w.paginaCorrente(), 1);
    EXPECT_EQ(colori(), (QList<int32_t>{g, 14630976, g, g, g, g, g, g}));
    EXPECT_EQ(tastiVisibili(), (QStringList{"Crudo", "Pentola"}));

    // The weighed key while the scale's port cannot be opened: the notice, no row.
    QTemporaryDir nessuna;
    SaveSetting(kAppBanconova, "PorteSeriali", "COM2", nessuna.filePath("bilancia"));
    msgs.expect("Impossibile aprire la porta della bilancia (COM2)", 1);
    w.cmdTasto[0]->click();
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    // With a scale: its weight is the quantity.
    w.letturaPeso = [](QString*) { return std::optional<double>(0.25); };
    w.cmdTasto[0]->click();
    w.cmdTasto[1]->click();
    ASSERT_EQ(w.LV->topLevelItemCount(), 2);
    EXPECT_EQ(celle(w.LV, 0).mid(0, 8),
              (QStringList{"PESO", "Prosciutto", "", "", "0,25", "24,00", "0", "6,00"}));
    EXPECT_EQ(celle(w.lvSco, 1).mid(0, 7),
              (QStringList{"2", "A2", "1", "Pentola", "12,50", "0", "12,50"}));
    EXPECT_EQ(w.lbTotale->text(), "18,50");

    w.cmdPag[0]->click();
    EXPECT_EQ(tastiVisibili(), QStringList{"Pasta"});
    w.cmdTasto[0]->click();
    EXPECT_EQ(celle(w.LV, 2)[5], "1,90");
}

// What loading sets from the database and the settings, in two set-ups.
TEST_P(frmVenditaTest, LoadingSetsTheKeysFromTheDatabaseAndTheSettings) {
    exec("UPDATE NUMERATORI SET NUMSCO1=41, NUMFAT=7");
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES (?,?,?,?,?)",
         {kNegozio, "C1", "Rossi", "Anna", true});
    struct Caso {
        const char* nome;
        bool ristorazione;
        const char* ristampa;
        const char* regalo;
        int buoni;
    } casi[] = {
        {"restaurant, reprint, gift receipt, two meal vouchers", true, "1", "1", 2},
        {"shop, none of them", false, "0", "0", 0},
    };
    for (const Caso& c : casi) {
        exec("DELETE FROM BUONIPASTO");
        for (int i = 0; i < c.buoni; ++i)
            exec("INSERT INTO BUONIPASTO (BP_CODICE, BP_DESCRIZIONE, BP_IMPORTO, BP_ORDINE) VALUES (?,?,?,?)",
                 {10 + i, QStringLiteral("Buono %1").arg(i), QVariant::fromValue(Currency::fromDecimalText("5")),
                  2 - i});
        gRistorazione = c.ristorazione;
        ini("CONFIG", "RISTAMPASCONTRINO", c.ristampa);
        ini("CONFIG", "SCONTRINOREGALO", c.regalo);
        frmKeys.CurTable = 5;
        frmVendita& w = apri();

        EXPECT_EQ(frmKeys.CurTable, -1) << c.nome;
        EXPECT_EQ(w.cmdTavoli->isHidden(), !c.ristorazione) << c.nome;
        EXPECT_EQ(w.cmdReprint->isHidden(), !c.ristorazione) << c.nome;
        EXPECT_EQ(w.cmdComanda->Caption(), c.ristorazione ? "REG." : "COM.") << c.nome;
        EXPECT_TRUE(w.cmdPLister->isHidden()) << c.nome;
        EXPECT_EQ(w.mNessunTipoBuono, c.buoni == 0) << c.nome;
        if (c.buoni == 2) {
            // BP_ORDINE first: the second inserted comes first.
            EXPECT_EQ(w.mTipiBuonoPasto[1].Codice, 11) << c.nome;
            EXPECT_EQ(w.mTipiBuonoPasto[2].Descrizione, "Buono 0") << c.nome;
            EXPECT_EQ(w.cmdBuonoPasto[0]->Caption(), "Buono 1") << c.nome;
        }
        EXPECT_EQ(w.cmdBuonoPasto[1]->isHidden(), c.buoni < 2) << c.nome;
        EXPECT_TRUE(w.cmdBuonoPasto[2]->isHidden()) << c.nome;

        QStringList tot;
        for (auto* b : w.stTot) tot << b->Caption() + (b->isEnabled() ? "" : "/off");
        EXPECT_EQ(tot, (QStringList{"CONTANTI", "libero/off", "BANCOMAT", "libero/off", "libero/off", "libero/off",
                                    "BUONI PASTO"}))
            << c.nome;
        EXPECT_EQ(w.stRep[0]->Caption(), "ALIMENTARI");
        EXPECT_EQ(w.stRep[0]->property("Tag").toInt(), 2);
        EXPECT_EQ(w.stRep[1]->Caption(), "(libero)");
        EXPECT_FALSE(w.stRep[1]->isEnabled());
        EXPECT_EQ(w.opRep[2]->text(), "CASALINGHI");
        EXPECT_EQ(w.opRep[2]->property("Tag").toInt(), 7);

        QList<int32_t> modi;
        for (auto* b : {w.cmdFattura, w.cmdReso, w.cmdVNF, w.cmdStorno, w.cmdComanda, w.cmdPacchetti, w.cmdMerceResa})
            modi << b->BackColor();
        const int32_t g = gColButtons;
        EXPECT_EQ(modi, (QList<int32_t>{g, g, g, g, g, g, 16384})) << c.nome;
        EXPECT_TRUE(w.cmdEmettiBuono->isHidden());
        EXPECT_TRUE(w.cmdNotaCred->isHidden());
        EXPECT_TRUE(w.frPacchetti->isHidden());
        EXPECT_TRUE(w.frTipoBuono->isHidden());
        // The cashier opens the customer list.
        QTest::mouseClick(w.cbCliente, Qt::LeftButton);
        w.cbCliente->hidePopup();
        ASSERT_EQ(w.cbCliente->count(), 1);
        EXPECT_EQ(w.cbCliente->itemText(0), "Rossi Anna");
        EXPECT_EQ(w.cbCodCli->itemText(0), kNegozio + "|C1");
        EXPECT_EQ(w.cbCodCli->currentIndex(), -1);
        EXPECT_EQ(w.lbNumSco->text(), "42");
        EXPECT_EQ(w.lbNumFatt->text(), "8");
    }
}

// The return mode shows as the colours of its two keys, and the returned-goods
// key switches both.
TEST_P(frmVenditaTest, TheModeKeysShowTheirModeAsColour) {
    frmVendita& w = apri();
    const int32_t g = gColButtons;
    w.cmdMerceResa->click();
    EXPECT_EQ(w.cmdReso->BackColor(), 255);
    EXPECT_EQ(w.cmdMerceResa->BackColor(), 255);
    QTest::keyClicks(w.txInput, "A1");
    QTest::keyClick(w.txInput, Qt::Key_Return);
    EXPECT_EQ(celle(w.LV, 0)[4], "-1");
    // The row ended the return mode.
    EXPECT_EQ(w.cmdReso->BackColor(), g);
    EXPECT_EQ(w.cmdMerceResa->BackColor(), 16384);
    // A negative total shows the return-voucher key.
    EXPECT_FALSE(w.cmdEmettiBuono->isHidden());
    w.cmdStorno->click();
    EXPECT_EQ(w.cmdStorno->BackColor(), 255);
    w.cmdStorno->click();
    EXPECT_EQ(w.cmdStorno->BackColor(), g);
}

// Fast keys and pages show the picture named in their row, read from the
// pictures folder of the data folder by file name only.
TEST_P(frmVenditaTest, KeysShowTheirPicturesFromThePicturesFolder) {
    QDir(gDataPath).mkpath("immagini");
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(gDataPath + "immagini/pane.png"));
    ASSERT_TRUE(img.save(gDataPath + "fuori.png")); // beside the folder, not in it
    exec("INSERT INTO PAGINETASTIRAPIDI (PTR_ID, PTR_DESCRIZIONE, PTR_IMGPATH) VALUES (0, 'Pane', 'pane.png'), "
         "(1, 'Altro', 'manca.png')");
    const char* immagini[] = {"pane.png", "C:\\foto\\pane.png", "../fuori.png", "manca.png", ""};
    for (int i = 0; i < 5; ++i)
        exec("INSERT INTO TASTIRAPIDI (TR_ID, TR_CODICE, TR_DESCBREVE, TR_DESCRIZIONE, TR_REPARTO, TR_PREZZO, "
             "TR_IMGPATH, TR_PESATA, TR_PAGINA) VALUES (?,'A1',?,'Pasta',0,0,?,0,1)",
             {i + 1, QString("T%1").arg(i), immagini[i]});
    frmVendita& w = apri();
    EXPECT_FALSE(w.cmdPag[0]->InsidePicture().isNull());
    EXPECT_TRUE(w.cmdPag[1]->InsidePicture().isNull());
    const bool attese[] = {true, true, false, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(!w.cmdTasto[i]->InsidePicture().isNull(), attese[i]) << immagini[i];
    w.cmdTasto[1]->click();
    EXPECT_EQ(w.LV->topLevelItemCount(), 1);
}

// No caption spills over its key, nor a department's name over its
// choice, in the 4:3 and the wide layout.
TEST_P(frmVenditaTest, CaptionsFitTheirKeysInBothLayouts) {
    exec("UPDATE RDC_REPARTI SET RP_DESCRIZIONE='ORTOFRUTTA BIO' WHERE RP_ID=0");
    exec("INSERT INTO TASTIRAPIDI (TR_ID, TR_CODICE, TR_DESCBREVE, TR_DESCRIZIONE, TR_REPARTO, TR_PREZZO, "
         "TR_IMGPATH, TR_PESATA, TR_PAGINA) VALUES (1,'A1','Parmigiano reggiano stagionato','P',0,0,'',0,1)");
    for (const QSize dimensione : {QSize(800, 544), QSize(1280, 664)}) {
        frmVendita& w = apri();
        w.resize(dimensione);
        QApplication::processEvents();
        for (const stMultiButton* b : w.findChildren<stMultiButton*>()) {
            if (b->Caption().isEmpty() || b->width() <= 0) continue;
            const QRect r = QFontMetrics(b->font()).boundingRect(b->rect(), Qt::AlignCenter | Qt::TextWordWrap,
                                                                 b->Caption());
            EXPECT_TRUE(b->rect().contains(r)) << b->objectName().toStdString() << " \"" << b->Caption().toStdString()
                                               << "\" at " << dimensione.width();
        }
        for (const QRadioButton* o : w.opRep) {
            if (o->text().isEmpty()) continue;
            const int indicatore = o->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, o) +
                                   o->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, o);
            EXPECT_LE(indicatore + o->fontMetrics().horizontalAdvance(o->text()), o->width())
                << o->text().toStdString() << " at " << dimensione.width();
        }
    }
}

// The largest amount a sale may hold shows whole in the boxes of the totals,
// in both layouts; a small one keeps the boxes' own size.
TEST_P(frmVenditaTest, TheTotalBoxesShowTheLargestAmountWhole) {
    const Currency massimo = Currency::fromDecimalText("9999999.99");
    for (const QSize dimensione : {QSize(800, 544), QSize(1280, 664)}) {
        frmVendita& w = apri();
        w.resize(dimensione);
        QApplication::processEvents();
        const int normale = w.lbTotale->font().pixelSize();
        w.vendita().setModo(ModoVendita::Reso, true);
        w.vendita().editor.descrizione = "Varie";
        w.vendita().editor.prezzo = "9999999,99";
        ASSERT_TRUE(w.vendita().UpdateRow(-1));
        for (const Currency pagato : {Currency(), -massimo}) {
            w.vendita().impostaPagato(pagato, -massimo);
            w.aggiorna();
            for (const QLabel* l : {w.lbTotale, w.lbDaPagare, w.lbPagato, w.lbResto}) {
                if (l->text() == "0,00") continue;
                EXPECT_EQ(l->text(), "-9.999.999,99") << l->objectName().toStdString();
                // What the label itself needs to show its text: the frame,
                // and the indent a framed label gives its text.
                EXPECT_LE(l->sizeHint().width(), l->width())
                    << l->objectName().toStdString() << " at " << dimensione.width();
            }
        }
        w.vendita().azzera();
        w.aggiorna();
        EXPECT_EQ(w.lbTotale->font().pixelSize(), normale) << dimensione.width();
    }
}

// The row strip shows the largest price and row total whole, after the
// amount key has priced the row, on either screen: the boxes' font shrinks
// for them.
TEST_P(frmVenditaTest, TheRowStripShowsTheLargestAmountWhole) {
    setScreenFitForAllWindows(true); // as the program runs
    for (const QSize dimensione : {QSize(800, 544), QSize(1280, 664)}) {
        frmVendita& w = apri();
        w.resize(dimensione);
        QApplication::processEvents();
        w.vendita().editor.descrizione = "Varie";
        w.vendita().editor.desBreve = "PANE CASERECCIO DI GRANO DURO";
        w.vendita().editor.prezzo = "1";
        ASSERT_TRUE(w.vendita().UpdateRow(-1));
        w.vendita().input = "9999999,99";
        ASSERT_TRUE(w.vendita().cmdKeyNum_Click(14));
        w.aggiorna();
        EXPECT_EQ(w.txPrezzo->text(), "9.999.999,99");
        EXPECT_EQ(w.lbTotRiga->text(), "9.999.999,99");
        QStyleOptionFrame o;
        o.initFrom(w.txPrezzo);
        o.lineWidth = w.txPrezzo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, w.txPrezzo);
        const int spazio = w.txPrezzo->style()->subElementRect(QStyle::SE_LineEditContents, &o, w.txPrezzo).width() - 4;
        EXPECT_LE(QFontMetrics(w.txPrezzo->font()).horizontalAdvance(w.txPrezzo->text()), spazio)
            << dimensione.width();
        EXPECT_LE(w.lbTotRiga->sizeHint().width(), w.lbTotRiga->width()) << dimensione.width();
        // A short description longer than its box shows its start, also
        // once the screen has shown the same row again.
        EXPECT_EQ(w.txDesBreve->cursorPosition(), 0);
        w.aggiorna();
        EXPECT_EQ(w.txDesBreve->cursorPosition(), 0);
        w.vendita().azzera();
        w.aggiorna();
    }
    setScreenFitForAllWindows(false);
}

// The payment keys driven by their controls: a payment saves the sale and
// the screen is ready for the next one, paid and change still on show.
TEST_P(frmVenditaTest, PayingFromTheKeysSavesTheSaleAndResetsTheScreen) {
    SaveSetting("Banconova", "RDC", "Stato", "0");
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES "
         "(?, 'C1', 'Rossi', 'Anna', 1), (?, 'C2', 'Verdi', 'Luca', 1)",
         {gCodPV, gCodPV});
    frmVendita& w = apri();
    QTest::keyClicks(w.txInput, "A2");
    QTest::keyClick(w.txInput, Qt::Key_Return);
    QTest::keyClicks(w.txInput, "20");
    w.findChild<stMultiButton*>("stTot_0")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"), 1);
    EXPECT_EQ(rows("SELECT CA_TOTALE, CA_IMPORTO FROM CASSA ORDER BY CA_ID").size(), 2);
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    EXPECT_EQ(w.lvSco->topLevelItemCount(), 0);
    EXPECT_EQ(w.lbTotale->text(), "0,00");
    EXPECT_EQ(w.lbPagato->text(), "20,00");
    EXPECT_EQ(w.lbResto->text(), "7,50");
    EXPECT_EQ(w.cbCliente->currentText(), "Selezionare cliente o digitare parte iniziale");
    // The prompt is not searched for, and the customers are not read again
    // after the sale: the lists wait for the cashier to open them, and then
    // hold every customer as they are now.
    EXPECT_EQ(w.cbCliente->count(), 0);
    EXPECT_EQ(w.cbCodCli->currentIndex(), -1);
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES (?, 'C3', 'Bruni', 'Ada', 1)",
         {gCodPV});
    QTest::mouseClick(w.cbCliente, Qt::LeftButton);
    w.cbCliente->hidePopup();
    EXPECT_EQ(w.cbCliente->count(), 3);
    EXPECT_EQ(w.cbCodCli->count(), 3);
    EXPECT_EQ(w.cbCodCli->currentIndex(), -1);
    EXPECT_EQ(w.cbCliente->currentText(), "Selezionare cliente o digitare parte iniziale");
    EXPECT_TRUE(w.txInput->text().isEmpty());
    EXPECT_TRUE(w.txInput->isEnabled());
    EXPECT_TRUE(w.stTot[0]->isEnabled());
    EXPECT_TRUE(gMessaggioInCorso.isEmpty());
    EXPECT_TRUE(rinviate.isEmpty());
    // Entering the box selects the prompt, so typing replaces it.
    QFocusEvent entra(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(w.cbCliente, &entra);
    QApplication::processEvents();
    QTest::keyClicks(w.cbCliente->lineEdit(), "Ver");
    EXPECT_TRUE(w.cbCliente->currentText().startsWith("Ver")) << w.cbCliente->currentText().toStdString();
}

// A receipt the register printed and the database refused leaves the
// screen with the note that holds it: a second press of the payment key
// prints nothing again.
TEST_P(frmVenditaTest, APrintedReceiptTheDatabaseRefusedIsNotPaidAgain) {
    // The register switched on, the RT mode the simulated register sets and
    // the last receipt and closure it reports are put back: the tests after
    // this one find the program as they expect it.
    struct Ripristino {
        bool modoRT = gModoRT;
        int32_t chiusura = gNumeroChiusura, scontrino = gNumeroUltimoScontrino;
        QString matricola = gMatricolaRDC;
        QString stato = GetSetting("Banconova", "RDC", "Stato", "0");
        ~Ripristino() {
            impostaRegisterHost(nullptr);
            gModoRT = modoRT;
            gNumeroChiusura = chiusura;
            gNumeroUltimoScontrino = scontrino;
            gMatricolaRDC = matricola;
            SaveSetting("Banconova", "RDC", "Stato", stato);
        }
    } ripristino;
    SaveSetting("Banconova", "RDC", "Stato", "1");
    FakeSerialControl porta;
    RegisterHostSemplice host(&porta);
    impostaRegisterHost(&host);
    msgs.expect("modalit", mb::OK);
    host.reg()->setModelloRegistratore(0);
    auto* demo = dynamic_cast<DEMO*>(host.reg()->driver());
    ASSERT_NE(demo, nullptr);
    // Every cash row breaks a deferred rule: the engine refuses the commit.
    exec("CREATE TABLE PADRE (ID INTEGER PRIMARY KEY)");
    exec("CREATE TABLE FIGLIO (ID INTEGER REFERENCES PADRE (ID) DEFERRABLE INITIALLY DEFERRED)");
    exec(isSqlite() ? "CREATE TRIGGER rotto AFTER INSERT ON CASSA BEGIN INSERT INTO FIGLIO VALUES (99); END"
                    : "CREATE FUNCTION rompi() RETURNS trigger AS $$ BEGIN INSERT INTO FIGLIO VALUES (99); "
                      "RETURN NEW; END $$ LANGUAGE plpgsql");
    if (!isSqlite()) exec("CREATE TRIGGER rotto AFTER INSERT ON CASSA FOR EACH ROW EXECUTE FUNCTION rompi()");
    frmVendita& w = apri();
    for (const char* codice : {"A1", "A2"}) {
        QTest::keyClicks(w.txInput, codice);
        QTest::keyClick(w.txInput, Qt::Key_Return);
    }
    QTest::keyClicks(w.txInput, "20");
    msgs.answerAll(mb::OK);
    w.findChild<stMultiButton*>("stTot_0")->click();
    EXPECT_TRUE(msgs.texts().join('\n').contains("Registrarla a mano")) << msgs.texts().join('\n').toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 0);
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    EXPECT_EQ(w.lbTotale->text(), "0,00");
    EXPECT_TRUE(w.txInput->isEnabled());
    // The cashier presses the key again, and again after typing an amount.
    w.findChild<stMultiButton*>("stTot_0")->click();
    QTest::keyClicks(w.txInput, "20");
    w.findChild<stMultiButton*>("stTot_0")->click();
    EXPECT_EQ(demo->RicevuteTesto().filter("InviaChiusuraScontrino").size(), 1);
    EXPECT_TRUE(QFile::exists(gDataPath + "scontrinodaregistrare1.txt"));
    QFile::remove(gDataPath + "scontrinodaregistrare1.txt");
}

// Key 6 opens the meal-voucher frame; a type key pays its face value and
// closes it; "ANNULLA E TORNA" closes it without paying.
TEST_P(frmVenditaTest, MealVoucherFrameFromItsKeys) {
    exec("INSERT INTO BUONIPASTO (BP_CODICE, BP_DESCRIZIONE, BP_IMPORTO, BP_ORDINE) VALUES (3, 'Ticket 5', 5, 1), "
         "(4, 'Ticket 7', 7, 2)");
    frmVendita& w = apri();
    for (int i = 0; i < 2; ++i) {
        QTest::keyClicks(w.txInput, "A2");
        QTest::keyClick(w.txInput, Qt::Key_Return);
    }
    ASSERT_EQ(w.lbTotale->text(), "25,00");
    w.findChild<stMultiButton*>("stTot_6")->click();
    ASSERT_TRUE(w.frTipoBuono->isVisible());
    EXPECT_EQ(w.frTipoBuono->pos(), QPoint(0, 0));
    w.findChild<stMultiButton*>("cmdBuonoPasto_1")->click();
    EXPECT_FALSE(w.frTipoBuono->isVisible());
    EXPECT_EQ(w.lbPagato->text(), "7,00");
    EXPECT_EQ(w.lbDaPagare->text(), "18,00");
    EXPECT_EQ(w.vendita().mPagTipi.back(), 1004);
    w.findChild<stMultiButton*>("stTot_6")->click();
    w.findChild<stMultiButton*>("cmdAnnulla")->click();
    EXPECT_FALSE(w.frTipoBuono->isVisible());
    EXPECT_EQ(w.vendita().mPagImporti.size(), 2u);
}

// A frame over the keys closes with the key pressed in it: the focus goes
// back to the input, so the next amount or scanned code is not typed into
// the customer box (where emptying it would also drop the payments).
TEST_P(frmVenditaTest, ClosingAFrameOverTheKeysGivesTheFocusBackToTheInput) {
    exec("INSERT INTO BUONIPASTO (BP_CODICE, BP_DESCRIZIONE, BP_IMPORTO, BP_ORDINE) VALUES (3, 'Ticket 5', 5, 1)");
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES (?, 'C1', 'Rossi', 'Anna', 1)",
         {gCodPV});
    exec("INSERT INTO PACCHETTI (PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO, PAC_QUANTITA, PAC_TIPODOC, PAC_NUMDOC, "
         "PAC_DATDOC, PAC_DATORA, PAC_OPERATORE) VALUES (?, 'C1', 'A1', 10, 'S', 1, ?, ?, 'MARIO')",
         {gCodPV, QDateTime(QDate(2024, 5, 1), QTime()), QDateTime(QDate(2024, 5, 1), QTime(9, 0))});
    frmVendita& w = apri();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const auto premi = [&](const char* nome) {
        auto* b = w.findChild<stMultiButton*>(nome);
        ASSERT_TRUE(b && b->isVisible()) << nome;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    const auto buoni = [&] { premi("stTot_6"); };
    const auto pacchetti = [&] {
        if (w.cbCodCli->currentIndex() < 0) {
            w.cbCliente->setFocus();
            QTest::keyClicks(w.cbCliente, "Rossi");
        }
        premi("cmdVediPacchetti");
        ASSERT_EQ(w.iGridPacchetti->rowCount(), 1);
        w.iGridPacchetti->item(0, 0)->setCheckState(Qt::Checked);
    };
    const struct {
        const char* nome;
        std::function<void()> apri;
        const char* chiudi;
        int righe; // rows the closing key adds
    } casi[] = {
        {"a meal-voucher type chosen", buoni, "cmdBuonoPasto_0", 0},
        {"ANNULLA E TORNA", buoni, "cmdAnnulla", 0},
        {"a package used", pacchetti, "cmdScarica", 2},
        {"esci", pacchetti, "cmdPacchettiAnnulla", 0},
    };
    for (int i = 0; i < 3; ++i) {
        QTest::keyClicks(w.txInput, "A2");
        QTest::keyClick(w.txInput, Qt::Key_Return);
    }
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const int prima = w.LV->topLevelItemCount();
        c.apri();
        premi(c.chiudi);
        EXPECT_TRUE(w.frTipoBuono->isHidden());
        EXPECT_TRUE(w.frPacchetti->isHidden());
        ASSERT_EQ(QApplication::focusWidget(), w.txInput)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        EXPECT_FALSE(w.mFocusCliente);
        // The next code scanned is a row of the sale.
        QTest::keyClicks(QApplication::focusWidget(), "A1");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(w.LV->topLevelItemCount(), prima + c.righe + 1);
    }
    EXPECT_EQ(w.cbCliente->currentText(), "Rossi Anna");
}

// The mode keys by their controls, and the keys whose windows belong to
// other areas saying they are not available yet.
TEST_P(frmVenditaTest, ModeKeysAndTheKeysOfOtherAreas) {
    frmVendita& w = apri();
    const int32_t g = gColButtons;
    w.findChild<stMultiButton*>("cmdFattura")->click();
    EXPECT_EQ(w.cmdFattura->BackColor(), 255);
    w.findChild<stMultiButton*>("cmdVNF")->click();
    EXPECT_EQ(w.cmdVNF->BackColor(), 255);
    EXPECT_EQ(w.cmdFattura->BackColor(), g);
    w.findChild<stMultiButton*>("cmdReso")->click();
    EXPECT_EQ(w.cmdReso->BackColor(), 255);
    EXPECT_EQ(w.cmdMerceResa->BackColor(), 255);
    w.findChild<stMultiButton*>("cmdReso")->click();
    EXPECT_EQ(w.cmdReso->BackColor(), g);
    // The credit-note reference and the sales archive are the documents
    // area's windows, which start-up installs.
    const DialoghiVendita installati = dialoghiVendita();
    int aperte = 0;
    dialoghiVendita().documentoNotaCredito = [&] {
        ++aperte;
        return std::optional<QString>();
    };
    dialoghiVendita().vediVendite = [&](db::Connection&) { ++aperte; };
    // The handheld's window types into this screen.
    dialoghiVendita().terminalePortatile = [&](frmVendita& schermo) {
        EXPECT_EQ(&schermo, &w);
        ++aperte;
    };
    w.cmdNotaCred_Click();
    w.findChild<stMultiButton*>("cmdVisuVen")->click();
    w.findChild<stMultiButton*>("cmdPLister")->click();
    dialoghiVendita() = installati;
    EXPECT_EQ(aperte, 3);
    dialoghiVendita().terminalePortatile = {};
    msgs.expect("non ancora disponibile", mb::OK);
    w.findChild<stMultiButton*>("cmdPLister")->click();
    dialoghiVendita() = installati;
    EXPECT_TRUE(rinviate.isEmpty());
}

// The windows and services of other areas that the screen calls, emptied for
// a test and put back afterwards.
class SenzaAltreAree {
public:
    SenzaAltreAree() {
        finestreDocumentiVendita() = {};
        dialoghiVendita() = {};
        finestreClienti() = {};
        stampeDocumenti() = {};
        serviziDopoSalvataggio() = {};
        setVerificaNumeroBuono({});
    }
    ~SenzaAltreAree() {
        finestreDocumentiVendita() = m_documenti;
        dialoghiVendita() = m_dialoghi;
        finestreClienti() = m_clienti;
        stampeDocumenti() = m_stampe;
        serviziDopoSalvataggio() = m_servizi;
    }

private:
    const FinestreDocumentiVendita m_documenti = finestreDocumentiVendita();
    const DialoghiVendita m_dialoghi = dialoghiVendita();
    const FinestreClienti m_clienti = finestreClienti();
    const StampeDocumenti m_stampe = stampeDocumenti();
    const ServiziDopoSalvataggio m_servizi = serviziDopoSalvataggio();
};

// Nothing of another area installed: every key of the screen answers, the
// keys whose window is missing say so, and none of them fails.
TEST_P(frmVenditaTest, EveryKeyAnswersWithNothingInstalled) {
    const SenzaAltreAree vuoto;
    gRistorazione = true;
    SaveSetting("Banconova", "RDC", "Stato", "0");
    frmVendita& w = apri();
    w.letturaPeso = {};
    msgs.answerAll(mb::No);

    // The keys of other areas' windows, also those only some shops show.
    const QStringList altrui = {"cmdCaricaSospese", "cmdCaricaOrdine", "cmdTavoli", "cmdVisuVen", "cmdPLister",
                                "cmdCercaCli", "cmdNuovoCliente", "cmdUsaPunti", "cmdNotaCred"};
    QStringList premuti;
    for (stMultiButton* b : w.findChildren<stMultiButton*>()) {
        const QString nome = b->objectName();
        if (!b->isVisible() && !altrui.contains(nome)) continue;
        // Each key on an empty sale, and once more on a sale of one row.
        for (bool riga : {false, true}) {
            w.vendita().azzera();
            w.frTipoBuono->hide();
            w.aggiorna();
            if (riga) {
                QTest::keyClicks(w.txInput, "A2");
                QTest::keyClick(w.txInput, Qt::Key_Return);
            }
            const qsizetype prima = msgs.shown().size();
            b->click();
            QApplication::processEvents();
            if (!riga && altrui.contains(nome)) {
                ASSERT_GT(msgs.shown().size(), prima) << nome.toStdString();
                EXPECT_TRUE(msgs.shown().back().text.contains("non ancora disponibile")) << nome.toStdString();
            }
        }
        premuti << nome;
    }
    for (const QString& nome : altrui) EXPECT_TRUE(premuti.contains(nome)) << nome.toStdString();
    EXPECT_GT(premuti.size(), 60);

    // A card entered with nothing due asks for its top-up dialog.
    gPrefissoCardScalare = "997";
    w.vendita().azzera();
    w.aggiorna();
    const qsizetype prima = msgs.shown().size();
    QTest::keyClicks(w.txInput, "9970000000012");
    QTest::keyClick(w.txInput, Qt::Key_Return);
    ASSERT_GT(msgs.shown().size(), prima);
    EXPECT_TRUE(msgs.shown().back().text.contains("non ancora disponibile"));
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
}

// A card top-up, typed at the input field or in the row editor's code box
// with nothing due: its dialog fills the row, and the row keeps what the
// dialog filled. A top-up the operator cancels adds nothing.
TEST_P(frmVenditaTest, ACardTopUpKeepsTheRowItsDialogFilled) {
    const SenzaAltreAree vuoto;
    gPrefissoCardScalare = "997";
    int risposta = 1;
    QStringList controllate;
    finestreClienti().checkCard = [&](db::Connection&, const QString& codice, VenditaRicarica& vendita) {
        controllate << codice;
        if (risposta != 1) return 0;
        vendita.compilaRigaRicarica({codice, vendita.clienteScelto() ? "Caricata Card" : "Gift Card", "50,00", 2, 1});
        return 1;
    };
    const struct {
        const char* nome;
        std::function<void(frmVendita&)> immetti;
        int risposta;
        QStringList lv;
    } casi[] = {
        {"at the input field",
         [](frmVendita& w) {
             QTest::keyClicks(w.txInput, "9970000000012");
             QTest::keyClick(w.txInput, Qt::Key_Return);
         },
         1, {"9970000000012", "Gift Card", "", "", "1", "50,00", "0", "50,00", "CASALINGHI", "", "", "1"}},
        {"in the code box",
         [](frmVendita& w) {
             w.txCodice->setText("9970000000012");
             QTest::keyClick(w.txCodice, Qt::Key_Return);
         },
         1, {"9970000000012", "Gift Card", "", "", "1", "50,00", "0", "50,00", "CASALINGHI", "", "", "1"}},
        {"cancelled",
         [](frmVendita& w) {
             w.txCodice->setText("9970000000012");
             QTest::keyClick(w.txCodice, Qt::Key_Return);
         },
         0, {}},
    };
    for (const auto& c : casi) {
        frmVendita& w = apri();
        controllate.clear();
        risposta = c.risposta;
        c.immetti(w);
        EXPECT_EQ(controllate, QStringList{"9970000000012"}) << c.nome;
        if (c.lv.isEmpty()) {
            EXPECT_EQ(w.LV->topLevelItemCount(), 0) << c.nome;
            continue;
        }
        ASSERT_EQ(w.LV->topLevelItemCount(), 1) << c.nome << ": " << msgs.texts().join("; ").toStdString();
        EXPECT_EQ(celle(w.LV, 0), c.lv) << c.nome;
        EXPECT_EQ(w.lbTotale->text(), "50,00") << c.nome;
    }

    // A top-up the sale refused stays in the editor as its dialog filled it,
    // and the code box's Enter confirms it as it is.
    frmVendita& w = apri();
    controllate.clear();
    risposta = 1;
    w.vendita().editor = EditorRiga{};
    w.vendita().editor.codice = "9970000000012";
    w.vendita().editor.descrizione = w.vendita().editor.desBreve = "Gift Card";
    w.vendita().editor.prezzo = "20,00";
    w.vendita().editor.reparto = 2;
    w.aggiorna();
    QTest::keyClick(w.txCodice, Qt::Key_Return);
    EXPECT_TRUE(controllate.isEmpty()) << "the dialog already filled the row";
    ASSERT_EQ(w.LV->topLevelItemCount(), 1);
    EXPECT_EQ(celle(w.LV, 0)[5], "20,00");
}

// A card or a return voucher that pays the whole sale, presented at the
// input as a cashier or a reader does it: the sale is stored at once (a new
// voucher for what a voucher leaves over), with no notice, and the box is
// empty for the next sale.
TEST_P(frmVenditaTest, ACardOrVoucherThatPaysTheWholeSaleStoresItAtOnce) {
    SaveSetting("Banconova", "RDC", "Stato", "0");
    const QString prefissi[] = {gPrefissoCardScalare, gPrefissoBuoniReso};
    gPrefissoCardScalare = "997";
    gPrefissoBuoniReso = "998";
    const QString carta = "9970000000012";
    int numero = 20;
    const auto buono = [&](const char* valore) {
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO, TV_DATDOC) "
             "VALUES "
             "(?, 'B', ?, ?, ?)",
             {gCodPV, numero, QVariant::fromValue(-Currency::fromDecimalText(valore)),
              QDateTime(QDate(2024, 5, 1), QTime(9, 0))});
        QString codice = QStringLiteral("998%1").arg(numero++, 9, 10, QLatin1Char('0'));
        return CompletaEan13(codice);
    };
    const std::pair<const char*, std::function<void(frmVendita&, const QString&)>> modi[] = {
        {"Enter in the box",
         [](frmVendita& w, const QString& codice) {
             QTest::keyClicks(w.txInput, codice);
             QTest::keyClick(w.txInput, Qt::Key_Return);
         }},
        {"the ENTER key",
         [](frmVendita& w, const QString& codice) {
             QTest::keyClicks(w.txInput, codice);
             w.cmdEnter->click();
         }},
        {"read with the focus on a key",
         [](frmVendita& w, const QString& codice) {
             QTest::keyClicks(w.cmdFattura, codice);
             QTest::keyClick(w.cmdFattura, Qt::Key_Return);
         }},
    };
    for (const auto& [modo, immetti] : modi) {
        const struct {
            const char* cosa;
            QString codice;
            const char* tipoDoc;
        } casi[] = {
            {"a card holding the sale", carta, "S"},
            {"a voucher worth the sale", buono("50"), "S"},
            {"a voucher worth more", buono("80"), "B"},
        };
        for (const auto& c : casi) {
            SCOPED_TRACE(std::string(modo) + ", " + c.cosa);
            if (c.codice == carta) {
                ASSERT_TRUE(MovimentaCard(conn(), carta, Currency::fromInt(50), "", "C", 0, ""));
            }
            frmVendita& w = apri();
            QTest::keyClicks(w.txInput, "50");
            w.stRep[0]->click();
            ASSERT_EQ(w.lbTotale->text(), "50,00");
            const int prima = count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC=?", {c.tipoDoc});
            const qsizetype mostrati = msgs.shown().size();
            immetti(w, c.codice);
            EXPECT_EQ(msgs.shown().size(), mostrati) << msgs.texts().join("; ").toStdString();
            EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC=?", {c.tipoDoc}),
                      prima + 1);
            EXPECT_EQ(w.LV->topLevelItemCount(), 0);
            EXPECT_EQ(w.txInput->text(), "");
        }
        EXPECT_EQ(LeggiResiduoCard(conn(), carta), Currency());
    }
    gPrefissoCardScalare = prefissi[0];
    gPrefissoBuoniReso = prefissi[1];
}

// With prices typed without decimals ("dividi prezzi immessi per 100"), a
// price or an amount typed without a decimal separator is in hundredths at
// every key that takes one, as at the payment keys; with a comma or a point
// it is taken as typed, and with the setting off every amount is as typed.
TEST_P(frmVenditaTest, TypedPricesAreInHundredthsWhereverTheSettingSaysSo) {
    const bool prima = gPrezziSenzaVirgole;
    // The department key with a typed price.
    const auto reparto = [](const char* prezzo) {
        return [prezzo](frmVendita& w) {
            QTest::keyClicks(w.txInput, prezzo);
            w.stRep[0]->click();
        };
    };
    const auto invio = [](frmVendita& w, const char* testo) {
        QTest::keyClicks(w.txInput, testo);
        QTest::keyClick(w.txInput, Qt::Key_Return);
    };
    const struct {
        const char* nome;
        bool senzaVirgole;
        std::function<void(frmVendita&)> premi;
        const char* prezzo; // the first row's price
        const char* totale;
    } casi[] = {
        {"a department key", true, reparto("250"), "2,50", "2,50"},
        {"a department key, the price with a comma", true, reparto("2,5"), "2,50", "2,50"},
        {"a department key, the price with a point", true, reparto("2.5"), "2,50", "2,50"},
        {"a department key, the setting off", false, reparto("250"), "250,00", "250,00"},
        {"the price key on the last row", true,
         [&](frmVendita& w) {
             invio(w, "A1");
             QTest::keyClicks(w.txInput, "175");
             w.cmdKeyNum[14]->click();
         },
         "1,75", "1,75"},
        {"a discount on the subtotal", true,
         [&](frmVendita& w) {
             invio(w, "A2");
             w.stSubt->click();
             QTest::keyClicks(w.txInput, "150");
             w.cmdKeyNum[14]->click();
         },
         "12,50", "11,00"},
        {"the row editor's price box", true,
         [](frmVendita& w) {
             w.txCodice->setText("A1");
             w.txCodice_LostFocus();
             ASSERT_EQ(w.txPrezzo->text(), "2,00");
             w.txPrezzo->selectAll();
             QTest::keyClicks(w.txPrezzo, "325");
             QTest::keyClick(w.txCodice, Qt::Key_Return);
         },
         "3,25", "3,25"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        gPrezziSenzaVirgole = c.senzaVirgole;
        frmVendita& w = apri();
        c.premi(w);
        ASSERT_GE(w.LV->topLevelItemCount(), 1);
        EXPECT_EQ(w.LV->topLevelItem(0)->text(5), c.prezzo);
        EXPECT_EQ(w.lbTotale->text(), c.totale);
    }
    gPrezziSenzaVirgole = prima;
}

// A prepaid card's code in the row editor's code box does what it does at
// the input field: with something due the card pays it, a card without
// credit is refused, and the code never makes a row of its own, whatever
// the editor's boxes still show of the article typed before. A code with
// the cards' prefix that is not 13 characters long is no card: it is looked
// up as any code and refused as unknown.
TEST_P(frmVenditaTest, ACardCodeInTheCodeBoxPaysOrIsRefusedAndNeverAddsARow) {
    SaveSetting("Banconova", "RDC", "Stato", "0");
    const QString prefisso = gPrefissoCardScalare;
    gPrefissoCardScalare = "997";
    ASSERT_TRUE(MovimentaCard(conn(), "9970000000017", Currency::fromInt(50), "", "C", 0, ""));
    const struct {
        const char* nome;
        const char* codice;
        const char* messaggio;
        int pagate;
        const char* credito; // left on the card
    } casi[] = {
        {"a card with credit pays", "9970000000017", nullptr, 1, "46,00"},
        {"a card without credit is refused", "9970000000024", "Credito della carta esaurito", 0, "0,00"},
        {"a code one character short is no card", "997000000001", "Codice o barcode inesistenti", 0, nullptr},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        frmVendita& w = apri();
        // The article through the code box: the boxes go on showing it.
        w.txCodice->setText("A1");
        QTest::keyClick(w.txCodice, Qt::Key_Return);
        QTest::keyClicks(w.txInput, "2");
        w.cmdKeyNum[15]->click();
        ASSERT_EQ(w.LV->topLevelItemCount(), 1);
        ASSERT_EQ(w.lbTotale->text(), "4,00");
        const int prima = count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'");
        if (c.messaggio) msgs.expect(c.messaggio, mb::OK);
        w.txCodice->setText(c.codice);
        QTest::keyClick(w.txCodice, Qt::Key_Return);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"), prima + c.pagate);
        EXPECT_EQ(w.LV->topLevelItemCount(), c.pagate ? 0 : 1) << "no row made of the code";
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_DESCBREVE LIKE 'CARICO%'"), 0)
            << "no card loaded";
        if (c.credito) {
            EXPECT_EQ(Format(LeggiResiduoCard(conn(), QString::fromLatin1(c.codice)), gFormatoValuta),
                      c.credito);
        }
    }
    gPrefissoCardScalare = prefisso;
}

// The screen's keys take nothing that would pay out money never taken: a
// subtotal discount above the subtotal, a top-up below zero or charged
// several times, the same return voucher twice.
TEST_P(frmVenditaTest, TheKeysRefuseWhatWouldPayOutMoneyNeverTaken) {
    const SenzaAltreAree vuoto;
    ini("CONFIG", "TOTALEBUONI", "2");
    gPrefissoCardScalare = "997";
    QString importo;
    finestreClienti().checkCard = [&](db::Connection&, const QString& codice, VenditaRicarica& vendita) {
        vendita.compilaRigaRicarica({codice, "Gift Card", importo, 2, 1});
        return 1;
    };
    setVerificaNumeroBuono([](db::Connection&, Currency) { return 42; });
    const auto digita = [](frmVendita& w, const QString& testo) {
        QTest::keyClicks(w.txInput, testo);
        QTest::keyClick(w.txInput, Qt::Key_Return);
    };
    const auto tastiera = [](frmVendita& w, const char* cifre) {
        for (const char* c = cifre; *c; ++c)
            w.cmdKeyNum[*c - '0']->click();
    };

    frmVendita& w = apri();
    digita(w, "A2");
    w.stSubt->click();
    tastiera(w, "20");
    msgs.expect("Sconto non ammesso: lo sconto non può superare il subtotale di € 12,50", mb::OK);
    w.cmdKeyNum[14]->click();
    EXPECT_EQ(w.lbTotale->text(), "12,50");
    EXPECT_EQ(w.lbSconto->text(), "0");

    // The same voucher for part of the sale, twice.
    w.cmdKeyNum[11]->click();
    tastiera(w, "5");
    w.stTot[2]->click();
    EXPECT_EQ(w.lbPagato->text(), "5,00");
    tastiera(w, "5");
    msgs.expect("Buono già utilizzato", mb::OK);
    w.stTot[2]->click();
    EXPECT_EQ(w.lbPagato->text(), "5,00");
    EXPECT_EQ(w.lbDaPagare->text(), "7,50");

    // A top-up below zero, then one of 20,00 and 3 X.
    w.vendita().azzera();
    w.aggiorna();
    importo = "-20,00";
    msgs.expect("Importo della ricarica non valido: deve essere maggiore di zero", mb::OK);
    digita(w, "9970000000012");
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    w.vendita().editor = EditorRiga{};
    w.aggiorna();
    importo = "20,00";
    digita(w, "9970000000012");
    ASSERT_EQ(w.LV->topLevelItemCount(), 1);
    tastiera(w, "3");
    msgs.expect("Una ricarica si vende in quantità 1 e senza sconto", mb::OK);
    w.cmdKeyNum[15]->click();
    EXPECT_EQ(celle(w.LV, 0)[4], "1");
    EXPECT_EQ(w.lbTotale->text(), "20,00");
}

// A return voucher spent at another till after this till took it is refused
// by the save: it comes off the sale and the cashier is told, so that the
// next payment key pays the sale otherwise instead of meeting the voucher
// again. A voucher paying part of the sale (a payment line) and one worth
// the whole sale (a row, saved at once).
TEST_P(frmVenditaTest, AVoucherRefusedByTheSaveComesOffTheSale) {
    const SenzaAltreAree vuoto;
    SaveSetting("Banconova", "RDC", "Stato", "0");
    ini("CONFIG", "TOTALEBUONI", "2");
    setVerificaNumeroBuono([](db::Connection&, Currency) { return 42; });
    const struct {
        const char* nome;
        const char* buono; // typed before the voucher key: its value
        bool riga;         // the voucher is a row of the sale, which is saved at once
        const char* pagatoDopo;
        const char* daPagareDopo;
    } casi[] = {
        {"for part of the sale", "5", false, "7,50", "5,00"},
        {"worth the whole sale", "", true, "0,00", "12,50"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM CASSA");
        // The other till has spent voucher 42 meanwhile.
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO, TV_STATO) VALUES "
             "(?, 'B', 42, -20, 'U')",
             {gCodPV});
        frmVendita& w = apri();
        QTest::keyClicks(w.txInput, "A2");
        QTest::keyClick(w.txInput, Qt::Key_Return);
        ASSERT_EQ(w.lbTotale->text(), "12,50");
        const qsizetype prima = msgs.texts().size();
        msgs.expect("Buono di reso già utilizzato n. 42\nIl buono è stato tolto dalla vendita: pagare in altro "
                    "modo.\nLa vendita non è stata registrata e resta sullo schermo.",
                    mb::OK);
        QTest::keyClicks(w.txInput, c.buono);
        w.stTot[2]->click();
        if (!c.riga) {
            EXPECT_EQ(w.lbPagato->text().toStdString(), "5,00");
            // The cash key pays what is due, and the save meets the spent
            // voucher.
            w.stTot[0]->click();
        }
        EXPECT_EQ(msgs.texts().size(), prima + 1) << msgs.texts().join("; ").toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC<>'B'"), 0);
        EXPECT_EQ(w.LV->topLevelItemCount(), 1) << "the article stays, the voucher goes";
        EXPECT_EQ(w.lbTotale->text().toStdString(), "12,50");
        EXPECT_EQ(w.lbPagato->text().toStdString(), c.pagatoDopo);
        EXPECT_EQ(w.lbDaPagare->text().toStdString(), c.daPagareDopo);

        w.stTot[0]->click();
        EXPECT_EQ(msgs.texts().size(), prima + 1) << msgs.texts().join("; ").toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"), 1) << "paid otherwise";
        EXPECT_EQ(w.LV->topLevelItemCount(), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_TOTALE<>0 OR CA_CODBUONOPASTO IS NOT NULL"), 0);
        EXPECT_EQ(scalar("SELECT SUM(CA_IMPORTO) FROM CASSA").toDouble(), 12.5);
    }
}

// A credit note refused once (here by the e-invoice check) leaves no
// payment line behind: pressed again and stored, it pays back its total
// once, in one cash row.
TEST_P(frmVenditaTest, ACreditNoteRefusedOnceIsPaidBackOnceWhenStored) {
    const SenzaAltreAree vuoto;
    SaveSetting("Banconova", "RDC", "Stato", "0");
    ini("CONFIG", "NOTACREDITO", "1");
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES (?, 'C1', 'Rossi', 'Anna', 1)",
         {gCodPV});
    dialoghiVendita().documentoNotaCredito = [] { return std::optional<QString>(QStringLiteral("Fattura 3")); };
    static bool rifiuta;
    rifiuta = true;
    setCheckDatiFE([](db::Connection&, const QString&, const QString&, const QString&, bool& fe, QString&) {
        fe = false;
        return !std::exchange(rifiuta, false);
    });
    frmVendita& w = apri();
    w.cbCliente->setFocus();
    QTest::keyClicks(w.cbCliente, "Rossi");
    QTest::keyClick(w.cbCliente, Qt::Key_Return);
    ASSERT_EQ(w.cbCodCli->currentIndex(), 0);
    w.findChild<stMultiButton*>("cmdReso")->click();
    QTest::keyClicks(w.txInput, "A2");
    QTest::keyClick(w.txInput, Qt::Key_Return);
    ASSERT_EQ(w.lbTotale->text(), "-12,50");
    ASSERT_TRUE(w.cmdNotaCred->isVisible());

    QTest::mouseClick(w.cmdNotaCred, Qt::LeftButton);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 0);
    EXPECT_EQ(w.vendita().mPagImporti.size(), 1u) << "the refused note left its line behind";
    EXPECT_EQ(w.lbPagato->text(), "0,00");
    ASSERT_TRUE(w.cmdNotaCred->isVisible());

    QTest::mouseClick(w.cmdNotaCred, Qt::LeftButton);
    setCheckDatiFE(nullptr);
    EXPECT_EQ(rows("SELECT TV_TIPODOC, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{"N|-12.5"});
    EXPECT_EQ(rows("SELECT CA_TIPO, CA_IMPORTO FROM CASSA"), QStringList{"N|-12.5"});
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
}

// The row editor's boxes say what they hold, and at the till's 800 x 600
// (the area under the toolbar) every caption is whole, the customer box's
// hint after a sale included.
TEST_P(frmVenditaTest, TheRowEditorSaysWhatItsBoxesHoldAndEveryCaptionIsWhole) {
    frmVendita& w = apri();
    const struct {
        QLineEdit* box;
        const char* caption;
    } boxes[] = {{w.txCodice, "codice"}, {w.txDescrizione, "descrizione"}, {w.txDesBreve, "descr. breve"},
                 {w.txQuantità, "q.tà"},  {w.txPrezzo, "prezzo"},        {w.txSconto, "sc.%"}};
    for (const auto& b : boxes)
        EXPECT_EQ(b.box->placeholderText(), QString::fromUtf8(b.caption)) << b.box->objectName().toStdString();
    w.cbCliente->setEditText(QStringLiteral("Selezionare cliente o digitare parte iniziale"));
    QApplication::processEvents();
    const QStringList faults = screenFitProblems(w, w.frameGeometry());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// A shop selling in sizes and colours: a T-shirt in S and M, white and
// black, the white M with a barcode of its own and a pack of six black S.
class frmVenditaVariantiTest : public frmVenditaTest {
protected:
    void SetUp() override {
        frmVenditaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gNomeSpec1 = "Taglia";
        gNomeSpec2 = "Colore";
        SaveSetting("Banconova", "RDC", "Stato", "0");
        exec("INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) VALUES ('S', 'Small'), ('M', 'Medium')");
        exec("INSERT INTO SPEC2 (SP2_ID, SP2_DESCRIZIONE) VALUES ('BI', 'Bianco'), ('NE', 'Nero')");
        art("TS", "", "T-shirt", "10", 2, 1);
        exec("INSERT INTO ARTSPEC1 (AS1_CODART, AS1_SPEC1) VALUES ('TS', 'S'), ('TS', 'M')");
        exec("INSERT INTO ARTSPEC2 (AS2_CODART, AS2_SPEC2) VALUES ('TS', 'BI'), ('TS', 'NE')");
        exec("INSERT INTO BARCODE (BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA) VALUES "
             "('2000000000226', 'TS', 'M', 'BI', 1), ('2000000000066', 'TS', 'S', 'NE', 6)");
    }
    void TearDown() override {
        gNomeSpec1.clear();
        gNomeSpec2.clear();
        frmVenditaTest::TearDown();
    }

    // The screen as the cashier has it: the active window, whose boxes are
    // left when another takes the focus.
    frmVendita& apriAttiva() {
        frmVendita& w = apri();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }
    static void inCodice(frmVendita& w, const char* codice) {
        w.txCodice->setFocus();
        w.txCodice->clear();
        QTest::keyClicks(w.txCodice, codice);
        QTest::keyClick(w.txCodice, Qt::Key_Return);
    }
    // The entry of a variant list the cashier picks with the keyboard.
    static void scegli(QComboBox* cb, const char* voce) {
        cb->setFocus();
        for (int i = 0; i < cb->count() + 1 && !cb->currentText().startsWith(QLatin1String(voce)); ++i)
            QTest::keyClick(cb, Qt::Key_Down);
    }
    // Pays in cash; the stored rows of the T-shirt and its stock.
    QStringList paga(frmVendita& w) {
        QTest::keyClicks(w.txInput, "500");
        w.findChild<stMultiButton*>("stTot_0")->click();
        return rows("SELECT RV_CODART, RV_SPECIF1, RV_SPECIF2, CAST(RV_QUANTITA AS INTEGER) FROM MOVIMENTI_RIGHE "
                    "WHERE RV_CODART='TS' ORDER BY RV_RIGA") +
               rows("SELECT MG_SPECIF1, MG_SPECIF2, CAST(MG_Q_ESI AS INTEGER) FROM MAGAZZINO WHERE MG_CODART='TS' "
                    "ORDER BY MG_SPECIF1, MG_SPECIF2");
    }
};

// The variant a barcode names is sold and moved, whether it comes into the
// row editor's code box or the keypad's input field; the lists show the
// article's sizes and colours with the barcode's chosen.
TEST_P(frmVenditaVariantiTest, TheVariantABarcodeNamesIsSoldAndMoved) {
    frmVendita& w = apriAttiva();
    inCodice(w, "2000000000226");
    ASSERT_EQ(w.LV->topLevelItemCount(), 1) << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(celle(w.LV, 0), (QStringList{"TS", "T-shirt", "Medium", "Bianco", "1", "10,00", "0", "10,00",
                                            "CASALINGHI", "M", "BI", "1"}));
    QTest::keyClicks(w.txInput, "2000000000226");
    QTest::keyClick(w.txInput, Qt::Key_Return);
    ASSERT_EQ(w.LV->topLevelItemCount(), 2);
    EXPECT_EQ(celle(w.LV, 1).mid(9, 2), (QStringList{"M", "BI"}));

    // Shown in the editor: the article's entries, the barcode's chosen.
    w.txCodice->setText("2000000000226");
    w.txQuantità->setFocus(); // the code box left
    ASSERT_EQ(w.cbSpec[0]->count(), 2);
    EXPECT_TRUE(w.cbSpec[0]->isEnabled());
    EXPECT_TRUE(w.cbSpec[0]->currentText().startsWith("Medium")) << w.cbSpec[0]->currentText().toStdString();
    EXPECT_TRUE(w.cbSpec[1]->currentText().startsWith("Bianco")) << w.cbSpec[1]->currentText().toStdString();
    QTest::keyClick(w.txCodice, Qt::Key_Return);
    ASSERT_EQ(w.LV->topLevelItemCount(), 3);
    EXPECT_EQ(celle(w.LV, 2).mid(2, 3), (QStringList{"Medium", "Bianco", "1"}));

    EXPECT_EQ(paga(w), (QStringList{"TS|M|BI|1", "TS|M|BI|1", "TS|M|BI|1", "M|BI|-3"}));
}

// The article typed by its code asks for its size and colour, at the row
// editor, at the keypad and from a fast key alike, and is sold in the ones
// the cashier picks; no row goes in without them.
TEST_P(frmVenditaVariantiTest, AnArticleWithVariantsTypedByItsCodeAsksForThem) {
    exec("INSERT INTO TASTIRAPIDI (TR_ID, TR_CODICE, TR_DESCBREVE, TR_DESCRIZIONE, TR_REPARTO, TR_PREZZO, "
         "TR_IMGPATH, TR_PESATA, TR_PAGINA) VALUES (1, 'TS', 'T-shirt', 'T-shirt', 2, 9, '', 0, 1)");
    frmVendita& w = apriAttiva();
    msgs.expect("Indicare Taglia", mb::OK);
    inCodice(w, "TS");
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    EXPECT_EQ(w.focusWidget(), w.cbSpec[0]);
    ASSERT_EQ(w.cbSpec[0]->count(), 2);
    ASSERT_EQ(w.cbSpec[1]->count(), 2);
    scegli(w.cbSpec[0], "Small");
    msgs.expect("Indicare Colore", mb::OK);
    QTest::keyClick(w.txCodice, Qt::Key_Return);
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    EXPECT_EQ(w.focusWidget(), w.cbSpec[1]);
    scegli(w.cbSpec[1], "Nero");
    // Enter in the variant list confirms the row as the code box's does.
    QTest::keyClick(w.cbSpec[1], Qt::Key_Return);
    ASSERT_EQ(w.LV->topLevelItemCount(), 1) << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(celle(w.LV, 0).mid(0, 5), (QStringList{"TS", "T-shirt", "Small", "Nero", "1"}));
    EXPECT_EQ(celle(w.LV, 0).mid(9, 2), (QStringList{"S", "NE"}));

    // Keyed at the input field: the article waits in the editor for its
    // size and colour.
    msgs.expect("Indicare Taglia", mb::OK);
    QTest::keyClicks(w.txInput, "TS");
    QTest::keyClick(w.txInput, Qt::Key_Return);
    EXPECT_EQ(w.LV->topLevelItemCount(), 1);
    EXPECT_EQ(w.txCodice->text(), "TS");
    ASSERT_EQ(w.cbSpec[0]->count(), 2);
    scegli(w.cbSpec[0], "Medium");
    scegli(w.cbSpec[1], "Nero");
    QTest::keyClick(w.txCodice, Qt::Key_Return);
    ASSERT_EQ(w.LV->topLevelItemCount(), 2) << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(celle(w.LV, 1).mid(9, 2), (QStringList{"M", "NE"}));

    // A fast key likewise, its own price kept for the row.
    msgs.expect("Indicare Taglia", mb::OK);
    w.cmdTasto[0]->click();
    EXPECT_EQ(w.LV->topLevelItemCount(), 2);
    EXPECT_EQ(w.txPrezzo->text(), "9,00");
    scegli(w.cbSpec[0], "Small");
    scegli(w.cbSpec[1], "Bianco");
    QTest::keyClick(w.txCodice, Qt::Key_Return);
    ASSERT_EQ(w.LV->topLevelItemCount(), 3) << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(celle(w.LV, 2).mid(2, 4), (QStringList{"Small", "Bianco", "1", "9,00"}));

    EXPECT_EQ(paga(w), (QStringList{"TS|S|NE|1", "TS|M|NE|1", "TS|S|BI|1", "M|NE|-1", "S|BI|-1", "S|NE|-1"}));
}

// A till with a touch screen only: the article typed by its code waits for
// its size and colour, picked by touch in the lists, and the screen's ENTER
// key confirms it, as Enter in the code box would.
TEST_P(frmVenditaVariantiTest, TheScreensEnterConfirmsAnArticleWhoseVariantsWerePickedByTouch) {
    frmVendita& w = apriAttiva();
    // A tap opens the list, a tap on the entry picks it.
    const auto tocca = [](QComboBox* cb, const char* voce) {
        QTest::mouseClick(cb, Qt::LeftButton);
        QAbstractItemView* lista = cb->view();
        QTRY_VERIFY(lista->isVisible());
        const int i = cb->findText(QString::fromLatin1(voce), Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << voce;
        const QPoint punto = lista->visualRect(cb->model()->index(i, 0)).center();
        QTest::mouseMove(lista->viewport(), punto);
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, punto);
        QTRY_VERIFY(!lista->isVisible());
        EXPECT_TRUE(cb->currentText().startsWith(QLatin1String(voce))) << cb->currentText().toStdString();
    };
    msgs.expect("Indicare Taglia", mb::OK);
    QTest::keyClicks(w.txInput, "TS");
    w.cmdEnter->click();
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    ASSERT_EQ(w.cbSpec[0]->count(), 2);
    msgs.expect("Indicare Colore", mb::OK);
    tocca(w.cbSpec[0], "Small");
    w.cmdEnter->click();
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    tocca(w.cbSpec[1], "Nero");
    w.cmdEnter->click();
    ASSERT_EQ(w.LV->topLevelItemCount(), 1) << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(celle(w.LV, 0).mid(0, 5), (QStringList{"TS", "T-shirt", "Small", "Nero", "1"}));
    EXPECT_EQ(celle(w.LV, 0).mid(9, 2), (QStringList{"S", "NE"}));
    // Confirmed once: ENTER again with nothing typed adds nothing.
    w.cmdEnter->click();
    EXPECT_EQ(w.LV->topLevelItemCount(), 1);
    EXPECT_EQ(paga(w), (QStringList{"TS|S|NE|1", "S|NE|-1"}));
}

// A quantity typed in the q.tà box before the code is the row's quantity;
// before a pack's barcode it counts the packs. A quantity the editor showed
// for an earlier code is not typed.
TEST_P(frmVenditaVariantiTest, AQuantityTypedBeforeTheCodeIsTheRowsQuantity) {
    frmVendita& w = apriAttiva();
    const auto conQuantita = [&w](const char* quantita, const char* codice) {
        w.txQuantità->setFocus();
        w.txQuantità->selectAll();
        QTest::keyClicks(w.txQuantità, quantita);
        inCodice(w, codice);
    };
    conQuantita("2", "A1");
    conQuantita("3", "2000000000226");
    conQuantita("2", "2000000000066");
    inCodice(w, "2000000000226");
    // The code box left: the quantity shown is the pack's; the code changed
    // after it is sold by one.
    w.txCodice->setText("2000000000066");
    w.txQuantità->setFocus();
    EXPECT_EQ(w.txQuantità->text(), "6");
    inCodice(w, "A1");
    QStringList quantita;
    for (int i = 0; i < w.LV->topLevelItemCount(); ++i) quantita << celle(w.LV, i)[4];
    EXPECT_EQ(quantita, (QStringList{"2", "3", "12", "1", "1"}));
    EXPECT_EQ(w.lbTotale->text(), "166,00");
    paga(w);
    EXPECT_EQ(rows("SELECT RV_CODART, CAST(RV_QUANTITA AS INTEGER) FROM MOVIMENTI_RIGHE WHERE RV_CODART IN "
                   "('A1', 'TS') ORDER BY RV_RIGA"),
              (QStringList{"A1|2", "TS|3", "TS|12", "TS|1", "A1|1"}));
}

BN_ON_BOTH_ENGINES(frmVenditaTest);
BN_ON_BOTH_ENGINES(frmVenditaVariantiTest);

} // namespace
} // namespace bn::test
