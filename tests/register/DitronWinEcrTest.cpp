/*
 * Tests a driver that talks to its register through files: it writes a command script into a
 * shared folder, and a simulated service takes the script and answers with other files. The plain
 * tests check the functions that build script lines and read the journal; the fixture tests
 * compare whole scripts with golden files or line lists and plant faults in the service. Settings
 * are written before avvia() builds the driver. The connection check made there already sends a
 * script, so a test that counts scripts clears the simulator first.
 */
#include "register/drivers/ditron/DitronWinEcr.h"

#include "tests/register/DriverClock.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/printers/DitronWinEcrServiceSim.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <functional>

namespace bn::test {
namespace {

using namespace winecr;
using G = DitronWinEcrServiceSim::Guasto;

// This is the shared folder under the service's name for it. The simulator is given both this and
// programFolder(), so that it can find the files a script names.
const QString kServizio = QStringLiteral("C:\\Tillbox2");

QByteArray golden(const QString& name) {
    QFile f(QStringLiteral(BN_REGISTER_GOLDEN "/ditron_winecr/") + name);
    // A missing file gives a marker and not an empty array, because ultimo() is empty when no
    // script was sent and the two would then match. The bytes are read unchanged, so line ends
    // count in the comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing golden file>");
}

Currency euro(double v) {
    return Currency::fromDouble(v);
}

// The journal of 5 March 2026 as the register gives it back: two documents
// numbered 7 in closures 11 and 12, rows, a discount, a rate without VAT.
QStringList giornale() {
    const QString e = QStringLiteral("\x1b|");
    const auto inizio = [&] {
        return e + QStringLiteral("1C") + e + QStringLiteral("2CDOCUMENTO COMMERCIALE");
    };
    // The number comes after the rows it belongs to. A reader learns only at the end of a document
    // whether the rows gathered so far are the wanted ones.
    const auto numero = [&](const char* n) {
        return e + QStringLiteral("1C") + e + QStringLiteral("2CDOCUMENTO N. ") + QString::fromLatin1(n);
    };
    // The last field carries the VAT rate and the amount together, written the Italian way:
    // 1.234,56 is one thousand two hundred and thirty-four and 56 cents.
    const auto riga = [&](const char* descr, const char* campo) {
        return e + QStringLiteral("1A") + e + QStringLiteral("2B") + e + QStringLiteral("3D") +
               QString::fromLatin1(descr) + e + QStringLiteral("4D") + e + QString::fromLatin1(campo);
    };
    return {inizio(),
            riga("VINO", "x10%       9,00"),
            numero("0011-0007"),
            inizio(),
            riga("PANE", "x10%       5,00"),
            riga("L'ACQUA", "x22%   1.234,56"),
            riga("SCONTO", "x10%      -0,50"),
            riga("LIBRO", "x4%       0,50"),
            numero("0012-0007"),
            inizio(),
            riga("LATTE", "x10%       1,00"),
            numero("0012-0008")};
}
// No line has a rate of 4 %, which leaves the journal's LIBRO row without a VAT code and so
// without a department.
const QStringList kIva = {QStringLiteral("CODICE: 1,ALIQ: 10.00"), QStringLiteral("CODICE: 2,ALIQ: 22.00"),
                          QStringLiteral("CODICE: 3,ALIQ: 0.00")};
// The last field ties a department to a VAT code. Departments 3 and 6 share code 1, so the choice
// between them can be checked.
const QStringList kReparti = {QStringLiteral("REPARTO 3,a,b,c,IVA: 1"),
                              QStringLiteral("REPARTO 5,a,b,c,IVA: 2"),
                              QStringLiteral("REPARTO 6,a,b,c,IVA: 1")};

// The register's wait window while it is up.
QWidget* finestraAttesa() {
    // Hidden top-level widgets are listed too, so a null result means that the window has been
    // destroyed and not merely hidden.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmWaitChiusuraFiscale")) return w;
    return nullptr;
}

class DitronWinEcrTest : public RegisterFixture {
protected:
    void SetUp() override {
        RegisterFixture::SetUp();
        // A fatal failure in the base class only leaves its own SetUp(), so it has to be asked for
        // here before going on.
        if (HasFatalFailure()) return;
        gMAXTEXTLEN = 30;
        gRTAbilitato = 0;
        gChiusuraDaFare = 0;
        gResoInCorso = gAnnulloInCorso = false;
        tillbox(QStringLiteral("31"), QStringLiteral("SERVICE_FOLDER"), kServizio);
    }
    void TearDown() override {
        // The driver goes first, while the service and the folder it uses are still there.
        d.reset();
        servizio.reset();
        gRTAbilitato = 0;
        gModoRT = false;
        gResoInCorso = gAnnulloInCorso = false;
        // The callback set in AWaitingCommandFile refers to a local counter of that test and must
        // not be kept beyond it.
        DITRON_WinECR::impostaFineProgramma({});
        RegisterFixture::TearDown();
    }
    QString disco() const { return programFolder() + QStringLiteral("disco.txt"); }
    // The service on the shared folder, then the driver, checked as the
    // front checks it after creating it.
    DITRON_WinECR& avvia() {
        // A service already in place is kept. A test can thus install one with other paths
        // beforehand, or call avvia() again to build a new driver on changed settings.
        if (!servizio)
            servizio = std::make_unique<DitronWinEcrServiceSim>(disco(), programFolder(), kServizio);
        d = std::make_unique<DITRON_WinECR>();
        d->VerificaRegistratoreConnesso();
        return *d;
    }
    QByteArray ultimo() const {
        const auto s = servizio->script();
        // An empty array means that no script has been taken since the last reset.
        return s.isEmpty() ? QByteArray() : s.last();
    }
    // A script ends in a blank line, so the split leaves two empty strings at the end of each
    // expected list.
    QStringList righe() const { return QString::fromLatin1(ultimo()).split(QStringLiteral("\r\n")); }
    int32_t riga(float q, double prezzo, int16_t rep, const char* descr, double valore = 0,
                 float sconto = 0) {
        // As in the serial tests, what the driver writes back into its arguments is dropped here.
        Currency p = euro(prezzo), v = euro(valore);
        QString t = QString::fromLatin1(descr);
        return d->InviaRiga(q, p, rep, t, v, sconto);
    }
    int32_t paga(double importo, const char* tipo, int16_t numero = 0) {
        Currency i = euro(importo);
        QString t = QString::fromLatin1(tipo);
        return d->InviaTotale(i, t, numero);
    }
    int32_t apri(const char* lotteria = "") {
        int32_t n = 0;
        QString l = QString::fromLatin1(lotteria);
        return d->InviaAperturaScontrino(n, l);
    }
    int32_t chiudi() {
        int32_t n = 0;
        return d->InviaChiusuraScontrino(n);
    }

    // As a member the quick pace covers SetUp(), the connection check in avvia() and TearDown() as
    // well as the test body.
    RitmoRapidoGuard ritmo;
    std::unique_ptr<DitronWinEcrServiceSim> servizio;
    std::unique_ptr<DITRON_WinECR> d;
};

TEST(DitronWinEcrScript, NumbersAndQuotes) {
    // Prices have a point, two decimals and no thousands mark, whatever the Italian form on
    // screen. Half a cent goes up to 0.01.
    const struct {
        Currency prezzo;
        const char* atteso;
    } prezzi[] = {{euro(12.5), "12.50"},
                  {euro(-3), "-3.00"},
                  {euro(1234.5), "1234.50"},
                  {euro(0.005), "0.01"},
                  {euro(0), "0.00"}};
    for (const auto& c : prezzi)
        EXPECT_EQ(PriceToStr(c.prezzo), QLatin1String(c.atteso));
    // Quantities lose their trailing zeros, so 2 does not become 2.00, and the sign is kept;
    // taking it off for a return is left to the row.
    const struct {
        float qta;
        const char* atteso;
    } quantita[] = {{1.5f, "1.5"}, {2, "2"}, {0.5f, "0.5"}, {0.25f, "0.25"}, {-2, "-2"}};
    for (const auto& c : quantita)
        EXPECT_EQ(QtaToStr(c.qta), QLatin1String(c.atteso));
    // Every apostrophe is doubled, also one beside another: two become four. A single one would
    // end the quoted text in the script.
    const struct {
        const char* testo;
        const char* atteso;
    } apici[] = {{"L'ACQUA", "L''ACQUA"}, {"''", "''''"}, {"", ""}, {"PANE", "PANE"}};
    for (const auto& c : apici)
        EXPECT_EQ(RaddoppiaApici(QString::fromLatin1(c.testo)), QLatin1String(c.atteso));
}

TEST(DitronWinEcrScript, RowDiscountSubtotalAndPaymentLines) {
    const struct {
        // A quantity of 1 is left out, while 0 is written. A negative one is written without its
        // sign and marked reso at the end of the row.
        float qta;
        double prezzo;
        int16_t reparto;
        const char* descr;
        // A positive amount is a discount and a negative one a surcharge with another command; in
        // both the number is written without sign. The percentage follows the same rule with perca
        // and percb.
        double valore;
        // On a row, amount and percentage can stand together, the amount first: 1.00 and 10 % give
        // two lines.
        float sconto;
        const char* atteso;
    } righe[] = {
        {1, 2.5, 3, "PANE", 0, 0, "vend rep= 3, pre=2.50, des='PANE'\r\n"},
        {0, 2.5, 3, "PANE", 0, 0, "vend rep= 3, pre=2.50, qty=0, des='PANE'\r\n"},
        {-2, 2.5, 3, "PANE", 0, 0, "vend rep= 3, pre=2.50, qty=2, des='PANE', reso\r\n"},
        {1.5f, 2, 1, "", 0, 0, "vend rep= 1, pre=2.00, qty=1.5\r\n"},
        {1, 2, 1, "L'ACQUA", 1.5, 0, "vend rep= 1, pre=2.00, des='L''ACQUA'\r\nSconto val=1.50\r\n"},
        {1, 2, 1, "X", -1.5, 0, "vend rep= 1, pre=2.00, des='X'\r\ninp num = 1.50, term = TSPIU\r\n"},
        {1, 2, 1, "X", 0, 10, "vend rep= 1, pre=2.00, des='X'\r\nperca aliq=10.00\r\n"},
        {1, 2, 1, "X", 0, -5, "vend rep= 1, pre=2.00, des='X'\r\npercb aliq=5.00\r\n"},
        {1, 2, 1, "X", 1, 10, "vend rep= 1, pre=2.00, des='X'\r\nSconto val=1.00\r\nperca aliq=10.00\r\n"},
    };
    for (const auto& c : righe)
        EXPECT_EQ(rigaVendita(c.qta, euro(c.prezzo), c.reparto, QString::fromLatin1(c.descr)) +
                      righeScontoRiga(euro(c.valore), c.sconto),
                  QLatin1String(c.atteso));

    // At the subtotal an amount pushes the percentage out: 2.00 with 10 % writes only the 2.00.
    // Discounts stand before SUBT on the same line, while a surcharge by amount follows on a line
    // of its own.
    const struct {
        double valore;
        float sconto;
        const char* atteso;
    } subtotali[] = {
        {2, 10, "Sconto val=2.00,SUBT\r\n"},
        {0, 0, "SUBT\r\n"},
        {-2, 0, "SUBT\r\ninp num=2.00, term=TSPIU\r\n"},
        {0, 10, "perca aliq=10.00, descr='Sconto 10.00%',SUBT\r\n"},
        {0, -5, "percb aliq=5.00, descr='Maggioraz. 5.00%',SUBT\r\n"},
    };
    for (const auto& c : subtotali)
        EXPECT_EQ(righeSubtotale(euro(c.valore), c.sconto), QLatin1String(c.atteso));

    // The map has to be loaded before a payment line is built, since it turns the payment kinds
    // into totals: C gives 1, A gives 3, B gives 5 and N gives 2.
    MappaTotalizzatori(31, QStringLiteral("CONTANTE:1|ASSEGNI:3|BANCOMAT:5|CARTE:5|NONPAGATO:2"));
    const struct {
        double importo;
        const char* tipo;
        // A number can override the kind: C with 2 goes to total 2, and 4 serves even without a
        // kind. C with 7 falls back to total 1. A blank follows the equals sign only where the
        // kind was found in the map, and the comparison is exact to that blank.
        int16_t numero;
        // On total 2, the unpaid one in the map, this flag drops the amount: with 10.00 the line
        // is just t=2, and with the flag off it carries imp=10.00.
        bool creditoFull;
        const char* atteso;
    } pagamenti[] = {
        {10, "C", 0, true, "chius t= 1,imp=10.00\r\n"},
        {0, "C", 0, true, "chius t= 1\r\n"},
        {10, "N", 0, true, "chius t= 2\r\n"},
        {10, "c", 0, true, "chius t=1,imp=10.00\r\n"},
        {10, "A", 0, true, "chius t= 3,imp=10.00\r\n"},
        {10, "B", 0, true, "chius t= 5,imp=10.00\r\n"},
        {10, "CM", 0, true, "chius t=1,imp=10.00\r\n"},
        {10, "C", 7, true, "chius t=1,imp=10.00\r\n"},
        {10, "C", 2, true, "chius t=2\r\n"},
        {10, "C", 2, false, "chius t=2,imp=10.00\r\n"},
        {10, "", 4, true, "chius t=4,imp=10.00\r\n"},
    };
    for (const auto& c : pagamenti)
        EXPECT_EQ(rigaPagamento(euro(c.importo), QString::fromLatin1(c.tipo), c.numero, c.creditoFull),
                  QLatin1String(c.atteso))
            << c.tipo << " " << c.numero;
}

TEST(DitronWinEcrScript, TheJournalGivesTheRowsOfTheDocument) {
    auto iva = leggiIva(kIva);
    ASSERT_TRUE(iva);
    // The departments are written into the table that leggiIva() returned, so this step must come
    // before a document is looked up.
    ASSERT_TRUE(assegnaReparti(*iva, kReparti));
    EXPECT_EQ(iva->value(0).reparto, 3); // the first department of its code
    EXPECT_EQ(iva->value(1).reparto, 5);
    EXPECT_EQ(iva->value(2).reparto, 0);

    // The number 7 occurs in two closures, so only the pair of closure 12 and number 7 picks the
    // right document.
    const auto doc = cercaDocumento(giornale(), *iva, 12, 7);
    ASSERT_TRUE(doc);
    // Four rows stand before number 0012-0007, but the SCONTO row does not become a row of its
    // own.
    ASSERT_EQ(doc->size(), 3);
    EXPECT_EQ((*doc)[0].descrizione, QStringLiteral("PANE"));
    EXPECT_EQ((*doc)[0].reparto, 3);
    // The apostrophe comes back already doubled, ready to be put into a script; doubling it again
    // would change the text.
    EXPECT_EQ((*doc)[1].descrizione, QStringLiteral("L''ACQUA"));
    EXPECT_EQ((*doc)[1].importo, euro(1234.56));
    EXPECT_EQ((*doc)[1].reparto, 5);
    EXPECT_EQ((*doc)[2].reparto, 0); // 4 % has no VAT code
    EXPECT_EQ(cercaDocumento(giornale(), *iva, 11, 7)->value(0).descrizione, QStringLiteral("VINO"));
    // A document that is not in the journal gives an empty result and not an empty list of rows.
    EXPECT_FALSE(cercaDocumento(giornale(), *iva, 13, 7));

    // Files a void cannot read: nothing rather than a failure.
    EXPECT_FALSE(leggiIva({QStringLiteral("CODICE: x,ALIQ: 10")}));
    EXPECT_FALSE(leggiIva({QStringLiteral("CODICE: 1")}));
    auto altra = leggiIva(kIva);
    // A department line without its VAT field makes the whole assignment fail instead of being
    // passed over.
    EXPECT_FALSE(assegnaReparti(*altra, {QStringLiteral("REPARTO 3,a")}));
}

TEST_F(DitronWinEcrTest, ScriptsMatchTheGoldenFiles) {
    avvia();
    EXPECT_EQ(ultimo(), golden(QStringLiteral("connessione.txt")));
    // This is set after the connection check, whose script was compared just before, and holds for
    // all the scripts below.
    gModoRT = true;
    const struct {
        const char* nome;
        // Each entry answers 0 for success. GetSerialNo() returns text, so an empty text is turned
        // into 1.
        std::function<int32_t()> invia;
    } casi[] = {
        {"matricola.txt", [&] { return d->GetSerialNo().isEmpty() ? 1 : 0; }},
        {"scontrino.txt",
         [&] {
             // Opening, row and payment only prepare the script. The service gets it in one piece
             // at the closing, so the last script holds the whole receipt.
             apri();
             riga(2, 2.5, 1, "PANE");
             paga(5, "C");
             return chiudi();
         }},
        {"lotteria.txt",
         [&] {
             apri(" ABC ");
             riga(1, 1, 2, "LATTE");
             QString m1 = QStringLiteral("LATTE"), m2 = QStringLiteral("1,00");
             int16_t dd = 3;
             // The display text is sent while the receipt is open and becomes one more line of the
             // same script.
             d->Display(m1, m2, dd);
             paga(0, "C");
             return chiudi();
         }},
        {"cassetto.txt", [&] { return d->InviaAperturaCassetto(); }},
        {"intestazione.txt",
         [&] {
             QStringList r = {QStringLiteral("NEGOZIO ROSSI"), QString()};
             return d->InviaIntestazione(r);
         }},
        {"chiusura.txt", [&] { return d->InviaChiusuraFiscale(); }},
        {"rapporto_totali.txt", [&] { return d->InviaRapportoTotali(); }},
        {"dgfe.txt",
         [&] {
             int32_t t = 0, a = 0, b = 0;
             QDateTime da(QDate(2026, 3, 1), QTime()), al(QDate(2026, 3, 31), QTime());
             return d->StampaDGFE(t, da, al, a, b);
         }},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.invia(), 0);
        // Only the last script is looked at, so an operation that sends several would have just
        // its final one compared.
        EXPECT_EQ(ultimo(), golden(QString::fromLatin1(c.nome)));
    }
}

TEST_F(DitronWinEcrTest, ClosureByMode) {
    const struct {
        // The mode is read without regard to case. An unknown word acts like CLOSETHENSEND with
        // sending off: the first script alone.
        const char* modo;
        // In the CLOSETHENSEND mode this decides whether the second script follows the first.
        const char* invia;
        const char* tipo;
        // The golden files stand in the order they are sent. NONE has none: the operator is told
        // to close by hand and the call still gives 0.
        QStringList file;
    } casi[] = {
        {"CLOSEANDSEND", "1", "1", {"chiusura.txt"}},
        {"onlyclose", "1", "2", {"chiusura_onlyclose.txt"}},
        {"CLOSETHENSEND", "1", "5", {"chiusura_closethensend_1.txt", "chiusura_closethensend_2.txt"}},
        {"CLOSETHENSEND", "0", "1", {"chiusura_closethensend_1.txt"}},
        {"qualsiasi", "0", "0", {"chiusura_closethensend_1.txt"}},
        {"NONE", "1", "1", {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.modo);
        tillbox(QStringLiteral("31"), QStringLiteral("FISCCLOSEMODE"), QString::fromLatin1(c.modo));
        tillbox(QStringLiteral("31"), QStringLiteral("INVIA_CHIUSURE"), QString::fromLatin1(c.invia));
        tillbox(QStringLiteral("31"), QStringLiteral("CHIUSURA_G"), QString::fromLatin1(c.tipo));
        avvia();
        // The connection check in avvia() has left a script in the list, which would otherwise
        // come first in the comparison below.
        servizio->azzera();
        if (c.file.isEmpty()) msgs.expect(QStringLiteral("Effettuare manualmente"), mb::OK);
        EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
        QList<QByteArray> attesi;
        for (const QString& f : c.file)
            attesi << golden(f);
        // The whole list is compared, so one script too many fails as well.
        EXPECT_EQ(servizio->script(), attesi);
    }
    // A first script that fails sends no second one.
    servizio->azzera();
    // INVIA_CHIUSURE is still 1 from the last round, so a second script would be due here if the
    // first one had gone through.
    tillbox(QStringLiteral("31"), QStringLiteral("FISCCLOSEMODE"), QStringLiteral("CLOSETHENSEND"));
    avvia();
    servizio->azzera();
    servizio->guasta({G::FileErrore, 1, QStringLiteral("CHIUSURA NON ESEGUITA"), 0, {}});
    msgs.expect(QStringLiteral("CHIUSURA NON ESEGUITA"), mb::OK);
    EXPECT_EQ(d->InviaChiusuraFiscale(), 1);
    EXPECT_EQ(servizio->script().size(), 1);
}

TEST_F(DitronWinEcrTest, TextsCannotAddCommands) {
    avvia();
    apri();
    // A line break inside a text would start a new line in the script, and the service would read
    // the rest as a command. The break is taken out and the two parts are joined, so PANE and
    // CHIAVE Z stay one quoted description.
    EXPECT_EQ(riga(1, 1, 1, "PANE\r\nCHIAVE Z"), 0);
    QString testo = QStringLiteral("GRAZIE\nCHIAVE Z");
    d->InviaTesto(testo);
    QString cf = QStringLiteral("RSS'MRA\r\nCHIAVE Z");
    d->InviaCodiceFiscale(cf);
    // A lone carriage return must go as well as the pair and the lone line feed tried above.
    QString m1 = QStringLiteral("A\rCHIAVE Z"), m2;
    int16_t dd = 1;
    d->Display(m1, m2, dd);
    QString cortesia = QStringLiteral("ARRIVEDERCI\r\nCHIAVE Z");
    // The courtesy text is handed over before the payment but held back: alleg ON comes before the
    // payment line, and the text itself after the line that closes the receipt.
    d->InviaVarCourtesy(cortesia);
    paga(1, "C");
    EXPECT_EQ(chiudi(), 0);
    // The complete script is compared, so a stray CHIAVE Z on a line of its own could not pass
    // unnoticed.
    EXPECT_EQ(
        righe(),
        (QStringList{"CLEAR", "CHIAVE REG", "inp term = TSAPRITRA", "INP TERM=TSCODFIS",
                     "INP ALFA='RSS''MRACHIAVE Z', TERM=49", "vend rep= 1, pre=1.00, des='PANECHIAVE Z'",
                     "prmsg riga='GRAZIECHIAVE Z'", "VIS OPE1='ACHIAVE Z', OPE2='', CLI1='', CLI2=''",
                     "alleg ON", "chius t= 1,imp=1.00", "inp term = TSCHIUTRA",
                     "alleg riga='ARRIVEDERCICHIAVE Z'", "alleg fine", "", ""}));
}

TEST_F(DitronWinEcrTest, RowsOutsideAReceiptAreRefused) {
    avvia();
    // Without an open document a row answers 1. The same holds below inside a non-fiscal one, so a
    // sale row needs a fiscal receipt that has been opened.
    EXPECT_EQ(riga(1, 1, 1, "PANE"), 1);
    int32_t n = 0;
    d->InviaAperturaScontrinoNF(n);
    EXPECT_EQ(riga(1, 1, 1, "PANE"), 1);
}

TEST_F(DitronWinEcrTest, NonFiscalDocumentAndWhatWaitsForAnOpenDocument) {
    tillbox(QStringLiteral("31"), QStringLiteral("TAGLIO_CARTA"), QStringLiteral("1"));
    avvia();
    int32_t n = 0;
    d->InviaAperturaScontrinoNF(n);
    QString testo = QStringLiteral("GRAZIE"), tipo = QStringLiteral("EAN13"),
            codice = QStringLiteral("8001234567890");
    d->InviaTesto(testo);
    int16_t altezza = 2;
    // With the plain text switched off, the barcode line ends in NASCONDITESTO=1.
    bool inChiaro = false;
    EXPECT_EQ(d->InviaBarcodeEx(tipo, altezza, inChiaro, codice), 0);
    QString upca = QStringLiteral("UPCA");
    // The refused barcode type and the refused courtesy text both answer 300 and add nothing, as
    // the script compared below shows.
    EXPECT_EQ(d->InviaBarcodeEx(upca, altezza, inChiaro, codice), 300);
    QStringList cortesia;
    EXPECT_EQ(d->InviaCourtesy(cortesia), 300);
    EXPECT_EQ(d->InviaChiusuraScontrinoNF(n), 0);
    EXPECT_EQ(righe(), (QStringList{"CLEAR", "CHIAVE REG", "nofis apri, solosco", "nofis riga='GRAZIE'",
                                    "nofis riga='8001234567890', barcode=1, NASCONDITESTO=1", "nofis opz=17",
                                    "nofis chiudi", "", ""}));

    // While a receipt is prepared: no connection check, no journal print,
    // and the drawer joins the receipt.
    apri();
    // The count is taken with the receipt open; the three calls that follow must leave it as it
    // is.
    const qsizetype presi = servizio->script().size();
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    int32_t t = 0, a = 0, b = 0;
    QDateTime da = Clock::now(), al = Clock::now();
    EXPECT_EQ(d->StampaDGFE(t, da, al, a, b), DITRON_WinECR::kDocumentoAperto);
    EXPECT_EQ(d->InviaAperturaCassetto(), 0);
    EXPECT_EQ(servizio->script().size(), presi);
    // The receipt is still the document in preparation, so none of those calls has ended or
    // replaced it.
    EXPECT_EQ(d->statoComandi(), Scontrino);
}

TEST_F(DitronWinEcrTest, TheExchangeWithTheService) {
    avvia();
    // The service's error file: its text shown, result 1, nothing left prepared.
    servizio->guasta({G::FileErrore, 1, QStringLiteral("ERRORE 12\r\nCARTA"), 0, {}});
    // The message has to be announced before the call that shows it. It carries the text of the
    // error file, line breaks included.
    msgs.expect(QStringLiteral("Errore \r\nERRORE 12\r\nCARTA\r\n"), mb::OK);
    EXPECT_EQ(d->InviaAperturaCassetto(), 1);
    EXPECT_EQ(d->statoComandi(), 0);

    // The next send archives the error file with its script, named on the clock.
    const QDateTime adesso = Clock::now();
    EXPECT_EQ(d->InviaAperturaCassetto(), 0);
    const QString quando = adesso.toString(QStringLiteral("yyyyMMddHHmmss"));
    EXPECT_TRUE(
        QFile::exists(programFolder() + QStringLiteral("disco.err_") + quando + QStringLiteral(".txt")))
        << QDir(programFolder()).entryList().join(u' ').toStdString();
    EXPECT_TRUE(QFile::exists(disco() + QStringLiteral("_") + quando + QStringLiteral(".txt")));
    EXPECT_FALSE(QFile::exists(programFolder() + QStringLiteral("disco.err")));

    // Silence: 60 after DITRONTIMEOUT, the file withdrawn so it never prints later.
    servizio->guasta({G::Assente, -1, {}, 0, {}});
    const QDateTime prima = Clock::now();
    EXPECT_EQ(d->InviaAperturaCassetto(), 60);
    // The wait may fall up to a second short of thirty and run a tenth of a second over.
    EXPECT_GE(prima.msecsTo(Clock::now()), 29000);
    EXPECT_LE(prima.msecsTo(Clock::now()), 30100);
    EXPECT_FALSE(QFile::exists(disco()));
    // The command file is moved aside under another name instead of just vanishing, and the driver
    // can tell that name.
    EXPECT_TRUE(QFile::exists(d->fileRitirato()));
    // The fault was set with -1 and would otherwise keep the service silent for the rest of the
    // test.
    servizio->azzera();

    // A stale answer file is never read as the new answer.
    QFile vecchio(programFolder() + QStringLiteral("MATRICOLA.TXT"));
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("VECCHIA\r\n");
    vecchio.close();
    // Here the service takes the script but writes no answer file. An empty serial number
    // therefore shows that the old MATRICOLA.TXT was not read in its place.
    servizio->guasta({G::SenzaRisposta, 1, {}, 0, {}});
    EXPECT_EQ(d->GetSerialNo(), QString());
    EXPECT_EQ(d->matricola(), DITRON_WinECR::kSenzaMatricola); // MATRICOLART's default
    // The answer is returned as the file holds it, with its line end, while matricola() keeps the
    // trimmed number.
    EXPECT_EQ(d->GetSerialNo(), QStringLiteral("96DTR012345\r\n"));
    EXPECT_EQ(d->matricola(), QStringLiteral("96DTR012345"));
    // The request is compared with its case: MAT is answered, and mat is not supported.
    QString mat = QStringLiteral("MAT"), lower = QStringLiteral("mat");
    EXPECT_EQ(d->Query(mat), QStringLiteral("MAT: 96DTR012345\r\n"));
    EXPECT_EQ(d->Query(lower), QStringLiteral("mat: ERR NOT_SUPPORTED"));

    // A slow service still answers within the time.
    servizio->guasta({G::Lento, 1, {}, 20, {}});
    EXPECT_EQ(d->InviaAperturaCassetto(), 0);
    EXPECT_TRUE(d->IsRT());
    // The state is asked of the service at each call, so the change shows without building a new
    // driver.
    servizio->impostaStatoRT(7);
    EXPECT_FALSE(d->IsRT());
}

TEST_F(DitronWinEcrTest, AWaitingCommandFile) {
    // A file left waiting, made whole before the service can look at it.
    const auto pendente = [this] {
        QFile f(disco() + QStringLiteral(".prima"));
        // An ASSERT here leaves only the lambda, so the test itself goes on after a failure.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CLEAR\r\nCHIAVE REG\r\n");
        f.close();
        ASSERT_TRUE(f.rename(disco()));
    };
    int fine = 0;
    DITRON_WinECR::impostaFineProgramma([&] { ++fine; });
    avvia();
    servizio->azzera();
    const struct {
        int risposta;
        int32_t esito;
        int fine;
        // Yes and No both end in 0 with one script taken. Cancel answers 1, runs the
        // end-of-program callback once and lets nothing be taken.
        int presi; // scripts the service took after the answer
    } casi[] = {{mb::Yes, 0, 0, 1}, {mb::No, 0, 0, 1}, {mb::Cancel, 1, 1, 0}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.risposta);
        // The last field ties the fault to a file that holds CHIAVE REG, so the service leaves the
        // planted file alone until the driver finds it.
        servizio->guasta({G::Assente, 1, {}, 0, QStringLiteral("CHIAVE REG")});
        pendente();
        // The counter is set back each round, since only the Cancel round may raise it.
        fine = 0;
        msgs.expect(QStringLiteral("Esiste un precedente file scontrino da mandare a Ditron."), c.risposta);
        EXPECT_EQ(d->InviaAperturaCassetto(), c.esito);
        EXPECT_EQ(fine, c.fine);
        EXPECT_EQ(servizio->script().size(), c.presi);
        // Gone before the cue is cleared, or the service takes it meanwhile.
        QFile::remove(disco());
        servizio->azzera();
    }
    // The connection check deletes it without a question.
    servizio->guasta({G::Assente, 1, {}, 0, QStringLiteral("CHIAVE REG")});
    pendente();
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    // Only the check's own script has arrived, so the waiting file was never passed on to the
    // service.
    EXPECT_EQ(servizio->script(), QList<QByteArray>{golden(QStringLiteral("connessione.txt"))});
}

TEST_F(DitronWinEcrTest, AFileThatCannotBeWritten) {
    tillbox(QStringLiteral("31"), QStringLiteral("FILEDITRON"),
            programFolder() + QStringLiteral("manca/disco.txt"));
    DITRON_WinECR driver;
    // Yes makes the driver try again, which fails and asks a second time; No gives up with 1. That
    // is why exactly two messages are shown.
    msgs.expect(QStringLiteral("Errore creando il file per Ditron Win ECR"), mb::Yes);
    msgs.expect(QStringLiteral("Errore creando il file per Ditron Win ECR"), mb::No);
    EXPECT_EQ(driver.InviaAperturaCassetto(), 1);
    EXPECT_EQ(msgs.shown().size(), 2);
    // The drawer command that could not be written is not kept for a later script.
    EXPECT_EQ(driver.statoComandi(), 0);
}

TEST_F(DitronWinEcrTest, UpperCaseTxtNamesTheErrorFileAsTheCommandFile) {
    tillbox(QStringLiteral("31"), QStringLiteral("FILEDITRON"),
            programFolder() + QStringLiteral("DISCO.TXT"));
    // The service is made here because avvia() would otherwise build one that watches disco.txt in
    // lower case.
    servizio = std::make_unique<DitronWinEcrServiceSim>(programFolder() + QStringLiteral("DISCO.TXT"),
                                                        programFolder(), kServizio);
    avvia();
    EXPECT_EQ(d->impostazioni().fileErrore, d->impostazioni().fileComandi);
    // Even with one name for both files, the connection check reaches the service as a single
    // script.
    EXPECT_EQ(servizio->script().size(), 1);
}

TEST_F(DitronWinEcrTest, VoidsAndReturns) {
    gModoRT = true;
    avvia();
    // The tables stand for the files a void asks the service for: VAT rates, departments and the
    // journal. They must be in place before the void starts.
    servizio->impostaTabelle(kIva, kReparti, giornale());
    QDateTime data(QDate(2026, 3, 5), QTime());
    // Closure 12 with number 7 is the second document of the journal, the one that has three rows.
    int16_t numero = 7, chiusura = 12;
    Currency importo;
    QString loc;
    servizio->azzera();
    EXPECT_EQ(d->AnnullaDocumento(data, numero, chiusura, importo, loc), 0);
    QByteArray tutto;
    // A void sends several scripts, first to fetch the tables and then to act on them. They are
    // joined in the order taken, so the golden file fixes that order too.
    for (const QByteArray& s : servizio->script())
        tutto += s;
    EXPECT_EQ(tutto, golden(QStringLiteral("annullo.txt")));

    // Every failing path leaves the wait window gone and answers a code.
    const struct {
        const char* caso;
        std::function<void()> prepara;
        int32_t esito;
    } guasti[] = {
        {"not in the journal", [&] { chiusura = 13; }, 1},
        {"no VAT table",
         [&] {
             // Only the first script goes without its answer, and the first file a void needs is
             // the VAT table.
             servizio->guasta({G::SenzaRisposta, 1, {}, 0, {}});
         },
         1},
        {"a VAT line without its fields",
         [&] { servizio->impostaTabelle({QStringLiteral("CODICE")}, kReparti, giornale()); }, 1},
        {"the service silent",
         [&] {
             // The service takes nothing at all here, so the void ends with the 60 of a timeout
             // and not with the 1 of a bad answer.
             servizio->guasta({G::Assente, -1, {}, 0, {}});
         },
         60},
    };
    for (const auto& g : guasti) {
        SCOPED_TRACE(g.caso);
        // The cases change shared values, the closure number and the tables, so both are put back
        // before each round.
        chiusura = 12;
        servizio->azzera();
        servizio->impostaTabelle(kIva, kReparti, giornale());
        // This runs after the resets, which would otherwise undo what the case has set up.
        g.prepara();
        EXPECT_EQ(d->AnnullaDocumento(data, numero, chiusura, importo, loc), g.esito);
        EXPECT_EQ(finestraAttesa(), nullptr);
        servizio->azzera();
    }

    // A return of another register's document, an error on the way: the
    // operator is told to check and the return counts as done.
    servizio->azzera();
    loc = QStringLiteral("99DTR'0001");
    // The apostrophe in the foreign serial number is there to be doubled, as in any other quoted
    // text of a script.
    EXPECT_EQ(d->InviaAperturaPraticaReso(data, numero, chiusura, loc), 0);
    EXPECT_TRUE(gResoInCorso);
    riga(-1, 5, 3, "PANE");
    // In a return the payment leaves no amount in the script; the document ends with a bare CHIUS.
    paga(5, "C");
    servizio->guasta({G::FileErrore, 1, QStringLiteral("RESO"), 0, {}});
    msgs.expect(QStringLiteral("Verificare che il reso sia stato correttamente prodotto"), mb::OK);
    EXPECT_EQ(chiudi(), 0);
    EXPECT_FALSE(gResoInCorso);
    // The document is named by closure and number, four digits each, so 12 and 7 give 00120007;
    // the date 5 March 2026 is written 050326. The returned row shows qty=1, although a sale
    // leaves a quantity of 1 out.
    EXPECT_EQ(righe(), (QStringList{"CLEAR", "CHIAVE REG", "INP TERM=180", "INP TERM = 145",
                                    "INP ALFA='99DTR''0001', TERM=145", "INP ALFA = 00120007, TERM = 145",
                                    "INP NUM=050326, TERM = 145", "CLEAR",
                                    "vend rep= 3, pre=5.00, qty=1, des='PANE', reso", "CHIUS", "", ""}));

    // Both operations need the RT mode and are refused with 300 without it.
    gModoRT = false;
    EXPECT_EQ(d->AnnullaDocumento(data, numero, chiusura, importo, loc), 300);
    EXPECT_EQ(d->InviaAperturaPraticaReso(data, numero, chiusura, loc), 300);
}

// A void and a closure show the register's wait window, with its texts,
// for as long as they run, and never the generic busy window.
TEST_F(DitronWinEcrTest, LongOperationsShowTheWaitWindow) {
    gModoRT = true;
    avvia();
    servizio->impostaTabelle(kIva, kReparti, giornale());
    const struct {
        const char* caso;
        std::function<int32_t()> operazione;
        QString riga1, riga2;
    } casi[] = {
        {"void",
         [&] {
             QDateTime data(QDate(2026, 3, 5), QTime());
             int16_t numero = 7, chiusura = 12;
             Currency importo;
             QString loc;
             return d->AnnullaDocumento(data, numero, chiusura, importo, loc);
         },
         QStringLiteral("Attesa annullamento documento"),
         QStringLiteral("Con questo Registratore Telematico l'operazione potrebbe richiedere molti secondi")},
        {"closure", [&] { return d->InviaChiusuraFiscale(); }, QStringLiteral("CHIUSURA FISCALE IN CORSO"),
         QStringLiteral("Con i nuovi Registratori Telematici l'operazione potrebbe richiedere molti minuti")},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        QStringList visti;
        QTimer spia;
        // The timer can fire only if the operation lets Qt handle events while it waits, so the
        // samples also show that the window can be painted meanwhile.
        QObject::connect(&spia, &QTimer::timeout, [&] {
            if (QWidget* w = finestraAttesa()) {
                const auto testo = [w](const char* nome) {
                    const auto* l = w->findChild<QLabel*>(QString::fromLatin1(nome));
                    // A label that is missing gives an empty text, which then fails the comparison
                    // instead of crashing the test.
                    return l ? l->text() : QString();
                };
                visti << testo("Label1") + u'|' + testo("Label2") + u'|' + testo("Label3") +
                             (w->isVisible() ? QString() : QStringLiteral(" (hidden)"));
            }
        });
        spia.start(5);
        // The count is set back so that only this operation can raise it.
        mostrato = 0;
        EXPECT_EQ(c.operazione(), 0);
        spia.stop();
        // Without this stop, a window that never appeared would only show up as a puzzling
        // difference between lists.
        ASSERT_FALSE(visti.isEmpty());
        // The many equal samples shrink to one. Should the text change or the window hide on the
        // way, a second entry stays and the comparison fails.
        visti.removeDuplicates();
        EXPECT_EQ(visti, QStringList{c.riga1 + u'|' + c.riga2 +
                                     QStringLiteral("|Non effettuare operazioni sul registratore di cassa, "
                                                    "non chiudere Tillbox2")});
        EXPECT_EQ(finestraAttesa(), nullptr) << "the window goes with the operation";
        EXPECT_EQ(mostrato, 0) << "not the generic busy window";
    }
}

// With no service folder set, the service shares this system's paths: the
// files a script names are written with "/", and the service finds them.
TEST_F(DitronWinEcrTest, TheDefaultServiceFolderUsesThisSystemsSeparator) {
    gModoRT = true;
    tillbox(QStringLiteral("31"), QStringLiteral("SERVICE_FOLDER"), QString());
    QString cartella = programFolder();
    // programFolder() ends in a separator, which is cut off so that the folder has the same form
    // as kServizio.
    cartella.chop(1);
    // This has to come before avvia(), which would otherwise build a service with the Windows
    // folder.
    servizio = std::make_unique<DitronWinEcrServiceSim>(disco(), programFolder(), cartella);
    avvia();
    EXPECT_EQ(d->GetSerialNo(), QStringLiteral("96DTR012345\r\n"));
    EXPECT_TRUE(righe().contains(QStringLiteral("INFO CODICE=1, FILE='") + programFolder() +
                                 QStringLiteral("MATRICOLA.TXT'")))
        << righe().join(u'|').toStdString();
    servizio->impostaTabelle(kIva, kReparti, giornale());
    QDateTime data(QDate(2026, 3, 5), QTime());
    int16_t numero = 7, chiusura = 12;
    Currency importo;
    QString loc;
    EXPECT_EQ(d->AnnullaDocumento(data, numero, chiusura, importo, loc), 0);
    // A void names several files over its scripts, so each script is searched for a backslash and
    // not just the last one.
    for (const QByteArray& s : servizio->script())
        EXPECT_FALSE(s.contains('\\')) << s.toStdString();
}

TEST_F(DitronWinEcrTest, ModelThirtyOneThroughTheFront) {
    RegistraDriverDitronWinEcr();
    // Choosing the model below makes the front check the connection at once, so the service must
    // already be running. The front owns the driver here, and avvia() is not used.
    servizio = std::make_unique<DitronWinEcrServiceSim>(disco(), programFolder(), kServizio);
    reg().setModelloRegistratore(31);
    ASSERT_NE(dynamic_cast<DITRON_WinECR*>(reg().driver()), nullptr);
    EXPECT_EQ(gMAXTEXTLEN, 30);
    EXPECT_FALSE(servizio->script().isEmpty()); // the front's first check reached the service
}

} // namespace
} // namespace bn::test
