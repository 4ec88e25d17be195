// The serial data terminal's window on a socat pair against the simulated
// PalmoScan, on both engines: the port list, the greeting, an upload into
// the count with its sums, the article list and the program sent, the
// capacity refusal, silence before the end byte, the arrival and the save.
#include "warehouse/terminals/frmPalmoScan.h"

#include "base/Clock.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "tests/support/PalmoScanSim.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestClock.h"
#include "tests/warehouse/InventarioFixture.h"
#include "warehouse/terminals/LinkPalmo.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace bn::test {
namespace {

// Two records, each a code field of 20 characters, a quantity with a decimal point, and CR LF:
// "ABC123" is padded with 14 spaces, "X9" with 18. The first test expects the sum 1837 for exactly
// these bytes, so a change here changes that number too.
const QByteArray kDati = "ABC123" + QByteArray(14, ' ') + "2.5\r\n" + "X9" + QByteArray(18, ' ') + "12\r\n";

// Each test gets a pseudo-terminal pair, with the window reaching end 0 as COM3 and the simulator
// on end 1. The tests wait with sim->attendi for an effect to show instead of sleeping for a fixed
// time.
class PalmoScanTest : public InventarioBaseTest {
protected:
    void SetUp() override {
        InventarioBaseTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        pty = std::make_unique<PtyPair>();
        if (!pty->ready()) GTEST_SKIP() << "socat is not available";
        m_connessione = gConnectionString;
        // The window is constructed without a connection, so the process-wide string is pointed at
        // this test's database; the previous value is set aside first.
        gConnectionString = tdb().connectionString();
        // Of the nine ports written here only COM3 leads to something that exists; the other paths
        // name files absent from the temporary folder. That is why the port list in the first test
        // comes to two entries, with COM3 second.
        for (int n = 1; n <= 9; ++n)
            SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM%1").arg(n),
                        n == 3 ? pty->end(0) : cartella.filePath(QStringLiteral("nessuna%1").arg(n)));
        SaveSetting(cartellaProgramma(), "PalmoScan", "PalmoScanPort", "3");
        frmPalmoScan::setPauseRapide(true);
        sim = std::make_unique<PalmoScanSim>(pty->end(1));
        ASSERT_TRUE(sim->aperta());
    }
    void TearDown() override {
        // The window goes before the simulator it talks to. The static pause and dialog settings
        // are put back because they would outlive this test.
        finestra.reset();
        sim.reset();
        frmPalmoScan::setPauseRapide(false);
        frmPalmoScan::setDialogoSalva({});
        gConnectionString = m_connessione;
        InventarioBaseTest::TearDown();
    }
    // The function and the folder are set before carica(), so that they are in place when the
    // window loads.
    frmPalmoScan& apri(const QString& funzione) {
        finestra = std::make_unique<frmPalmoScan>();
        finestra->Funzione = funzione;
        finestra->setCartella(cartella.path());
        finestra->carica();
        finestra->show();
        return *finestra;
    }
    // Searches all the text received so far, so an answer from earlier in the test satisfies it as
    // well. Where the same answer is due twice, its occurrences have to be counted instead.
    bool linea(const QByteArray& attesa) {
        return sim->attendi([&] { return sim->linee().contains(attesa); });
    }
    // A missing file gives a marker text, so that it can be told from a file that is there but
    // empty.
    QByteArray lista() {
        QFile f(cartella.filePath("lista.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nessun file>");
    }

    ClockGuard orologio{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
    QTemporaryDir cartella;
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<PalmoScanSim> sim;
    std::unique_ptr<frmPalmoScan> finestra;
    QString m_connessione;
};

TEST_P(PalmoScanTest, GreetingAndAnUploadIntoTheCount) {
    exec("INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT) VALUES ('ABC123','','',1)");
    frmPalmoScan& f = apri("Inventario");
    EXPECT_EQ(f.Porta->count(), 2);
    EXPECT_EQ(f.Porta->itemText(1), "COM3");
    EXPECT_EQ(f.Porta->currentText(), "COM3");

    sim->saluta("PS", "1.10", 64, 115200);
    EXPECT_TRUE(linea("NO\r\n"));
    EXPECT_EQ(f.Status->text(), "Velocità non supportata: max 57600");
    // The length is passed because the text starts with two zero bytes, which would otherwise end
    // the C string at once. The window has to find the greeting behind them.
    sim->scrivi(QByteArray("\0\0palmoscan,PS,1.10,64,38400\r\n", 31));
    EXPECT_TRUE(linea("OK,38400\r\n"));
    EXPECT_EQ(f.Prgm->text(), "PS");
    EXPECT_EQ(f.Ver->text(), "1.10");

    // A wrong sum keeps nothing; the right one shows the inventory keys.
    sim->carica(kDati, "1836");
    EXPECT_TRUE(sim->attendi([&] { return f.Status->text() == "Attesa comando..." && !f.link()->InRicezione(); }));
    // The window answers with the sum it worked out itself, 1837, against the 1836 announced.
    EXPECT_TRUE(linea("1837\r\n"));
    EXPECT_FALSE(f.frInventario->isVisible());
    EXPECT_EQ(lista(), "<nessun file>");
    sim->carica(kDati);
    EXPECT_TRUE(sim->attendi([&] { return f.frInventario->isVisible(); }));
    EXPECT_EQ(lista(), kDati);

    f.findChild<QPushButton*>("cmdAggiornaInventario_1")->click();
    // ABC123 was counted as 1 and gains the 2.5 uploaded, giving 3.5; X9 had no row in the count
    // and gets one with 12.
    EXPECT_EQ(contati(), (QStringList{"ABC123|||3.5", "X9|||12"}));
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_P(PalmoScanTest, TheArticleListAndTheProgramGoToTheTerminal) {
    art({.codice = "A1", .descrizione = "Acqua", .costo = 0.5});
    art({.codice = "B2", .descrizione = "Birra", .costo = 1});
    frmPalmoScan& f = apri("inventario");
    // Too little memory: refused with the builder's message and the
    // request's, nothing sent.
    sim->saluta("PS", "1.10", 7, 38400);
    ASSERT_TRUE(linea("OK,38400\r\n"));
    // Both messages are queued before the request goes out, because the window shows them while
    // attendi is waiting.
    msgs.expect("Il listino è di 2 articoli, il massimo consentito è di 0 articoli.", mb::OK)
        .expect("Il listino è di 2 articoli, con 7 KB di memoria di PalmoScan il massimo consentito è di 0 articoli.",
                mb::OK);
    sim->riga("ARTICOLI?");
    EXPECT_TRUE(sim->attendi([&] { return msgs.shown().size() == 2; }));
    EXPECT_EQ(msgs.shown()[0].buttons, 16);
    EXPECT_TRUE(sim->file().isEmpty());

    sim->saluta("PS", "1.10", 64, 38400);
    // One line a receive event: the request waits for the answer to the greeting.
    ASSERT_TRUE(sim->attendi([&] { return sim->linee().count("OK,38400") == 2; }));
    sim->riga("ARTICOLI?");
    ASSERT_TRUE(sim->attendi([&] { return sim->file().size() == 1 && f.Status->text() == "Attesa comando..."; }));
    QFile listino(cartella.filePath("Listino.pn"));
    ASSERT_TRUE(listino.open(QIODevice::ReadOnly));
    EXPECT_EQ(sim->file()[0], listino.readAll());
    // Two articles of 74 bytes each make 148, the size announced to the terminal after ATTESA.
    EXPECT_EQ(sim->file()[0].size(), 2 * 74);
    EXPECT_TRUE(sim->linee().contains("ATTESA\r\n148\r\n"));
    EXPECT_TRUE(QFile::exists(cartella.filePath("PALMO.db")));

    // The program: its 20-byte header stays home.
    msgs.expect("Manca il file PGM.BIN", mb::OK);
    sim->riga("PROGRAMMA?");
    EXPECT_TRUE(sim->attendi([&] { return msgs.shown().size() == 3; }));
    QFile pgm(QDir(gDataPath).filePath("PGM.BIN"));
    ASSERT_TRUE(pgm.open(QIODevice::WriteOnly));
    pgm.write(QByteArray(20, 'H') + QByteArray("\x01\x02\x03", 3));
    pgm.close();
    sim->riga("PROGRAMMA?");
    ASSERT_TRUE(sim->attendi([&] { return sim->file().size() == 2 && !f.link()->InInvio(); }));
    EXPECT_EQ(sim->file()[1], QByteArray("\x01\x02\x03", 3));
    // Index 1, because the article list was the first transfer; the bytes 1 + 2 + 3 add up to 6.
    EXPECT_EQ(sim->sommeRicevute()[1], "6");
    EXPECT_EQ(f.Status->text(), "Attesa comando...");
}

TEST_P(PalmoScanTest, SilenceArrivalAndSave) {
    art({.codice = "ABC123", .descrizione = "Caffè", .costo = 3});
    frmPalmoScan& f = apri("ARRIVI");
    sim->saluta("PS", "1.10", 64, 38400);
    ASSERT_TRUE(linea("OK,38400\r\n"));
    // Silence before the end byte: given up on the program's clock.
    sim->riga("INVENTARIO");
    ASSERT_TRUE(linea("OK\r\n"));
    sim->scrivi("ABC");
    ASSERT_TRUE(sim->attendi([&] { return f.link()->InRicezione(); }));
    // Each poll moves the program's clock on, so the timeout passes without the test really
    // waiting for it.
    EXPECT_TRUE(sim->attendi([&] {
        Clock::advance(1000);
        return !f.link()->InRicezione();
    }));
    EXPECT_EQ(f.Status->text(), "Errore di trasmissione");
    EXPECT_EQ(lista(), "<nessun file>");

    sim->carica(kDati);
    ASSERT_TRUE(sim->attendi([&] { return f.frVai->isVisible(); }));
    EXPECT_EQ(f.frVai->title(), "arrivo merce");
    EXPECT_EQ(f.cmdVai->text(), "trasferisci ad arrivo merce");
    // Saving: cancelled, then to a file.
    QString proposto;
    // An empty name stands for a cancelled dialog. The proposed name is kept for the check below:
    // the clock set to 2 March 2026 gives PN260302.
    frmPalmoScan::setDialogoSalva([&](QWidget*, const QString& titolo, const QString&, const QString& nome) {
        EXPECT_EQ(titolo, "Salva lista come file di testo");
        proposto = nome;
        return QString();
    });
    f.findChild<QPushButton*>("cmdSalvaTesto_2")->click();
    EXPECT_TRUE(proposto.startsWith("PN260302") && proposto.endsWith(".txt"));
    frmPalmoScan::setDialogoSalva([&](QWidget*, const QString&, const QString&, const QString&) {
        return cartella.filePath("copia.txt");
    });
    f.findChild<QPushButton*>("cmdSalvaTesto_2")->click();
    QFile copia(cartella.filePath("copia.txt"));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), kDati);

    f.cmdVai->click();
    ASSERT_TRUE(f.righeArrivo().has_value());
    ASSERT_EQ(f.righeArrivo()->size(), 1u); // X9 is no article
    EXPECT_EQ(f.righeArrivo()->front().codice, "ABC123");
    // The decimal point of the upload has become the comma that the arrival's rows use.
    EXPECT_EQ(f.righeArrivo()->front().quantita, "2,5");
}

} // namespace

// Instantiates the parameterized suite once per engine; the TEST_P bodies above run only through
// an instantiation.
BN_ON_BOTH_ENGINES(PalmoScanTest);

} // namespace bn::test
