// The lists window offscreen through its named controls, and the label
// printer's job on a stand-in serial port.

#include "reports/lists/frmStampe.h"

#include "base/VbFormat.h"
#include "core/SettingsStore.h"
#include "register/SerialControl.h"
#include "reports/lists/GrigliaReport.h"
#include "reports/lists/StampaEtichette.h"
#include "reports/lists/frmChooseBarcodeToPrint.h"
#include "reports/lists/frmSelezionaBarcode.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestClock.h"
#include "shell/PrintSources.h"
#include "widgets/stMultiButton.h"

#include "components/vistora/frmReport.h"
#include "tests/support/TestProcesses.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QProcess>
#include <QSerialPort>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTreeWidget>

namespace bn::test {
namespace {

// A port that keeps what is written and reports a transmit count the test sets.
class PortaFinta : public SerialControl {
public:
    // What a port did, held apart from the port because the factory makes a new port object on
    // each call. The fixture owns it, so the tests can still read it once a job has finished with
    // its port.
    struct Stato {
        std::vector<QByteArray> scritture;
        int aperture = 0;
        bool aperta = false;
        int inAttesa = 0; // bytes the port says are still to go
        QString impostazioni;
        int porta = 0;
    };
    explicit PortaFinta(Stato& s) : m(s) {}
    bool PortOpen() const override { return m.aperta; }
    void setPortOpen(bool open) override {
        // Opening with no port number raises error 8002 before anything is recorded, so aperture
        // counts successful openings only and aperta keeps its value. Closing has no precondition
        // and is not counted.
        if (open) {
            if (m.porta <= 0)
                throw RuntimeError(8002, QStringLiteral("Numero di porta non valido"));
            ++m.aperture;
        }
        m.aperta = open;
    }
    int16_t CommPort() const override { return static_cast<int16_t>(m.porta); }
    void setCommPort(int16_t port) override { m.porta = port; }
    QString Settings() const override { return m.impostazioni; }
    void setSettings(const QString& s) override { m.impostazioni = s; }
    int16_t Handshaking() const override { return 0; }
    void setHandshaking(int16_t) override {}
    bool DTREnable() const override { return false; }
    void setDTREnable(bool) override {}
    bool RTSEnable() const override { return false; }
    void setRTSEnable(bool) override {}
    int16_t RThreshold() const override { return 0; }
    void setRThreshold(int16_t) override {}
    int16_t InputMode() const override { return 1; }
    void setInputMode(int16_t) override {}
    // Each call stays a separate element, so a test can check how a label was cut into writes and
    // not only its bytes.
    void Output(const QByteArray& b) override { m.scritture.push_back(b); }
    QByteArray Input() override { return {}; }
    int InBufferCount() const override { return 0; }
    // The count does not fall by itself: with inAttesa above 0 the port looks busy for as long as
    // the test leaves it so.
    int OutBufferCount() const override { return m.inAttesa; }

private:
    // A reference, so the Stato must outlive every port built on it.
    Stato& m;
};

class frmStampeTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // The base set-up can skip or fail the test. Returning here leaves m_preparato false,
        // which keeps TearDown from writing back values that were never saved.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_conn = gConnectionString;
        m_preparato = true;
        gConnectionString = tdb().connectionString();
        // The amounts expected as text, such as "3,00" and "6,00", depend on this format.
        gFormatoValuta = QStringLiteral("#,##0.00");
        // The whole set of hooks is copied before two of them are replaced. TearDown puts it back,
        // and the serial line test takes the program's own factory from it.
        m_porta = portaEtichette();
        portaEtichette().crea = [this] { return std::make_unique<PortaFinta>(stato); };
        // Takes no real time: it notes the length asked for and moves the fixed clock on by c * 10
        // ms, so a pause of 25 adds 250 ms. Code that measures its wait on Clock still sees time
        // pass.
        portaEtichette().pausa = [this](float c) {
            pause.push_back(c);
            Clock::setFixed(Clock::now().addMSecs(static_cast<qint64>(c * 10)));
        };
        // Noon of a known day. The first test expects this same date, 10/06/2026, in dpData.
        Clock::setFixed(QDateTime(QDate(2026, 6, 10), QTime(12, 0)));
    }
    void TearDown() override {
        // The window goes first, while the test's port, connection and clock are still in place
        // for whatever its destruction may use.
        f.reset();
        // A run skipped before the set-up saved the port and the database
        // leaves them as they are.
        if (m_preparato) {
            portaEtichette() = m_porta;
            gConnectionString = m_conn;
        }
        Clock::reset();
        ServicesTest::TearDown();
    }
    // Builds a new window and drops the one before it, so a reference from an earlier call is no
    // longer valid. Whatever the window reads while loading, such as the variant names or the
    // connection string, has to be set before this call.
    frmStampe& finestra() {
        f = std::make_unique<frmStampe>();
        f->show();
        return *f;
    }
    // Writes the label definition that the label printer's job reads. Opening for writing
    // truncates the file, so a second call replaces the first definition; the file is closed when
    // m goes out of scope. A failed ASSERT leaves only this helper, not the test that called it.
    void modulo(const QByteArray& testo) {
        QFile m(gDataPath + "label.esp");
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write(testo);
    }
    // The Delay saved here is the 25 that the tests find again in the recorded pauses.
    void impostaPorta(const char* porta) {
        SaveSetting("Banconova", "ESP-LABELS", "port", porta);
        SaveSetting("Banconova", "ESP-LABELS", "Delay", "25");
    }
    // An arrival of 3 A at 2,00 on 15/01.
    void documento() {
        // Head and row are tied by shop NEG1 and document 1. The article itself is not created
        // here, so the test adds A first. Its value in the stock grid is 3 x 2 = 6,00.
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_DATORA) VALUES ('NEG1', 1, 'AQ', ?)",
             {QDateTime(QDate(2026, 1, 15), QTime(9, 0))});
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_QUANTITA, RV_COSTO) VALUES "
             "('NEG1', 1, 1, 'A', 3, 2)");
    }
    // Declared before stato and pause, so by C++ order it would be destroyed after them; TearDown
    // resets it explicitly, which ends the window while they still exist.
    std::unique_ptr<frmStampe> f;
    PortaFinta::Stato stato;
    // The pauses asked for, in order, in hundredths of a second.
    std::vector<float> pause;
    PortaEtichette m_porta;
    // True only once the old connection and port hooks have been saved.
    bool m_preparato = false;
    QString m_conn;
};

TEST_P(frmStampeTest, LoadNamesControlsAndSetsTheFirstState) {
    gNomeSpec1 = "taglia";
    // Set before the window is built: the blank name is what makes the second variant's column and
    // box disappear in the checks below.
    gNomeSpec2 = "";
    exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE) VALUES ('ALI','Alimentari')");
    frmStampe& w = finestra();
    for (const char* nome : {"TabStrip1", "picListini", "LVLis", "cbCat1", "cbCat2", "cmdAggiornaListino", "LV",
                             "picDati", "txCodArt", "txQuantità", "cmdStampaEtichette", "ckNoPrezzo", "cmdStampaESCPOS",
                             "LVCli", "opTipoCli_0", "opTipoCli_8", "cbTipoStampa", "dpData", "cbInventari",
                             "opCosto_0", "opCosto_1", "iGridStaMag", "cmdExportGiacenze"})
        EXPECT_NE(w.findChild<QWidget*>(QString::fromUtf8(nome)), nullptr) << nome;
    // The row for everything plus the one category just inserted; cbCat2 has only one row, as no
    // second category exists.
    EXPECT_EQ(w.cbCat1->count(), 2);
    EXPECT_EQ(w.cbCat1->itemText(0), "     - tutto - ");
    EXPECT_EQ(w.cbCat2->count(), 1);
    EXPECT_EQ(w.cbTipoStampa->currentIndex(), 1);
    EXPECT_EQ(w.dpData->date(), QDate(2026, 6, 10));
    EXPECT_TRUE(w.picListini->isVisible());
    EXPECT_FALSE(w.picBarcode->isVisible());
    // Variant 2 caption blank: its column and box go.
    EXPECT_EQ(w.LV->header()->sectionSize(3), 0);
    EXPECT_GT(w.LV->header()->sectionSize(2), 0);
    EXPECT_TRUE(w.cbSpec2->isHidden());
    EXPECT_FALSE(w.cbSpec1->isHidden());
    EXPECT_EQ(w.LV->headerItem()->text(2), "taglia");
    // Every key of every tab can be seen whole and pressed at 800x600.
    w.resize(800, 560);
    for (int i = 0; i < 4; ++i) {
        w.TabStrip1->setCurrentIndex(i);
        // Lets the tab change and the pending layout take effect before sizes are measured.
        QCoreApplication::processEvents();
        for (const stMultiButton* b : w.findChildren<stMultiButton*>()) {
            // findChildren also returns the buttons of the other tabs, so the hidden ones are
            // passed over and each is measured when its own tab is current.
            if (!b->isVisible() || !b->objectName().startsWith("cmd")) continue;
            EXPECT_GE(b->width(), QFontMetrics(b->font()).horizontalAdvance(b->Caption()))
                << b->objectName().toStdString() << " on tab " << i;
            // The button's corner is turned into window coordinates, so a button cut by any edge
            // of the window fails, even when it fits inside its own parent.
            EXPECT_TRUE(w.rect().contains(QRect(b->mapTo(&w, QPoint(0, 0)), b->size())))
                << b->objectName().toStdString() << " on tab " << i;
        }
    }
    // BN_LISTS_PNG=<prefix> saves each tab at 800x600, to look at.
    if (qEnvironmentVariableIsSet("BN_LISTS_PNG")) {
        for (int i = 0; i < 4; ++i) {
            w.TabStrip1->setCurrentIndex(i);
            w.grab().save(qEnvironmentVariable("BN_LISTS_PNG") + QString::number(i) + ".png");
        }
    }
}

// The lists keep their columns in the designed proportions of the list's
// width: no column runs past the list, none leaves it half empty, and the
// price list prints as wide as it shows.
TEST_P(frmStampeTest, TheListsColumnsShareTheListsWidth) {
    frmStampe& w = finestra();
    for (const QSize dimensione : {QSize(800, 560), QSize(1270, 900)}) {
        w.resize(dimensione);
        QCoreApplication::processEvents();
        // The casts give the three pointers one common type, which the braced list needs. The
        // pointer then tells which tab to bring forward, so each list is measured while its own
        // page is shown.
        for (QTreeView* l : {w.LVLis, static_cast<QTreeView*>(w.LV), static_cast<QTreeView*>(w.LVCli)}) {
            w.TabStrip1->setCurrentIndex(l == w.LVLis ? 0 : l == w.LV ? 1 : 2);
            QCoreApplication::processEvents();
            // The list's width, each column rounded to a whole pixel.
            const int colonne = l->header()->length();
            // The slack is one pixel for each column, to absorb the rounding: a list 780 wide with
            // 5 columns may reach 785. The lower bound is 80% of the width, 624 for the same list.
            EXPECT_LE(colonne, l->width() + l->model()->columnCount()) << l->objectName().toStdString() << " at "
                                                                        << dimensione.width();
            EXPECT_GE(colonne, l->width() * 8 / 10) << l->objectName().toStdString() << " at " << dimensione.width();
        }
    }
}

TEST_P(frmStampeTest, AFailedConnectionDisablesEverything) {
    // The folder does not exist, so SQLite can neither open nor create the database there. The
    // string names SQLite whichever engine the test runs on, and TearDown puts the saved one back.
    gConnectionString = "Provider=SQLite;Data Source=" + tdb().folder() + "manca/nessuno.db";
    ScriptedMessages msg;
    // Any message raised while loading gets an answer, so the test does not depend on how many
    // there are or on their text.
    msg.answerAll(1);
    frmStampe& w = finestra();
    EXPECT_FALSE(w.TabStrip1->isEnabled());
    EXPECT_FALSE(w.cmdAggiornaListino->isEnabled());
    EXPECT_FALSE(w.LV->isEnabled());
    EXPECT_TRUE(w.picListini->isVisible());
}

TEST_P(frmStampeTest, TabsListsAndReportsThroughTheWindow) {
    articolo({.codice = "A", .descrizione = "ACQUA", .costo = 2.0, .prezzo = 3.0});
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_ISCLI, CF_ISFOR) VALUES ('NEG1','C1','ROSSI',1,0), "
         "('NEG1','F1','FORNI',0,1)");
    frmStampe& w = finestra();
    w.ListaArticoli();
    ASSERT_EQ(w.LVLis->model()->rowCount(), 1);
    EXPECT_EQ(w.LVLis->model()->index(0, 4).data().toString(), "3,00");

    // The choice is changed while another tab is shown, to prove that entering the customer tab
    // resets it to 0. With 0 both the customer and the supplier are listed; choice 1 then leaves
    // one row and closes column 14.
    w.opTipoCli_Click(2);
    w.TabStrip1->setCurrentIndex(2);
    EXPECT_TRUE(w.picCLi->isVisible());
    EXPECT_EQ(w.sceltaClienti(), 0) << "the customer tab starts from \"tutti\"";
    EXPECT_EQ(w.LVCli->topLevelItemCount(), 2);
    w.opTipoCli_Click(1);
    EXPECT_EQ(w.LVCli->topLevelItemCount(), 1);
    EXPECT_EQ(w.LVCli->header()->sectionSize(14), 0);

    QString titolo;
    // The hook takes the place of the printing and keeps the title. It holds a reference to the
    // local titolo, so it has to be emptied before the test returns.
    finestreListe().stampaLista = [&](PrintableList&, const QString& t) { titolo = t; };
    w.cmdStampaClienti_Click();
    EXPECT_EQ(titolo, "Stampa lista clienti");

    documento();
    w.TabStrip1->setCurrentIndex(3);
    // Later than the arrival of 15/01, so its 3 pieces count in the stock at this date.
    w.dpData->setDate(QDate(2026, 1, 31));
    w.cmdAggiornaMag_Click();
    // One row for the article and one for the totals; the grid counts its rows from 1.
    ASSERT_EQ(w.iGridStaMag->RowCount(), 2);
    EXPECT_EQ(w.iGridStaMag->CellText(1, "valore"), "6,00");
    EXPECT_EQ(w.iGridStaMag->CellText(2, "descrizione"), "----- TOTALI -----");
    finestreListe().stampaGriglia = [&](PrintableGrid&, const QString& t) { titolo = t; };
    w.cmdStampaMagazzino_Click();
    EXPECT_EQ(titolo, "Giacenze in data 31/01/2026");
    finestreListe().stampaLista = {};
    finestreListe().stampaGriglia = {};

    // No inventory yet: choosing the differences says so.
    {
        ScriptedMessages msg;
        msg.expect("Non è stato trovato nessun inventario registrato", 1);
        w.cbTipoStampa->setCurrentIndex(0);
        w.cbTipoStampa_Click();
    }
    // The earlier script ended with its block, so this one expects only the message that
    // refreshing raises when no inventory date is chosen.
    ScriptedMessages msg;
    msg.expect("Selezionare una data di inventario", 1);
    w.cmdAggiornaMag_Click();
}

// A price list longer than the rows read at once shows, and prints, every
// article's row as the whole read gives it, in its order, whichever page the
// view asks for first; after the print it shows them still. An article gone
// since the list was read prints as its code alone, and the rows after it
// keep their figures.
TEST_P(frmStampeTest, ALongPriceListShowsAndPrintsTheWholeReadsRows) {
    // Descriptions repeat every 37 rows, so many rows tie on them and any difference in order
    // shows. For i = 100 the row is P100, "ART 26", cost 2.5 and price 1; having price 1 it also
    // gets a stock row below, with quantity 1 - 3 = -2 and average cost 5.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2600) INSERT INTO ARTICOLI "
         "(AR_CODICE, AR_DESCRIZIONE, AR_COSTO, AR_PREZZO) SELECT 'P' || i, 'ART ' || (i % 37), (i % 7) + 0.5, "
         "i % 11 FROM n");
    // Stock rows for a third of them, typed in lower case, at their own costs.
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, MG_C_MED) SELECT 'NEG1', "
         "LOWER(AR_CODICE), '', '', AR_PREZZO - 3, AR_COSTO * 2 FROM ARTICOLI WHERE AR_PREZZO IN (1, 4, 7, 10)");
    // The reference: every row from one uninterrupted read, as the five texts the window shows
    // joined by a bar. Both the view and the print are compared with it.
    QStringList attese;
    ASSERT_TRUE(liste::CaricaListino(conn(), {}, {}, [&](liste::RigaListino&& r) {
        attese << QStringList{r.codice, r.descrizione, liste::TestoImporto(r.costo),
                              liste::TestoImporto(r.costoMedio), liste::TestoImporto(r.prezzo)}
                      .join('|');
    }));
    ASSERT_EQ(attese.size(), 2600);
    frmStampe& w = finestra();
    w.ListaArticoli();
    QAbstractItemModel& m = *w.LVLis->model();
    ASSERT_EQ(m.rowCount(), 2600);
    const auto riga = [&](int r) {
        QStringList c;
        for (int k = 0; k < 5; ++k)
            c << m.index(r, k).data().toString();
        return c.join('|');
    };
    // The last page first, then back to the first, then across a page's edge.
    for (int r : {2599, 0, 255, 256, 512, 511})
        EXPECT_EQ(riga(r), attese[r]) << r;
    QStringList stampate;
    finestreListe().stampaLista = [&](PrintableList& l, const QString&) {
        // The printable list counts its rows from 1. The code comes from itemText and the other
        // four columns from subItemText 1 to 4, in the same layout as the reference rows.
        for (int i = 1; i <= l.itemCount(); ++i) {
            QStringList c{l.itemText(i)};
            for (int k = 1; k < 5; ++k)
                c << l.subItemText(i, k);
            stampate << c.join('|');
        }
    };
    w.cmdAvviaStampaListini_Click();
    EXPECT_EQ(stampate, attese);
    // 2600 / 3 gives row 866, well inside the list, so there are rows before and after the gap.
    // The article is deleted from the database only: the window is not told and still holds its
    // code.
    const int via = static_cast<int>(attese.size() / 3);
    const QString codice = attese[via].section('|', 0, 0);
    exec("DELETE FROM ARTICOLI WHERE AR_CODICE=?", {codice});
    // The hook adds to stampate, so without this the second print would follow the 2600 rows of
    // the first.
    stampate.clear();
    w.cmdAvviaStampaListini_Click();
    finestreListe().stampaLista = {};
    // Code and four empty columns. All the other expected rows stay as they were, so a shift of
    // one row after the gap would fail.
    attese[via] = codice + "||||";
    EXPECT_EQ(stampate, attese);
    ASSERT_EQ(w.LVLis->model()->rowCount(), 2600);
    // The model is asked for again instead of reusing m, so the check holds even if printing gave
    // the view another one.
    QAbstractItemModel& dopo = *w.LVLis->model();
    for (int r : {2599, 0, 700}) {
        QStringList c;
        for (int k = 0; k < 5; ++k)
            c << dopo.index(r, k).data().toString();
        EXPECT_EQ(c.join('|'), attese[r]) << r;
    }
}

TEST_P(frmStampeTest, LabelBOnTheLabelPrinter) {
    // Hex pairs are sent as bytes and bracketed fields are filled from the row. ABC_02_R1 has 9
    // characters, so [NUMCHARUPC+2] becomes 11, the byte 0B, and [CODICE] becomes 41 42 43.
    modulo("1B 40 [CODICE] 0A 1D 6B 49 [NUMCHARUPC+2] 7B 42 [UPC] 0A 1D 56 42 00");
    impostaPorta("3");
    frmStampe& w = finestra();
    w.aggiungiRigaEtichetta({"ABC", "", "", "", "2", "1,50", "", "", "ABC_02_R1"});
    // The fifth value is the number of copies. With 0 the row sends nothing, so only the two
    // copies of ABC are expected.
    w.aggiungiRigaEtichetta({"X", "", "", "", "0", "", "", "", "X"});
    w.cmdStampaESCPOS_Click();
    const QByteArray b = QByteArray::fromHex("1B40414243 0A1D6B49 0B7B42 4142435F30325F5231 0A1D564200");
    EXPECT_EQ(stato.scritture, (std::vector<QByteArray>{b, b}));
    // The port is opened and closed again for each copy, and each copy takes two pauses: 2
    // openings and 4 pauses.
    EXPECT_EQ(stato.aperture, 2);
    EXPECT_FALSE(stato.aperta);
    EXPECT_EQ(stato.impostazioni, "9600,n,8,1");
    EXPECT_EQ(pause, (std::vector<float>{25, 25, 25, 25}));
}

// The label printer on a serial line (a socat pseudo-terminal pair): every
// copy of every label arrives whole and in order, long ones included.
TEST_P(frmStampeTest, LabelsReachASerialLineWhole) {
    PtyPair pty;
    if (!pty.ready())
        GTEST_SKIP() << "socat is not available";
    // Only the factory goes back to the real one; pausa is still the fixture's, so the pauses are
    // recorded and not slept. The setting below ties COM7 to one end of the pair, and the test
    // reads the other.
    portaEtichette().crea = m_porta.crea; // the program's own port
    SaveSetting("Banconova", "PorteSeriali", "COM7", pty.end(0));
    QSerialPort stampante(pty.end(1));
    ASSERT_TRUE(stampante.open(QIODevice::ReadOnly));
    modulo("1B 40 [CODICE] 0A 1D 6B 49 [NUMCHARUPC+2] 7B 42 [UPC] 0A 1D 56 42 00 [DESCRIZIONE]");
    impostaPorta("7");
    frmStampe& w = finestra();
    // Long enough to need several writes: with its 16 other bytes the label is 1216 bytes.
    const QString lunga(1200, QLatin1Char('d'));
    w.aggiungiRigaEtichetta({"ABC", "", "", "", "2", "1,50", "", "", "ABC_02_R1"});
    w.aggiungiRigaEtichetta({"L", lunga, "", "", "1", "", "", "", "L"});
    w.cmdStampaESCPOS_Click();
    const QByteArray b = QByteArray::fromHex("1B40414243 0A1D6B49 0B7B42 4142435F30325F5231 0A1D564200");
    // The barcode L has one character, so the length byte is 1 + 2 = 03.
    const QByteArray l = QByteArray::fromHex("1B404C 0A1D6B49 037B42 4C 0A1D564200") + lunga.toLatin1();
    const QByteArray attesi = b + b + l;
    QByteArray letti;
    // Stops when enough bytes have come or after 3 seconds without new ones, so a lost byte ends
    // as a failed comparison and not as an endless wait.
    while (letti.size() < attesi.size() && stampante.waitForReadyRead(3000))
        letti += stampante.readAll();
    EXPECT_EQ(letti.toHex(' ').toStdString(), attesi.toHex(' ').toStdString());
    // Three copies at two pauses each; the long label adds none for its extra writes.
    EXPECT_EQ(pause.size(), 6u);
}

TEST_P(frmStampeTest, LongLabelsGoIn512ByteWrites) {
    // 2400 hex digits make 1200 bytes, which go out as 512 + 512 + 176. The pairs need no spaces
    // between them.
    modulo(QByteArray(2400, 'A'));
    impostaPorta("1");
    frmStampe& w = finestra();
    w.aggiungiRigaEtichetta({"A", "", "", "", "1", "", "", "", "A"});
    w.cmdStampaESCPOS_Click();
    std::vector<qsizetype> pezzi;
    for (const auto& s : stato.scritture)
        pezzi.push_back(s.size());
    EXPECT_EQ(pezzi, (std::vector<qsizetype>{512, 512, 176}));
}

TEST_P(frmStampeTest, ASilentPortStopsTheJobAndNamesTheLabel) {
    modulo("41 42 43");
    impostaPorta("1");
    stato.inAttesa = 1; // never empties
    frmStampe& w = finestra();
    w.aggiungiRigaEtichetta({"A", "", "", "", "2", "", "", "", "A"});
    w.aggiungiRigaEtichetta({"B", "", "", "", "1", "", "", "", "B"});
    ScriptedMessages msg;
    msg.expect("riga 1 (A), copia 1 / 2", 1);
    w.cmdStampaESCPOS_Click();
    // The port was opened but nothing was written, so the wait for an empty buffer comes before
    // the first write. One opening in all means that neither the second copy nor row B was tried.
    EXPECT_TRUE(stato.scritture.empty());
    EXPECT_EQ(stato.aperture, 1);
    EXPECT_FALSE(stato.aperta) << "the port is closed on the time-out too";
}

TEST_P(frmStampeTest, MissingOrRefusedModulesOpenNoPort) {
    impostaPorta("1");
    frmStampe& w = finestra();
    w.aggiungiRigaEtichetta({"A", "", "", "", "1", "", "", "", "A"});
    w.aggiungiRigaEtichetta({"B", "", "", "", "1", "", "", "", "B"});
    {
        ScriptedMessages msg;
        // No definition has been written yet. The refusal comes once for each row, so two messages
        // are expected, and the same holds for the refused definition below.
        msg.expect("non esistente", 1).expect("non esistente", 1);
        w.cmdStampaESCPOS_Click();
    }
    // G is not a hex digit, so the definition exists but cannot be turned into bytes.
    modulo("1B 4G");
    {
        ScriptedMessages msg;
        msg.expect("contiene caratteri non ammessi", 1).expect("contiene caratteri non ammessi", 1);
        w.cmdStampaESCPOS_Click();
    }
    EXPECT_EQ(stato.aperture, 0);
}

// Runs a program to its end, for at most 60 seconds, and returns what it wrote to standard output.
// A program that does not end in time is noted as a failure but does not stop the test, which goes
// on with whatever text there is.
QString esegui(const QString& programma, const QStringList& argomenti) {
    QProcess p;
    p.start(programma, argomenti);
    EXPECT_TRUE(waitForEnd(p, 60000)) << programma;
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_P(frmStampeTest, PageLabelsFromTheSampleDefinitionScanBack) {
    // QFile::copy does not overwrite: it fails if the data folder already holds a barcode.mod.
    ASSERT_TRUE(QFile::copy(QStringLiteral(BN_LISTS_MODELLI "/barcode.mod"), gDataPath + "barcode.mod"));
    frmStampe& w = finestra();
    w.aggiungiRigaEtichetta({"ACQUA", "Acqua minerale", "", "", "2", "1,50", "", "", "8001234567897"});
    w.aggiungiRigaEtichetta({"ABC", "Maglia", "02", "R1", "1", "12,00", "02", "R1", "ABC_02_R1"});
    w.cmdStampaEtichette->Click();
    vistora::frmReport* anteprima = vistora::frmReport::current();
    ASSERT_NE(anteprima, nullptr);
    const QString pdf = gDataPath + "etichette.pdf";
    ASSERT_TRUE(anteprima->savePdf(pdf));
    // The preview is no longer needed once the PDF is saved; deleting it here keeps it from being
    // taken for another test's current report.
    delete anteprima;
    const QString testo = esegui("pdftotext", {"-layout", pdf, "-"});
    for (const char* atteso : {"Acqua minerale", "Maglia", "€ 1,50", "€ 12,00", "ABC_02_R1"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso;
    // The pages are drawn as images so that the bars themselves are read back; the text extracted
    // above only proves the captions.
    esegui("pdftoppm", {"-png", "-r", "300", pdf, gDataPath + "pagina"});
    QStringList letti;
    for (const QString& png : QDir(gDataPath).entryList({"pagina*.png"}))
        letti << esegui("zbarimg", {"--raw", "-q", gDataPath + png}).split('\n', Qt::SkipEmptyParts);
    // The reader gives each symbol of a page once; the text counts the labels.
    letti.removeDuplicates();
    // Sorting makes the comparison independent of the order in which the reader finds the symbols.
    letti.sort();
    EXPECT_EQ(letti, (QStringList{"8001234567897", "ABC_02_R1"}));
    // ACQUA asks for 2 copies and each one prints its number as text, so the second copy is proved
    // here and not by the reader.
    EXPECT_EQ(testo.count("8001234567897"), 2);
}

TEST_P(frmStampeTest, PageLabelsRefuseABarcodeNoReaderScans) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(BN_LISTS_MODELLI "/barcode.mod"), gDataPath + "barcode.mod"));
    frmStampe& w = finestra();
    w.aggiungiRigaEtichetta({"A", "", "", "", "1", "", "", "", "A1"});
    w.aggiungiRigaEtichetta({"B", "", "", "", "1", "", "", "", "città"});
    // Removes any preview left open, so that the null check at the end speaks of this print alone.
    delete vistora::frmReport::current();
    ScriptedMessages msg;
    // Row 1 has an acceptable barcode, yet no report opens: one refused row stops the whole print.
    msg.expect("riga 2 (B)", 1);
    w.cmdStampaEtichette->Click();
    EXPECT_EQ(vistora::frmReport::current(), nullptr);
}

// A pair with several barcodes asks once for the whole list whether each
// barcode gets its label: "sì" gives a row for each, "no" the first only;
// a list without such pairs asks nothing.
TEST_P(frmStampeTest, LabelsFromTheSearchAskOnceAboutSeveralBarcodes) {
    articolo({.codice = "A", .descrizione = "Acqua", .prezzo = 1.0});
    articolo({.codice = "B", .descrizione = "Birra", .prezzo = 2.0});
    articolo({.codice = "C", .descrizione = "Caffè", .prezzo = 3.0});
    barcode("A1", "A", "", "", 1);
    barcode("A2", "A", "", "", 1);
    barcode("B1", "B", "", "", 1);
    barcode("B2", "B", "", "", 1);
    barcode("C1", "C", "", "", 1);
    const auto sceltaPrima = frmChooseBarcodeToPrint::scelta();
    int scelte = 0;
    // The question about a single article's barcode must not come up in this test. The hook only
    // counts its calls, and the count has to be 0 at the end.
    frmChooseBarcodeToPrint::scelta() = [&](const std::vector<etichette::BarcodeArticolo>&) {
        ++scelte;
        return std::optional<std::vector<int>>{};
    };
    const auto mostraPrima = frmSelezionaBarcode::mostra();
    QStringList codici{"A", "B", "C"};
    // Reads codici by reference at each call, so changing the list later changes what the next
    // search returns.
    frmSelezionaBarcode::mostra() = [&](QWidget*) {
        return std::optional<frmSelezionaBarcode::Scelta>({codici, false, false});
    };
    frmStampe& w = finestra();
    const struct {
        int risposta; // 6 sì, 7 no
        QStringList barcode;
    } casi[] = {{6, {"A1", "A2", "B1", "B2", "C1"}}, {7, {"A1", "B1", "C1"}}};
    for (const auto& c : casi) {
        // The search adds to the rows already there, so each case starts from an empty list.
        w.sostituisciRigheEtichette({});
        ScriptedMessages msg;
        msg.expect("più barcode", c.risposta);
        w.cmdCategoria_Click();
        QStringList barcode;
        for (const auto& r : w.righeEtichette()) barcode << r.barcode;
        EXPECT_EQ(barcode, c.barcode) << c.risposta;
        // Articles A and B both have two barcodes, yet the question is shown once. Answer 6 gives
        // 2 + 2 + 1 rows, answer 7 gives one for each article.
        EXPECT_EQ(msg.shown().size(), 1) << c.risposta;
    }
    {
        codici = {"C"};
        w.sostituisciRigheEtichette({});
        ScriptedMessages nessuna;
        w.cmdCategoria_Click();
        EXPECT_EQ(w.righeEtichette().size(), 1u);
    }
    EXPECT_EQ(scelte, 0);
    // Both hooks refer to locals of this test and outlive the window, so they are put back before
    // returning.
    frmChooseBarcodeToPrint::scelta() = sceltaPrima;
    frmSelezionaBarcode::mostra() = mostraPrima;
}

TEST_P(frmStampeTest, LabelsFromTheSearchTakeTheStockAsQuantity) {
    gNomeSpec1 = "taglia";
    articolo({.codice = "T", .descrizione = "Maglia", .prezzo = 10.0});
    // A service with neither barcode nor stock: its row is expected with its own code as barcode
    // and a quantity of 1.
    articolo({.codice = "S", .descrizione = "Corso", .servizio = true, .prezzo = 50.0});
    exec("INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) VALUES ('M','MEDIA'), ('L','LARGA'), ('XL','EXTRA')");
    exec("INSERT INTO ARTSPEC1 (AS1_CODART, AS1_SPEC1) VALUES ('T','M'), ('T','L'), ('T','XL')");
    barcode("111", "T", "M", "", 1);
    barcode("222", "T", "L", "", 1);
    barcode("333", "T", "XL", "", 1);
    // One quantity above zero, one at zero and one below, to cover the three cases of taking the
    // stock as the number of labels.
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI) VALUES "
         "('NEG1','T','M','',4), ('NEG1','T','L','',0), ('NEG1','T','XL','',-2)");
    int scelte = 0;
    const auto sceltaPrima = frmChooseBarcodeToPrint::scelta();
    frmChooseBarcodeToPrint::scelta() = [&](const std::vector<etichette::BarcodeArticolo>&) {
        ++scelte;
        return std::optional<std::vector<int>>{};
    };
    const auto mostraPrima = frmSelezionaBarcode::mostra();
    bool soloGiacenti = false;
    frmSelezionaBarcode::mostra() = [&](QWidget*) {
        return std::optional<frmSelezionaBarcode::Scelta>({{"T", "S"}, soloGiacenti, true});
    };
    frmStampe& w = finestra();
    w.aggiungiRigaEtichetta({"PRIMA", "", "", "", "1", "", "", "", "P"});
    w.cmdCategoria_Click();
    auto righe = [&] {
        QStringList out;
        for (const auto& r : w.righeEtichette())
            out << r.codice + '|' + r.spec1 + '|' + r.quantita + '|' + r.barcode;
        return out;
    };
    // The new rows follow the one already there. A stock of 4 gives 4 labels, while 0 and -2 both
    // give 1. The variants come in the order of their codes L, M, XL, not of their descriptions or
    // of their insertion.
    EXPECT_EQ(righe(), (QStringList{"PRIMA||1|P", "T|LARGA|1|222", "T|MEDIA|4|111", "T|EXTRA|1|333", "S||1|S"}));
    // Each pair brings its own barcode: no article asks for one.
    EXPECT_EQ(scelte, 0) << "filling from a search asks no barcode of each row";
    soloGiacenti = true;
    w.cmdCategoria_Click();
    // The first five rows are those of the previous search. With only stocked articles wanted, L
    // and XL drop out, but the service stays although it has no stock.
    EXPECT_EQ(righe().mid(5), (QStringList{"T|MEDIA|4|111", "S||1|S"}));

    // An arrival replaces the list.
    finestreListe().cercaArrivo = [](QWidget*) { return QString("7"); };
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE) VALUES ('NEG1', 7, 'AQ')");
    // The quantity of 2 differs from the 4 in stock, so the result shows that an arrival's labels
    // follow the document. The variant code M still becomes MEDIA and finds barcode 111.
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, "
         "RV_DESCRIZIONE) VALUES ('NEG1', 7, 1, 'T', 'M', '', 2, 'Maglia M')");
    w.cmdDaArrivo_Click();
    EXPECT_EQ(righe(), (QStringList{"T|MEDIA|2|111"}));
    finestreListe().cercaArrivo = {};
    frmChooseBarcodeToPrint::scelta() = sceltaPrima;
    frmSelezionaBarcode::mostra() = mostraPrima;
}

// TEST_P only declares a parameterised test; without an instantiation for this fixture none of the
// tests above would run.
BN_ON_BOTH_ENGINES(frmStampeTest);

} // namespace
} // namespace bn::test
