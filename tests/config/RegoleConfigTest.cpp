/*
 * Checks the rules behind the configuration pages by calling plain functions on plain structs,
 * without opening a window. Most tests walk a table of cases through one rule and compare its
 * answer: a code, a list of offending controls, a path or a message. The tests on OpzioniTest need
 * the settings fixture, because they save a value and read it back from the store, or work in its
 * data folder. Some of these also touch globals such as gMaxTotale and gCarteMultiuso, so they set
 * a known value first or put the old one back.
 */
#include "config/DatabaseConfig.h"
#include "config/NegozioConfig.h"
#include "config/OpzioniPostazione.h"
#include "config/RegistroConfig.h"
#include "config/RepartiTotali.h"
#include "config/TastiPagine.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StartupSettings.h"
#include "tests/support/SettingsFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace bn {
namespace {

// Position and code must lead back to each other. Position 0 is a real entry, so an unknown or
// empty code is reported as -1 and callers have to test for that before using the result.
TEST(RegoleConfig, RegisterTotalCodesBothWays) {
    struct Caso {
        int posizione;
        const char* codice;
    };
    // From position 9 the code is T followed by the position less 8: 9 gives T1, 11 gives T3 and
    // 17 gives T9.
    const Caso casi[] = {{0, "CONTANTE"},  {2, "CARTACREDITO"},  {5, "BUONOPASTO"},
                         {7, "N.PAG.SSN"}, {8, "N.PAG.FATTURE"}, {9, "T1"},
                         {11, "T3"},       {12, "T4"},           {17, "T9"}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.codice);
        EXPECT_EQ(codiceTotale(c.posizione), QString::fromLatin1(c.codice));
        EXPECT_EQ(posizioneTotale(QString::fromLatin1(c.codice)), c.posizione);
    }
    // The text shown differs from the stored code: position 2 shows "CARTA CREDITO" with a space
    // but is stored as CARTACREDITO, and position 11 shows "TOTALE 3" but is stored as T3.
    EXPECT_EQ(vociTotali().at(2), "CARTA CREDITO");
    EXPECT_EQ(vociTotali().at(11), "TOTALE 3");
    EXPECT_EQ(posizioneTotale("SCONOSCIUTO"), -1);
    EXPECT_EQ(posizioneTotale(""), -1);
}

TEST(RegoleConfig, NumbersOfTheDepartmentAndTotalBoxes) {
    // Reading skips leading blanks, takes a minus sign and stops at the first character that
    // cannot continue a whole number, so "5,5" gives 5. Text that does not start with a number
    // gives 0, which cannot be told apart from a typed zero.
    EXPECT_EQ(numeroAllInizio("  3"), 3);
    EXPECT_EQ(numeroAllInizio("-30"), -30);
    EXPECT_EQ(numeroAllInizio("9100abc"), 9100);
    EXPECT_EQ(numeroAllInizio("abc"), 0);
    EXPECT_EQ(numeroAllInizio("5,5"), 5);
    // The sign is dropped, so "-30" becomes "30", and text without a number becomes "0".
    EXPECT_EQ(giorniNormalizzati("-30"), "30");
    EXPECT_EQ(giorniNormalizzati("trenta"), "0");
    // A value comes back only when the text is shortened, as "100" to "10". Length alone does not
    // decide it: "5,5" also has three characters and gives an empty optional.
    EXPECT_EQ(aliquotaTagliata("100"), std::optional<QString>("10"));
    EXPECT_EQ(aliquotaTagliata("22"), std::nullopt);
    EXPECT_EQ(aliquotaTagliata("5,5"), std::nullopt);
    // Backspace, tab and return pass together with the digits, since a key filter that refused
    // them would block editing and leaving the box. Comma, signs and blanks are refused at the
    // keyboard.
    for (QChar c : QStringLiteral("0123456789.%'\b\t\r"))
        EXPECT_TRUE(carattereNumeroAmmesso(c)) << int(c.unicode());
    for (QChar c : QStringLiteral("a-,+ "))
        EXPECT_FALSE(carattereNumeroAmmesso(c)) << int(c.unicode());
}

TEST(RegoleConfig, DepartmentAndPaymentChecksInOrder) {
    struct Caso {
        const char* nome;
        std::function<void(PaginaRepartiTotali&)> prepara;
        QStringList controlli; // the controls of the problems, in order
        bool blocca;
    };
    // Fills payment row 0 so that it raises no problem. The cases that use it then spoil one
    // field, and the expected list names that field's control alone.
    const auto totaleOk = [](PaginaRepartiTotali& p) {
        p.totali[0] = RigaTotale{"CONTANTI", 0, true, true, "0", "MP01"};
    };
    const Caso casi[] = {
        {"nothing in use", [](PaginaRepartiTotali&) {}, {}, false},
        {"a description with number 0",
         [](PaginaRepartiTotali& p) { p.reparti[1].descrizione = "PANE"; },
         {"txRepRDC_1"},
         true},
        {"number 3 without a description",
         [](PaginaRepartiTotali& p) { p.reparti[2].repRDC = "3"; },
         {"txDesRep_2"},
         true},
        {"a department in use without a VAT code",
         [](PaginaRepartiTotali& p) {
             // Number and description are both given, so the two checks of the cases above pass
             // and the missing VAT code is what remains.
             p.reparti[0].repRDC = "1";
             p.reparti[0].descrizione = "PANE";
         },
         {"cbIva_0"},
         true},
        {"a payment without a register total",
         [](PaginaRepartiTotali& p) { p.totali[3].descrizione = "X"; },
         {"cbTotali_3"},
         true},
        {"a payment without a payment means only warns",
         [&](PaginaRepartiTotali& p) {
             totaleOk(p);
             p.totali[0].mezzoFE.clear();
         },
         {"cbMezzoPagFE_0"},
         false},
        {"a cleared payment description",
         [&](PaginaRepartiTotali& p) {
             // A description made of blanks counts as empty.
             totaleOk(p);
             p.totali[0].descrizione = "  ";
         },
         {"txDesTOT_0"},
         true},
        {"no meal-voucher total", [](PaginaRepartiTotali& p) { p.totaleBuoni = -1; }, {"cbTotali_6"}, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        PaginaRepartiTotali p;
        c.prepara(p);
        // Control names end in the row's index counted from 0, so a problem in reparti[2] is
        // reported on txDesRep_2.
        const QList<ProblemaRiga> pr = controllaRepartiTotali(p);
        QStringList controlli;
        for (const ProblemaRiga& x : pr)
            controlli << x.controllo;
        EXPECT_EQ(controlli, c.controlli);
        // Only the last problem tells whether the save is blocked, and an empty list blocks
        // nothing. The isEmpty() test has to come first, because last() needs a list with at least
        // one entry.
        EXPECT_EQ(!pr.isEmpty() && pr.last().blocca, c.blocca);
    }
}

TEST(RegoleConfig, ElectronicInvoiceChecksInOrder) {
    DatiNegozio d;
    d.feAbilitata = true;
    // Paired by index with the corrections below: correction i cures the problem reported on
    // control i. A new check needs an entry in both, at the same place, and a higher loop bound.
    const QStringList attesi{"txIndirizzoSede", "txCAPSede",       "txComune", "cbProvincia",
                             "cbRegimeFiscale", "txCodiceFiscale", "txCodDest"};
    // The last correction fills pec and not the destination code, yet it cures the problem on
    // txCodDest: either of the two is enough.
    const std::function<void(DatiNegozio&)> correzioni[] = {
        [](DatiNegozio& x) { x.sedeIndirizzo = "Via Roma 1"; },
        [](DatiNegozio& x) { x.sedeCap = "20100"; },
        [](DatiNegozio& x) { x.sedeComune = "Milano"; },
        [](DatiNegozio& x) { x.sedeProvincia = "MI"; },
        [](DatiNegozio& x) { x.regimeFiscale = "RF01"; },
        [](DatiNegozio& x) { x.codiceFiscale = "12345678901"; },
        [](DatiNegozio& x) { x.pec = "negozio@pec.it"; }};
    // One field is cured per turn, so each turn must report the next control in the list. A
    // changed order of checks fails here even if the same fields are still checked.
    for (int i = 0; i < 7; ++i) {
        // ASSERT and not EXPECT, because the optional is dereferenced just below.
        const auto problema = controllaDatiFE(d);
        ASSERT_TRUE(problema) << i;
        EXPECT_EQ(problema->controllo, attesi.at(i));
        correzioni[i](d);
    }
    EXPECT_FALSE(controllaDatiFE(d));
    d.sedeCap = "2010"; // four characters
    EXPECT_EQ(
        controllaDatiFE(d)->avviso,
        QString::fromUtf8("Il CAP della sede legale è necessario per abilitare la fattura elettronica"));
    d.feAbilitata = false; // nothing is checked without the e-invoice
    EXPECT_FALSE(controllaDatiFE(DatiNegozio{}));
    // An empty code is accepted, as are six or seven characters. Blanks at the ends do not count:
    // "  ABCDEFG " is ten characters long and passes as seven.
    for (const char* ok : {"", "ABCDEF", "ABCDEFG", "  ABCDEFG "})
        EXPECT_TRUE(codiceDestinazioneValido(ok)) << ok;
    EXPECT_FALSE(codiceDestinazioneValido("ABCDE"));
    for (const char* ok : {"", "negozio@pec.it"})
        EXPECT_TRUE(pecValida(ok)) << ok;
    // The first has an at sign and a dot and is still refused, so having both is not enough. The
    // second lacks the dot after the at sign, the third lacks the at sign.
    for (const char* ko : {"a@b.it", "negozio@pecit", "negozio.pec.it"})
        EXPECT_FALSE(pecValida(ko)) << ko;
}

TEST(RegoleConfig, PictureNamesStayInsideThePicturesFolder) {
    struct Caso {
        const char* nome;
        // Empty when the name is refused.
        std::optional<QString> file;
    };
    // Backslashes become slashes and a leading "C:\" is dropped, so a full Windows path lands
    // below the pictures folder. The drive is dropped only with its backslash: "C:pane.jpg" is
    // refused. Going up is refused wherever it stands, as in "foto/../../segreto", which goes down
    // one folder and up two and would end beside the pictures folder.
    const Caso casi[] = {
        {"pane.jpg", "/dati/immagini/pane.jpg"},
        {"C:\\foto\\pane.jpg", "/dati/immagini/foto/pane.jpg"},
        {"foto\\pane.jpg", "/dati/immagini/foto/pane.jpg"},
        {"", std::nullopt},
        {"..\\banconova.ini", std::nullopt},
        {"foto/../../segreto", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\\\server\\foto.jpg", std::nullopt},
        {"C:pane.jpg", std::nullopt},
        {"C:\\..\\pane.jpg", std::nullopt},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(fileImmagine("/dati/", QString::fromLatin1(c.nome)), c.file) << c.nome;
}

// "test connessione" that failed names what it tried and what to check.
TEST(RegoleConfig, AFailedConnectionTestSaysWhatItTriedAndWhatToCheck) {
    // In order: mode, model, serial port number, network address and TCP port, the last two as
    // typed.
    struct Caso {
        SceltaRegistro scelta;
        QStringList parti;
    };
    // The model decides which missing item the message asks for: an address for 36, a serial port
    // for 25. Serial ports are named in both ways, and Linux counts from 0, so COM3 is /dev/ttyS2.
    // Blanks typed around an address do not reach the message.
    const Caso casi[] = {
        {{1, 41, 0, " 192.168.1.50 ", "9100"},
         {"Errore di connessione", "all'indirizzo 192.168.1.50, porta 9100", "acceso e in rete"}},
        {{1, 36, 0, "", "9100"}, {"Errore di connessione", "indicare l'indirizzo di rete"}},
        {{1, 25, 3, "", ""}, {"Errore di connessione", "sulla porta COM3 (/dev/ttyS2)", "cavo"}},
        {{1, 25, 0, "", ""}, {"Errore di connessione", "scegliere la porta seriale"}},
        {{1, -1, 0, "", ""}, {"Errore di connessione", "scegliere il tipo di registratore"}},
        {{1, 31, 0, "", ""}, {"Errore di connessione", "programma del registratore"}},
        {{1, 999, 0, "", ""}, {"Errore di connessione con Stampante", "acceso e collegato"}},
    };
    for (const Caso& c : casi) {
        // Only pieces are looked for, so the wording between them may change without breaking the
        // test.
        const QString testo = testoErroreConnessione(c.scelta);
        for (const QString& parte : c.parti)
            EXPECT_TRUE(testo.contains(parte)) << testo.toStdString() << " / " << parte.toStdString();
    }
}

TEST(RegoleConfig, RegisterAppliesOnlyWhenConnectedHereWithWhatTheModelNeeds) {
    struct Caso {
        int modo, modello, porta;
        bool applica;
    };
    // Model 25 stands for the serial ones: it applies with port 3 and not with port 0. The other
    // models listed apply with port 0, but modes 0 and 2 or a model of -1 prevent it even when a
    // port is chosen.
    const Caso casi[] = {
        {1, 25, 3, true}, {1, 25, 0, false}, {1, -1, 3, false}, {0, 25, 3, false}, {2, 25, 3, false},
        {1, 0, 0, true},  {1, 999, 0, true}, {1, 36, 0, true},  {1, 32, 0, true},  {1, 31, 0, true},
    };
    for (const Caso& c : casi) {
        SceltaRegistro s;
        s.modo = c.modo;
        s.modello = c.modello;
        s.porta = c.porta;
        EXPECT_EQ(registroApplicabile(s), c.applica) << c.modo << " " << c.modello << " " << c.porta;
    }
    EXPECT_EQ(elencoModelli().size(), 37u);
    EXPECT_EQ(elencoModelli().at(posizioneModello(998)).didascalia, "ESC/POS"); // the plain receipt printer
    // A model's number is not its place in the list: 32 stands at index 9. Numbers without an
    // entry, such as 4 and 18, give -1, which must not be passed to at().
    EXPECT_EQ(posizioneModello(32), 9);
    EXPECT_EQ(elencoModelli().at(9).didascalia, "DITRON REST");
    EXPECT_EQ(posizioneModello(4), -1);
    EXPECT_EQ(posizioneModello(18), -1);
    EXPECT_EQ(portaTcp(""), std::nullopt);
    // Trailing text is ignored and the result must lie between 1 and 65535. 40000 is tried because
    // it does not fit a signed 16-bit number.
    EXPECT_EQ(portaTcp("9100abc"), 9100);
    EXPECT_EQ(portaTcp("40000"), 40000);
    EXPECT_EQ(portaTcp("65536"), std::nullopt);
    EXPECT_EQ(portaTcp("0"), std::nullopt);
}

class OpzioniTest : public test::SettingsFixture {};

// A chosen folder becomes the data folder when it holds the program's data
// (banconova.ini or the database file), or when a new database is asked for.
TEST_F(OpzioniTest, AFolderIsADataFolderByItsMarker) {
    // Ends with a slash, since file names are appended to it directly.
    const QString cartella = dataFolder() + QStringLiteral("scelta/");
    ASSERT_TRUE(QDir().mkpath(cartella));
    const QString file = cartella + QStringLiteral("Negozio.db");
    struct Caso {
        const char* nome;
        const char* presente; // the file the folder holds, if any
        bool nuovo;
        bool accettata;
    };
    const Caso casi[] = {
        {"empty", nullptr, false, false},
        {"empty, a new database asked for", nullptr, true, true},
        {"the main INI file", "banconova.ini", false, true},
        {"the database file", "Negozio.db", false, true},
        {"another program's file", "altro.ini", false, false},
    };
    for (const Caso& c : casi) {
        // Each case starts from an empty folder. A marker left by an earlier case would make the
        // folder of "altro.ini" acceptable.
        QDir(cartella).removeRecursively();
        QDir().mkpath(cartella);
        if (c.presente) {
            // Opening for writing creates an empty file, so presence alone is what counts. It is
            // closed at the end of this block, before the check.
            QFile f(cartella + QString::fromLatin1(c.presente));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(cartellaDatiAccettabile(cartella, file, c.nuovo), c.accettata) << c.nome;
    }
}

TEST_F(OpzioniTest, MaxTotaleSurvivesARestartInEitherForm) {
    // Either sign can mark the decimals, and a dot before a comma is read as a thousands
    // separator: all three forms are stored as 1500.5.
    for (const char* digitato : {"1.500,50", "1500.50", "1500,5"}) {
        salvaMaxTotale(QString::fromLatin1(digitato));
        EXPECT_EQ(read(cfg::RDC::MaxTotale), "1500.5") << digitato;
        // Emptied first, so that the value compared below has to come from the stored setting and
        // not from what the save left in memory.
        gMaxTotale = Currency();
        LeggiImpostazioniGenerali();
        EXPECT_EQ(gMaxTotale, Currency::fromDouble(1500.5)) << digitato;
    }
}

TEST_F(OpzioniTest, DefaultsWhenNothingIsStoredAndScreenChoice) {
    // Kept because the end of this test changes the global, which outlives it.
    const bool multiuso = gCarteMultiuso;
    // Set to false so that the tick expected for ckScontrinoParlante cannot come from a true left
    // here by other code.
    gScontrinoParlante = false;
    for (const OpzioneCasella& o : catalogoOpzioni()) {
        // Two boxes are ticked by default. Any other is ticked only if it takes its current value
        // and that value is true; the pointer may be null, so it is tested before it is read.
        const bool atteso = o.controllo == u"ckScontrinoParlante" || o.controllo == u"ckCoupon" ||
                            (o.daValoreCorrente && o.valoreCorrente && *o.valoreCorrente);
        EXPECT_EQ(opzioneSpuntata(o), atteso) << o.controllo.toStdString();
    }
    EXPECT_EQ(sceltaSchermo(false, true), 0); // AutoResize 0 with IS4_3 1 shows the fixed size
    EXPECT_EQ(sceltaSchermo(true, true), 1);
    EXPECT_EQ(sceltaSchermo(true, false), 2);
    // Choice 0 clears both flags, so it does not leave the pair AutoResize 0 and IS4_3 1, which
    // also reads as 0.
    salvaSceltaSchermo(0);
    EXPECT_EQ(read(cfg::Global::IS4_3), "0");
    EXPECT_EQ(read(cfg::Global::AutoResize), "0");
    // The multi-use cards follow the box at once.
    for (const OpzioneCasella& o : catalogoOpzioni())
        if (o.controllo == u"ckCarteMultiuso") salvaOpzione(o, false);
    EXPECT_FALSE(gCarteMultiuso);
    EXPECT_EQ(read(cfg::Global::Multiuso), "0");
    // Reached even when a check above fails, because EXPECT does not leave the test.
    gCarteMultiuso = multiuso;
}

TEST_F(OpzioniTest, ReceiptPrinterPortOnlyWhenPresent) {
    // The result is the port's number and not its index in the list: COM10 is at index 1 and gives
    // 10. A stored port that is not present gives 0, and COM1 does not pass for 10.
    EXPECT_EQ(portaSelezionata({"COM1", "COM10"}, "10"), 10);
    EXPECT_EQ(portaSelezionata({"COM1", "COM2", "COM3", "COM4"}, "10"), 0);
    EXPECT_EQ(portaSelezionata({}, "0"), 0);
    EXPECT_EQ(numeroPorta("COM10"), 10);
}

} // namespace
} // namespace bn
