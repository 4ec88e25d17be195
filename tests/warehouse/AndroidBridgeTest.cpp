// The handheld bridge window against the simulated ZuriList terminal on both
// engines: the article list in blocks with its progress and end commands,
// refusals, the counted list into lista.txt, broken receptions, and the
// three destinations through the named keys.
#include "warehouse/terminals/frmAndroidBridge.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/zurilink/ZuriConnGui.h"
#include "core/ProgramState.h"
#include "tests/support/ZuriListSim.h"
#include "tests/warehouse/InventarioFixture.h"
#include "warehouse/frmMagazzino.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace bn::test {
namespace {

// Opens the bridge window against a simulated terminal and a test database. A test prepares rows,
// calls apri and then comando, which sends the terminal's command and runs the event loop until a
// condition holds. Boxes the window will show are announced through msgs before the action that
// causes them, and the received list lands in lista.txt in a temporary folder.
class AndroidBridgeTest : public InventarioBaseTest {
protected:
    void SetUp() override {
        InventarioBaseTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from there, and without its
        // database there is no connection string to take.
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        lista = cartella.filePath("lista.txt");
    }
    void TearDown() override {
        // The window goes while its database and connection string are still in place.
        ponte.reset();
        gConnectionString = m_connessione;
        InventarioBaseTest::TearDown();
    }
    // Replaces any earlier window with a new one connected to the simulator. The list path and the
    // destination are set before the connection opens; what opening it sent is then cleared, so
    // that tests see only what follows.
    frmAndroidBridge& apri(const QString& destinazione) {
        ponte = std::make_unique<frmAndroidBridge>();
        ponte->setPercorsoLista(lista);
        ponte->Init(destinazione);
        ponte->ZuriConnGui1->setRemoteHostIP("127.0.0.1");
        ponte->ZuriConnGui1->setRemotePort(sim.port());
        EXPECT_TRUE(ponte->ZuriConnGui1->OpenConn()) << ponte->ZuriConnGui1->LastError().toStdString();
        sim.clearReceived();
        return *ponte;
    }
    // The terminal's command, and the window's work until the condition holds.
    void comando(const QString& c, const std::function<bool()>& finito) {
        // Marks where the new boxes begin, so that mostrato does not take one from an earlier
        // command for the answer to this one.
        giaMostrati = msgs.shown().size();
        sim.sendCommand(c);
        EXPECT_TRUE(QTest::qWaitFor(finito, 20000)) << c.toStdString();
    }
    // Compares whole messages, not parts of them, as contains on a list does.
    bool ricevuto(const QString& testo) const { return sim.receivedText().contains(testo); }
    // A box shown since the last command.
    bool mostrato(const QString& parte) const {
        for (qsizetype i = giaMostrati; i < msgs.shown().size(); ++i)
            if (msgs.shown()[i].text.contains(parte)) return true;
        return false;
    }
    // Articles C0000, C0001 ... in one statement.
    void catalogo(int n) {
        // The number is padded to four digits, so C0007 comes before C0010 in order of text as
        // well. With n = 0 the statement would have no rows and be invalid.
        QStringList valori;
        for (int i = 0; i < n; ++i)
            valori << QString("('C%1','Articolo','Art',1,0,0,0,0,'pz','pz',1,2)").arg(i, 4, 10, QChar('0'));
        exec("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_UDM_REL, AR_COSTO, AR_HASDB, "
             "AR_ISSERVICE, AR_NASCOSTO, AR_UDM_ACQ, AR_UDM_VEN, AR_CODIVA, AR_PREZZO) VALUES " +
             valori.join(','));
    }
    QByteArray file() {
        QFile f(lista);
        // A missing file gives a text of its own, so it cannot be mistaken for an empty list.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nessun file>");
    }
    // The terminal's counted rows (qta 0 is not asked for).
    void contate() {
        ASSERT_TRUE(sim.exec("INSERT INTO lista (codice, qta, price) VALUES ('ABC123', 2.5, 1.2), ('X9', 12, 0.5), "
                             "('Z0', 0, 1)"));
    }
    // The file expected after contate: the code filled with spaces to 20 columns (6 + 14, 2 + 18),
    // the quantity with a decimal point, and CR LF. Z0 is left out because its quantity is 0.
    static QByteArray attesa() {
        return "ABC123" + QByteArray(14, ' ') + "2.5\r\n" + "X9" + QByteArray(18, ' ') + "12\r\n";
    }

    ZuriListSim sim;
    QTemporaryDir cartella;
    QString lista;
    std::unique_ptr<frmAndroidBridge> ponte;
    QString m_connessione;
    qsizetype giaMostrati = 0;
};

// Articles go 50 to a statement: 120 make 50 + 50 + 20, so 3 statements, and 1000 make 20.
// Progress is told at every 500 articles, so the short list sends only the end command.
TEST_P(AndroidBridgeTest, TheArticleListGoesInBlocksWithProgressAndEnd) {
    struct Caso {
        int articoli;
        QStringList comandi;
        int statementi;
    };
    const std::vector<Caso> casi = {
        {120, {"CMD ENDSENDLISTA"}, 3},
        {1000, {"CMD PROGRESS: 500", "CMD PROGRESS: 1000", "CMD ENDSENDLISTA"}, 20},
    };
    for (const Caso& c : casi) {
        // Both tables are emptied, because the cases share one database and one simulator and the
        // counts are exact.
        exec("DELETE FROM ARTICOLI");
        catalogo(c.articoli);
        sim.exec("DELETE FROM lista");
        apri("INVENTARIO");
        comando("RXLISTA", [&] { return ricevuto("CMD ENDSENDLISTA"); });
        EXPECT_EQ(sim.countRows(), c.articoli);
        EXPECT_EQ(sim.receivedOf("VaNtUSQL").size(), c.statementi) << c.articoli;
        QStringList comandi;
        for (const auto& r : sim.receivedOf("VaNtUCMD"))
            comandi << "CMD " + r.payload;
        EXPECT_EQ(comandi, c.comandi) << c.articoli;
        // The terminal's command was answered before the list began.
        EXPECT_EQ(sim.receivedText().value(0), "ACK");
    }
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join('\n').toStdString();
}

// The short description is used, with its quote doubled; where it is NULL the code takes its
// place, and a NULL price becomes 0. Only the first SELECT names the columns, since a UNION takes
// the names from there.
TEST_P(AndroidBridgeTest, TheStatementFrameByteForByte) {
    exec("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO) VALUES "
         "('A1','Originale','L''ORIGINALE',1.5), ('B2','Bi',NULL,NULL)");
    apri("INVENTARIO");
    comando("RXLISTA", [&] { return ricevuto("CMD ENDSENDLISTA"); });
    const auto sql = sim.receivedOf("VaNtUSQL");
    ASSERT_EQ(sql.size(), 1);
    const QString testo = "INSERT INTO 'lista' SELECT 'A1' AS 'codice', '' as 'subcode1', '' AS 'subcode2', 'A1' AS "
                          "'barcode', 'L''ORIGINALE' AS 'descrizione', 0 as 'qta', 1.5 AS 'price', 1.5 AS "
                          "'real_price' UNION SELECT 'B2', '','','B2', 'B2',0,0,0 ";
    EXPECT_EQ(sql[0].bytes, ZuriListSim::frame("VaNtUSQL", testo));
    // Read as unsigned, because the length byte 231 would be -25 in a signed char.
    const auto* n = reinterpret_cast<const unsigned char*>(sql[0].bytes.constData());
    // The length comes first, high byte first. It counts the 8 bytes of the token and the 223 of
    // the statement, but not its own four.
    EXPECT_EQ((n[0] << 24) | (n[1] << 16) | (n[2] << 8) | n[3], 231);
    EXPECT_EQ(sim.countRows("WHERE codice='A1' AND descrizione='L''ORIGINALE'"), 1);
}

TEST_P(AndroidBridgeTest, FourRefusalsEndTheListWithoutTheEndCommand) {
    catalogo(120);
    apri("INVENTARIO");
    // The second statement is refused every time.
    int sql = 0;
    // The first statement passes and each later one is answered with an error. The second is
    // therefore sent four times, 1 + 4 = 5 in all, and only the 50 rows of the first arrive.
    sim.setOnReceived([&](const ZuriListSim::Received& r) {
        if (r.token == "VaNtUSQL" && ++sql >= 2) sim.errNext("disco pieno");
    });
    msgs.expect("Errore in Invio listino: ", mb::OK);
    comando("RXLISTA", [&] { return mostrato("Errore in Invio listino"); });
    // The handler refers to the local sql, so it must go before the test ends.
    sim.setOnReceived({});
    EXPECT_EQ(sql, 5);
    EXPECT_FALSE(ricevuto("CMD ENDSENDLISTA"));
    EXPECT_EQ(sim.countRows(), 50);
}

TEST_P(AndroidBridgeTest, TheCountedListReachesEachDestination) {
    art({.codice = "ABC123", .descrizione = "Caffè", .costo = 3.25});
    // ABC123 already has a count of 1 and A1 is not in the terminal's list, so adding must give 1
    // + 2.5 = 3.5 and leave A1 at 7.
    exec("INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT) VALUES ('ABC123','','',1), "
         "('A1','','',7)");
    contate();
    QStringList digitato;
    struct Caso {
        QString destinazione;
        bool chiedeTasto; // "Ricezione terminata", then the operator's key
        std::function<void()> verifica;
    };
    const std::vector<Caso> casi = {
        {"INVENTARIO", true,
         [&] { EXPECT_EQ(contati(), (QStringList{"A1|||7", "ABC123|||3.5", "X9|||12"})); }},
        {"Arrivi", true,
         [&] {
             ASSERT_TRUE(ponte->righeArrivo().has_value());
             ASSERT_EQ(ponte->righeArrivo()->size(), 1u); // X9 is no article
             const RigaDocumento& r = ponte->righeArrivo()->front();
             // The amount is the article's cost of 3.25, not the 1.2 the terminal holds as price,
             // and the quantity is written with a comma.
             EXPECT_EQ(QStringList({r.codice, r.descrizione, r.quantita, r.importo, r.spec1}),
                       QStringList({"ABC123", "Caffè", "2,5", Format(3.25, gFormatoValuta), ""}));
         }},
        // The sale takes the list at once, typed as the cashier would.
        {"vendite", false,
         [&] {
             EXPECT_EQ(digitato, (QStringList{"ABC123", "Invio", "15", "2,5", "Invio", "X9", "Invio", "15", "12",
                                              "Invio"}));
         }},
    };
    for (const Caso& c : casi) {
        apri(c.destinazione);
        // The three callbacks take the sale's text, its enter key and its key codes; here they
        // write into digitato in the order they are called.
        ponte->setVendita({[&](const QString& t) { digitato << t; },
                           [&] {
                               digitato << "Invio";
                               return true;
                           },
                           [&](int k) { digitato << QString::number(k); }});
        if (c.chiedeTasto) msgs.expect("Ricezione terminata", mb::OK);
        // The sale shows no closing box, so its wait ends once something has been typed. digitato
        // is not emptied between cases, which works because only one case, the sale, types into
        // it.
        comando("TXLISTA", [&] { return c.chiedeTasto ? mostrato("Ricezione terminata") : !digitato.isEmpty(); });
        EXPECT_EQ(file(), attesa()) << c.destinazione.toStdString();
        if (c.chiedeTasto) ponte->findChild<QPushButton*>("cmdAdd")->click();
        EXPECT_EQ(ponte->result(), QDialog::Accepted);
        c.verifica();
        EXPECT_TRUE(sim.receivedText().contains("FLD SF")) << c.destinazione.toStdString();
    }
}

// Answering No leaves the count alone. Answering Yes drops it whole: A1 goes, and only the
// terminal's rows remain.
TEST_P(AndroidBridgeTest, ReplacingTheCountAsksFirstAndKeepsTheWindowOpen) {
    exec("INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT) VALUES ('A1','','',7)");
    contate();
    apri("inventario");
    msgs.expect("Ricezione terminata", mb::OK);
    comando("TXLISTA", [&] { return mostrato("Ricezione terminata"); });
    auto* sostituisci = ponte->findChild<QPushButton*>("cmdReplace");
    msgs.expect("quelli provenientei da Android. Proseguo?", mb::No);
    sostituisci->click();
    EXPECT_EQ(contati(), (QStringList{"A1|||7"}));
    msgs.expect("quelli provenientei da Android. Proseguo?", mb::Yes);
    sostituisci->click();
    EXPECT_EQ(contati(), (QStringList{"ABC123|||2.5", "X9|||12"}));
    EXPECT_EQ(msgs.shown().back().buttons, mb::YesNo + 256);
    EXPECT_EQ(ponte->result(), 0);
}

// A T-shirt in sizes L and M, white, counted by its code alone, by the
// barcode of a variant and by a barcode naming its size alone: only the
// variant's line is taken, with "aggiungi" and with "sostituisci"; the others
// are listed, and registering the count leaves no stock row the till cannot
// sell.
TEST_P(AndroidBridgeTest, AVariantArticleReadWithoutItsVariantIsListedAndNotCounted) {
    art({.codice = "TSHIRT", .descrizione = "T-shirt"});
    spec1("L", "Large");
    spec1("M", "Medium");
    spec2("BI", "Bianco");
    artSpec1("TSHIRT", "L");
    artSpec1("TSHIRT", "M");
    artSpec2("TSHIRT", "BI");
    exec("INSERT INTO BARCODE (BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA) VALUES "
         "('8001234000226', 'TSHIRT', 'M', 'BI', 1), ('8001234000233', 'TSHIRT', 'M', '', 1)");
    stock(kNegozio, "TSHIRT", "L", "BI", 5);
    stock(kNegozio, "TSHIRT", "M", "BI", 3);
    exec("INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT) VALUES ('TSHIRT','L','BI',5)");
    ASSERT_TRUE(sim.exec("INSERT INTO lista (codice, qta, price) VALUES ('TSHIRT', 4, 12.9), "
                         "('8001234000226', 2, 12.9), ('8001234000233', 1, 12.9)"));
    const QString nonPresi = "Righe non caricate in inventario";
    auto ricevi = [&] {
        apri("INVENTARIO");
        msgs.expect("Ricezione terminata", mb::OK);
        comando("TXLISTA", [&] { return mostrato("Ricezione terminata"); });
    };
    auto elencati = [&] {
        ASSERT_FALSE(msgs.shown().isEmpty());
        const QString testo = msgs.shown().back().text;
        // The box lists the refused rows at its end, as code and quantity in the order of the
        // list; the variant's barcode is not among them.
        EXPECT_TRUE(testo.startsWith(nonPresi)) << testo.toStdString();
        EXPECT_TRUE(testo.endsWith("\nTSHIRT 4\n8001234000233 1")) << testo.toStdString();
    };

    ricevi();
    msgs.expect(nonPresi, mb::OK);
    ponte->findChild<QPushButton*>("cmdAdd")->click();
    elencati();
    // L stays at its earlier 5 and M comes in with the barcode's 2; replacing, further down, drops
    // L.
    EXPECT_EQ(contati(), (QStringList{"TSHIRT|L|BI|5", "TSHIRT|M|BI|2"}));

    ricevi();
    msgs.expect("quelli provenientei da Android. Proseguo?", mb::Yes);
    msgs.expect(nonPresi, mb::OK);
    ponte->findChild<QPushButton*>("cmdReplace")->click();
    elencati();
    EXPECT_EQ(contati(), QStringList{"TSHIRT|M|BI|2"});
    ponte.reset();

    // "registra inventario e aggiorna magazzino" on the warehouse window.
    frmMagazzino magazzino;
    magazzino.resize(1000, 700);
    magazzino.show();
    QTest::mouseClick(magazzino.TabStrip, Qt::LeftButton, {}, magazzino.TabStrip->tabRect(4).center());
    msgs.expect("Attenzione, questa operazione azzera il magazzino attuale", mb::Yes);
    magazzino.findChild<QPushButton*>("cmdSostituisciInventario")->click();
    // The count holds only M with 2, so L falls from 5 to 0, M from 3 to 2, and no row without
    // size or colour appears.
    EXPECT_EQ(rows("SELECT MG_SPECIF1, MG_SPECIF2, MG_Q_ESI FROM MAGAZZINO WHERE MG_CODART='TSHIRT' "
                   "ORDER BY MG_SPECIF1, MG_SPECIF2"),
              (QStringList{"L|BI|0", "M|BI|2"}));
}

// A reception that breaks off (the terminal refuses, fails or goes) leaves
// the list received before as it was, and the operator is told why in words
// and what to do.
TEST_P(AndroidBridgeTest, ABrokenReceptionKeepsTheListReceivedBefore) {
    contate();
    // Two rows more make four with a quantity, so a break after one or two falls in the middle of
    // the list.
    ASSERT_TRUE(sim.exec("INSERT INTO lista (codice, qta, price) VALUES ('Q1', 1, 1), ('Q2', 1, 1)"));
    struct Caso {
        const char* nome;
        std::function<void()> guasto;
        const char* motivo;
    };
    const std::vector<Caso> casi = {
        {"CAN", [&] { sim.cancelSelectionAfter(2); }, "operazione annullata dal terminale"},
        {"ERR", [&] { sim.errSelectionAfter(1, "tabella occupata"); }, "tabella occupata"},
        {"the terminal goes", [&] { sim.dropOnNext(); }, "la connessione con il terminale si è interrotta"},
    };
    const QByteArray vecchia = "VECCHIO             1\r\n";
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        {
            // The block closes the file, and so writes it out, before the reception begins.
            QFile vecchio(lista);
            ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
            vecchio.write(vecchia);
        }
        apri("INVENTARIO");
        // Set after apri, so that the connection opens normally and the reception is what breaks.
        c.guasto();
        msgs.expect("Ricezione non completata", mb::OK);
        comando("TXLISTA", [&] { return mostrato("Ricezione non completata"); });
        EXPECT_EQ(file(), vecchia);
        // Hidden files are listed too: a broken reception must leave no partial file beside the
        // list.
        EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lista.txt"});
        const QString detto = msgs.shown().back().text;
        EXPECT_TRUE(detto.contains(QString::fromUtf8(c.motivo))) << detto.toStdString();
        EXPECT_TRUE(detto.contains("La lista ricevuta prima (" + lista + ") è rimasta com'era"))
            << detto.toStdString();
        EXPECT_FALSE(detto.contains("SendString")) << detto.toStdString();
        EXPECT_TRUE(ponte->frDestinazione->isEnabled());
    }
}

TEST_P(AndroidBridgeTest, AnEmptyRowIsSkippedAndARowWithoutQuantityBreaksTheReception) {
    contate();
    struct Caso {
        QString riga;
        zurilink::tResultPkt risposta;
        QString messaggio;
        QByteArray file;
    };
    const std::vector<Caso> casi = {
        {"", zurilink::tResultPkt::rpNone, "Ricezione terminata", attesa()},
        // The list the first reception left stays.
        {"\"SOLO\"", zurilink::tResultPkt::rpErr, "Ricezione non completata: Riga non valida: \"SOLO\"", attesa()},
    };
    for (const Caso& c : casi) {
        apri("INVENTARIO");
        // The odd row arrives as the terminal starts sending its rows.
        zurilink::tEventArg e;
        sim.setOnReceived([&](const ZuriListSim::Received& r) {
            if (r.token != "VaNtUFLD") return;
            sim.setOnReceived({});
            e.InMsg = c.riga;
            // The row is raised on the control itself. The window writes its answer into e, read
            // after the reception: rpNone lets an empty row pass, while rpErr refuses one without
            // a quantity and the reception ends as not completed.
            emit ponte->ZuriConnGui1->RxRecord(e);
        });
        msgs.expect(c.messaggio, mb::OK);
        comando("TXLISTA", [&] { return mostrato(c.messaggio); });
        EXPECT_EQ(e.ResultPkt, c.risposta) << c.riga.toStdString();
        EXPECT_EQ(file(), c.file) << c.riga.toStdString();
    }
}

// No reception has run, so lista.txt does not exist: each destination must show the standard text
// for a missing file and neither type nor count anything.
TEST_P(AndroidBridgeTest, AMissingListIsReportedByEveryDestination) {
    const QString errore = RuntimeError::standard(err::FileNotFound).description();
    for (const QString d : {"INVENTARIO", "ARRIVI", "VENDITE"}) {
        QStringList digitato;
        apri(d);
        ponte->setVendita({[&](const QString& t) { digitato << t; },
                           [&] {
                               digitato << "Invio";
                               return true;
                           },
                           [&](int k) { digitato << QString::number(k); }});
        msgs.expect(errore, mb::OK);
        ponte->findChild<QPushButton*>("cmdAdd")->click();
        EXPECT_TRUE(digitato.isEmpty()) << d.toStdString();
        EXPECT_EQ(contati(), QStringList{}) << d.toStdString();
    }
}

// The terminal's program and version read dark on their pale boxes, whatever
// colour the window gives its other texts.
TEST(AndroidBridge, TheTerminalsProgramReadsDarkOnItsPaleBoxes) {
    const int32_t prima = gColTextOnWindow;
    // White is the hardest text colour to read on a pale box. The setting is global, so it is put
    // back at the end, after the window has gone.
    gColTextOnWindow = 0xFFFFFF;
    {
        frmAndroidBridge w;
        for (const QLabel* l : {w.ZuriConnGui1->lbRemotePgm, w.ZuriConnGui1->lbRemotePgmVer}) {
            const QPalette p = l->palette();
            // Lightness runs from 0 to 255. The text is subtracted from the background, so light
            // text on a dark box would fail too.
            EXPECT_GT(p.color(QPalette::Window).lightness() - p.color(QPalette::WindowText).lightness(), 150)
                << l->objectName().toStdString();
        }
    }
    gColTextOnWindow = prima;
}

TEST(AndroidBridge, InitSetsTheDestinationKeys) {
    struct Caso {
        QString destinazione, cornice, add;
        bool frame, replace;
    };
    // The destination is matched without regard to case. An unknown one, ordini, hides the frame
    // and leaves title and key with texts of their own.
    const std::vector<Caso> casi = {
        {"Inventario", "inventario", "aggiungi quantità in inventario", true, true},
        {"VENDITE", "vendite", "trasferisci a vendite", true, false},
        {"arrivi", "arrivi", "trasferisci ad arrivi", true, false},
        {"ordini", "inventario ", "add", false, false},
    };
    for (const Caso& c : casi) {
        frmAndroidBridge w;
        w.Init(c.destinazione);
        // isVisible is true only inside a window that is shown; before this the frame and the key
        // would look hidden in every case.
        w.show();
        EXPECT_EQ(w.windowTitle(), "Banconova <--> ZuriList");
        EXPECT_EQ(w.lbCalledFrom->text(), c.destinazione);
        EXPECT_EQ(w.frDestinazione->title(), c.cornice) << c.destinazione.toStdString();
        EXPECT_EQ(w.cmdAdd->text(), c.add);
        EXPECT_EQ(w.frDestinazione->isVisible(), c.frame) << c.destinazione.toStdString();
        EXPECT_EQ(w.cmdReplace->isVisible(), c.replace) << c.destinazione.toStdString();
        EXPECT_FALSE(w.tmrStartOp->isActive());
        EXPECT_EQ(w.tmrStartOp->interval(), 10);
        EXPECT_EQ(w.findChild<QWidget*>("ZuriConnGui1"), w.ZuriConnGui1);
    }
}

} // namespace

// Runs the TEST_P cases once on each engine. The two plain TEST cases above do not use the fixture
// and run once.
BN_ON_BOTH_ENGINES(AndroidBridgeTest);

} // namespace bn::test
