/*
 * Checks the printed list of takings at three levels: the printer control codes and the 42-column
 * receipt text as bytes, the row-by-row sequence that feeds the report, and whole prints through a
 * serial port or the report preview. One set of sample lists serves them all, so the expected
 * figures depend on one another and a changed sample changes several tests. The first two levels
 * need no database, while the whole prints run on a fixture that supplies the store's heading.
 * There the serial port number and the presence of the report template decide which way a print
 * goes.
 */
#include "cash/StampaListaIncassi.h"

#include "components/vistora/VantuPreview.h"
#include "components/vistora/frmReport.h"
#include "core/SettingsStore.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ServicesFixture.h"
#include "widgets/stMultiButton.h"
#include "tests/support/TestProcesses.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QSerialPort>

namespace bn::test {
namespace {

using Liste = StampaListaIncassi::Liste;
using Fasi = StampaListaIncassi::Fasi;

// Lists as the takings panel shows them.
Liste liste() {
    // Rows are display text, as the printing receives it, so amounts have to be parsed back before
    // they can be totalled. Receipt 15 is split into 12,50 in cash and 7,50 on credit, and an
    // empty last amount means that nothing went into the drawer.
    Liste l;
    l.incassi = {{"Vendita", "CONTANTI", "Scontrino 15", "20,00", "12,50", "12,50"},
                 {"Vendita", "CREDITO", "Scontrino 15", "", "7,50", ""},
                 {"Prelievo", "CONTANTI", "banca", "", "-50,00", "-50,00"},
                 {"Vendita", "CARTA DI CREDITO CIRCUITO INTERNAZIONALE", "Fattura 4", "1.234,50", "1.234,50", ""}};
    // The last row mixes a decimal point with a figure of eleven characters, one more than the
    // receipt's amount columns hold.
    l.totali = {{"", "CONTANTI", "", "-37,50", "-37,50", "0"},
                {"", "CARTA DI CREDITO CIRCUITO INTERNAZIONALE", "", "1.234,50", "", "1"},
                {"", "BUONI", "", "8.5", "12345678,90", "3"}};
    l.tipiDoc = {{"SCO", "Scontrini", "", "12,50", "12,50", ""}, {"FAT", "Fatture", "", "1.234,50", "", ""}};
    l.aliquote = {{"22", "IVA 22%", "", "1.234,50", "222,61", ""}};
    // Left empty on purpose for the tests: the report must get past a section without rows.
    l.reparti = {};
    l.clienti = {{"Vendite senza indicazione cliente", "-37,50"}, {"Vendite con indicazione cliente", "1.234,50"}};
    return l;
}

TEST(StampaListaIncassiCodes, PrintModeAndCut) {
    // The flags add 8, 2, 1, 1 and 0 in that order: all five give 12, and the third with the
    // fourth gives 2. A sum of 0 is still sent as a real zero byte after the two command bytes.
    const struct {
        bool f[5];
        char n;
    } casi[] = {{{false, false, false, false, false}, 0}, {{true, true, true, true, true}, 12},
                {{false, false, false, false, true}, 0},  {{false, true, false, false, false}, 2},
                {{false, true, true, false, false}, 3},   {{true, false, false, false, false}, 8},
                {{false, false, true, true, false}, 2}};
    for (const auto& c : casi)
        EXPECT_EQ(StampaListaIncassi::ImpostaStileCarattere(c.f[0], c.f[1], c.f[2], c.f[3], c.f[4]),
                  QByteArray("\x1b!", 2) + c.n);
    EXPECT_EQ(StampaListaIncassi::TagliaCarta(true), QByteArray("\x1dVA"));
    EXPECT_EQ(StampaListaIncassi::TagliaCarta(false), QByteArray("\x1dVB"));
}

QByteArray testoAtteso() {
    const QByteArray regola = QByteArray(42, '-') + "\r\n";
    // A line is 22 characters of name and two right-aligned amounts of 10. Longer names lose their
    // end and longer amounts their beginning, so 12345678,90 prints as 2345678,90. Totals come
    // from the full values: -37,50 + 1.234,50 + 8.5 is 1.205,50, and the cash total 12.345.641,40
    // shows its last ten characters, 345.641,40.
    return QByteArray("\x1b!\x02", 3) + regola + QByteArray("\x1b!\x03", 3) + "Riepilogo incassi del 09/03/2026\r\n" +
           QByteArray("\x1b!\x02", 3) + regola + "Tipo di pagamento        incasso  in cassa\r\n" + regola +
           "CONTANTI                  -37,50    -37,50\r\n"
           "CARTA DI CREDITO CIRCU  1.234,50          \r\n"
           "BUONI                        8.52345678,90\r\n" +
           regola + "              TOTALI    1.205,50345.641,40\r\n" + regola + "\r\n" + regola +
           "Tipo di documento        incasso  in cassa\r\n" + regola +
           "SCO                        12,50     12,50\r\n"
           "FAT                     1.234,50          \r\n" +
           regola + "              TOTALI    1.247,00     12,50\r\n" + regola + "\r\n\r\n\r\n\r\n\x1dVA\r\n";
}

TEST(StampaListaIncassiText, FortyTwoColumnsByteForByte) {
    // The currency format is global and shapes the expected amounts, so it is set here and put
    // back at the end. The checks in between are EXPECTs, which do not return early and skip that.
    const QString formato = gFormatoValuta;
    gFormatoValuta = QStringLiteral("#,##0.00");
    // The end of the period is exclusive: from 9 March 07:00 to 10 March 07:00 names only the 9th,
    // and three days from the same start name the 9th to the 11th.
    const QDateTime dal(QDate(2026, 3, 9), QTime(7, 0));
    EXPECT_EQ(QString::fromLatin1(StampaListaIncassi::testoSeriale(liste(), dal, dal.addDays(1))),
              QString::fromLatin1(testoAtteso()));
    // A period of several days is named whole.
    EXPECT_TRUE(StampaListaIncassi::testoSeriale(liste(), dal, dal.addDays(3))
                    .contains("Riepilogo incassi del 09/03/2026 al 11/03/2026\r\n"));
    gFormatoValuta = formato;
}

TEST(StampaListaIncassiReport, EighteenPhasesThenTheEnd) {
    const QString formato = gFormatoValuta;
    gFormatoValuta = QStringLiteral("#,##0.00");
    const Liste l = liste();
    // The ruled line travels in the first column of a row whose other columns are empty.
    const QString trattini(208, QLatin1Char('-'));
    // Each movement's amount, and what of it went into the drawer: the part
    // on credit, and the card, are takings but no cash.
    const QList<QStringList> attese{
        {"Vendita", "CONTANTI", "Scontrino 15", "12,50", "12,50"},
        {"Vendita", "CREDITO", "Scontrino 15", "7,50", ""},
        {"Prelievo", "CONTANTI", "banca", "-50,00", "-50,00"},
        {"Vendita", "CARTA DI CREDITO CIRCUITO INTERNAZIONALE", "Fattura 4", "1.234,50", ""},
        {"", "", "                               TOTALI ------> ", "1.204,50", "-37,50"},
        {"", "", "", "", ""},
        {"", "", "RIEPILOGO PER TIPO INCASSO", "", ""},
        {trattini, "", "", "", ""},
        {"", "CONTANTI", "", "-37,50", "-37,50"},
        {"", "CARTA DI CREDITO CIRCUITO INTERNAZIONALE", "", "1.234,50", ""},
        {"", "BUONI", "", "8.5", "12345678,90"},
        {"", "", "", "", ""},
        {"", "", "RIEPILOGO PER ALIQUOTE IVA", "IMPONIBILE", "IVA"},
        {trattini, "", "", "", ""},
        {"", "IVA 22%", "", "1.011,89", "222,61"}, // the taxable amount: the total less its VAT
        {"", "", "", "", ""},
        {trattini, "", "", "", ""},
        {"", "", "RIEPILOGO REPARTI", "", ""},
        {"", "", "", "", ""}, // no departments: the phase moves on
        {"", "", "", "", ""},
        {"", "", "RIEPILOGO CON E SENZA INDICAZIONE CLIENTE", "", ""},
        {trattini, "", "", "", ""},
        {"", "", "Vendite senza indicazione cliente", "-37,50", ""},
        {"", "", "Vendite con indicazione cliente", "1.234,50", ""},
    };
    // Both rounds read the same lists, so neither the position nor the totals of the first may
    // carry over into the second.
    for (int giro = 0; giro < 2; ++giro) { // a second print starts afresh
        Fasi fasi(l);
        QList<QStringList> righe;
        bool fine = false;
        // The limit ends the loop if the end is never signalled. The 24 expected rows are 13 fixed
        // ones, 4 movements, 3 payment types, 1 VAT rate, 2 customer rows and the single blank row
        // of the empty departments.
        while (!fine && righe.size() < 100) {
            const Fasi::Linea r = fasi.prossima(fine);
            // The row is kept even when this call has set the end flag, because the flag comes
            // together with the last customer row and not with an extra empty one.
            righe << QStringList{r.tipo, r.mezzo, r.descrizione, r.importo, r.incassa};
        }
        EXPECT_EQ(righe, attese);
        // Only the movements count: 12.50 + 7.50 - 50.00 + 1234.50 is 1204.50, and in cash 12.50 -
        // 50.00 is -37.50. The summary rows that follow must not be added again.
        EXPECT_EQ(fasi.totImporto(), Currency::fromDouble(1204.5));
        EXPECT_EQ(fasi.totInCassa(), Currency::fromDouble(-37.5));
    }
    gFormatoValuta = formato;
}

// The workstation's receipt printer and report, with a database for the
// store's heading.
class StampaListaIncassiTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A serial port mapping saved by an earlier test would otherwise still be in force.
        QDir(settingsFolder()).removeRecursively();
        gFormatoValuta = QStringLiteral("#,##0.00");
        m_copia = gCopiaNonFiscale;
        m_porta = gPortaRicevutaNonFiscale;
        exec(QStringLiteral("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE, Indirizzo, CAP, CITTA, Telefono, PARTITAIVA) "
                            "VALUES (?, 'Bottega Rossi', 'Via Roma 1', '40100', 'Bologna', '051 123456', '01234567890')"),
             {kNegozio});
    }
    void TearDown() override {
        gCopiaNonFiscale = m_copia;
        gPortaRicevutaNonFiscale = m_porta;
        vistora::setPrinterHooks({});
        vistora::setPdfFileNameHook({});
        delete vistora::frmReport::current();
        QDir(settingsFolder()).removeRecursively();
        ServicesTest::TearDown();
    }
    bool m_copia = false;
    int32_t m_porta = 0;
};

TEST_P(StampaListaIncassiTest, TheSerialListReachesThePrinterByteForByte) {
    PtyPair pty;
    if (!pty.ready()) GTEST_SKIP() << "socat is not available";
    // Port number 7 below is looked up as COM7 in the settings, which point it to one end of the
    // pair. The test reads the other end in the printer's place.
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM7"), pty.end(0));
    QSerialPort stampante(pty.end(1));
    ASSERT_TRUE(stampante.open(QIODevice::ReadOnly));
    gCopiaNonFiscale = true;
    gPortaRicevutaNonFiscale = 7;

    StampaListaIncassi stampa(&conn(), nullptr);
    const QDateTime dal(QDate(2026, 3, 9), QTime(7, 0));
    EXPECT_EQ(stampa.stampa(liste(), dal, dal.addDays(1)), StampaListaIncassi::Esito::Seriale);
    QByteArray ricevuti;
    // The bytes can arrive in pieces, so reading goes on until the expected length is reached or
    // nothing comes for three seconds. A short delivery then fails the comparison instead of
    // hanging the test.
    while (ricevuti.size() < testoAtteso().size() && stampante.waitForReadyRead(3000))
        ricevuti += stampante.readAll();
    EXPECT_EQ(QString::fromLatin1(ricevuti), QString::fromLatin1(testoAtteso()));

    // Nothing to print: nothing is sent, nothing said.
    Liste vuote = liste();
    // Only the movements are cleared. The summaries still have rows, which shows that the
    // movements alone decide whether there is anything to print.
    vuote.incassi.clear();
    EXPECT_EQ(stampa.stampa(vuote, dal, dal.addDays(1)), StampaListaIncassi::Esito::Niente);
    EXPECT_FALSE(stampante.waitForReadyRead(200));

    // A port that cannot be opened.
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM7"),
                QStringLiteral("/dev/nessuna-porta"));
    msgs.expect(QStringLiteral("apertura porta seriale stampante"), mb::OK);
    EXPECT_EQ(stampa.stampa(liste(), dal, dal.addDays(1)), StampaListaIncassi::Esito::ErroreSeriale);
}

// The text of a PDF.
QString testoPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // a string.
    EXPECT_TRUE(waitForEnd(p, 30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_P(StampaListaIncassiTest, TheReportFromTheSampleDefinition) {
    gCopiaNonFiscale = true; // without a port the report is used
    gPortaRicevutaNonFiscale = 0;
    vistora::VantuPreview preview;
    StampaListaIncassi stampa(&conn(), &preview);
    // The template has not been copied yet. The same object prints after the copy, so the file is
    // looked for at each print and not once at construction.
    msgs.expect(QStringLiteral("Modulo di stampa incassi inesistente"), mb::OK);
    const QDateTime dal(QDate(2026, 3, 9), QTime(7, 0));
    EXPECT_EQ(stampa.stampa(liste(), dal, dal.addDays(1)), StampaListaIncassi::Esito::ModuloMancante);

    ASSERT_TRUE(QFile::copy(QStringLiteral(BN_CASH_DATA "/incassi.mod"), gDataPath + QStringLiteral("incassi.mod")));
    const QString pdf = gDataPath + QStringLiteral("incassi.pdf");
    vistora::setPrinterHooks({[] { return QStringList{QStringLiteral("Ufficio")}; },
                              [] { return QStringLiteral("Ufficio"); },
                              [pdf](QPrinter& p, const QString&) {
                                  // Without this the second round could read the first round's
                                  // file and the comparison of the two texts would prove nothing.
                                  QFile::remove(pdf);
                                  p.setOutputFormat(QPrinter::PdfFormat);
                                  p.setOutputFileName(pdf);
                              }});
    QStringList testi;
    for (int giro = 0; giro < 2; ++giro) {
        EXPECT_EQ(stampa.stampa(liste(), dal, dal.addDays(1)), StampaListaIncassi::Esito::Report);
        vistora::frmReport* anteprima = vistora::frmReport::current();
        ASSERT_NE(anteprima, nullptr);
        anteprima->opSta[1]->setChecked(true);
        // The PDF is read straight after the click, so the print has to be finished when click
        // returns.
        anteprima->cmdPrint->click();
        testi << testoPdf(pdf);
        if (giro == 0 && qEnvironmentVariableIsSet("BN_CASH_PNG"))
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"), pdf,
                               qEnvironmentVariable("BN_CASH_PNG")});
    }
    const QString& t = testi[0];
    for (const char* atteso : {"Bottega Rossi", "Via Roma 1 40100 Bologna", "051 123456", "01234567890",
                               "LISTA INCASSI DEL", "09/03/2026", "Scontrino 15", "RIEPILOGO PER TIPO INCASSO",
                               "RIEPILOGO PER ALIQUOTE IVA", "IMPONIBILE", "RIEPILOGO REPARTI",
                               "RIEPILOGO CON E SENZA INDICAZIONE CLIENTE", "Vendite con indicazione cliente",
                               "TOTALE MOVIMENTI", "1.204,50", "-37,50", "1.011,89"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(atteso))) << atteso;
    // A single day is printed without the "AL" part and its second date.
    EXPECT_FALSE(t.contains(QStringLiteral("09/03/2026 AL")));
    EXPECT_EQ(testi[0], testi[1]);

    // The list of the first seventeen days of December names them all.
    const QDateTime dicembre(QDate(2026, 12, 1), QTime(7, 0));
    EXPECT_EQ(stampa.stampa(liste(), dicembre, QDateTime(QDate(2026, 12, 18), QTime(7, 0))),
              StampaListaIncassi::Esito::Report);
    vistora::frmReport* anteprima = vistora::frmReport::current();
    ASSERT_NE(anteprima, nullptr);
    anteprima->opSta[1]->setChecked(true);
    anteprima->cmdPrint->click();
    // The layout option pads the text with runs of spaces, so these are collapsed before a phrase
    // that spans several fields is sought.
    EXPECT_TRUE(testoPdf(pdf).simplified().contains(QStringLiteral("LISTA INCASSI DEL 01/12/2026 AL 17/12/2026")))
        << testoPdf(pdf).toStdString();
}

TEST_P(StampaListaIncassiTest, WithoutAPrinterTheListIsSavedAsPdfFromThePreview) {
    gCopiaNonFiscale = true;
    gPortaRicevutaNonFiscale = 0;
    // QFile::copy does not overwrite, so this also fails if the data folder already holds a
    // template.
    ASSERT_TRUE(QFile::copy(QStringLiteral(BN_CASH_DATA "/incassi.mod"), gDataPath + QStringLiteral("incassi.mod")));
    // No printers and no default one: the preview must still open, with printing disabled and the
    // PDF button as the way out.
    vistora::setPrinterHooks({[] { return QStringList(); }, [] { return QString(); }, {}});
    const QString pdf = gDataPath + QStringLiteral("lista.pdf");
    // Supplies the file name that the PDF button needs, so the test can go on unattended.
    vistora::setPdfFileNameHook([pdf](const QString&) { return pdf; });
    vistora::VantuPreview preview;
    StampaListaIncassi stampa(&conn(), &preview);
    const QDateTime dal(QDate(2026, 3, 9), QTime(7, 0));
    EXPECT_EQ(stampa.stampa(liste(), dal, dal.addDays(1)), StampaListaIncassi::Esito::Report);
    vistora::frmReport* anteprima = vistora::frmReport::current();
    ASSERT_NE(anteprima, nullptr);
    EXPECT_TRUE(anteprima->isVisible());
    EXPECT_FALSE(anteprima->cmdPrint->isEnabled());
    anteprima->cmdPdf->click();
    const QString t = testoPdf(pdf);
    for (const char* atteso : {"LISTA INCASSI DEL", "09/03/2026", "Scontrino 15", "1.204,50"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(atteso))) << atteso;
}

// Parameterised tests run only when instantiated. The plain TESTs above are not covered by this
// and run once.
BN_ON_BOTH_ENGINES(StampaListaIncassiTest);

} // namespace
} // namespace bn::test
